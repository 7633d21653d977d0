#include "sample_server/sample_server.h"

#include <stdexcept>

#include "sample_server/sample_carrier.h"
#include "sample_server/service_requests.h"

namespace corvane::sample {

namespace {

ShopDirectory DirectoryOf(const SampleOptions& options) {
  if (options.shopsNationwide) {
    return ShopDirectory(NationwideShopCounts(*options.shopsNationwide), options.edition,
                         options.rareCharacters);
  }
  return ShopDirectory(options.shopsPerPrefecture, options.edition, options.rareCharacters);
}

}  // namespace

SampleServer::SampleServer(const SampleOptions& options)
    : directory_(DirectoryOf(options)), server_(options.tls) {
  httplib::Server& routes = server_.Routes();
  for (const SampleCarrier* carrier : SampleCarriers()) carrier->addRoutes(routes, directory_);
  // Anything else is a page the services do not have.
  routes.Get(".*", [](const httplib::Request&, httplib::Response& response) {
    AnswerNotFound(response);
  });
  if (!options.accessLog.empty()) OpenAccessLog(routes, options.accessLog);
}

// One line per request, written at once, so that a reader sees every request that has
// been answered.
void SampleServer::OpenAccessLog(httplib::Server& routes, const std::filesystem::path& file) {
  accessLog_.open(file, std::ios::binary | std::ios::app);
  if (!accessLog_) throw std::runtime_error("cannot open the access log " + file.string());
  routes.set_logger([this](const httplib::Request& request, const httplib::Response&) {
    std::lock_guard lock(logMutex_);
    accessLog_ << request.target << '\n' << std::flush;
  });
}

}  // namespace corvane::sample
