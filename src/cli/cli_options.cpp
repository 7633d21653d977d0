/*
 * Turns corvane-cli's arguments into CliOptions with one RunRequest per chosen carrier, and writes
 * the help from the same tables it parses against. ParseCommandLine fills a request that all runs
 * share, the carrier list and any base-address overrides. It then checks the required flags and
 * copies the shared request once per carrier, adding that carrier's collector, address and output
 * path. OutputFile turns an --output name into the file written, for the compare command too.
 * UsageText builds its text from Carriers() and OutputFormats(), so a new entry in either shows in
 * the help.
 */
#include "cli/cli_options.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "carriers/carriers.h"
#include "common/file_path.h"
#include "common/text.h"
#include "common/url.h"
#include "run/output_format.h"
#include "run/replacing_file.h"

namespace corvane::cli {

namespace {

// Splits "--name=value" into name and value; "--name" alone leaves the value empty.
std::pair<std::string, std::optional<std::string>> SplitFlag(const std::string& argument) {
  const auto equals = argument.find('=');
  // Without '=' the value is absent and the caller takes the next argument; "--output=" instead
  // gives a present but empty value, which --output refuses rather than reading on.
  if (equals == std::string::npos) return {argument, std::nullopt};
  // Splits at the first '=', so "--output=a=b.csv" keeps "a=b.csv" whole as the value.
  return {argument.substr(0, equals), argument.substr(equals + 1)};
}

// A whole number from 0 to `largest`.
std::optional<long> ParseCount(const std::string& text, long largest) {
  long value = 0;
  const auto end = text.data() + text.size();
  // from_chars takes no '+' sign or leading space, and a number too large for long fails with an
  // error code rather than wrapping.
  const auto [parsed, error] = std::from_chars(text.data(), end, value);
  // The whole text must be the number: "300ms" stops at 'm' and is refused, and "-5" parses but
  // falls below 0.
  if (error != std::errc() || parsed != end || value < 0 || value > largest) return std::nullopt;
  return value;
}

// "--docomo-url" and the like: the option that names a carrier's base address.
std::string BaseUrlFlag(const Carrier& carrier) { return "--" + std::string(carrier.key) + "-url"; }

// Matches the whole flag exactly, so "--au-url" finds au while "--AU-url" finds nothing and is
// reported as an unknown option, unlike --carrier values, which ignore case.
const Carrier* CarrierOfBaseUrlFlag(const std::string& flag) {
  for (const Carrier& carrier : Carriers()) {
    if (BaseUrlFlag(carrier) == flag) return &carrier;
  }
  return nullptr;
}

// The keys of a list of carriers or formats joined by `separator`, the last two by
// `last`: "docomo, au or softbank", "csv|csv-utf8|geojson".
template <typename Entries>
std::string KeyList(const Entries& entries, std::string_view separator = ", ",
                    std::string_view last = " or ") {
  std::string list;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // With three keys the second is preceded by `separator` and the third by `last`; with a single
    // key neither is added.
    if (i > 0) list += i + 1 == entries.size() ? last : separator;
    list += entries[i].key;
  }
  return list;
}

std::string CarrierKeyList() { return KeyList(Carriers()); }

// Why a file the run will read cannot be read, empty when it can: told with the options,
// so that a mistyped --ca-file is not taken later for a site that cannot be reached.
std::string WhyUnreadable(const std::filesystem::path& file) {
  std::error_code error;
  // A folder is checked first since opening one for reading need not fail; if its status cannot be
  // read, is_directory gives false and the open below reports why.
  if (std::filesystem::is_directory(file, error)) return "it is a folder";
  std::FILE* opened = OpenFile(file, "rb");
  if (opened == nullptr) return std::strerror(errno);
  std::fclose(opened);
  return {};
}

// Exit status 130 in the help, in the words of the system's own console.
#ifdef _WIN32
constexpr char kInterruptedStatusHelp[] =
    R"(  130  interrupted by Ctrl+C, Ctrl+Break or closing the console (the current shop
       finishes; the file is closed and kept)
)";
#else
constexpr char kInterruptedStatusHelp[] =
    R"(  130  interrupted by SIGINT or SIGTERM (the current shop finishes; the file is
       closed and kept)
)";
#endif

