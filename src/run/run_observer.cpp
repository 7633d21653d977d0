/*
 * Builds a progress report's status line: the shop name, then the prefecture's name when its code
 * is in range, then shops done of the total.
 */
#include "run/run_observer.h"

#include "run/prefectures.h"

namespace corvane {

std::string StatusText(const ShopProgress& progress) {
  std::string status(progress.shopName);
  // A code outside 1 to kPrefectureCount, such as the default 0, leaves out the " - " and the
  // prefecture's name.
  if (progress.prefecture >= 1 && progress.prefecture <= kPrefectureCount) {
    status += " - ";
    status += PrefectureNameUtf8(progress.prefecture);
  }
  status += " 取得中 " + std::to_string(progress.shopsDone) + "件/" +
            std::to_string(progress.shopsTotal) + "件";
  return status;
}

}  // namespace corvane
