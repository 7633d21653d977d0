/*
 * Holds the three carriers' names and keys in one table indexed by the Carrier value, and checks
 * or encodes the parts of a service address. CarrierName converts each UTF-8 name to code page 932
 * once and hands out references to the stored copies. NormalizeBaseUrl only checks and trims a
 * base address. EncodeUrlComponent escapes any value before it is placed in such an address.
 */
#include "run/carrier.h"

#include <algorithm>
#include <utility>

#include "common/codepage.h"

namespace corvane {

namespace {

struct CarrierInfo {
  std::string_view nameUtf8;
  std::string_view key;
};

// The order must match the Carrier values 0, 1 and 2, since Info and CarrierName index by
// static_cast<int>.
constexpr std::array<CarrierInfo, 3> kCarriers = {{
    {"ドコモショップ", "docomo"},
    {"auショップ", "au"},
    {"ソフトバンクショップ", "softbank"},
}};

const CarrierInfo& Info(Carrier carrier) { return kCarriers[static_cast<int>(carrier)]; }

bool IsAsciiAlnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsUnreserved(unsigned char c) { return IsAsciiAlnum(c) || c == '-' || c == '_' || c == '~'; }

bool IsAsciiDigit(unsigned char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string_view CarrierNameUtf8(Carrier carrier) { return Info(carrier).nameUtf8; }

const std::string& CarrierName(Carrier carrier) {
  // Built on the first call and kept, so the returned references stay valid for the rest of the
  // program.
  static const std::array<std::string, 3> names = {
      codepage::Sjis(kCarriers[0].nameUtf8), codepage::Sjis(kCarriers[1].nameUtf8),
      codepage::Sjis(kCarriers[2].nameUtf8)};
  return names[static_cast<int>(carrier)];
}

std::string_view CarrierKey(Carrier carrier) { return Info(carrier).key; }

std::optional<Carrier> ParseCarrierKey(std::string_view key) {
  // Compared as a lowercase copy, so "SoftBank" finds the key "softbank".
  std::string lower(key);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (int i = 0; i < static_cast<int>(kCarriers.size()); ++i) {
    if (kCarriers[i].key == lower) return static_cast<Carrier>(i);
  }
  return std::nullopt;
}

const std::string& Endpoints::For(Carrier carrier) const {
  switch (carrier) {
    case Carrier::Docomo: return docomo;
    case Carrier::Au: return au;
    case Carrier::SoftBank: break;
  }
  return softBank;
}

std::string& Endpoints::For(Carrier carrier) {
  // Reuses the const switch and removes the const; this is valid because the object itself is not
  // const.
  return const_cast<std::string&>(std::as_const(*this).For(carrier));
}

std::optional<std::string> NormalizeBaseUrl(std::string_view base) {
  while (!base.empty() && base.back() == '/') base.remove_suffix(1);
  std::string_view rest;
  if (base.starts_with("http://")) {
    rest = base.substr(7);
  } else if (base.starts_with("https://")) {
    rest = base.substr(8);
  } else {
    return std::nullopt;
  }
  // The last colon splits "h:8080" into host "h" and port "8080"; a bracketed host such as "[::1]"
  // skips the port check at 181.
  const auto colon = rest.rfind(':');
  const std::string_view host = colon == std::string_view::npos ? rest : rest.substr(0, colon);
  if (host.empty()) return std::nullopt;
  for (unsigned char c : host) {
    if (!IsAsciiAlnum(c) && c != '.' && c != '-' && c != '[' && c != ']' && c != ':') {
      return std::nullopt;
    }
  }
  if (colon != std::string_view::npos && host.find('[') == std::string_view::npos) {
    const std::string_view port = rest.substr(colon + 1);
    // At most five digits keeps stoi within range; "65536" passes the digit test but fails the
    // range check.
    if (port.empty() || port.size() > 5 ||
        !std::all_of(port.begin(), port.end(), IsAsciiDigit) ||
        std::stoi(std::string(port)) > 65535) {
      return std::nullopt;
    }
  }
  return std::string(base);
}

std::string EncodeUrlComponent(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(value.size());
  for (unsigned char c : value) {
    if (IsUnreserved(c)) {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      // The high nibble comes first, so a space (0x20) becomes "%20" and byte 0xE3 becomes "%E3".
      encoded += kHex[c >> 4];
      encoded += kHex[c & 0x0F];
    }
  }
  return encoded;
}

}  // namespace corvane
