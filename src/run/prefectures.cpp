/*
 * Maps prefecture codes 1 to 47 to names and populations by indexing fixed arrays at code minus
 * one, formats codes with two digits, and parses a code or a name back to a number.
 */
#include "run/prefectures.h"

#include <array>

#include "common/text.h"

namespace corvane {

namespace {

constexpr std::array<std::string_view, kPrefectureCount> kNamesUtf8 = {
    "北海道", "青森県", "岩手県", "宮城県", "秋田県", "山形県", "福島県", "茨城県",
    "栃木県", "群馬県", "埼玉県", "千葉県", "東京都", "神奈川県", "新潟県", "富山県",
    "石川県", "福井県", "山梨県", "長野県", "岐阜県", "静岡県", "愛知県", "三重県",
    "滋賀県", "京都府", "大阪府", "兵庫県", "奈良県", "和歌山県", "鳥取県", "島根県",
    "岡山県", "広島県", "山口県", "徳島県", "香川県", "愛媛県", "高知県", "福岡県",
    "佐賀県", "長崎県", "熊本県", "大分県", "宮崎県", "鹿児島県", "沖縄県"};

// The 2020 census, in thousands.
constexpr std::array<int, kPrefectureCount> kPopulations = {
    5225, 1238, 1211, 2302, 960,  1068, 1833, 2867, 1933, 1939, 7345, 6284,
    14048, 9237, 2201, 1035, 1133, 767, 810, 2048, 1979, 3633, 7542, 1770,
    1414, 2578, 8838, 5465, 1324, 923,  553,  671,  1888, 2800, 1342, 720,
    950,  1335, 692,  5135, 811,  1312, 1738, 1124, 1070, 1588, 1467};

}  // namespace

// at throws std::out_of_range for a code outside 1 to 47 rather than reading past the array.
std::string_view PrefectureNameUtf8(int code) { return kNamesUtf8.at(code - 1); }

int PrefecturePopulation(int code) { return kPopulations.at(code - 1); }

std::string PrefectureCode(int code) {
  std::string text = std::to_string(code);
  // A single digit gets a leading zero: 7 gives "07", while 13 stays "13".
  return text.size() < 2 ? "0" + text : text;
}

std::optional<int> ParsePrefecture(std::string_view codeOrName) {
  // A result of zero goes on to the name search unless the text is exactly "0"; "0" and any other
  // number outside 1 to 47 give nothing.
  if (const int code = text::ToInteger(codeOrName); code != 0 || codeOrName == "0") {
    if (code >= 1 && code <= kPrefectureCount) return code;
    return std::nullopt;
  }
  for (int i = 0; i < kPrefectureCount; ++i) {
    if (kNamesUtf8[i] == codeOrName) return i + 1;
  }
  return std::nullopt;
}

}  // namespace corvane
