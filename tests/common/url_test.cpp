/*
 * Table tests for the URL helpers: NormalizeBaseUrl accepts only an http or https address of a
 * host, bracketed IPv6 included, with an optional port up to 65535, drops trailing slashes and
 * gives std::nullopt for anything more or less; the encoders percent-encode UTF-8 bytes.
 */
#include "common/url.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace corvane::url {
namespace {

TEST(UrlBaseAddress, TakesSchemeHostAndPortAndNothingElse) {
  const struct {
    const char* given;
    std::optional<std::string> normalized;
  } cases[] = {
      {"https://www.au.com", "https://www.au.com"},
      {"http://127.0.0.1:8080/", "http://127.0.0.1:8080"},
      {"http://localhost:1//", "http://localhost:1"},
      {"https://[::1]:8443", "https://[::1]:8443"},
      {"http://[::1]", "http://[::1]"},
      {"http://a:65535", "http://a:65535"},
      {"ftp://example.com", std::nullopt},
      {"example.com", std::nullopt},
      {"http://", std::nullopt},
      {"http://:80", std::nullopt},
      {"http://a:", std::nullopt},
      {"http://a:65536", std::nullopt},
      {"http://a:123456", std::nullopt},
      {"http://a:+80", std::nullopt},
      {"http://a:b:80", std::nullopt},  // a second colon is no port
      {"http://[::1", std::nullopt},    // an unclosed bracket
      {"http://[]:80", std::nullopt},
      {"http://[::1]x", std::nullopt},
      {"http://::1", std::nullopt},     // IPv6 only in brackets
      {"http://a/path", std::nullopt},
      {"http://a?x=1", std::nullopt},
      {"http://user@a", std::nullopt},
      {"http://a b", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(NormalizeBaseUrl(c.given), c.normalized) << c.given;
}

TEST(UrlEncoding, ComponentsKeepOnlyUnreservedBytesAndFormValuesFollowForms) {
  EXPECT_EQ(EncodeComponent("aZ09-_~"), "aZ09-_~");
  // Every reserved byte is encoded, "%" too, so the already encoded "%2F" becomes "%252F".
  EXPECT_EQ(EncodeComponent("../a b?x=1#%2F"), "%2E%2E%2Fa%20b%3Fx%3D1%23%252F");
  EXPECT_EQ(EncodeComponent("\xE6\x9D\xB1"), "%E6%9D%B1");
  EXPECT_EQ(EncodeFormValue("aZ09!$'()*-.@_"), "aZ09!$'()*-.@_");
  // Form values turn a space into "+" and encode "~", which EncodeComponent keeps.
  EXPECT_EQ(EncodeFormValue("a b~/&"), "a+b%7E%2F%26");
  EXPECT_EQ(EncodeFormValue("東京都"), "%E6%9D%B1%E4%BA%AC%E9%83%BD");
}

}  // namespace
}  // namespace corvane::url
