/*
 * Generates the sample shop directory on demand: no shop is stored, and each is rebuilt from its
 * prefecture code and number by a seeded sequence of draws whenever it is asked for. ShopDirectory
 * keeps only each prefecture's count, the edition and the rare-character flag; ShopAt builds a
 * shop, ListedShops and ListedShop give a prefecture's search list, and FindShop turns a
 * seven-digit id back into a shop. The later edition is worked out from the counts alone: shop 1
 * moved, shop 2 closed, and one shop opened after the last. NationwideShopCounts divides a total
 * among the 47 prefectures by weights drawn the same way.
 */
#include "sample_server/shop_directory.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <stdexcept>

namespace corvane::sample {

namespace {

// Ordered by code, so PrefectureOfCode finds a prefecture at code minus 1; the area codes run from
// two to four digits, which Telephone relies on.
constexpr std::array<Prefecture, kPrefectures> kPrefectureTable{{
    {1, "北海道", "札幌市中央区", "札幌", "サッポロ", "060", "011", 43.0642, 141.3469, 5225},
    {2, "青森県", "青森市", "青森", "アオモリ", "030", "017", 40.8244, 140.7400, 1238},
    {3, "岩手県", "盛岡市", "盛岡", "モリオカ", "020", "019", 39.7036, 141.1527, 1211},
    {4, "宮城県", "仙台市青葉区", "仙台", "センダイ", "980", "022", 38.2689, 140.8721, 2302},
    {5, "秋田県", "秋田市", "秋田", "アキタ", "010", "018", 39.7186, 140.1025, 960},
    {6, "山形県", "山形市", "山形", "ヤマガタ", "990", "023", 38.2404, 140.3633, 1068},
    {7, "福島県", "福島市", "福島", "フクシマ", "960", "024", 37.7500, 140.4678, 1833},
    {8, "茨城県", "水戸市", "水戸", "ミト", "310", "029", 36.3418, 140.4468, 2867},
    {9, "栃木県", "宇都宮市", "宇都宮", "ウツノミヤ", "320", "028", 36.5657, 139.8836, 1933},
    {10, "群馬県", "前橋市", "前橋", "マエバシ", "371", "027", 36.3912, 139.0608, 1939},
    {11, "埼玉県", "さいたま市浦和区", "浦和", "ウラワ", "330", "048", 35.8570, 139.6489, 7345},
    {12, "千葉県", "千葉市中央区", "千葉", "チバ", "260", "043", 35.6047, 140.1233, 6284},
    {13, "東京都", "新宿区", "新宿", "シンジュク", "160", "03", 35.6895, 139.6917, 14048},
    {14, "神奈川県", "横浜市中区", "横浜", "ヨコハマ", "231", "045", 35.4478, 139.6425, 9237},
    {15, "新潟県", "新潟市中央区", "新潟", "ニイガタ", "950", "025", 37.9026, 139.0232, 2201},
    {16, "富山県", "富山市", "富山", "トヤマ", "930", "076", 36.6953, 137.2113, 1035},
    {17, "石川県", "金沢市", "金沢", "カナザワ", "920", "076", 36.5947, 136.6256, 1133},
    {18, "福井県", "福井市", "福井", "フクイ", "910", "0776", 36.0652, 136.2216, 767},
    {19, "山梨県", "甲府市", "甲府", "コウフ", "400", "055", 35.6642, 138.5684, 810},
    {20, "長野県", "長野市", "長野", "ナガノ", "380", "026", 36.6513, 138.1810, 2048},
    {21, "岐阜県", "岐阜市", "岐阜", "ギフ", "500", "058", 35.3912, 136.7223, 1979},
    {22, "静岡県", "静岡市葵区", "静岡", "シズオカ", "420", "054", 34.9769, 138.3831, 3633},
    {23, "愛知県", "名古屋市中区", "名古屋", "ナゴヤ", "460", "052", 35.1802, 136.9066, 7542},
    {24, "三重県", "津市", "津", "ツ", "514", "059", 34.7303, 136.5086, 1770},
    {25, "滋賀県", "大津市", "大津", "オオツ", "520", "077", 35.0045, 135.8686, 1414},
    {26, "京都府", "京都市中京区", "京都", "キョウト", "604", "075", 35.0212, 135.7556, 2578},
    {27, "大阪府", "大阪市北区", "梅田", "ウメダ", "530", "06", 34.6863, 135.5200, 8838},
    {28, "兵庫県", "神戸市中央区", "神戸", "コウベ", "650", "078", 34.6913, 135.1830, 5465},
    {29, "奈良県", "奈良市", "奈良", "ナラ", "630", "0742", 34.6851, 135.8328, 1324},
    {30, "和歌山県", "和歌山市", "和歌山", "ワカヤマ", "640", "073", 34.2260, 135.1675, 923},
    {31, "鳥取県", "鳥取市", "鳥取", "トットリ", "680", "0857", 35.5039, 134.2383, 553},
    {32, "島根県", "松江市", "松江", "マツエ", "690", "0852", 35.4723, 133.0505, 671},
    {33, "岡山県", "岡山市北区", "岡山", "オカヤマ", "700", "086", 34.6618, 133.9344, 1888},
    {34, "広島県", "広島市中区", "広島", "ヒロシマ", "730", "082", 34.3966, 132.4596, 2800},
    {35, "山口県", "山口市", "山口", "ヤマグチ", "753", "083", 34.1859, 131.4714, 1342},
    {36, "徳島県", "徳島市", "徳島", "トクシマ", "770", "088", 34.0658, 134.5593, 720},
    {37, "香川県", "高松市", "高松", "タカマツ", "760", "087", 34.3401, 134.0434, 950},
    {38, "愛媛県", "松山市", "松山", "マツヤマ", "790", "089", 33.8417, 132.7657, 1335},
    {39, "高知県", "高知市", "高知", "コウチ", "780", "088", 33.5597, 133.5311, 692},
    {40, "福岡県", "福岡市中央区", "天神", "テンジン", "810", "092", 33.6064, 130.4183, 5135},
    {41, "佐賀県", "佐賀市", "佐賀", "サガ", "840", "0952", 33.2494, 130.2988, 811},
    {42, "長崎県", "長崎市", "長崎", "ナガサキ", "850", "095", 32.7448, 129.8737, 1312},
    {43, "熊本県", "熊本市中央区", "熊本", "クマモト", "860", "096", 32.7898, 130.7417, 1738},
    {44, "大分県", "大分市", "大分", "オオイタ", "870", "097", 33.2382, 131.6126, 1124},
    {45, "宮崎県", "宮崎市", "宮崎", "ミヤザキ", "880", "0985", 31.9111, 131.4239, 1070},
    {46, "鹿児島県", "鹿児島市", "鹿児島", "カゴシマ", "890", "099", 31.5602, 130.5581, 1588},
    {47, "沖縄県", "那覇市", "那覇", "ナハ", "900", "098", 26.2124, 127.6809, 1467},
}};

struct Town {
  std::string_view name;
  std::string_view kana;
};

// Shop n of a prefecture lies in town (n - 1) mod 24; the 25th shop starts a second
// round of the towns, named "...２号".
constexpr std::array<Town, 24> kTowns{{
    {"本町", "ホンマチ"},     {"中央", "チュウオウ"},   {"栄町", "サカエマチ"},
    {"駅前", "エキマエ"},     {"緑町", "ミドリチョウ"}, {"新町", "シンマチ"},
    {"旭町", "アサヒマチ"},   {"幸町", "サイワイチョウ"}, {"錦町", "ニシキチョウ"},
    {"東町", "ヒガシマチ"},   {"西町", "ニシマチ"},     {"南町", "ミナミマチ"},
    {"北町", "キタマチ"},     {"大通", "オオドオリ"},   {"桜町", "サクラマチ"},
    {"元町", "モトマチ"},     {"若葉", "ワカバ"},       {"日の出町", "ヒノデチョウ"},
    {"昭和町", "ショウワチョウ"}, {"港町", "ミナトマチ"}, {"城東", "ジョウトウ"},
    {"城西", "ジョウサイ"},   {"宮前", "ミヤマエ"},     {"松原", "マツバラ"},
}};

constexpr std::array<std::string_view, 4> kBuildings = {"センタービル", "駅前ビル",
                                                        "ショッピングプラザ", "スクエア"};
constexpr std::array<std::string_view, 4> kFloors = {"１Ｆ", "２Ｆ", "Ｂ１Ｆ", "１・２Ｆ"};
constexpr std::array<std::string_view, 5> kHolidays = {
    "年中無休", "毎週水曜日", "第２・第４水曜日", "毎月第３火曜日", "年中無休（元日を除く）"};
constexpr std::array<std::string_view, 3> kNotices = {
    "１２月３１日は１７時に閉店いたします。", "設備点検のため臨時休業することがあります。",
    "混雑時はご来店予約をおすすめします。"};
constexpr std::array<std::string_view, 4> kExits = {"東口", "西口", "南口", "北口"};
constexpr std::array<std::string_view, 3> kCompanies = {
    "株式会社テレコムサービス", "株式会社ネクストモバイル", "株式会社モバイルパートナーズ"};
// Pick chooses each entry alike, so the repeated 600 ("10:00") comes up twice as often as 630 or
// 660.
constexpr std::array<int, 4> kOpenings = {600, 600, 630, 660};   // minutes after midnight
constexpr std::array<int, 4> kClosings = {1080, 1140, 1140, 1200};
// 0 is listed twice, so about two shops in seven have no parking and draw no parking features.
constexpr std::array<int, 7> kParkingSpaces = {0, 0, 3, 5, 8, 12, 20};

// Every fact of a shop is drawn from one sequence seeded with the prefecture and the
// shop's number (splitmix64), so a shop is the same in every run and every process.
class Draws {
 public:
  // Numbers here, kMovedSeed and kShareSeed included, stay below 1'000'003, so no two (prefecture,
  // number) pairs share a seed: prefecture 13, shop 5 starts at 13'000'044.
  Draws(int prefecture, int number)
      : state_(static_cast<std::uint64_t>(prefecture) * 1'000'003u +
               static_cast<std::uint64_t>(number)) {}

