// The three carriers, their display names and the base addresses of their services.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

enum class Carrier { Docomo = 0, Au = 1, SoftBank = 2 };

// "ドコモショップ", "auショップ" or "ソフトバンクショップ", in UTF-8.
std::string_view CarrierNameUtf8(Carrier carrier);
// The same in code page 932.
const std::string& CarrierName(Carrier carrier);

// "docomo", "au" or "softbank"; parsing ignores case.
std::string_view CarrierKey(Carrier carrier);
std::optional<Carrier> ParseCarrierKey(std::string_view key);

// One base address per carrier: scheme, host and optional port, no trailing slash.
struct Endpoints {
  std::string docomo = "https://shop.smt.docomo.ne.jp";
  std::string au = "https://www.au.com";
  std::string softBank = "https://www.softbank.jp";

  const std::string& For(Carrier carrier) const;
  std::string& For(Carrier carrier);
};

// Whether `base` is a usable base address: "http://" or "https://", a host, an optional
// ":port", nothing else. The result is the address without a trailing slash.
std::optional<std::string> NormalizeBaseUrl(std::string_view base);

// Percent-encodes every byte outside A-Z a-z 0-9 - _ ~, so that a value taken from a
// carrier's answer can never change the path, the query or the host it is put into.
std::string EncodeUrlComponent(std::string_view value);

}  // namespace corvane
