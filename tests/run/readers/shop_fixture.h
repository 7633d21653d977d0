// The shops the readers' tests write for each carrier: fields that a reader could take
// for something other than text, characters without a code page 932 form, and the
// positions the map points are made of.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "run/collector.h"
#include "run/shop_fields.h"

namespace corvane::testing {

// Given in turn to every column that is neither the ID nor a position.
inline const std::vector<std::string> kTrickyFields = {
    "060-0001",                    // a postal code, not a subtraction
    "011-000-0000",                // a telephone number
    "=1+1",                        // not a formula
    "10:00～19:00 最終受付18:30",  // opening hours, not a time
    "𠮷 é 😀 ¥ 〜 −",              // U+20BB7, U+00E9, U+1F600, U+00A5, U+301C, U+2212
    "",                            // an empty field
    "_x0041_",                     // what the workbook's format reads as "A"
    " 前後に空白 ",                // blanks at both ends
    "1行目\n2行目",                // a line break
    "TRUE",                        // not a truth value
    "1e5",                         // not a number
    "2024/01/02",                  // not a date
    "－",                          // the "not offered" dash
    "'引用符",                     // an apostrophe first, which a spreadsheet may hide
    "0.10",                        // a decimal's trailing zero
    "+81-11-000-0000",             // a plus sign first
    "https://example.com/shop?id=0100001&x=1",
};

// One shop of the fixture: its ID, with leading zeros, and its position's fields.
struct FixturePlace {
  const char* id;
  const char* latitude;
  const char* longitude;
};
inline constexpr FixturePlace kFixturePlaces[] = {
    {"010000100", "35.689512", "139.691700000001"},  // a point
    {"0100001", " 43.0686 ", " 141.3508 "},          // a point, blanks around its degrees
    {"0000000", "", ""},                             // no position
    {"007", "91.5", "139.0"},                        // a latitude beyond the pole
    {"0123", "35.6", "181"},                         // a longitude beyond the date line
};

// The fixture's shops in the carrier's columns.
inline std::vector<ShopFields> FixtureShops(const Collector& collector) {
  std::vector<ShopFields> shops;
  std::size_t next = 0;
  for (const FixturePlace& place : kFixturePlaces) {
    ShopFields& fields = shops.emplace_back(collector.columns.size());
    for (std::size_t column = 0; column < fields.size(); ++column) {
      if (column == collector.roles.id) {
        fields[column] = place.id;
      } else if (collector.roles.position && column == collector.roles.position->latitude) {
        fields[column] = place.latitude;
      } else if (collector.roles.position && column == collector.roles.position->longitude) {
        fields[column] = place.longitude;
      } else {
        fields[column] = kTrickyFields[next++ % kTrickyFields.size()];
      }
    }
  }
  return shops;
}

// `count` made-up shops: IDs of nine digits with leading zeros, every other shop at a
// point.
inline std::vector<ShopFields> ManyShops(const Collector& collector, int count) {
  std::vector<ShopFields> shops;
  for (int shop = 0; shop < count; ++shop) {
    ShopFields& fields = shops.emplace_back();
    for (std::size_t column = 0; column < collector.columns.size(); ++column) {
      fields.push_back("店舗" + std::to_string(shop) + "の" + std::to_string(column));
    }
    char id[16];
    std::snprintf(id, sizeof id, "%09d", shop);
    fields[collector.roles.id] = id;
    if (const std::optional<MapPosition>& position = collector.roles.position) {
      const bool placed = shop % 2 == 0;
      fields[position->latitude] = placed ? std::to_string(30 + shop / 1000.0) : "";
      fields[position->longitude] = placed ? std::to_string(130 + shop / 1000.0) : "";
    }
  }
  return shops;
}

// The shops given one after the other, then nothing.
inline NextShop ShopsOf(const std::vector<ShopFields>& shops) {
  return [&shops, next = std::size_t{0}]() mutable -> std::optional<ShopFields> {
    if (next == shops.size()) return std::nullopt;
    return shops[next++];
  };
}

}  // namespace corvane::testing
