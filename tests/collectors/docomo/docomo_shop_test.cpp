// The docomo detail page: what each kind of line gives.
#include <gtest/gtest.h>

#include "collectors/docomo/docomo_shop.h"
#include "fake_docomo.h"

namespace corvane::testing {
namespace {

// One case: a page, the row it should give, and `what`, which names the case in the failure trace
// because the cases run in a loop inside one test.
struct PageCase {
  const char* what;
  std::string page;    // the detail page, UTF-8
  DocomoRow expected;  // the page's columns; the list's columns stay empty
};

// Builds a row of kColumnCount empty fields, lets ReadShopPage fill it from the page's lines, and
// compares it with the expected row after ToRow turns it into code page 932; SCOPED_TRACE adds
// `what` to any failure so the failing case can be told apart.
void ExpectPageGives(const PageCase& c) {
  SCOPED_TRACE(c.what);
  // Every field starts empty, so any column a case does not name must also come out empty; the
  // designated initializers leave those members empty as well.
  Row row(docomo::kColumnCount);
  docomo::ReadShopPage(text::Page(c.page), row);
  EXPECT_EQ(row, ToRow(c.expected));
}

// The cases show that a heading's text loses its inner tags and its surrounding blanks, that a
// later h1 overwrites an earlier one, that h2 and header give nothing, and that a heading on a
// last line with no line end is still read.
TEST(DocomoShop, HeadingGivesTheShopName) {
  const PageCase cases[] = {
      {"a heading", "<html>\n<h1 class=\"store-name\">ドコモショップ丸の内店</h1>\n</html>\n",
       {.name = "ドコモショップ丸の内店"}},
      {"tags inside, blanks around",
       "<html>\n \t<h1>ドコモショップ<span>丸の内店</span> </h1>  \n</html>\n",
       {.name = "ドコモショップ丸の内店"}},
      {"the last heading wins", "<h1>一番目</h1>\n<h1>二番目</h1>\n", {.name = "二番目"}},
      {"other headings", "<h2>見出し</h2>\n<header>ヘッダー</header>\n", {}},
      {"a heading as the page's only line, without a line end", "<h1>店名</h1>", {.name = "店名"}},
  };
  for (const PageCase& c : cases) ExpectPageGives(c);
}

// A line holding the title marker starts a block, and the next line, without its tags, is the
// title; it must equal 住所, 営業時間 or 定休日 in full. Value lines up to a closing div (or "-tel", for
// the address only) are joined with one blank, 18 at most, and the page's last line is never
// taken. The block's lines also pass through the other readers, so a telephone link inside the
// hours fills both telephone1 and openingHours. In the address, １－２－３ becomes 1-2-3 and the
// ideographic space becomes a blank, while Ｆ stays full-width.
TEST(DocomoShop, TitleBlocksGiveAddressOpeningHoursAndHolidays) {
  const PageCase cases[] = {
      {"an address over several lines with <br>", R"(<div class="store-basic-information-0002">
<p class="store-basic-information-0002-title">
<span class="label">住所</span></p>
<div class="store-basic-information-0002-text">
東京都千代田区丸の内１－２－３<br>
丸の内ビル　１Ｆ<BR>（地下鉄直結）<br>
</div>
</div>
<footer></footer>
)",
       {.address = "東京都千代田区丸の内1-2-3 丸の内ビル 1Ｆ （地下鉄直結）"}},
      {"opening hours with </span>", R"(<p class="store-basic-information-0002-title">
営業時間</p>
<p><span>平日</span>10:00～19:00</p>
<p><span>土日祝</SPAN>10:00～18:00</p>
</div>
<footer></footer>
)",
       {.openingHours = "平日 10:00～19:00 土日祝 10:00～18:00"}},
      {"a closing div ends the block, an opening one does not",
       R"(<p class="store-basic-information-0002-title">
定休日</p>
<div class="text">
年中無休
   </div>
第3火曜日
<footer></footer>
)",
       {.holidays = "年中無休"}},
      {"\"-tel\" ends the address block only", R"(<p class="store-basic-information-0002-title">
住所</p>
東京都港区芝浦１－１－１
<div class="store-basic-information-0002-tel">
芝浦ビル
</div>
<p class="store-basic-information-0002-title">
営業時間</p>
10:00～19:00
<span class="note-tel">ご来店予約はお電話で</span>
</div>
<footer></footer>
)",
       {.address = "東京都港区芝浦1-1-1", .openingHours = "10:00～19:00 ご来店予約はお電話で"}},
      {"the page's last line is never a value", R"(<p class="store-basic-information-0002-title">
定休日</p>
年中無休
第3火曜日
)",
       {.holidays = "年中無休"}},
      {"at most 18 value lines", "<p class=\"store-basic-information-0002-title\">\n定休日\n"
                                 "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15\n16\n17\n18\n19\n20\n"
                                 "</div>\n<footer></footer>\n",
       {.holidays = "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18"}},
      {"only the address is made half-width", R"(<p class="store-basic-information-0002-title">
定休日</p>
第３火曜日　（祝日を除く）
</div>
<footer></footer>
)",
       {.holidays = "第３火曜日　（祝日を除く）"}},
      {"an unknown title: its lines are read like any other",
       R"(<p class="store-basic-information-0002-title">
アクセス</p>
<h1>丸の内店</h1>
</div>
<footer></footer>
)",
       {.name = "丸の内店"}},
      {"the lines of a known block are read like any other too",
       R"(<p class="store-basic-information-0002-title">
営業時間</p>
<a class="shoptel-text" href="tel:0312345678">03-1234-5678</a>
</div>
<footer></footer>
)",
       {.telephone1 = "03-1234-5678", .openingHours = "03-1234-5678"}},
      {"a title compared whole", R"(<p class="store-basic-information-0002-title">
住所：</p>
東京都
</div>
<footer></footer>
)",
       {}},
      {"the marker on a line that is no <p ", R"(<div class="store-basic-information-0002-title">
住所</div>
東京都
<p>x</p>
<p class="store-basic-information-0002-title">
</p>
)",
       {}},
      {"a title without value lines", "<p class=\"store-basic-information-0002-title\">\n住所", {}},
      {"the marker on the page's last line",
       "<h1>店</h1>\n<p class=\"store-basic-information-0002-title\">", {.name = "店"}},
      {"the last block with a title wins", R"(<p class="store-basic-information-0002-title">
定休日</p>
月曜日
</div>
<p class="store-basic-information-0002-title">
定休日</p>
火曜日
</div>
<footer></footer>
)",
       {.holidays = "火曜日"}},
  };
  for (const PageCase& c : cases) ExpectPageGives(c);
}

