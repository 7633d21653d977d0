// The shops as an Excel workbook (Office Open XML, .xlsx), written by libxlsxwriter.
//
// One worksheet named after the carrier's shops. Its first row holds the column names in
// bold, frozen above the shops, with an autofilter over the columns and every row
// written. Every field is a text cell, so that IDs and postal codes keep their leading
// zeros and nothing becomes a number, a date or a formula ("=1+1" stays that text); an
// empty field is no cell at all, which a reader sees as an empty cell, as it sees the
// CSV file's empty field. The two position columns are number cells when the shop has a
// map point (shop_fields.h, the GeoJSON Point's rule) and text cells otherwise.
//
// A cell holds its field with these differences, which Excel's own cells need: a line
// end (CR LF, or CR alone) is a line feed, Excel's line break in a cell; a field longer
// than a cell holds (32,767 characters) is cut there. Text that looks like the file
// format's escape of a character ("_x0041_") is kept as written by escaping its
// underscore, so Excel reads the text the carrier sent.
//
// The rows go out one by one in libxlsxwriter's constant-memory mode: its memory does
// not grow with the shops, and its temporary files are in the system's temporary
// folder.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "run/collector.h"
#include "run/shop_fields.h"

namespace corvane {

// A worksheet name that Excel accepts, made from `name`: the characters Excel forbids
// (: \ / ? * [ ]) and control characters become "_", apostrophes at either end are
// dropped, and it is cut to Excel's 31 characters (UTF-16 code units) at a character
// boundary. A name left empty becomes "Sheet1", and "History", which Excel keeps for
// itself, "History_".
std::string WorksheetName(std::string_view name);

// Writes the shops that `nextShop` gives, in one pass, into the workbook `file`, which
// is replaced when it exists. The path may hold any character, on Windows too. False,
// with the reason in `error`, when the workbook could not be written (its folder is
// missing, it cannot be created, more shops than a worksheet holds); no file is then
// left at `file`.
bool WriteWorkbook(const std::filesystem::path& file, const Collector& collector,
                   const NextShop& nextShop, std::string& error);

}  // namespace corvane
