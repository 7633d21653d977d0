// The time left as the window writes it: whole minutes rounded up, hours from 60 minutes
// on, and one text for every estimate too long to tell.
#include <gtest/gtest.h>

#include "app/time_left_text.h"

namespace corvane::app {
namespace {

using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;

TEST(TimeLeftText, WholeMinutesRoundedUpInMinutesOrHours) {
  const struct {
    std::optional<seconds> timeLeft;
    const char* text;
  } cases[] = {
      {std::nullopt, "残り時間を計算中"},
      {seconds(-5), "残り1分未満"},
      {seconds(0), "残り1分未満"},
      {seconds(59), "残り1分未満"},
      {seconds(60), "残り約1分"},
      {seconds(61), "残り約2分"},
      {minutes(4), "残り約4分"},
      {minutes(59), "残り約59分"},
      {minutes(59) + seconds(1), "残り約1時間"},
      {hours(1), "残り約1時間"},
      {hours(1) + seconds(1), "残り約1時間1分"},
      {hours(2) + minutes(10), "残り約2時間10分"},
      {hours(12) + minutes(58) + seconds(1), "残り約12時間59分"},
      {hours(12) + minutes(59) + seconds(1), "残り約13時間"},
      {hours(99) + minutes(59), "残り約99時間59分"},
      {hours(99) + minutes(59) + seconds(1), "残り100時間以上"},
      {hours(100), "残り100時間以上"},
      {hours(24 * 365), "残り100時間以上"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.timeLeft ? std::to_string(c.timeLeft->count()) + " s" : "unknown");
    EXPECT_EQ(TimeLeftText(c.timeLeft), c.text);
  }
}

}  // namespace
}  // namespace corvane::app