// What --output does with the names the system gives a meaning: its devices, and on
// Windows the characters it keeps out of names.
#ifdef _WIN32
constexpr char kSystemNamesHelp[] = R"( A device
                     such as NUL, CON or COM1 is written as it is named, with any
                     extension (nul.csv is NUL). A name with a character that Windows
                     keeps out of names (: * ? " < > | or a control character) is
                     refused (status 4).
)";
#else
// Begins with a space because it continues the line that ends "An existing file is replaced.", and
// its further lines are indented to the description column.
constexpr char kSystemNamesHelp[] = R"( A device,
                     a pipe or a link such as /dev/stdout is written as it is named.
)";
#endif

// The help's width in columns, and the column its options' descriptions begin after.
constexpr std::size_t kHelpWidth = 88;
// Descriptions start after 21 characters, at the 22nd column, which the hand-aligned option lines
// in UsageText also keep.
constexpr std::size_t kDescriptionColumn = 21;

// The synopsis "Usage: corvane-cli WORD WORD ...", its words filled into lines of the
// help's width that go on under the first word.
std::string Synopsis(const std::vector<std::string>& words) {
  const std::string command = "Usage: corvane-cli";
  // One more space than "Usage: corvane-cli" (18 characters), so wrapped lines begin under the
  // first word.
  const std::string indent(command.size() + 1, ' ');
  std::string synopsis = command;
  std::size_t lineSize = command.size();
  for (const std::string& word : words) {
    if (lineSize + 1 + word.size() > kHelpWidth) {
      synopsis += "\n" + indent + word;
      lineSize = indent.size() + word.size();
    } else {
      synopsis += " " + word;
      lineSize += 1 + word.size();
    }
  }
  return synopsis + "\n";
}

// One option of the help: the option, its description from the 22nd column (on a line
// of its own when the option is too long for that), and a note that follows on the
// same line when it fits in the help's width.
std::string OptionHelp(const std::string& option, const std::string& description,
                       const std::string& note) {
  const std::string indent(kDescriptionColumn, ' ');
  std::string help = "  " + option;
  // The option keeps at least two spaces before its description, so it may be at most 17
  // characters: "--format geojson" (16) makes 18 and is padded by 3, while "--softbank-url BASE"
  // (19) makes 21 and moves its description to the next line.
  help += help.size() + 2 <= kDescriptionColumn ? std::string(kDescriptionColumn - help.size(), ' ')
                                               : "\n" + indent;
  help += description;
  // Counted as if the description were one line starting at column 21, which holds either way; a
  // note that would pass 88 columns goes to the next line at the same indent.
  const bool noteFits = kDescriptionColumn + description.size() + 1 + note.size() <= kHelpWidth;
  help += noteFits ? " " : "\n" + indent;
  return help + note + "\n";
}

}  // namespace

bool ParsePrefectureList(const std::string& list, std::array<bool, kPrefectureCount>& ticked,
                         std::string& error) {
  // Cleared first, so a second --prefectures replaces the first instead of adding to it.
  ticked.fill(false);
  // Only lowercase "all" is taken here, while ParseCarrierList accepts "all" in any case.
  if (list == "all") {
    ticked.fill(true);
    return true;
  }
  std::istringstream entries(list);
  std::string entry;
  bool any = false;
  while (std::getline(entries, entry, ',')) {
    // Entries are trimmed before lookup, so "13, 14" works, but the error below quotes the entry
    // untrimmed.
    const auto code = ParsePrefecture(text::TrimView(entry));
    if (!code) {
      error = "unknown prefecture '" + entry + "' (use 01 to 47, a name such as 東京都, or all)";
      return false;
    }
    // Codes count from 1, so code 13 ticks index 12; a prefecture named twice just ticks the same
    // entry again.
    ticked[*code - 1] = true;
    any = true;
  }
  // A list that yields no entry at all is refused, so a run never starts with nothing ticked.
  if (!any) {
    error = "--prefectures names no prefecture";
    return false;
  }
  return true;
}

