#include "run/collector.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "common/codepage.h"

namespace corvane {

bool ArrivedWhole(std::string_view body, PageKind kind) {
  if (!codepage::IsUtf8(body)) return false;
  switch (kind) {
    case PageKind::Json:
      return nlohmann::json::accept(body);
    case PageKind::Html: {
      // Looked for from the page's end, where it stands, in ASCII's cases alone (what
      // std::tolower does with a byte in the C locale, without a call for every byte).
      constexpr std::string_view kEnd = "</html>";
      const auto sameLetter = [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
      };
      return std::search(body.rbegin(), body.rend(), kEnd.rbegin(), kEnd.rend(), sameLetter) !=
             body.rend();
    }
  }
  return true;
}

}  // namespace corvane
