// The addresses of the carriers' services: base addresses given by the user, and values
// from the carriers' answers put into paths and queries.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane::url {

// Whether `base` is a usable base address: "http://" or "https://", a host name, an IPv4
// address or an IPv6 address in brackets, an optional ":port" (1 to 5 digits, at most
// 65535), nothing else. The result is the address without a trailing slash.
std::optional<std::string> NormalizeBaseUrl(std::string_view base);

// Percent-encodes every byte outside A-Z a-z 0-9 - _ ~, so that a value taken from a
// carrier's answer can never change the path, the query or the host it is put into.
std::string EncodeComponent(std::string_view value);

// Encodes a value as an HTML form sends it: letters, digits and !$'()*-.@_ as they are,
// a blank as "+", every other byte as "%" and two upper-case hexadecimal digits.
std::string EncodeFormValue(std::string_view value);

}  // namespace corvane::url
