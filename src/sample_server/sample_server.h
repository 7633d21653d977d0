// The sample carrier service: the shop-search interfaces of every carrier in carriers/,
// each path and query the collectors ask for, answered from the sample shop directory,
// over HTTP or HTTPS on 127.0.0.1.
#pragma once

#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>

#include "sample_server/shop_directory.h"
#include "serve/local_server.h"

namespace corvane::sample {

struct SampleOptions {
  int shopsPerPrefecture = 3;
  // With a value, about this many shops in all, spread as NationwideShopCounts spreads
  // them, in place of shopsPerPrefecture in each prefecture.
  std::optional<int> shopsNationwide;
  Edition edition = Edition::First;
  std::optional<serve::TlsFiles> tls;  // HTTPS with these, plain HTTP without
  std::filesystem::path accessLog;     // every request target appended; empty: none
  bool rareCharacters = false;         // shop_directory.h
};

class SampleServer {
 public:
  // Throws std::invalid_argument for a number of shops out of range and
  // std::runtime_error when the TLS files or the access log cannot be used.
  explicit SampleServer(const SampleOptions& options);

  // Listens on 127.0.0.1:`port` (0 picks a free port) and serves on its own thread.
  void Start(int port = 0) { server_.Start(port); }
  void Stop() { server_.Stop(); }
  // "http://127.0.0.1:PORT" or "https://127.0.0.1:PORT".
  std::string BaseUrl() const { return server_.BaseUrl(); }

 private:
  void OpenAccessLog(httplib::Server& routes, const std::filesystem::path& file);

  ShopDirectory directory_;
  std::mutex logMutex_;
  std::ofstream accessLog_;
  serve::LocalServer server_;  // last: stopped before what its handlers use goes away
};

}  // namespace corvane::sample
