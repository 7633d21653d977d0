/*
 * Serves a fake store locator on one JSON path and builds the CSV bytes a run against it is
 * expected to write. The constructor attaches the request log and registers a single GET handler;
 * Answer refuses any request whose locale is not "ja" with a 400, then sends a request with a
 * shopId to AnswerRecord and any other to the prefecture lists. A record is answered by the first
 * rule that matches: not found, broken, a set body, or else a default record that only names the
 * shop. The free helpers build the request targets, rows, lines and whole file that tests compare
 * against.
 */
#include "collectors/au/fake_au.h"


#include "run/csv_lines.h"

namespace corvane::testing {

namespace {

constexpr const char* kPath = "/bin/wcm/au-com/storelocator.json";
constexpr const char* kErrorPage = "<html><body><h1>404 Not Found</h1></body></html>";

}  // namespace

FakeAu::FakeAu() {
  // The log is attached to the same routes, so Targets() holds each request target the handler
  // sees.
  log_.Attach(server_.Routes());
  server_.Routes().Get(kPath, [this](const httplib::Request& request, httplib::Response& response) {
    Answer(request, response);
  });
}

void FakeAu::SetList(const std::string& code, std::string body) { lists_[code] = std::move(body); }

void FakeAu::SetRecord(const std::string& number, std::string body) {
  records_[number] = std::move(body);
}

void FakeAu::RecordNotFound(const std::string& number) { notFound_.insert(number); }

void FakeAu::RecordBroken(const std::string& number) { broken_.insert(number); }

void FakeAu::Start() { server_.Start(); }

void FakeAu::Answer(const httplib::Request& request, httplib::Response& response) {
  if (request.get_param_value("locale") != "ja") {
    response.status = 400;
    return;
  }
  // A shopId wins over a prefecture when a query carries both.
  if (request.has_param("shopId")) {
    AnswerRecord(request.get_param_value("shopId"), response);
    return;
  }
  const std::string code = request.get_param_value("prefecture");
  // Called before the lookup, so prefectures without a list reach the callback too.
  if (onList) onList(code);
  const auto list = lists_.find(code);
  if (list == lists_.end()) {
    response.status = 404;
    response.set_content(kErrorPage, "text/html");
    return;
  }
  response.set_content(list->second, "application/json");
}

void FakeAu::AnswerRecord(const std::string& number, httplib::Response& response) {
  // Called before any check, so not-found and broken numbers reach the callback as well.
  if (onRecord) onRecord(number);
  // Not found is checked first, so it overrides both a broken mark and a set record for the same
  // number.
  if (notFound_.count(number) > 0) {
    response.status = 404;
    response.set_content(kErrorPage, "text/html");
    return;
  }
  if (broken_.count(number) > 0) {
    // Promises a longer body than it sends, then hangs up.
    response.set_content_provider(
        1000, "application/json", [](std::size_t, std::size_t, httplib::DataSink& sink) {
          static const std::string kStart = R"({"locale":"ja","storeNameDisp":"cut)";
          sink.write(kStart.data(), kStart.size());
          // Returning false after the first write makes the server drop the connection short of
          // the promised 1000 bytes.
          return false;
        });
    return;
  }
  const auto record = records_.find(number);
  if (record != records_.end()) {
    response.set_content(record->second, "application/json");
    return;
  }
  // For number "0123" the body is {"locale":"ja","storeNameDisp":"shop[0123]","end":0}.
  response.set_content(R"({"locale":"ja","storeNameDisp":"shop[)" + number + R"(]","end":0})",
                       "application/json");
}

std::string ListTarget(const std::string& code) {
  // ListTarget("13") gives "/bin/wcm/au-com/storelocator.json?prefecture=13&locale=ja"; the code
  // is inserted as given.
  return std::string(kPath) + "?prefecture=" + code + "&locale=ja";
}

std::string RecordTarget(const std::string& encodedNumber) {
  return std::string(kPath) + "?shopId=" + encodedNumber + "&locale=ja";
}

Row AuRow(const AuFields& fields) {
  Row row(au::kColumnCount);
  // The bound is inclusive, so kKidsCorner itself also gets "－".
  for (std::size_t column = au::kClosedDays; column <= au::kKidsCorner; ++column) {
    row[column] = Sj("－");
  }
  // at() throws for a column index outside the row.
  for (const auto& [column, value] : fields) row.at(column) = Sj(value);
  return row;
}

Row AuShopRow(const std::string& base, const std::string& number, const AuFields& fields,
              const std::string& encodedNumber) {
  Row row = AuRow(fields);
  row[au::kShopId] = number;
  row[au::kDetailPage] =
      base + "/storelocator/detail/?shopId=" + (encodedNumber.empty() ? number : encodedNumber);
  return row;
}

std::string AuLine(const std::string& base, const std::string& number, const AuFields& fields,
                   const std::string& encodedNumber) {
  std::string bytes;
  for (const std::string& field : AuShopRow(base, number, fields, encodedNumber)) {
    // Every field, the last one included, is quoted and followed by a comma, so a line ends with
    // "\",\r\n".
    bytes += "\"" + field + "\",";
  }
  return bytes + "\r\n";
}

std::string AuCsv(const std::vector<std::string>& lines) {
  // The header takes the same CRLF ending; the lines are appended as given, without separators.
  std::string csv = HeaderLine(au::kColumns) + "\r\n";
  for (const std::string& line : lines) csv += line;
  return csv;
}

}  // namespace corvane::testing
