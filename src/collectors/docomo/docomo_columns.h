// The columns of a docomo CSV file, in the file's order, and what some of them mean.
// Every column of a fresh row is empty.
#pragma once

#include <array>
#include <cstddef>

#include "run/collector.h"

namespace corvane::docomo {

enum ColumnIndex : std::size_t {
  kShopId, kName, kPostalCode, kAddress, kTelephone1, kTelephone2,
  kFax, kOpeningHours, kHolidays, kFacilities,
  kLatitude, kLongitude, kPageUrl,
  kColumnCount
};

inline constexpr std::array<Column, kColumnCount> kColumns{{
    {"ショップID"}, {"ショップ名"}, {"郵便番号"}, {"住所"}, {"電話番号1"}, {"電話番号2"},
    {"FAX番号"}, {"営業時間"}, {"定休日"}, {"対応設備"},
    {"緯度（世界測地系）"}, {"経度（世界測地系）"}, {"詳細ページ"},
}};

// The shop's ID and name, and the detail page's map link: latitude, then longitude.
inline constexpr ColumnRoles kRoles{
    .id = kShopId, .name = kName, .position = MapPosition{kLatitude, kLongitude}};

}  // namespace corvane::docomo