bool ParseCarrierList(const std::string& list, std::vector<const Carrier*>& carriers,
                      std::string& error) {
  std::set<const Carrier*> named;
  // Any case of "all" selects every carrier, and the stream below is then given no text so that no
  // entry is parsed.
  if (text::EqualsIgnoreCase(list, "all")) {
    for (const Carrier& carrier : Carriers()) named.insert(&carrier);
  }
  std::istringstream entries(named.empty() ? list : std::string());
  std::string entry;
  while (std::getline(entries, entry, ',')) {
    const Carrier* carrier = FindCarrier(text::TrimView(entry));
    if (carrier == nullptr) {
      error = "unknown carrier '" + entry + "' (" + CarrierKeyList() +
              ", several joined by commas, or all)";
      return false;
    }
    // The set drops repeats, so "au,au" names au once.
    named.insert(carrier);
  }
  if (named.empty()) {
    error = "--carrier names no carrier";
    return false;
  }
  // The list is replaced only on success, so a repeated --carrier replaces the earlier one, and it
  // follows table order rather than the order given: "softbank,docomo" yields docomo then
  // softbank.
  carriers.clear();
  for (const Carrier& carrier : Carriers()) {
    if (named.contains(&carrier)) carriers.push_back(&carrier);
  }
  return true;
}

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CliOptions options;
  RunRequest request;  // what every carrier's run shares
  std::vector<const Carrier*> carriers;
  // Overrides of a carrier's base address; a later --KEY-url for the same carrier replaces an
  // earlier one.
  std::map<const Carrier*, std::string> baseUrls;
  bool havePrefectures = false;
  // Kept as text until every flag is read, since --format may come after --output and OutputFile
  // needs the final format.
  std::optional<std::string> output;

  for (std::size_t i = 0; i < arguments.size(); ++i) {
    // A value after '=' on a flag that takes none is ignored, so "--quiet=1" is --quiet.
    auto [flag, inlineValue] = SplitFlag(arguments[i]);
    // --help and --version end parsing at once: later arguments are not examined, though an
    // earlier bad one has already failed.
    if (flag == "--help" || flag == "-h") {
      options.help = true;
      return {options, {}};
    }
    if (flag == "--version") {
      options.version = true;
      return {options, {}};
    }
    if (flag == "--quiet" || flag == "-q") {
      options.quiet = true;
      continue;
    }
    if (flag == "--resume") {
      options.resume = true;
      continue;
    }

    static const std::set<std::string> kValueFlags = {"--carrier", "--prefectures", "--output",
                                                      "--format", "--pause-ms", "--retries",
                                                      "--ca-file"};
    const Carrier* urlCarrier = CarrierOfBaseUrlFlag(flag);
    // Anything else, including a bare word that does not start with "--", is an unknown option
    // here.
    if (!kValueFlags.contains(flag) && urlCarrier == nullptr) {
      return {std::nullopt, "unknown option '" + flag + "' (see --help)"};
    }

    std::string value;
    if (inlineValue) {
      value = *inlineValue;
    } else if (i + 1 < arguments.size()) {
      value = arguments[++i];
    } else {
      return {std::nullopt, flag + " needs a value"};
    }

    if (urlCarrier != nullptr) {
      const auto base = url::NormalizeBaseUrl(value);
      if (!base) return {std::nullopt, flag + " takes scheme://host[:port], not '" + value + "'"};
      // Stored normalized, and matched against the carriers to run only after all flags are read,
      // as --carrier may come later.
      baseUrls[urlCarrier] = *base;
    } else if (flag == "--carrier") {
      std::string error;
      if (!ParseCarrierList(value, carriers, error)) return {std::nullopt, error};
    } else if (flag == "--prefectures") {
      std::string error;
      if (!ParsePrefectureList(value, request.ticked, error)) return {std::nullopt, error};
      havePrefectures = true;
    } else if (flag == "--output") {
      if (value.empty()) return {std::nullopt, "--output needs a file name"};
      output = value;
    } else if (flag == "--format") {
      const auto format = FindOutputFormat(value);
      if (!format) {
        return {std::nullopt, "unknown format '" + value + "' (" + KeyList(OutputFormats()) + ")"};
      }
      request.format = *format;
    } else if (flag == "--pause-ms") {
      const auto milliseconds = ParseCount(value, 60'000);
      if (!milliseconds) return {std::nullopt, "--pause-ms takes a whole number from 0 to 60000"};
      request.pause = std::chrono::milliseconds(*milliseconds);
    } else if (flag == "--retries") {
      const auto retries = ParseCount(value, 10);
      if (!retries) return {std::nullopt, "--retries takes a whole number from 0 to 10"};
      request.retries = static_cast<int>(*retries);
    } else if (flag == "--ca-file") {
      request.download.caFile = PathFromUtf8(value);
      if (const std::string why = WhyUnreadable(request.download.caFile); !why.empty()) {
        return {std::nullopt, "cannot read the --ca-file " + value + ": " + why};
      }
    }
  }

  // Checked before the base addresses so that their error can name the carriers that are run.
  if (carriers.empty()) return {std::nullopt, "--carrier is required (see --help)"};
  // A base address for a carrier that is not run would be passed over without a word
  // while the run goes to the real site of the carrier it runs.
  for (const auto& [urlCarrier, base] : baseUrls) {
    if (std::find(carriers.begin(), carriers.end(), urlCarrier) != carriers.end()) continue;
    std::string run;
    for (const Carrier* carrier : carriers) run += (run.empty() ? "" : ",") + std::string(carrier->key);
    return {std::nullopt, BaseUrlFlag(*urlCarrier) + " is for --carrier " +
                              std::string(urlCarrier->key) + ", but this run is --carrier " + run};
  }
  if (!havePrefectures) return {std::nullopt, "--prefectures is required (see --help)"};
  if (!output) return {std::nullopt, "--output is required (see --help)"};
  std::optional<std::filesystem::path> outputFile;
  // With several carriers --output names a folder, taken as given; with one it names the file,
  // made by OutputFile from the final --format.
  if (carriers.size() > 1) {
    options.outputFolder = PathFromUtf8(*output);
  } else {
    outputFile = OutputFile(*output, request.format);
    if (!outputFile) {
      return {std::nullopt, "--output needs a file name, not the folder '" + *output + "'"};
    }
  }
  for (const Carrier* carrier : carriers) {
    // Each run starts as a copy of the shared request and gets its carrier's own fields; runs
    // follow table order because `carriers` does.
    RunRequest& run = options.runs.emplace_back(request);
    run.collector = &carrier->collector;
    run.carrierKey = carrier->key;
    const auto base = baseUrls.find(carrier);
    // A carrier without --KEY-url uses its collector's default address.
    run.baseUrl =
        base != baseUrls.end() ? base->second : std::string(carrier->collector.defaultBaseUrl);
    run.outputFile =
        options.outputFolder
            ? *options.outputFolder / PathFromUtf8(OfferedFileName(carrier->collector.shopName,
                                                                   request.format))
            : *outputFile;
  }
  return {options, {}};
}

