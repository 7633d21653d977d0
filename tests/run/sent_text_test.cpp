#include "run/sent_text.h"

#include <gtest/gtest.h>

#include "common/codepage.h"
#include "common/text.h"

namespace corvane {
namespace {

// A field as the rules make it of a downloaded line: converted, stripped of its tags and
// trimmed.
std::string Cleaned(std::string_view utf8) {
  return text::Trim(text::StripTags(text::Utf8ToShiftJis(utf8)));
}

SentText Noting(std::string page) {
  SentText sent;
  sent.Note(text::Page(std::move(page)));
  return sent;
}

TEST(SentText, FieldsGetBackTheCharactersCodePage932Changed) {
  const struct {
    const char* name;
    std::string page;
    std::string field;  // code page 932, as the rules made it
    std::string expected;
  } cases[] = {
      {"characters without a form", "<h1>𠮷野家 é店 😀</h1>\n", Cleaned("<h1>𠮷野家 é店 😀</h1>"),
       "𠮷野家 é店 😀"},
      {"look-alikes", "<p>10:00〜19:00 ¥100 −5</p>\n", Cleaned("<p>10:00〜19:00 ¥100 −5</p>"),
       "10:00〜19:00 ¥100 −5"},
      {"a line among others", "<p>a</p>\r\n<p>é〜</p>\r\n<p>b</p>\r\n", Cleaned("<p>é〜</p>"),
       "é〜"},
      {"made half-width by the rules", "<p>東京都１〜２</p>\n",
       text::ToHalfWidth(Cleaned("<p>東京都１〜２</p>")), "東京都1〜2"},
      {"joined from two lines", "<p>東京都〜</p>\n<p>ビル¥</p>\n",
       Cleaned("<p>東京都〜</p>") + " " + Cleaned("<p>ビル¥</p>"), "東京都〜 ビル¥"},
      {"escapes, a pair for one character without a form",
       R"({"name":"\ud842\udfb7\u91ce\u5bb6\u301c","x":"\u00e9"})",
       text::DecodeUnicodeEscapes(R"(\ud842\udfb7\u91ce\u5bb6\u301c)"), "𠮷野家〜"},
      {"a backslash where the page has one and a yen sign", "a\\b ¥c\n", "a\\b", "a\\b"},
      {"the yen sign after a character whose trail byte is a backslash", "ソ¥\n",
       codepage::Sjis("ソ") + "\\", "ソ¥"},
      {"a lone backslash is the yen sign, not the trail byte of ソ", "ソ¥\n", "\\", "¥"},
      {"a field found nowhere is converted as it is", "<h1>𠮷</h1>\n", "Q?", "Q?"},
      {"a look-alike's form without one on the page",
       "<p>𠮷</p>\n", codepage::Sjis("～"), "～"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Noting(c.page).Restore(c.field), c.expected) << c.name;
  }
}

TEST(SentText, WithoutNotedLinesFieldsAreConvertedAsTheyAre) {
  const std::string field = codepage::Sjis("ショップ～") + "?\\";
  EXPECT_EQ(SentText().Restore(field), codepage::ToUtf8(field));
  EXPECT_EQ(Noting("<p>plain ショップ text</p>\n").Restore(field), codepage::ToUtf8(field));

  SentText sent = Noting("<h1>ショップ〜𠮷¥</h1>\n");
  ASSERT_EQ(sent.Restore(field), "ショップ〜𠮷¥");
  sent.Forget();
  EXPECT_EQ(sent.Restore(field), codepage::ToUtf8(field));
}

TEST(SentText, TheLatestLineWins) {
  SentText sent;
  sent.Note(text::Page("<p>〜</p>\n"));
  sent.Note(text::Page("<p>～ and ¥</p>\n"));  // FULLWIDTH TILDE, which reads back
  EXPECT_EQ(sent.Restore(codepage::Sjis("～")), "～");
  EXPECT_EQ(sent.Restore(Cleaned("<p>〜</p>")), "～");
}

TEST(SentText, AShopsFieldsComeFromItsOwnPagesAndTheList) {
  SentText sent;
  sent.Note(text::Page(R"({"company":"\u682a\u5f0f\u4f1a\u793e\ud842\udfb7\u301c"})"));
  sent.NextShop();
  sent.Note(text::Page("<p>10:00〜19:00</p>\n"));  // WAVE DASH
  // The next shop's page sends FULLWIDTH TILDE, which reads back: nothing of it is noted,
  // and the shop before's WAVE DASH is not its.
  sent.NextShop();
  sent.Note(text::Page("<p>10:00～19:00</p>\n"));
  EXPECT_EQ(sent.Restore(Cleaned("<p>10:00〜19:00</p>")), "10:00～19:00");

  // The list's line stays, however many lines the shops' pages hold.
  for (int shop = 0; shop < 300; ++shop) {
    sent.NextShop();
    sent.Note(text::Page("<p>𠮷</p>\n<p>é</p>\n<p>〜</p>\n<p>¥</p>\n<p>😀</p>\n<p>−</p>\n"));
  }
  EXPECT_EQ(sent.Restore(text::DecodeUnicodeEscapes(R"(\u682a\u5f0f\u4f1a\u793e\u301c)")),
            "株式会社𠮷〜");
}

TEST(SentText, MalformedLinesAreNotNoted) {
  // The rules read nothing of a line that is not UTF-8.
  SentText sent = Noting("<p>〜\xFF</p>\n");
  EXPECT_EQ(sent.Restore(codepage::Sjis("～")), "～");
}

}  // namespace
}  // namespace corvane
