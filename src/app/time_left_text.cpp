/*
 * Turns a run's remaining time into the label's text, in whole minutes rounded up, and builds the
 * retry notice that takes its place while a page is tried again.
 */
#include "app/time_left_text.h"

namespace corvane::app {

std::string TimeLeftText(std::optional<std::chrono::seconds> timeLeft) {
  using std::chrono::minutes;
  if (!timeLeft) return "残り時間を計算中";
  if (*timeLeft < minutes(1)) return "残り1分未満";
  // Rounding up makes 61 seconds two minutes, and 3599 seconds 60 minutes, which then shows as one
  // hour with no minutes part.
  const auto wholeMinutes = std::chrono::ceil<minutes>(*timeLeft);
  if (wholeMinutes >= kLongestTimeLeftShown) {
    return "残り" + std::to_string(kLongestTimeLeftShown.count()) + "時間以上";
  }
  const long hours = static_cast<long>(wholeMinutes.count() / 60);
  const long minutesPast = static_cast<long>(wholeMinutes.count() % 60);
  if (hours == 0) return "残り約" + std::to_string(minutesPast) + "分";
  std::string text = "残り約" + std::to_string(hours) + "時間";
  if (minutesPast > 0) text += std::to_string(minutesPast) + "分";
  return text;
}

std::string RetryText(int nextTry, int tries) {
  return "再試行 " + std::to_string(nextTry) + "/" + std::to_string(tries) + "回目";
}

}  // namespace corvane::app