std::optional<std::filesystem::path> OutputFile(const std::string& name, OutputFormat format) {
  const std::filesystem::path chosen = PathFromUtf8(name);
  const std::filesystem::path fileName = chosen.filename();
  // A name with no file part is a folder: "out/" has an empty filename, as do "." and "..", so the
  // caller reports the folder.
  if (fileName.empty() || fileName == "." || fileName == "..") return std::nullopt;
  std::error_code error;
  // A link to anything but a folder, such as /dev/stdout, is written as named; status errors make
  // is_symlink false and are not reported.
  const bool linkToNoFolder =
      std::filesystem::is_symlink(std::filesystem::symlink_status(chosen, error)) &&
      !std::filesystem::is_directory(chosen, error);
  // Otherwise the name gets the format's extension unless WrittenDirectly keeps it as given.
  return linkToNoFolder || WrittenDirectly(chosen) ? chosen : WithExtension(chosen, format);
}

std::string CharacterNotAllowedText(const std::filesystem::path& path) {
  const std::optional<char32_t> character = CharacterNotInNames(path);
  if (!character) return {};
  // 32 bytes fit the longest text, "the control character U+001F", 28 characters and its
  // terminator.
  char named[32];
  // Control characters are named by code, so a tab reads "U+0009"; others are shown as the
  // character itself, such as ':'.
  if (*character < 0x20) {
    std::snprintf(named, sizeof named, "the control character U+%04X",
                  static_cast<unsigned>(*character));
  } else {
    std::snprintf(named, sizeof named, "'%c'", static_cast<char>(*character));
  }
  return "its name holds " + std::string(named) + ", which Windows does not allow in a name";
}

