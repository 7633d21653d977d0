#include "collectors/softbank/softbank_items.h"

#include <charconv>

#include "common/text.h"

namespace corvane::softbank {

std::string PlainValue(std::string_view item) {
  return text::Trim(text::Remove(text::Remove(text::Trim(item), "\""), ":"));
}

int WholeNumber(std::string_view text) {
  if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [parsed, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && parsed == end ? value : 0;
}

}  // namespace corvane::softbank
