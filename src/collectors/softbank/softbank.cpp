#include "collectors/softbank/softbank.h"

#include "run/worker.h"

namespace corvane {

void CollectSoftBank(TMyThread& thread) {
  thread.State().ShopDone = 0;
  thread.State().ShopTotal = 0;
  thread.ShowStatus();
}

void BuildSoftBankRecord(TMyThread&, std::size_t, const text::TextList&) {}

void ReadSoftBankDetail(TMyThread&, const std::string&) {}

}  // namespace corvane
