// A carrier of four columns for the tests of the shops files: an ID, a name and a map
// position, with or without the position's meaning; and shops given one after another.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "run/collector.h"
#include "run/shop_fields.h"

namespace corvane::testing {

enum ShopsColumn : std::size_t { kId, kName, kLatitude, kLongitude, kShopsColumnCount };
inline constexpr std::array<Column, kShopsColumnCount> kShopsColumns{
    {{"ID"}, {"名前"}, {"緯度"}, {"経度"}}};
inline const Collector kShopsCarrier{.shopName = "テストショップ",
                                     .defaultBaseUrl = "http://127.0.0.1:9",
                                     .columns = kShopsColumns,
                                     .listShops = nullptr,
                                     .roles = {.id = kId,
                                               .name = kName,
                                               .position = MapPosition{kLatitude, kLongitude}}};
inline const Collector kShopsCarrierWithoutPosition{.shopName = "テストショップ",
                                                    .defaultBaseUrl = "http://127.0.0.1:9",
                                                    .columns = kShopsColumns,
                                                    .listShops = nullptr};

// The shops given one after the other, then nothing.
inline NextShop ShopsGiven(std::vector<ShopFields> shops) {
  return [shops = std::move(shops), next = std::size_t{0}]() mutable -> std::optional<ShopFields> {
    if (next == shops.size()) return std::nullopt;
    return shops[next++];
  };
}

}  // namespace corvane::testing