const std::string& UsageText() {
  // Built once, on the first call, by a lambda run at once; later calls return the same string.
  static const std::string text = [] {
    // KeyList with "|" both ways gives "docomo|au|softbank" for the synopsis.
    std::vector<std::string> words = {"--carrier " + KeyList(Carriers(), "|", "|") + "[,...]|all",
                                      "--prefectures LIST", "--output FILE",
                                      "[--format " + KeyList(OutputFormats(), "|", "|") + "]",
                                      "[--pause-ms N]", "[--retries N]"};
    std::string urlOptions;
    std::string offeredNames;
    // One pass over the carriers yields each one's synopsis word, its base-address option and its
    // offered file name, indented two past the description column.
    for (const Carrier& carrier : Carriers()) {
      words.push_back("[" + BaseUrlFlag(carrier) + " BASE]");
      urlOptions += OptionHelp(BaseUrlFlag(carrier) + " BASE",
                               "scheme://host[:port] of the " + std::string(carrier.name) +
                                   " service",
                               "(default " + std::string(carrier.collector.defaultBaseUrl) + ")");
      offeredNames += std::string(kDescriptionColumn + 2, ' ') +
                      OfferedFileName(carrier.collector.shopName, OutputFormat::Csv) + "\n";
    }
    for (const char* flag : {"[--ca-file FILE]", "[--resume]", "[--quiet]"}) words.push_back(flag);
    std::string formatOptions;
    for (const OutputFormatInfo& format : OutputFormats()) {
      formatOptions += OptionHelp("--format " + std::string(format.key), std::string(format.summary),
                                  "(FILE" + std::string(format.extension) +
                                      (format.format == OutputFormat::Csv ? "; the default)" : ")"));
    }
    const std::string usage =
        Synopsis(words) + "       corvane-cli compare OLD NEW [--output FILE]\n";
    // The raw strings around kSystemNamesHelp, offeredNames, formatOptions and urlOptions must
    // keep their indentation so the pieces line up at the description column.
    return usage + R"(
Collects the shop directory of a carrier for the chosen prefectures and saves it, one
shop per line, as a Shift-JIS CSV file exactly as the Corvane window does, or in another
format. "corvane-cli compare" tells the shops added, removed and changed between two
such files (see corvane-cli compare --help).

  --carrier C        )" + CarrierKeyList() + R"(; several joined by commas (docomo,au),
                     or all. Several carriers are collected side by side, each on its
                     own connection with its own pause, so each service sees what a
                     run of its carrier alone would ask, and the run takes about as
                     long as its slowest carrier.
  --prefectures LIST comma-separated prefecture codes (13 or 01 to 47), names (東京都),
                     or all. Prefectures are collected in code order; one named twice
                     is collected once.
  --output FILE      the file; its name ends in the format's extension (any case), which
                     takes the place of another format's ("shops.csv" with --format
                     geojson is shops.geojson). An existing file is replaced.)" +
           kSystemNamesHelp +
           R"(                     With several carriers, the folder for their files (made when
                     missing), each named as the window offers it, with the format's
                     extension:
)" + offeredNames + formatOptions + R"(  --pause-ms N       pause after each download, in milliseconds (default 300)
  --retries N        further tries of a page after a failure that may pass (the
                     connection failed or broke, a time-out, HTTP 408, 429 or 5xx),
                     0 to 10 (default 2). The wait before a try is the pause doubled
                     for every try, or the answer's Retry-After up to 60 s. 0 tries
                     every page once.
)" + urlOptions + R"(  --ca-file FILE     also trust the certificate authorities in FILE (PEM);
                     a FILE that cannot be read is a usage error
  --resume           continue the unfinished run whose lines FILE.part holds, with
                     the same carrier, prefectures, format and service: prefectures it
                     read whole are kept and not asked for again. With several
                     carriers, those with an unfinished run continue it and the
                     others are left as they are.
  --quiet            no progress on standard error
  --help             this text
  --version          the version

Progress goes to standard error in UTF-8, and a line for every page tried again and
every page that failed (after its tries; its shop keeps what other pages gave). On a
terminal the status is redrawn in place and tells the whole run too: the prefectures
done of all, the shops written and an estimate of the time left, from the shops still
to read (those of the prefectures not yet listed taken in proportion to their
population) at the pace so far. With several carriers it is a line per carrier and one
for the whole run, beginning "all:". Otherwise each prefecture's last status is a line.
At the end one summary line tells the lines written, the pages that failed (every try),
the answers not read in full (a page cut short or not valid UTF-8, a shop list that gave
fewer shops than it stated, a shop whose record never ended), the time taken and the
file; with several carriers a line for each, beginning with its key, and one for the
whole run, beginning "all:".

The lines go to FILE.part beside FILE, which takes the place of FILE when every
prefecture was read (some shops' pages may have failed: status 5), and when the run is
interrupted. A run that ends before (the site not reachable, a shop list that failed,
the run failed) leaves FILE as it was and keeps its lines in FILE.part, with what
--resume needs in FILE.resume; so does one whose disk fills up (status 4), with the
lines of the prefectures it read whole. When FILE cannot be replaced at the end
(read-only, open in another program), the new file is kept beside it as FILE's name with
".new-<date>-<time>" before its extension (status 4). A second run to a FILE that
another run is writing ends at once (status 4).

A page answered with any status but 2xx (an error, or a redirect that could not be
followed), larger than 64 MiB, or taking longer than 120 s in all, is a failed page and
is never read as the carrier's answer. After 10
connection failures in a row, or 10 failed pages in a row (after their tries), the run
ends as not reachable: with Retry-After at its 60 s most, in about 20 minutes at most.

With several carriers the exit status is the worst of theirs, in this order: 6, 4, 130,
3, 5, 1, 0; a usage error, or a file that cannot be written, is told before any is run.

Exit status:
  0    lines written, every page read in full
  5    some pages failed or some answers were not read in full (a shop list that
       failed leaves FILE as it was)
  1    nothing found: the file holds the header line only
  3    the carrier's site was not reachable
  4    the file could not be written
  6    the run failed for another reason, which is printed
  2    usage error, or --resume without an unfinished run that matches
)" + kInterruptedStatusHelp;
  }();
  return text;
}

}  // namespace corvane::cli
