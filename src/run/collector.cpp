#include "run/collector.h"

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "common/codepage.h"

namespace corvane {

bool ArrivedWhole(std::string_view body, PageKind kind) {
  if (!codepage::IsUtf8(body)) return false;
  switch (kind) {
    case PageKind::Json:
      return nlohmann::json::accept(body);
    case PageKind::Html: {
      constexpr std::string_view kEnd = "</html>";
      const auto sameLetter = [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
      };
      return std::search(body.begin(), body.end(), kEnd.begin(), kEnd.end(), sameLetter) !=
             body.end();
    }
  }
  return true;
}

}  // namespace corvane