// The text of a shoptel-text link is split at its first '/' and both halves are trimmed; "a/b/c"
// gives "a" and "b/c". A later link with no '/' overwrites telephone1 only, so telephone2 keeps
// the earlier second number.
TEST(DocomoShop, TelephoneLinkGivesOneOrTwoNumbers) {
  const PageCase cases[] = {
      {"two numbers",
       "<a class=\"shoptel-text\" href=\"tel:0312345678\">03-1234-5678 / 0120-000-000</a>\n",
       {.telephone1 = "03-1234-5678", .telephone2 = "0120-000-000"}},
      {"one number", "<a class=\"shoptel-text\" href=\"tel:0312345678\">03-1234-5678</a>\n",
       {.telephone1 = "03-1234-5678"}},
      {"split at the first /", "<a class=\"shoptel-text\">a/b/c</a>\n",
       {.telephone1 = "a", .telephone2 = "b/c"}},
      {"a link without the marker", "<a href=\"tel:0312345678\">03-1234-5678</a>\n", {}},
      {"a later link without / keeps the second number",
       "<a class=\"shoptel-text\">03-1111-1111/03-2222-2222</a>\n"
       "<a class=\"shoptel-text\">03-3333-3333</a>\n",
       {.telephone1 = "03-3333-3333", .telephone2 = "03-2222-2222"}},
  };
  for (const PageCase& c : cases) ExpectPageGives(c);
}

