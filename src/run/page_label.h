// The small tables a collector tells the texts of a carrier's pages apart by: each row
// a text a page holds (a member's name, a row's label, a block's title), written in
// UTF-8, and what it stands for there.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "common/codepage.h"

namespace corvane {

template <typename Meaning>
struct PageLabel {
  std::string_view label;  // UTF-8
  Meaning meaning;
};

// The labels of `table` in code page 932, in the table's order, to be compared with
// lines converted to it; a parser makes them once: static const auto ... = SjisLabels(...).
template <typename Meaning, std::size_t N>
std::array<std::string, N> SjisLabels(const std::array<PageLabel<Meaning>, N>& table) {
  std::array<std::string, N> labels;
  std::ranges::transform(table, labels.begin(),
                         [](const PageLabel<Meaning>& row) { return codepage::Sjis(row.label); });
  return labels;
}

}  // namespace corvane
