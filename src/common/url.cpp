/*
 * Checks a user-given base address and percent-encodes values for addresses and forms.
 * NormalizeBaseUrl strips trailing slashes, takes the authority after an http or https scheme, and
 * splits it into a host and an optional port, which IsHost and IsPort judge. Any slash left in the
 * authority fails the host check, so a base with a path is refused. Both encoders share
 * PercentEncode and differ only in which bytes they keep and in how they write a blank.
 */
#include "common/url.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace corvane::url {

namespace {

bool IsAsciiAlnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsHostNameByte(unsigned char c) { return IsAsciiAlnum(c) || c == '.' || c == '-'; }

bool IsIpv6Byte(unsigned char c) {
  return std::isxdigit(c) != 0 || c == ':' || c == '.';
}

// A port of 1 to 5 digits, at most 65535.
bool IsPort(std::string_view port) {
  int value = 0;
  const auto end = port.data() + port.size();
  // from_chars accepts a leading '-', so the first-digit test is what refuses "-1"; "65536" parses
  // but fails the 65535 bound.
  const auto [parsed, error] = std::from_chars(port.data(), end, value);
  return !port.empty() && port.size() <= 5 && port[0] >= '0' && port[0] <= '9' &&
         error == std::errc() && parsed == end && value <= 65535;
}

// "[" IPv6 "]" or a host name; nothing else may stand before the port.
bool IsHost(std::string_view host) {
  if (host.starts_with('[')) {
    // The size test refuses "[]", which has no byte between its brackets.
    return host.size() > 2 && host.ends_with(']') &&
           std::all_of(host.begin() + 1, host.end() - 1, IsIpv6Byte);
  }
  return !host.empty() && std::all_of(host.begin(), host.end(), IsHostNameByte);
}

// Every byte that `kept` refuses as "%" and two upper-case hexadecimal digits; a blank
// as "+" when `blankAsPlus`.
template <typename Kept>
std::string PercentEncode(std::string_view value, Kept kept, bool blankAsPlus) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(value.size());
  for (const unsigned char c : value) {
    if (kept(c)) {
      encoded += static_cast<char>(c);
    } else if (blankAsPlus && c == ' ') {
      encoded += '+';
    } else {
      encoded += '%';
      // The high nibble comes first: '/' (0x2F) gives "%2F".
      encoded += kHex[c >> 4];
      encoded += kHex[c & 0x0F];
    }
  }
  return encoded;
}

}  // namespace

std::optional<std::string> NormalizeBaseUrl(std::string_view base) {
  while (!base.empty() && base.back() == '/') base.remove_suffix(1);
  std::string_view authority;
  if (base.starts_with("http://")) {
    authority = base.substr(7);
  } else if (base.starts_with("https://")) {
    authority = base.substr(8);
  } else {
    return std::nullopt;
  }
  // An IPv6 address stands in brackets; the port follows the host after one colon.
  std::size_t colon = authority.find(':');
  if (authority.starts_with('[')) {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    // After ']' only the end or a colon may follow, so "[::1]x" is refused.
    colon = close + 1 == authority.size() ? std::string_view::npos : close + 1;
    if (colon != std::string_view::npos && authority[colon] != ':') return std::nullopt;
  }
  // When there is no port, substr(0, npos) takes the whole authority as the host.
  if (!IsHost(authority.substr(0, colon))) return std::nullopt;
  if (colon != std::string_view::npos && !IsPort(authority.substr(colon + 1))) {
    return std::nullopt;
  }
  return std::string(base);
}

std::string EncodeComponent(std::string_view value) {
  return PercentEncode(
      value, [](unsigned char c) { return IsAsciiAlnum(c) || c == '-' || c == '_' || c == '~'; },
      false);
}

std::string EncodeFormValue(std::string_view value) {
  return PercentEncode(
      value,
      [](unsigned char c) {
        return IsAsciiAlnum(c) || std::string_view("!$'()*-.@_").find(static_cast<char>(c)) !=
                                      std::string_view::npos;
      },
      true);
}

}  // namespace corvane::url
