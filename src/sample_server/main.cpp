// corvane-sample-server: the sample carrier service on 127.0.0.1, for trying Corvane
// without a network and for measuring it.
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "sample_server/sample_carrier.h"
#include "sample_server/sample_server.h"

namespace {

// Printed as it stands for --help; its ranges are written out by hand rather than taken from
// kMaxShopsPerPrefecture and kMaxShopsNationwide, so a change to those limits needs this text
// changed too.
constexpr const char* kUsage = R"(Usage: corvane-sample-server [--port N]
                            [--shops-per-prefecture N | --shops-nationwide N] [--changed]
                            [--rare-characters] [--cert FILE --key FILE] [--access-log FILE]

Serves the shop-search interfaces of the carriers Corvane collects on 127.0.0.1
with a generated, deterministic shop directory. Prints its base address (for example
http://127.0.0.1:8080) on the first line of standard output. Ends on SIGINT or SIGTERM.

  --port N                  the port to listen on; 0 (the default) picks a free one
  --shops-per-prefecture N  shops in each of the 47 prefectures, 0 to 99999 (default 3)
  --shops-nationwide N      N shops in all (1 to 4699953), spread like a carrier's: each
                            prefecture's share follows its population (2020 census)
                            times a fixed factor of its own between 0.7 and 1.3; every
                            prefecture has at least 1 shop (47 in all for N below 47)
                            and at most 99999. Not with --shops-per-prefecture
  --changed                 a later edition of the directory: in every prefecture shop 2
                            has closed, shop 1 has moved (another address and map
                            position) and shop N + 1 has opened after the last one (N
                            being the prefecture's shops)
  --rare-characters         every shop's name and company end in 𠮷é😀¥〜− (characters
                            Shift-JIS lacks or changes), its street in ソ
  --cert FILE, --key FILE   serve HTTPS with this certificate chain and key (PEM)
  --access-log FILE         append every request target ("/path?query") to FILE,
                            one per line
  --help                    this text
)";

// help stops parsing at once; certificate and key stay apart until ParseOptions has checked that
// both or neither were given, and only then become sample.tls.
struct Options {
  bool help = false;
  int port = 0;
  corvane::sample::SampleOptions sample;
  std::string certificate;
  std::string key;
};

// from_chars reads a leading minus, so "-1" parses and is refused by value < 0; "", "+1", " 1" and
// "1x" fail on the error or on stop != end, and a number past int's range fails on the error. With
// highest 65535, "65536" gives none.
std::optional<int> WholeNumber(const std::string& text, int highest) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end || value < 0 || value > highest) {
    return std::nullopt;
  }
  return value;
}

// The options, or none after printing what is wrong with them.
std::optional<Options> ParseOptions(const std::vector<std::string>& arguments) {
  Options options;
  bool perPrefecture = false;
  // The two flags without a value are taken first; every other flag takes the next argument as its
  // value, whatever it looks like, so "--port --changed" fails as a port out of range. A flag
  // given twice keeps its later value.
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& flag = arguments[i];
    // Returns before the rest is read, so arguments after --help are never checked.
    if (flag == "--help" || flag == "-h") {
      options.help = true;
      return options;
    }
    if (flag == "--changed") {
      options.sample.edition = corvane::sample::Edition::Later;
      continue;
    }
    if (flag == "--rare-characters") {
      options.sample.rareCharacters = true;
      continue;
    }
    if (i + 1 >= arguments.size()) {
      std::cerr << "corvane-sample-server: " << flag << " needs a value (see --help)\n";
      return std::nullopt;
    }
    const std::string& value = arguments[++i];
    if (flag == "--port") {
      const auto port = WholeNumber(value, 65535);
      if (!port) {
        std::cerr << "corvane-sample-server: --port takes 0 to 65535\n";
        return std::nullopt;
      }
      options.port = *port;
    } else if (flag == "--shops-per-prefecture") {
      const auto shops = WholeNumber(value, corvane::sample::kMaxShopsPerPrefecture);
      if (!shops) {
        std::cerr << "corvane-sample-server: --shops-per-prefecture takes 0 to "
                  << corvane::sample::kMaxShopsPerPrefecture << '\n';
        return std::nullopt;
      }
      options.sample.shopsPerPrefecture = *shops;
      perPrefecture = true;
    } else if (flag == "--shops-nationwide") {
      const auto shops = WholeNumber(value, corvane::sample::kMaxShopsNationwide);
      if (!shops || *shops < 1) {
        std::cerr << "corvane-sample-server: --shops-nationwide takes 1 to "
                  << corvane::sample::kMaxShopsNationwide << '\n';
        return std::nullopt;
      }
      options.sample.shopsNationwide = *shops;
    } else if (flag == "--cert") {
      options.certificate = value;
    } else if (flag == "--key") {
      options.key = value;
    } else if (flag == "--access-log") {
      options.sample.accessLog = value;
    } else {
      std::cerr << "corvane-sample-server: unknown option '" << flag << "' (see --help)\n";
      return std::nullopt;
    }
  }
  // Tracked in perPrefecture because shopsPerPrefecture has a default of 3, so its value alone
  // cannot show whether the flag was given.
  if (perPrefecture && options.sample.shopsNationwide) {
    std::cerr << "corvane-sample-server: --shops-per-prefecture and --shops-nationwide "
                 "cannot be used together: give one of them\n";
    return std::nullopt;
  }
  // True when exactly one of the two was given.
  if (options.certificate.empty() != options.key.empty()) {
    std::cerr << "corvane-sample-server: --cert and --key go together\n";
    return std::nullopt;
  }
  // Without both files tls stays empty and the server speaks plain HTTP.
  if (!options.certificate.empty()) {
    options.sample.tls = corvane::serve::TlsFiles{options.certificate, options.key};
  }
  return options;
}

