// The time a run still needs, as the window shows it beside the progress bar.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace corvane::app {

// UTF-8, in whole minutes rounded up: "残り1分未満", "残り約4分", "残り約1時間",
// "残り約12時間59分"; from 100 hours on "残り100時間以上", so that the text has a
// widest form. "残り時間を計算中" while the run's pace is not yet known.
std::string TimeLeftText(std::optional<std::chrono::seconds> timeLeft);

// What the label shows in the time left's place while a page is tried again, until the
// next shop is read: "再試行 2/3回目" (`nextTry` of `tries`).
std::string RetryText(int nextTry, int tries);

// The longest an estimate is shown in full: the widest texts are those just below it.
inline constexpr std::chrono::hours kLongestTimeLeftShown{100};

}  // namespace corvane::app
