// How long a run will still take, estimated from its pace so far and the shops it has
// still to read. The current prefecture's shops are known from its list; those of the
// prefectures not yet listed are taken in proportion to their population, at the rate
// of shops per inhabitant that the prefectures listed so far showed. A prefecture's
// list counts as one shop's work.
#pragma once

#include <chrono>
#include <optional>
#include <vector>

namespace corvane {

class TimeLeftEstimate {
 public:
  using Clock = std::chrono::steady_clock;

  // `prefectures`: the run's prefecture codes in the order it collects them, of which
  // the first `prefecturesDone` were read before (a continued run); `start`: when this
  // run began.
  TimeLeftEstimate(std::vector<int> prefectures, int prefecturesDone, Clock::time_point start);

  // The prefecture at `position` (counting from 1) was listed with `shopsTotal` shops.
  void PrefectureListed(int position, int shopsTotal);
  // One more shop was read and written.
  void ShopRead();

  // The time left while the prefecture at `position` has `shopsDone` of its shops read;
  // nothing until the run has listed a prefecture and read some shops, which is when its
  // pace can be told.
  std::optional<std::chrono::seconds> TimeLeft(int position, int shopsDone,
                                               Clock::time_point now) const;

 private:
  std::vector<int> prefectures_;
  Clock::time_point start_;
  int listedPosition_ = 0;       // the last prefecture listed
  int listedShopsTotal_ = 0;     // its shops
  long workDone_ = 0;            // lists and shops read by this run
  long listedShops_ = 0;         // the shops of the prefectures listed by this run
  long listedPopulation_ = 0;    // their population, in thousands
};

}  // namespace corvane
