// Writing the pieces of the services' answers: JSON on one line and HTML text.
#pragma once

#include <string>
#include <string_view>

namespace corvane::sample {

enum class Escaping {
  Utf8,   // text as it is; only quotes, backslashes and control characters escaped
  Ascii,  // also every non-ASCII character as "\u" and four hexadecimal digits, and
          // every "/" as "\/"
};

// A JSON string of UTF-8 text, quotes included.
std::string JsonString(std::string_view utf8, Escaping escaping);

// A JSON object on one line, its members in the order they are added.
class JsonObject {
 public:
  explicit JsonObject(Escaping escaping = Escaping::Utf8) : escaping_(escaping) {}

  JsonObject& Text(std::string_view name, std::string_view utf8);
  // A value written as it is: a number, true or false, an object or an array.
  JsonObject& Raw(std::string_view name, std::string_view json);
  std::string Json() const { return text_ + "}"; }

 private:
  Escaping escaping_;
  std::string text_ = "{";
};

// UTF-8 text for an HTML page, with &, <, > and " written as entities.
std::string HtmlText(std::string_view utf8);

// The list of links to the 47 prefectures that the services' pages carry, one line per
// prefecture: `indent` <li><a href="`before`CODE`after`">NAME</a></li>, CODE "01" to "47".
std::string PrefectureLinks(std::string_view before, std::string_view after,
                            std::string_view indent);

}  // namespace corvane::sample
