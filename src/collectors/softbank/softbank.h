// SoftBank: one search per prefecture, one record per shop of the answer, and one
// detail page per shop.
#pragma once

#include <cstddef>
#include <string>

#include "common/text.h"

namespace corvane {

class TMyThread;

// Collects the prefecture at PrefectureIndex.
void CollectSoftBank(TMyThread& thread);

// Builds and writes the line of the shop whose "tel" item stands at `start`.
void BuildSoftBankRecord(TMyThread& thread, std::size_t start, const text::TextList& items);

// Reads a shop's detail page into fields 1, 3, 4, 7, 9 and 10.
void ReadSoftBankDetail(TMyThread& thread, const std::string& address);

}  // namespace corvane
