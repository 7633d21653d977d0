#include "cli/cli_options.h"

#include <charconv>
#include <set>
#include <sstream>

#include "common/text.h"

namespace corvane::cli {

namespace {

// Splits "--name=value" into name and value; "--name" alone leaves the value empty.
std::pair<std::string, std::optional<std::string>> SplitFlag(const std::string& argument) {
  const auto equals = argument.find('=');
  if (equals == std::string::npos) return {argument, std::nullopt};
  return {argument.substr(0, equals), argument.substr(equals + 1)};
}

std::optional<long> ParseMilliseconds(const std::string& text) {
  long value = 0;
  const auto end = text.data() + text.size();
  const auto [parsed, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || parsed != end || value < 0 || value > 60'000) return std::nullopt;
  return value;
}

}  // namespace

bool ParsePrefectureList(const std::string& list, std::array<bool, kPrefectureCount>& ticked,
                         std::string& error) {
  ticked.fill(false);
  if (list == "all") {
    ticked.fill(true);
    return true;
  }
  std::istringstream entries(list);
  std::string entry;
  bool any = false;
  while (std::getline(entries, entry, ',')) {
    const auto code = ParsePrefecture(text::TrimView(entry));
    if (!code) {
      error = "unknown prefecture '" + entry + "' (use 01 to 47, a name such as 東京都, or all)";
      return false;
    }
    ticked[*code - 1] = true;
    any = true;
  }
  if (!any) {
    error = "--prefectures names no prefecture";
    return false;
  }
  return true;
}

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CliOptions options;
  bool haveCarrier = false;
  bool havePrefectures = false;
  bool haveOutput = false;

  for (std::size_t i = 0; i < arguments.size(); ++i) {
    auto [flag, inlineValue] = SplitFlag(arguments[i]);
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

    static const std::set<std::string> kValueFlags = {
        "--carrier", "--prefectures", "--output", "--pause-ms", "--docomo-url",
        "--au-url", "--softbank-url", "--ca-file"};
    if (!kValueFlags.contains(flag)) return {std::nullopt, "unknown option '" + flag + "' (see --help)"};

    std::string value;
    if (inlineValue) {
      value = *inlineValue;
    } else if (i + 1 < arguments.size()) {
      value = arguments[++i];
    } else {
      return {std::nullopt, flag + " needs a value"};
    }

    if (flag == "--carrier") {
      const auto carrier = ParseCarrierKey(value);
      if (!carrier) return {std::nullopt, "unknown carrier '" + value + "' (docomo, au or softbank)"};
      options.request.carrier = *carrier;
      haveCarrier = true;
    } else if (flag == "--prefectures") {
      std::string error;
      if (!ParsePrefectureList(value, options.request.ticked, error)) return {std::nullopt, error};
      havePrefectures = true;
    } else if (flag == "--output") {
      if (value.empty()) return {std::nullopt, "--output needs a file name"};
      options.request.outputFile = WithCsvExtension(value);
      haveOutput = true;
    } else if (flag == "--pause-ms") {
      const auto milliseconds = ParseMilliseconds(value);
      if (!milliseconds) return {std::nullopt, "--pause-ms takes a whole number from 0 to 60000"};
      options.request.pause = std::chrono::milliseconds(*milliseconds);
    } else if (flag == "--docomo-url" || flag == "--au-url" || flag == "--softbank-url") {
      const auto base = NormalizeBaseUrl(value);
      if (!base) return {std::nullopt, flag + " takes scheme://host[:port], not '" + value + "'"};
      const Carrier carrier = flag == "--docomo-url" ? Carrier::Docomo
                              : flag == "--au-url"   ? Carrier::Au
                                                     : Carrier::SoftBank;
      options.request.endpoints.For(carrier) = *base;
    } else if (flag == "--ca-file") {
      options.request.caFile = value;
    }
  }

  if (!haveCarrier) return {std::nullopt, "--carrier is required (see --help)"};
  if (!havePrefectures) return {std::nullopt, "--prefectures is required (see --help)"};
  if (!haveOutput) return {std::nullopt, "--output is required (see --help)"};
  return {options, {}};
}

const std::string& UsageText() {
  static const std::string text = R"(Usage: corvane-cli --carrier docomo|au|softbank --prefectures LIST --output FILE
                   [--pause-ms N] [--docomo-url BASE] [--au-url BASE] [--softbank-url BASE]
                   [--ca-file FILE] [--quiet]

Collects the shop directory of one carrier for the chosen prefectures and saves it as
a Shift-JIS CSV file, one line per shop, exactly as the Corvane window does.

  --carrier C        docomo, au or softbank
  --prefectures LIST comma-separated prefecture codes (13 or 01 to 47), names (東京都),
                     or all. Prefectures are collected in code order; one named twice
                     is collected once.
  --output FILE      the CSV file; ".csv" is appended unless the name ends in .csv (any
                     case). An existing file is replaced.
  --pause-ms N       pause after each download, in milliseconds (default 300)
  --docomo-url BASE  scheme://host[:port] of the docomo service
                     (default https://shop.smt.docomo.ne.jp)
  --au-url BASE      scheme://host[:port] of the au service (default https://www.au.com)
  --softbank-url BASE
                     scheme://host[:port] of the SoftBank service
                     (default https://www.softbank.jp)
  --ca-file FILE     also trust the certificate authorities in FILE (PEM)
  --quiet            no progress on standard error
  --help             this text
  --version          the version

Progress goes to standard error in UTF-8: redrawn in place on a terminal, one line per
prefecture otherwise. At the end one summary line tells the lines written, the pages
that failed, the time taken and the file.

Exit status:
  0    lines written and no page failed
  5    lines written, but some pages failed
  1    nothing found: the file holds the header line only
  3    the carrier's site was not reachable
  4    the file could not be written
  2    usage error
  130  interrupted by SIGINT or SIGTERM (the current shop finishes; the file is
       closed and kept)
)";
  return text;
}

}  // namespace corvane::cli
