#include "collectors/au/au.h"

#include "run/worker.h"

namespace corvane {

void CollectAu(TMyThread& thread) {
  thread.State().ShopDone = 0;
  thread.State().ShopTotal = 0;
  thread.ShowStatus();
}

void CollectAuShop(TMyThread&, const std::string&) {}

int FindAuLabel(std::string_view) { return -1; }

}  // namespace corvane
