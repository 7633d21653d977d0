// corvane-cli compare's work on two files of 10,000 shops each: both files read back,
// the shops compared, and the report made, for each output format. The files are
// generated here (deterministic): SoftBank's 28 columns in code page 932 as a run writes
// them, and the newer file with 1 % of the shops added, 1 % removed and 1 % changed in
// two columns.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "carriers/carriers.h"
#include "common/codepage.h"
#include "compare/comparison.h"
#include "run/shop_file.h"

namespace {

using namespace corvane;

constexpr int kShops = 10'000;
constexpr int kEveryHundredth = 100;

const Carrier& SoftBank() { return *FindCarrier("softbank"); }

// Shop `number` as a run writes it, in code page 932, about as long as a SoftBank line
// of the sample service (440 bytes): its id, its position within Japan, "有" or "－"
// in the facility columns, a text of 10 to 30 characters in the others.
Row MakeShop(int number, bool changed) {
  const Collector& collector = SoftBank().collector;
  Row row;
  for (std::size_t column = 0; column < collector.columns.size(); ++column) {
    if (collector.columns[column].initial == kDash) {
      row.push_back(codepage::Sjis((number + column) % 3 == 0 ? "－" : "有"));
    } else {
      row.push_back(codepage::Sjis("新宿区本町" + std::to_string(number % 97) + "－" +
                                   std::to_string(column) + "ソフトバンク"));
    }
  }
  row[collector.roles.id] = std::to_string(1'300'000 + number);
  row[collector.roles.position->latitude] = std::to_string(35.0 + number % 1000 / 1000.0);
  row[collector.roles.position->longitude] = std::to_string(139.0 + number % 997 / 1000.0);
  if (changed) {
    row[collector.roles.name] += codepage::Sjis("（移転）");
    row[collector.roles.position->latitude] = std::to_string(36.0 + number % 1000 / 1000.0);
  }
  return row;
}

// The older file holds shops 1 to 10,000; the newer one drops every hundredth, changes
// the one after it and adds as many new shops at the end.
std::string MakeFile(OutputFormat format, bool newer) {
  const ShopFormat layout{format, &SoftBank().collector, "softbank"};
  std::string file = layout.Opening();
  bool first = true;
  const auto add = [&](const Row& row) {
    file += layout.Shop(row, SentText(), first);
    first = false;
  };
  for (int number = 1; number <= kShops; ++number) {
    if (newer && number % kEveryHundredth == 0) continue;
    add(MakeShop(number, newer && number % kEveryHundredth == 1));
  }
  if (newer) {
    for (int number = kShops + 1; number <= kShops + kShops / kEveryHundredth; ++number) {
      add(MakeShop(number, false));
    }
  }
  return file + layout.Closing(!first);
}

void BM_CompareFiles(benchmark::State& state) {
  const OutputFormat format = OutputFormats()[static_cast<std::size_t>(state.range(0))].format;
  const std::string older = MakeFile(format, false);
  const std::string newer = MakeFile(format, true);
  for (auto _ : state) {
    const compare::ReadTable before = compare::ReadShopTable(older);
    const compare::ReadTable after = compare::ReadShopTable(newer);
    const compare::Comparison comparison = compare::CompareShops(*before.table, *after.table);
    benchmark::DoNotOptimize(compare::TextReport(comparison));
  }
  state.SetLabel(std::string(InfoOf(format).key) + ", " +
                 std::to_string((older.size() + newer.size()) / 1024) + " KiB in all");
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(older.size() + newer.size()));
}
BENCHMARK(BM_CompareFiles)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
