// The base address check and the two percent-encodings on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/url.h"
#include "fuzz_support.h"

namespace {

bool IsAsciiAlnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Decode fails on lower-case hexadecimal digits, so the round-trip checks also require every
// escape the encoders write to be upper case.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;  // lower-case digits are never written
}

// Undoes a percent-encoding; nothing when a "%" is not followed by two upper-case
// hexadecimal digits.
std::optional<std::string> Decode(std::string_view encoded, bool plusIsBlank) {
  std::string decoded;
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    if (encoded[i] == '%') {
      // A "%" needs two more bytes; e.g. at i = 4 in a 6-byte text only 2 remain, so decoding
      // fails.
      if (encoded.size() - i < 3) return std::nullopt;
      const int high = HexValue(encoded[i + 1]);
      const int low = HexValue(encoded[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      // The two digits rebuild the byte, e.g. %3A gives 3 * 16 + 10 = 58; adding 2 to i skips
      // them.
      decoded += static_cast<char>(high << 4 | low);
      i += 2;
    } else if (plusIsBlank && encoded[i] == '+') {
      decoded += ' ';
    } else {
      decoded += encoded[i];
    }
  }
  return decoded;
}

void CheckBaseUrl(std::string_view base) {
  const std::optional<std::string> normalized = corvane::url::NormalizeBaseUrl(base);
  // Only addresses that NormalizeBaseUrl accepts are checked.
  if (!normalized) return;
  const std::string& address = *normalized;
  // Normalizing may only cut bytes off the end, never rewrite them, and a normalized address must
  // come back unchanged.
  FUZZ_CHECK(base.starts_with(address));
  FUZZ_CHECK(!address.ends_with('/'));
  FUZZ_CHECK(corvane::url::NormalizeBaseUrl(address) == address);
  // Whatever is appended to it, the address keeps its scheme, host and port: the
  // authority holds host name, address and port bytes only.
  const std::size_t scheme = address.find("://");
  // The scheme before "://" is four or five bytes long.
  FUZZ_CHECK(scheme == 4 || scheme == 5);
  const std::string_view authority = std::string_view(address).substr(scheme + 3);
  FUZZ_CHECK(!authority.empty());
  for (const char c : authority) {
    FUZZ_CHECK(IsAsciiAlnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' ||
               c == ':' || c == '[' || c == ']');
  }
  const std::size_t close = authority.find(']');
  // A "[" may stand only as the authority's first byte, and then a "]" must follow.
  FUZZ_CHECK(authority.find('[') == (authority.front() == '[' ? 0 : std::string_view::npos));
  if (authority.front() == '[') FUZZ_CHECK(close != std::string_view::npos);
}

void CheckComponent(std::string_view value) {
  const std::string encoded = corvane::url::EncodeComponent(value);
  for (const char c : encoded) {
    FUZZ_CHECK(IsAsciiAlnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ||
               c == '~' || c == '%');
  }
  // Without plus handling, decoding must give back the input exactly, so every byte outside the
  // allowed set, "+" included, must be percent-escaped.
  FUZZ_CHECK(Decode(encoded, false) == std::string(value));
}

void CheckFormValue(std::string_view value) {
  const std::string encoded = corvane::url::EncodeFormValue(value);
  for (const char c : encoded) {
    FUZZ_CHECK(IsAsciiAlnum(static_cast<unsigned char>(c)) ||
               std::string_view("!$'()*-.@_+%").find(c) != std::string_view::npos);
  }
  // Here "+" decodes to a blank, so a literal "+" in the value must be written as %2B or the round
  // trip fails.
  FUZZ_CHECK(Decode(encoded, true) == std::string(value));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  CheckBaseUrl(input);
  CheckComponent(input);
  CheckFormValue(input);
  return 0;
}