  // n must be positive; the result is 0 to n - 1, and every call moves the sequence on one step.
  int Below(int n) {
    state_ += 0x9E3779B97F4A7C15u;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    z ^= z >> 31;
    return static_cast<int>(z % static_cast<std::uint64_t>(n));
  }
  bool Chance(int percent) { return Below(100) < percent; }
  template <typename T, std::size_t N>
  const T& Pick(const std::array<T, N>& choices) {
    return choices[static_cast<std::size_t>(Below(static_cast<int>(N)))];
  }
  // `count` decimal digits, the first of them not 0.
  std::string Digits(int count) {
    // Digits(3) gives one digit of 1 to 9 then two of 0 to 9; a count below 1 still gives one
    // digit.
    std::string digits(1, static_cast<char>('1' + Below(9)));
    while (static_cast<int>(digits.size()) < count) digits += static_cast<char>('0' + Below(10));
    return digits;
  }

 private:
  std::uint64_t state_;
};

// Clock(1140) is "19:00"; the latest time ShopAt passes is 1260, "21:00".
std::string Clock(int minutes) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d", minutes / 60 % 100, minutes % 60);
  return text;
}

// A number of ten digits in the prefecture's area: "03-5123-4567", "011-231-4567".
std::string Telephone(Draws& draws, std::string_view areaCode) {
  // "03" gets four middle digits, "011" three and "0776" two, so every number has ten digits.
  const int middle = 6 - static_cast<int>(areaCode.size());
  return std::string(areaCode) + "-" + draws.Digits(middle) + "-" + draws.Digits(4);
}

std::string Coordinate(double centre, Draws& draws) {
  // Below(120'001) gives 0 to 120000, so the offset runs from -0.060000 to 0.060000 in steps that
  // the six decimals of "%.6f" keep.
  const double offset = (draws.Below(120'001) - 60'000) / 1e6;  // within 0.06 degrees
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", centre + offset);
  return text;
}

// Free and paid parking exclude each other, and neither is drawn without parking spaces; the kOdds
// entries are drawn in their order, so reordering or adding one changes which features every later
// entry gives each shop.
std::uint32_t DrawFeatures(Draws& draws, int parkingSpaces) {
  struct Odds {
    Feature feature;
    int percent;
  };
  constexpr std::array<Odds, 15> kOdds{{
      {kStepFreeEntrance, 70}, {kAccessibleToilet, 40}, {kKidsCorner, 50},
      {kSignLanguage, 30},     {kForeignLanguage, 30},  {kIpad, 80},
      {kAppleWatch, 50},       {kRepair, 50},           {kClasses, 40},
      {kTradeIn, 70},          {kPayments, 80},         {kAdviser, 40},
      {kFibre, 30},            {kSecondBrand, 60},      {kRobotSales, 10},
  }};
  std::uint32_t features = 0;
  if (parkingSpaces > 0) {
    features |= draws.Chance(70) ? kFreeParking : kPaidParking;
    if (draws.Chance(50)) features |= kAccessibleParking;
  }
  for (const Odds& odds : kOdds) {
    if (draws.Chance(odds.percent)) features |= odds.feature;
  }
  return features;
}

// A street address in the shop's town: the postal code of its block, the block and
// house numbers, and a building on three shops of five.
void DrawAddress(Shop& shop, std::string_view town, int townIndex, Draws& draws) {
  // The postal code joins the prefecture's area, the town's place in kTowns and the block: area
  // "160", town 0, block 3 gives "160-0103".
  const int block = 1 + draws.Below(9);
  char postal[32];
  std::snprintf(postal, sizeof postal, "-%02d%02d", townIndex + 1, block);
  shop.postalCode = std::string(shop.prefecture.postalArea) + postal;
  // Block, house and building numbers are full-width, joined by full-width hyphens.
  shop.street = std::string(town) + FullWidthNumber(block) + "－" +
                FullWidthNumber(1 + draws.Below(30)) + "－" + FullWidthNumber(1 + draws.Below(20));
  shop.building.clear();
  if (draws.Chance(60)) {
    shop.building =
        std::string(town) + std::string(draws.Pick(kBuildings)) + std::string(draws.Pick(kFloors));
  }
}

// The shops that the later edition has moved, closed, and opened after the last one.
constexpr int kMovedShop = 1;
constexpr int kClosedShop = 2;
// Where a moved shop is now is drawn from a sequence of its own, seeded as no shop is;
// and so is each prefecture's share of the shops nationwide.
constexpr int kMovedSeed = kMaxShopsPerPrefecture + 1;
// Shop numbers never pass kMaxShopsPerPrefecture, since LastNumber opens a shop only below it, so
// these two seeds never give any shop's own sequence.
constexpr int kShareSeed = kMaxShopsPerPrefecture + 2;

// A prefecture's weight in the shops nationwide: its population (thousands) times its
// factor of 0.700 to 1.300 in thousandths. Whole numbers, so that every system divides
// the shops alike.
std::int64_t ShareWeight(const Prefecture& prefecture) {
  Draws draws(prefecture.code, kShareSeed);
  // Below(601) gives 0 to 600, so the factor is 700 to 1300: a population of 14048 with factor
  // 1000 weighs 14'048'000.
  const int factor = 700 + draws.Below(601);
  return static_cast<std::int64_t>(prefecture.population) * factor;
}

std::string SevenDigitId(int prefecture, int number) {
  char id[32];
  // Prefecture 13, shop 5 gives "1300005"; FindShop reads this layout back, two digits of code
  // then five of number.
  std::snprintf(id, sizeof id, "%02d%05d", prefecture % 100, number % 100'000);
  return id;
}

}  // namespace

std::optional<Prefecture> PrefectureOfCode(int code) {
  if (code < 1 || code > kPrefectures) return std::nullopt;
  return kPrefectureTable[static_cast<std::size_t>(code - 1)];
}

// 1 gives "01", 13 gives "13": the form PrefectureParameter accepts.
std::string TwoDigitCode(int code) {
  char text[12];
  std::snprintf(text, sizeof text, "%02d", code);
  return text;
}

// Compares the whole name exactly, so "東京都" is found and "東京" is not.
std::optional<Prefecture> PrefectureNamed(std::string_view name) {
  for (const Prefecture& prefecture : kPrefectureTable) {
    if (prefecture.name == name) return prefecture;
  }
  return std::nullopt;
}

std::string FullWidthNumber(int number) {
  std::string text;
  for (const char digit : std::to_string(number)) {
    text += "\xEF\xBC";  // U+FF10 to U+FF19
    // Each decimal digit becomes one three-byte full-width character, so 12 gives two characters
    // and six bytes.
    text += static_cast<char>(0x90 + (digit - '0'));
  }
  return text;
}

// Each prefecture's number is its share of what the prefectures not held at 1 or at the
// most take: the whole part first, then one more for the largest remainders (in the
// order of the codes among equal ones). A prefecture whose share falls below 1 or above
// the most is held there and the others are shared again.
ShopCounts NationwideShopCounts(int shops) {
  // Throws before any weight is drawn.
  if (shops < 1 || shops > kMaxShopsNationwide) {
    throw std::invalid_argument("shops nationwide must be 1 to " +
                                std::to_string(kMaxShopsNationwide));
  }
  std::array<std::int64_t, kPrefectures> weights{};
  for (std::size_t i = 0; i < kPrefectures; ++i) weights[i] = ShareWeight(kPrefectureTable[i]);

  ShopCounts counts{};
  std::array<bool, kPrefectures> held{};
  // Each pass either holds at least one more prefecture and starts again or shares out the rest
  // and returns, so there are at most 48 passes.
  for (;;) {
    // left is what the prefectures not yet held still share, and weight their total weight.
    std::int64_t left = shops;
    std::int64_t weight = 0;
    for (std::size_t i = 0; i < kPrefectures; ++i) {
      if (held[i]) {
        left -= counts[i];
      } else {
        weight += weights[i];
      }
    }
    // Every prefecture held. With fewer than 47 shops some share always falls below 1, left
    // shrinks by 1 with each hold and stays below the prefectures still free, so all end held at 1
    // and the counts sum to 47.
    if (weight == 0) return counts;
    // A share below 1: left * w < weight; above the most: left * w > most * weight.
    bool changed = false;
    for (std::size_t i = 0; i < kPrefectures; ++i) {
      if (held[i]) continue;
      // Compared cross-multiplied in 64 bits, so no division and no floating-point rounding decide
      // a hold; the products stay within std::int64_t for every total the check above lets in.
      if (left * weights[i] < weight) {
        counts[i] = 1;
      } else if (left * weights[i] > kMaxShopsPerPrefecture * weight) {
        counts[i] = kMaxShopsPerPrefecture;
      } else {
        continue;
      }
      held[i] = true;
      changed = true;
    }
    // Holding a prefecture changes left and weight for the rest, so every share is worked out
    // again from the start.
    if (changed) continue;

    std::array<std::int64_t, kPrefectures> remainders{};
    std::int64_t given = 0;
    for (std::size_t i = 0; i < kPrefectures; ++i) {
      if (held[i]) continue;
      // Whole part and remainder of left * w / weight; the whole parts sum to at most left, and
      // the remainders decide who gets the rest.
      counts[i] = static_cast<int>(left * weights[i] / weight);
      remainders[i] = left * weights[i] % weight;
      given += counts[i];
    }
    std::array<std::size_t, kPrefectures> order{};
    for (std::size_t i = 0; i < kPrefectures; ++i) order[i] = i;
    // stable_sort keeps code order among equal remainders; held prefectures sort with remainder 0
    // and are skipped below.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return remainders[a] > remainders[b];
    });
    // The shortfall left - given is the sum of the remainders divided by weight, fewer than the
    // prefectures not held, so each of them gains at most one.
    for (std::size_t k = 0; k < kPrefectures && given < left; ++k) {
      if (held[order[k]]) continue;
      ++counts[order[k]];
      ++given;
    }
    return counts;
  }
}