// Only a line that begins with href (after its indentation) is read. The text between '?' and the
// first '&' is split at its first comma, so "q=35.1,139.2" gives "q=35.1" and "139.2". A leading
// latlong= is dropped in either case of letters, and blanks stay. With no '?', '&' or comma,
// nothing is filled.
TEST(DocomoShop, HrefLineGivesTheMapPosition) {
  const PageCase cases[] = {
      {"latlong= first", R"(<a class="store-map-link"
   href="https://www.google.co.jp/maps?latlong=35.681236,139.767125&zoom=17"
   target="_blank">地図</a>
)",
       {.latitude = "35.681236", .longitude = "139.767125"}},
      {"another parameter first", "href=\"https://maps.example/?q=35.1,139.2&latlong=1,2\"\n",
       {.latitude = "q=35.1", .longitude = "139.2"}},
      {"a first parameter without a comma", "href=\"https://maps.example/?z=16&latlong=1,2\"\n", {}},
      {"no &", "href=\"https://maps.example/?latlong=35.6,139.7\"\n", {}},
      {"no ?", "href=\"https://maps.example/latlong=35.6,139.7&z=1\"\n", {}},
      {"latlong= in capitals, blanks kept", "href=\"/map?LATLONG=35.6 , 139.7&z=1\"\n",
       {.latitude = "35.6 ", .longitude = " 139.7"}},
      {"an href inside a tag's first line", "<a href=\"/map?latlong=35.6,139.7&z=1\">地図</a>\n", {}},
  };
  for (const PageCase& c : cases) ExpectPageGives(c);
}

// A facility row as the page lays it out: the mark stands two lines below the name.
std::string FacilityRow(const std::string& header, const std::string& mark) {
  // The mark sits two lines below the header, with "<td>" between them; the reader looks exactly
  // two lines down.
  return header + "\n<td>\n" + mark + "\n</td>\n</tr>\n";
}

// A th line counts when the line two below it holds ○ once its tags are removed. The name is the
// header text with its tags removed and its ※ note cut off. 無料 gives 駐車場無料, and 有料 followed by a
// note gives 駐車場有料, but 有料 with no note stays 有料. The names are joined with 、. "<thead>" also
// begins with "<th", so it counts with an empty name when the line two below holds ○.
TEST(DocomoShop, FacilityRowsMarkedWithACircleAreListed) {
  const PageCase cases[] = {
      {"the free parking row", FacilityRow("<th>無料</th>", "○"), {.facilities = "駐車場無料"}},
      {"the paid parking row", FacilityRow("<th>有料※2</th>", "○"), {.facilities = "駐車場有料"}},
      {"free with a note", FacilityRow("<th>無料※2</th>", "○"), {.facilities = "駐車場無料"}},
      {"paid without a note", FacilityRow("<th>有料</th>", "○"), {.facilities = "有料"}},
      {"another facility loses its note", FacilityRow("<th>キッズコーナー※2</th>", "○"),
       {.facilities = "キッズコーナー"}},
      {"tags in the header", FacilityRow("<th class=\"x\"><span>キッズ</span>コーナー</th>", "○"),
       {.facilities = "キッズコーナー"}},
      {"the circle inside tags", FacilityRow("<th>キッズコーナー</th>", "<span class=\"icon\">○</span>"),
       {.facilities = "キッズコーナー"}},
      {"not marked", FacilityRow("<th>キッズコーナー</th>", "－") + FacilityRow("<th>無料</th>", "×"), {}},
      {"the circle one line below", "<th>キッズコーナー</th>\n○\n<td>\n</td>\n", {}},
      {"two present, joined with one 、",
       FacilityRow("<th>無料</th>", "○") + FacilityRow("<th>有料※2</th>", "－") +
           FacilityRow("<th>バリアフリートイレ</th>", "○"),
       {.facilities = "駐車場無料、バリアフリートイレ"}},
      {"a thead line counts with an empty name",
       FacilityRow("<th>キッズコーナー</th>", "○") + "<thead>\n<tr>\n<td>○</td>\n</thead>\n",
       {.facilities = "キッズコーナー、"}},
      {"a header with no line two below", "<tr>\n<th>キッズコーナー</th>\n○", {}},
  };
  for (const PageCase& c : cases) ExpectPageGives(c);
}

}  // namespace
}  // namespace corvane::testing
