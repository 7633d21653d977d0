// The 47 prefectures in the order of their codes ("01" 北海道 to "47" 沖縄県).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane {

inline constexpr int kPrefectureCount = 47;

// The name of the prefecture with code 1 to 47, in UTF-8.
std::string_view PrefectureNameUtf8(int code);

// The population of the prefecture with code 1 to 47, in thousands: how the shops of a
// carrier are roughly spread over the country.
int PrefecturePopulation(int code);

// "%2.2d" of the code: "01" to "47".
std::string PrefectureCode(int code);

// A code from "13", "1", "01" or a UTF-8 name such as "東京都"; nothing when unknown.
std::optional<int> ParsePrefecture(std::string_view codeOrName);

}  // namespace corvane