ShopDirectory::ShopDirectory(int shopsPerPrefecture, Edition edition, bool rareCharacters)
    : ShopDirectory(
          [shopsPerPrefecture] {
            // Every prefecture gets the same count, so both constructors check counts in the one
            // place below.
            ShopCounts shops;
            shops.fill(shopsPerPrefecture);
            return shops;
          }(),
          edition, rareCharacters) {}

ShopDirectory::ShopDirectory(const ShopCounts& shops, Edition edition, bool rareCharacters)
    : shops_(shops), edition_(edition), rareCharacters_(rareCharacters) {
  // 0 is allowed: a prefecture with no shops in the first edition.
  for (const int count : shops) {
    if (count < 0 || count > kMaxShopsPerPrefecture) {
      throw std::invalid_argument("shops per prefecture must be 0 to " +
                                  std::to_string(kMaxShopsPerPrefecture));
    }
  }
}

int ShopDirectory::Shops(const Prefecture& prefecture) const {
  return shops_[static_cast<std::size_t>(prefecture.code - 1)];
}

Shop ShopDirectory::ShopAt(const Prefecture& prefecture, int number) const {
  // ShopAt does not check `number` against the counts; its callers pick it. The order of the draws
  // below fixes every fact: adding, removing or reordering a draw changes the shops of every run,
  // from that fact on.
  Draws draws(prefecture.code, number);
  // Shop 25 is in town 0 again, round 1, so its place ends "本町２号"; shop 49 ends "本町３号".
  const int townIndex = (number - 1) % static_cast<int>(kTowns.size());
  const Town& town = kTowns[static_cast<std::size_t>(townIndex)];
  const int round = (number - 1) / static_cast<int>(kTowns.size());

  Shop shop;
  shop.prefecture = prefecture;
  shop.number = number;
  shop.id = SevenDigitId(prefecture.code, number);
  shop.place = std::string(prefecture.cityShort) + std::string(town.name);
  shop.placeKana = std::string(prefecture.cityKana) + std::string(town.kana);
  if (round > 0) {
    shop.place += FullWidthNumber(round + 1) + "号";
    shop.placeKana += FullWidthNumber(round + 1) + "ゴウ";
  }

  shop.region = std::string(prefecture.name) + std::string(prefecture.city);
  DrawAddress(shop, town.name, townIndex, draws);

  shop.telephone = Telephone(draws, prefecture.areaCode);
  shop.freeCall = "0120-" + draws.Digits(3) + "-" + draws.Digits(3);
  // Drawn even for the shops that get no fax, so the draws after it are the same either way.
  const std::string fax = Telephone(draws, prefecture.areaCode);
  if (number % 7 != 0) shop.fax = fax;  // every seventh shop has none

  const int opens = draws.Pick(kOpenings);
  const int closes = draws.Pick(kClosings);
  // About one shop in four closes an hour later on some days; each last reception is 30 minutes
  // before its close, 1140 giving "18:30".
  const int lateCloses = draws.Chance(25) ? closes + 60 : closes;
  shop.opens = Clock(opens);
  shop.closes = Clock(closes);
  shop.lastReception = Clock(closes - 30);
  shop.lateCloses = Clock(lateCloses);
  shop.lateLastReception = Clock(lateCloses - 30);
  shop.holidays = draws.Pick(kHolidays);
  const std::string_view notice = draws.Pick(kNotices);
  // The notice is drawn for every shop and kept only for shops 2, 7, 12 and so on.
  if (number % 5 == 2) shop.notice = notice;

  shop.access = std::string(prefecture.cityShort) + "駅 " + std::string(draws.Pick(kExits)) +
                "より徒歩" + std::to_string(1 + draws.Below(15)) + "分";
  shop.company = draws.Pick(kCompanies);
  shop.parkingSpaces = draws.Pick(kParkingSpaces);
  shop.features = DrawFeatures(draws, shop.parkingSpaces);
  shop.latitude = Coordinate(prefecture.latitude, draws);
  shop.longitude = Coordinate(prefecture.longitude, draws);

  char updated[64];
  std::snprintf(updated, sizeof updated, "2024-%02d-%02d %02d:%02d:00", 1 + draws.Below(12),
                1 + draws.Below(28), 9 + draws.Below(10), 15 * draws.Below(4));
  shop.updated = updated;

  // Only a shop 1 of the first edition moves; with 0 shops, shop 1 is the opened one and keeps its
  // draws. The moved address and position come from their own sequence in the same town, so name,
  // telephone and hours stay as in the first edition.
  if (edition_ == Edition::Later && number == kMovedShop && number <= Shops(prefecture)) {
    Draws moved(prefecture.code, kMovedSeed);
    DrawAddress(shop, town.name, townIndex, moved);
    shop.latitude = Coordinate(prefecture.latitude, moved);
    shop.longitude = Coordinate(prefecture.longitude, moved);
  }
  // Added after the move, so a moved address carries the mark too.
  if (rareCharacters_) {
    shop.place += kRareCharacters;
    shop.company += kRareCharacters;
    shop.street += "ソ";
  }
  return shop;
}

