// A page source that answers from a table of addresses, for the tests of a collector's
// listing without a server.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "run/collector.h"

namespace corvane::testing {

// Answers every address of its table with that page (UTF-8), any other with no lines,
// and notes every fetch.
class ScriptedPages : public PageSource {
 public:
  struct Request {
    std::string url;
    PageKind kind;
    Pause pause;
    bool operator==(const Request&) const = default;
  };

  text::Page Fetch(const std::string& url, PageKind kind, Pause pause) override {
    requests.push_back({url, kind, pause});
    const auto found = answers.find(url);
    return found == answers.end() ? text::Page() : text::Page(found->second);
  }

  std::map<std::string, std::string> answers;
  std::vector<Request> requests;
};

}  // namespace corvane::testing
