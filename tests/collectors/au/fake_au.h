// A fake au store locator over real HTTP on 127.0.0.1, and the au lines a run of it is
// expected to write.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "collectors/au/au_columns.h"
#include "support/run_harness.h"

namespace corvane::testing {

// The list of a prefecture and the record of one shop share one path and differ by
// their query: "?prefecture=13&locale=ja" or "?shopId=0123&locale=ja".
class FakeAu {
 public:
  FakeAu();

  // The answer (UTF-8 bytes) to the list of prefecture `code` ("13"); a prefecture
  // without one is answered 404 with an error page.
  void SetList(const std::string& code, std::string body);
  // The answer to the record of shop `number`, as the service reads it from the query.
  // A shop without one is answered with a record that only names it: "shop[<number>]".
  void SetRecord(const std::string& number, std::string body);
  // The record of `number` is answered 404 with an error page.
  void RecordNotFound(const std::string& number);
  // The record of `number` breaks off in the middle of its body.
  void RecordBroken(const std::string& number);
  // Called on the server's thread with the shop number before a record is answered,
  // or with the prefecture code before a list is answered.
  std::function<void(const std::string& number)> onRecord;
  std::function<void(const std::string& code)> onList;

  // Serves from here on; configure before.
  void Start();
  std::string BaseUrl() const { return server_.BaseUrl(); }
  // Every request target received, in order.
  std::vector<std::string> Targets() const { return log_.Targets(); }

 private:
  void Answer(const httplib::Request& request, httplib::Response& response);
  void AnswerRecord(const std::string& number, httplib::Response& response);

  std::map<std::string, std::string> lists_;
  std::map<std::string, std::string> records_;
  std::set<std::string> notFound_;
  std::set<std::string> broken_;
  // Last, so that it stops (and waits for its handlers) before what they use goes.
  RequestLog log_;
  serve::LocalServer server_;
};

// The request targets of a list and of a record (the shop number as it is sent).
std::string ListTarget(const std::string& code);
std::string RecordTarget(const std::string& encodedNumber);

// The fields (UTF-8) of a line over the ones it starts with.
using AuFields = std::map<au::ColumnIndex, std::string>;

// The row a shop starts with: the closed days to the kids' corner "－", the others
// empty; then `fields` over it (code page 932).
Row AuRow(const AuFields& fields = {});

// The row of shop `number` as read from the service at `base`: AuRow(fields) with the
// number and the detail page address (with `encodedNumber`, the number itself when
// empty).
Row AuShopRow(const std::string& base, const std::string& number, const AuFields& fields = {},
              const std::string& encodedNumber = "");

// AuShopRow as a line of the CSV file.
std::string AuLine(const std::string& base, const std::string& number,
                   const AuFields& fields = {}, const std::string& encodedNumber = "");

// The whole file: the au header and `lines`.
std::string AuCsv(const std::vector<std::string>& lines);

}  // namespace corvane::testing
