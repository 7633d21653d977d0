// The sample shop directory: a configurable number of shops in each of the 47
// prefectures (the same number in each, or a number for each), generated from the
// prefecture and the shop's number alone, so that every run and every process sees the
// same shops without holding them all in memory. A later edition of the same directory
// has a few shops opened, closed and moved, the same ones every time.
//
// All text is UTF-8. Addresses are written the way shop directories write them, with
// full-width digits and dashes; the carriers' answers (carriers/<key>/) decide how a
// shop is named and which of its facts they show.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::sample {

inline constexpr int kPrefectures = 47;
// Shop ids hold the number in five digits.
inline constexpr int kMaxShopsPerPrefecture = 99'999;
inline constexpr int kMaxShopsNationwide = kPrefectures * kMaxShopsPerPrefecture;

struct Prefecture {
  int code = 0;                 // 1 to 47
  std::string_view name;        // "東京都"
  std::string_view city;        // the seat of the prefecture's government: "新宿区"
  std::string_view cityShort;   // the city as shops are named after it: "新宿"
  std::string_view cityKana;    // "シンジュク"
  std::string_view postalArea;  // the first three digits of its postal codes: "160"
  std::string_view areaCode;    // its telephone area code: "03"
  double latitude = 0;          // the city centre
  double longitude = 0;
  int population = 0;           // in thousands, 2020 census
};

// The prefecture of a code from 1 to 47, or of its name ("東京都"); none when unknown.
std::optional<Prefecture> PrefectureOfCode(int code);
std::optional<Prefecture> PrefectureNamed(std::string_view name);
// A prefecture's code as the services write it, "01" to "47".
std::string TwoDigitCode(int code);

// What a shop offers besides sales and contracts.
enum Feature : std::uint32_t {
  kFreeParking = 1u << 0,
  kPaidParking = 1u << 1,
  kAccessibleParking = 1u << 2,
  kStepFreeEntrance = 1u << 3,
  kAccessibleToilet = 1u << 4,
  kKidsCorner = 1u << 5,
  kSignLanguage = 1u << 6,
  kForeignLanguage = 1u << 7,
  kIpad = 1u << 8,
  kAppleWatch = 1u << 9,
  kRepair = 1u << 10,
  kClasses = 1u << 11,
  kTradeIn = 1u << 12,
  kPayments = 1u << 13,
  kAdviser = 1u << 14,
  kFibre = 1u << 15,
  kSecondBrand = 1u << 16,
  kRobotSales = 1u << 17,
};

// The number of shops of each prefecture, the prefecture of code c at c - 1.
using ShopCounts = std::array<int, kPrefectures>;

// About `shops` shops spread over the country like a carrier's: each prefecture's number
// proportional to its population times a factor of its own between 0.7 and 1.3, the same
// in every run (carriers' directories do not follow the population exactly), at least 1
// and at most kMaxShopsPerPrefecture. The numbers add up to `shops` exactly from 47 shops
// on; below that every prefecture still has one. Throws std::invalid_argument outside 1 to
// kMaxShopsNationwide.
ShopCounts NationwideShopCounts(int shops);

struct Shop {
  Prefecture prefecture;
  int number = 0;            // 1 to the prefecture's number of shops
  std::string id;            // seven digits: the prefecture code and the number, "1300042"
  std::string place;         // what the shop is named after: "新宿本町", "新宿本町２号"
  std::string placeKana;     // its reading in katakana (full-width digits stay)
  std::string postalCode;    // "160-0113"
  std::string region;        // prefecture and city: "東京都新宿区"
  std::string street;        // "本町３－１２－５"
  std::string building;      // "本町センタービル１Ｆ", or empty
  std::string telephone;     // "03-5123-4567"
  std::string freeCall;      // "0120-123-456"
  std::string fax;           // empty for a shop without fax
  std::string opens;         // "10:00"
  std::string closes;        // "19:00"
  std::string lastReception; // half an hour before closing: "18:30"
  std::string lateCloses;    // closing on late evenings (Fridays, weekends): "20:00"
  std::string lateLastReception;
  std::string holidays;      // "毎週水曜日"
  std::string notice;        // a temporary notice, or empty
  std::string access;        // "新宿駅 東口より徒歩3分"
  std::string company;       // the operating company
  int parkingSpaces = 0;
  std::uint32_t features = 0;  // Feature bits
  std::string latitude;      // six decimals: "35.689512"
  std::string longitude;
  std::string updated;       // "2024-03-01 10:00:00"

  bool Has(Feature feature) const { return (features & feature) != 0; }
};

// Which edition of the directory is served. In the later one, in every prefecture, shop
// 2 has closed, shop 1 has moved within its town (another street address, building,
// postal code and map position) and shop N + 1 has opened after the last one, N being
// the prefecture's number of shops; as far as there are such shops and room for the new
// one.
enum class Edition { First, Later };

class ShopDirectory {
 public:
  // `shopsPerPrefecture` shops in every prefecture, or `shops` shops in each. Throws
  // std::invalid_argument for a number outside 0 to kMaxShopsPerPrefecture.
  // With `rareCharacters` every shop's name and company end in characters that code
  // page 932 has no form for or gives a look-alike's form (kRareCharacters), and its
  // street in "ソ", whose form's second byte is a backslash.
  explicit ShopDirectory(int shopsPerPrefecture, Edition edition = Edition::First,
                         bool rareCharacters = false);
  explicit ShopDirectory(const ShopCounts& shops, Edition edition = Edition::First,
                         bool rareCharacters = false);

  // The number of shops a prefecture lists; they are listed in the order of their numbers.
  int ListedShops(const Prefecture& prefecture) const;
  // The shop at `position` (1 to ListedShops(prefecture)) of a prefecture's list.
  Shop ListedShop(const Prefecture& prefecture, int position) const;
  // The shop with a seven-digit id such as "1300042"; none when no shop has it.
  std::optional<Shop> FindShop(std::string_view id) const;

 private:
  // Shop `number` of `prefecture`, which the edition has.
  Shop ShopAt(const Prefecture& prefecture, int number) const;
  // The prefecture's number of shops in the first edition.
  int Shops(const Prefecture& prefecture) const;
  // The prefecture's highest shop number, and whether the edition has closed its shop
  // `number`.
  int LastNumber(const Prefecture& prefecture) const;
  bool Closed(const Prefecture& prefecture, int number) const;

  ShopCounts shops_;
  Edition edition_;
  bool rareCharacters_;
};

// 𠮷 (beyond U+FFFF), é and 😀 have no code page 932 form; ¥, 〜 (U+301C) and − (U+2212)
// take those of "\", ～ and －.
inline constexpr std::string_view kRareCharacters = "𠮷é😀¥〜−";

// A number in full-width digits: 12 gives "１２".
std::string FullWidthNumber(int number);

}  // namespace corvane::sample