// With 3 shops the later edition ends at 4; a prefecture at the most opens none.
int ShopDirectory::LastNumber(const Prefecture& prefecture) const {
  const int shops = Shops(prefecture);
  const bool opens = edition_ == Edition::Later && shops < kMaxShopsPerPrefecture;
  return opens ? shops + 1 : shops;
}

// Only a shop 2 of the first edition closes; with 1 shop, shop 2 is the opened one and stays open.
bool ShopDirectory::Closed(const Prefecture& prefecture, int number) const {
  return edition_ == Edition::Later && number == kClosedShop && number <= Shops(prefecture);
}

int ShopDirectory::ListedShops(const Prefecture& prefecture) const {
  // With 3 shops in the later edition: last number 4, less the closed shop 2, leaves 3 listed.
  return LastNumber(prefecture) - (Closed(prefecture, kClosedShop) ? 1 : 0);
}

// The list skips the closed shop.
Shop ShopDirectory::ListedShop(const Prefecture& prefecture, int position) const {
  // Positions count from 1: with 3 shops in the later edition, positions 1, 2 and 3 give shops 1,
  // 3 and 4.
  const bool skips = Closed(prefecture, kClosedShop) && position >= kClosedShop;
  return ShopAt(prefecture, skips ? position + 1 : position);
}

std::optional<Shop> ShopDirectory::FindShop(std::string_view id) const {
  // Two characters of code then five of number, as SevenDigitId writes them; each part must be
  // read to its end.
  if (id.size() != 7) return std::nullopt;
  int prefecture = 0;
  int number = 0;
  const char* begin = id.data();
  if (std::from_chars(begin, begin + 2, prefecture).ptr != begin + 2 ||
      std::from_chars(begin + 2, begin + 7, number).ptr != begin + 7) {
    return std::nullopt;
  }
  const auto found = PrefectureOfCode(prefecture);
  // Ids past the last number and the closed shop 2 are not found, so the opened shop is found only
  // in the later edition and shop 2 only in the first.
  if (!found || number < 1 || number > LastNumber(*found) || Closed(*found, number)) {
    return std::nullopt;
  }
  return ShopAt(*found, number);
}

}  // namespace corvane::sample
