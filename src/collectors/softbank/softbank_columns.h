// The columns of a SoftBank CSV file: 28 of them, the facility flags from the parking
// for wheelchair users to the repair service starting as "－" until the shop says "有";
// and what some of them mean.
#pragma once

#include <array>
#include <cstddef>

#include "run/collector.h"

namespace corvane::softbank {

enum ColumnIndex : std::size_t {
  kShopId, kName, kNameKana, kPostalCode, kAddress,
  kTel, kFax, kAccess, kHours, kHolidays, kNotice,
  kCompany, kParking,
  // The facility flags, from the parking for wheelchair users to the repair service.
  kAccessibleParking, kStepFreeEntrance, kAccessibleToilet,
  kKidsCorner, kIpad, kAppleWatch,
  kPepper, kYmobile, kSmartphoneAdviser,
  kFibreCrew, kSmartphoneClass, kRepairService,
  kLatitude, kLongitude,
  // The shop's detail page, or the date of its "last_update" when it has no id to
  // address the page by.
  kDetailPageOrUpdate,
  kColumnCount
};

inline constexpr std::array<Column, kColumnCount> kColumns{{
    {"ショップID"}, {"ショップ名"}, {"ショップ名カナ"}, {"郵便番号"}, {"住所"},
    {"電話番号"}, {"FAX番号"}, {"最寄り駅／アクセス"}, {"営業時間"}, {"定休日"}, {"臨時情報"},
    {"運営会社"}, {"駐車場"},
    {"障がい者用駐車場", kDash}, {"段差のない出入口", kDash}, {"車いす対応トイレ", kDash},
    {"キッズコーナー", kDash}, {"iPad 取り扱い", kDash}, {"Apple Watch 取り扱い", kDash},
    {"Pepper販売", kDash}, {"Y!mobile取り扱い", kDash}, {"スマホアドバイザー対応", kDash},
    {"光クルー対応", kDash}, {"スマホ教室", kDash}, {"iPhone / iPad 修理取次サービス", kDash},
    {"緯度（世界測地系）"}, {"経度（世界測地系）"}, {"詳細ページURL"},
}};

// The shop's ID and name, and the search answer's "geo" member: latitude ("lat") and
// longitude ("lon").
inline constexpr ColumnRoles kRoles{
    .id = kShopId, .name = kName, .position = MapPosition{kLatitude, kLongitude}};

}  // namespace corvane::softbank
