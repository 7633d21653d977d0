#include "collectors/docomo/docomo.h"

#include "run/worker.h"

namespace corvane {

void CollectDocomo(TMyThread& thread) {
  thread.State().ShopDone = 0;
  thread.State().ShopTotal = 0;
  thread.ShowStatus();
}

void CollectDocomoShop(TMyThread&, const std::string&, const std::string&, const std::string&) {}

}  // namespace corvane
