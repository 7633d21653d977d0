// Reading values out of the items of a SoftBank search answer: its first line cut at
// commas, where a member's quoted name is one item and its value, beginning with the
// colon, is the next.
#pragma once

#include <string>
#include <string_view>

namespace corvane::softbank {

// A value item without its decoration: trimmed, every double quote and every colon
// removed, and trimmed again.
std::string PlainValue(std::string_view item);


}  // namespace corvane::softbank
