/*
 * Counts the work a run does, each prefecture list and each shop read, and turns it, with the time
 * since start, into seconds left. PrefectureListed and ShopRead feed the counts as the run goes;
 * TimeLeft only reads them.
 */
#include "run/time_left.h"

#include <algorithm>
#include <cmath>

#include "run/prefectures.h"

namespace corvane {

namespace {

// So much of a run is done before its pace is told: a few pages' worth.
constexpr long kWorkBeforeAnEstimate = 3;

}  // namespace

TimeLeftEstimate::TimeLeftEstimate(std::vector<int> prefectures, int prefecturesDone,
                                   Clock::time_point start)
    : prefectures_(std::move(prefectures)), start_(start), listedPosition_(prefecturesDone) {}

void TimeLeftEstimate::PrefectureListed(int position, int shopsTotal) {
  listedPosition_ = position;
  // A negative shop count counts as zero.
  listedShopsTotal_ = std::max(0, shopsTotal);
  listedShops_ += listedShopsTotal_;
  // Positions count from 1, so the index is one less; at() throws std::out_of_range for position 0
  // or one past the list.
  listedPopulation_ += PrefecturePopulation(prefectures_.at(position - 1));
  ++workDone_;
}

void TimeLeftEstimate::ShopRead() { ++workDone_; }

std::optional<std::chrono::seconds> TimeLeftEstimate::TimeLeft(int position, int shopsDone,
                                                               Clock::time_point now) const {
  // A zero population would also divide by zero below.
  if (workDone_ < kWorkBeforeAnEstimate || listedPopulation_ == 0) return std::nullopt;
  const double shopsPerThousand = static_cast<double>(listedShops_) / listedPopulation_;
  double workLeft = 0;
  // Only the prefecture listed last has a known shop count; for example, 120 listed and 45 read
  // leave 75.
  if (position == listedPosition_) workLeft += std::max(0, listedShopsTotal_ - shopsDone);
  const int firstUnlisted = position == listedPosition_ ? position + 1 : position;
  for (int later = firstUnlisted; later <= static_cast<int>(prefectures_.size()); ++later) {
    workLeft += 1 + shopsPerThousand * PrefecturePopulation(prefectures_[later - 1]);
  }
  const double secondsPerWork =
      std::chrono::duration<double>(now - start_).count() / static_cast<double>(workDone_);
  return std::chrono::seconds(std::lround(workLeft * secondsPerWork));
}

}  // namespace corvane
