#include "run/time_left.h"

#include <gtest/gtest.h>

#include <cmath>

#include "run/prefectures.h"

namespace corvane {
namespace {

using std::chrono::seconds;
using Clock = TimeLeftEstimate::Clock;

constexpr int kTokyo = 13;
constexpr int kTottori = 31;
constexpr int kOsaka = 27;

const Clock::time_point kStart{};

TEST(TimeLeftEstimate, NothingUntilThePaceCanBeTold) {
  TimeLeftEstimate estimate({kTokyo, kOsaka}, 0, kStart);
  EXPECT_FALSE(estimate.TimeLeft(1, 0, kStart + seconds(5)));
  estimate.PrefectureListed(1, 10);
  estimate.ShopRead();
  EXPECT_FALSE(estimate.TimeLeft(1, 1, kStart + seconds(2)));
  estimate.ShopRead();
  EXPECT_TRUE(estimate.TimeLeft(1, 2, kStart + seconds(3)));
}

// A second a list or shop so far; the prefectures not yet listed are taken at the
// shops per inhabitant of those listed.
TEST(TimeLeftEstimate, TheShopsLeftAtThePaceSoFar) {
  TimeLeftEstimate estimate({kTokyo, kTottori, kOsaka}, 0, kStart);
  estimate.PrefectureListed(1, 1000);
  for (int shop = 1; shop <= 499; ++shop) estimate.ShopRead();
  const double perThousand = 1000.0 / PrefecturePopulation(kTokyo);
  const double left = 501 + (1 + perThousand * PrefecturePopulation(kTottori)) +
                      (1 + perThousand * PrefecturePopulation(kOsaka));
  EXPECT_EQ(estimate.TimeLeft(1, 499, kStart + seconds(500)), seconds(std::lround(left)));
  // Twice as long for the same work: twice the time left.
  EXPECT_EQ(estimate.TimeLeft(1, 499, kStart + seconds(1000)), seconds(std::lround(2 * left)));
}

TEST(TimeLeftEstimate, ARateFromEveryPrefectureListed) {
  TimeLeftEstimate estimate({kTokyo, kTottori, kOsaka}, 0, kStart);
  estimate.PrefectureListed(1, 2);
  estimate.ShopRead();
  estimate.ShopRead();
  estimate.PrefectureListed(2, 100);  // far more than Tokyo's rate would have said
  estimate.ShopRead();
  const double perThousand =
      102.0 / (PrefecturePopulation(kTokyo) + PrefecturePopulation(kTottori));
  const double left = 99 + 1 + perThousand * PrefecturePopulation(kOsaka);
  EXPECT_EQ(estimate.TimeLeft(2, 1, kStart + seconds(5)), seconds(std::lround(left)));
}

TEST(TimeLeftEstimate, NoTimeLeftAfterTheLastShop) {
  TimeLeftEstimate estimate({kTottori}, 0, kStart);
  estimate.PrefectureListed(1, 3);
  for (int shop = 1; shop <= 3; ++shop) estimate.ShopRead();
  EXPECT_EQ(estimate.TimeLeft(1, 3, kStart + seconds(4)), seconds(0));
}

// Prefectures without shops leave only the lists of those after them.
TEST(TimeLeftEstimate, PrefecturesWithoutShops) {
  TimeLeftEstimate estimate({kTottori, kTokyo, kOsaka, 1}, 0, kStart);
  for (int position = 1; position <= 3; ++position) estimate.PrefectureListed(position, 0);
  EXPECT_EQ(estimate.TimeLeft(3, 0, kStart + seconds(6)), seconds(2));
}

// A continued run's pace is its own: the prefectures an earlier run read took none of
// its time and are not left.
TEST(TimeLeftEstimate, AContinuedRunCountsFromWhereItStarted) {
  TimeLeftEstimate estimate({kOsaka, kTokyo, kTottori}, 2, kStart);
  estimate.PrefectureListed(3, 10);
  for (int shop = 1; shop <= 4; ++shop) estimate.ShopRead();
  EXPECT_EQ(estimate.TimeLeft(3, 4, kStart + seconds(10)), seconds(12));
}

}  // namespace
}  // namespace corvane
