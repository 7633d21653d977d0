// The columns of the au CSV file: 29 fields, the closed days to the kids' corner
// starting as "－" until the shop's record says otherwise; and what some of them mean.
#pragma once

#include <array>
#include <cstddef>

#include "run/collector.h"

namespace corvane::au {

enum ColumnIndex : std::size_t {
  kShopId, kName, kZipCode, kAddress,
  kRouteFromStation, kFreeCall, kPhone, kBusinessHours,
  kClosedDays, kTemporaryHours,
  kIPhone, kIPad, kRepairService,
  kFaultReports, kPayments, kTradeIn,
  kSmartphoneClass, kSignLanguage, kInterpreting, kForeignLanguageStaff,
  kParking, kParkingSpaces,
  kAccessibleParking, kBarrierFreeEntrance, kBarrierFreeToilet, kKidsCorner,
  kLatitude, kLongitude, kDetailPage,
  kColumnCount
};

// The repair service's name ends in a blank, as the file has always had it.
inline constexpr std::array<Column, kColumnCount> kColumns{{
    {"ショップID"}, {"ショップ名"}, {"郵便番号"}, {"住所"},
    {"最寄駅から距離"}, {"フリーコール"}, {"電話番号"}, {"営業時間"},
    {"定休日", kDash}, {"臨時営業時間変更", kDash},
    {"iPhone取り扱い", kDash}, {"iPad取り扱い", kDash}, {"iPhone・iPad修理サービス ", kDash},
    {"故障受付", kDash}, {"料金収納", kDash}, {"下取り受付", kDash},
    {"スマートフォン・タブレット教室", kDash}, {"手話サポート", kDash}, {"外国語通訳応対", kDash},
    {"外国語スタッフ応対", kDash},
    {"駐車場", kDash}, {"駐車場台数", kDash},
    {"障害者用駐車場", kDash}, {"バリアフリー出入口", kDash}, {"バリアフリートイレ", kDash},
    {"キッズコーナー", kDash},
    {"緯度"}, {"経度"}, {"詳細ページURL"},
}};

// The shop's ID and name, and the store record's members "latitude" and "longitude".
inline constexpr ColumnRoles kRoles{
    .id = kShopId, .name = kName, .position = MapPosition{kLatitude, kLongitude}};

}  // namespace corvane::au
