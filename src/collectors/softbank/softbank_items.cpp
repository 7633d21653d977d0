/*
 * Strips a search answer's value item down to its bare text.
 */
#include "collectors/softbank/softbank_items.h"

#include "common/text.h"

namespace corvane::softbank {

std::string PlainValue(std::string_view item) {
  // For `: "5"`, the colon removal leaves " 5", and the outer Trim gives "5".
  return text::Trim(text::Remove(text::Remove(text::Trim(item), "\""), ":"));
}

}  // namespace corvane::softbank