// "au, docomo, softbank": the keys of the carriers served.
std::string CarrierKeys() {
  // Empty when no carrier is played; otherwise in the order SampleCarriers gives.
  std::string keys;
  for (const corvane::sample::SampleCarrier* carrier : corvane::sample::SampleCarriers()) {
    if (!keys.empty()) keys += ", ";
    keys += carrier->key;
  }
  return keys;
}

// "3 shops per prefecture", "600 shops in all (3 to 75 a prefecture)".
std::string ShopsText(const corvane::sample::SampleOptions& sample) {
  if (!sample.shopsNationwide) {
    return std::to_string(sample.shopsPerPrefecture) + " shops per prefecture";
  }
  // Counts are summed rather than taken from the option, since fewer than 47 asked for still gives
  // 1 to each prefecture: --shops-nationwide 10 reads "47 shops in all (1 to 1 a prefecture)".
  const auto counts = corvane::sample::NationwideShopCounts(*sample.shopsNationwide);
  int all = 0;
  for (const int count : counts) all += count;
  const auto [fewest, most] = std::minmax_element(counts.begin(), counts.end());
  return std::to_string(all) + " shops in all (" + std::to_string(*fewest) + " to " +
         std::to_string(*most) + " a prefecture)";
}

}  // namespace

int main(int argc, char** argv) {
  // argv[0], the program's own name, is left out.
  const auto options = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
  // 2 for options refused, 1 for an error while starting or serving, 0 otherwise.
  if (!options) return 2;
  if (options->help) {
    std::cout << kUsage;
    return 0;
  }

  // Blocked before any thread starts, so that every thread leaves them to sigwait below.
  sigset_t endSignals;
  sigemptyset(&endSignals);
  sigaddset(&endSignals, SIGINT);
  sigaddset(&endSignals, SIGTERM);
  // Without this block, a SIGINT or SIGTERM taking its default action would end the process before
  // Stop runs.
  pthread_sigmask(SIG_BLOCK, &endSignals, nullptr);

  try {
    corvane::sample::SampleServer server(options->sample);
    server.Start(options->port);
    // std::endl flushes, so a process reading the first line from a pipe gets the address at once;
    // the status line goes to standard error to keep standard output to that one line.
    std::cout << server.BaseUrl() << std::endl;
    std::cerr << "corvane-sample-server: " << ShopsText(options->sample)
              << " for " << CarrierKeys()
              << (options->sample.edition == corvane::sample::Edition::Later
                      ? ", some opened, closed and moved"
                      : "")
              << "; Ctrl+C ends\n";
    int received = 0;
    // Returns once SIGINT or SIGTERM arrives; which one arrived is not used.
    sigwait(&endSignals, &received);
    // Stopped while server is still in scope, before the end of the try destroys it.
    server.Stop();
  } catch (const std::exception& error) {
    std::cerr << "corvane-sample-server: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
