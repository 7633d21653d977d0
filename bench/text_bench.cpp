// Throughput of the text operations on answers shaped like the carriers' ones: an HTML
// detail page converted and stripped line by line, and a long one-line JSON answer cut
// into items.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/text.h"

namespace {

using corvane::text::TextList;

// A deterministic stand-in for a random source, so every run measures the same input.
class Sequence {
 public:
  std::uint32_t Next(std::uint32_t bound) {
    state_ = state_ * 1664525u + 1013904223u;
    return (state_ >> 8) % bound;
  }

 private:
  std::uint32_t state_ = 12345;
};

constexpr std::array<std::string_view, 12> kWards = {
    "千代田区", "中央区", "港区",   "新宿区",   "文京区",   "台東区",
    "墨田区",   "江東区", "品川区", "目黒区",   "大田区",   "世田谷区"};
constexpr std::array<std::string_view, 8> kNotes = {
    "駐車場あり（提携駐車場：２時間まで無料）",
    "キッズスペースあり・車いすでご来店のお客さまもご利用いただけます",
    "ご来店予約を承っております。待ち時間なくご案内できます",
    "定休日：年末年始（１２／３１～１／３）",
    "ｄポイントカードをご提示ください",
    "スマホ教室開催中　初心者の方も安心",
    "修理受付・データ移行のご相談はお気軽にどうぞ",
    "最寄り駅：ＪＲ東京駅　丸の内北口より徒歩３分"};

// About `size` bytes of a shop detail page: head, script, navigation, then one table per
// shop with Japanese text, as a carrier's site serves it (LF line ends, already cut).
TextList MakeHtmlLines(std::size_t size) {
  Sequence random;
  TextList lines = {
      "<!DOCTYPE html>",
      "<html lang=\"ja\">",
      "<head>",
      "<meta charset=\"UTF-8\">",
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">",
      "<title>ドコモショップ丸の内店｜店舗詳細｜ショップ検索</title>",
      "<link rel=\"stylesheet\" href=\"/common/css/shop.css?v=20240401\">",
      "<script>window.dataLayer = window.dataLayer || []; function gtag(){dataLayer.push("
      "arguments);} gtag('js', new Date());</script>",
      "</head>",
      "<body class=\"shopDetail\">",
      "<nav class=\"breadcrumb\"><ol><li><a href=\"/\">トップ</a></li><li><a "
      "href=\"/search/\">ショップを探す</a></li><li>東京都</li></ol></nav>",
  };
  std::size_t total = 0;
  for (const auto& line : lines) {
    total += line.size() + 1;
  }
  auto add = [&](std::string line) {
    total += line.size() + 1;
    lines.push_back(std::move(line));
  };
  for (int shop = 1; total < size; ++shop) {
    const std::string number = std::to_string(shop);
    const std::string ward(kWards[random.Next(kWards.size())]);
    add("<div class=\"shopBox\" id=\"shop" + number + "\">");
    add("  <h2 class=\"shopName\"><a href=\"/shop/detail.html?id=" + number +
        "\">ドコモショップ" + ward + number + "番店</a></h2>");
    add("  <table class=\"shopTable\">");
    add("    <tr><th>住所</th><td>〒1" + std::to_string(random.Next(100)) +
        "-00" + std::to_string(random.Next(100)) + "<br>東京都" + ward + "丸の内１－" +
        std::to_string(random.Next(9) + 1) + "－" + std::to_string(random.Next(30) + 1) +
        "　丸の内ビルディング" + std::to_string(random.Next(9) + 1) + "階</td></tr>");
    add("    <tr><th>電話番号</th><td><a href=\"tel:0120-" + number + "-" + number +
        "\">0120-" + number + "-" + number + "</a></td></tr>");
    add("    <tr><th>営業時間</th><td>10:00～19:00<br>（土日祝　10:00～18:00）</td></tr>");
    add("    <tr><th>定休日</th><td>第" + std::to_string(random.Next(4) + 1) +
        "水曜日</td></tr>");
    add("    <tr><th>備考</th><td>" + std::string(kNotes[random.Next(kNotes.size())]) +
        "</td></tr>");
    add("  </table>");
    add("  <p class=\"access\"><img src=\"/img/icon_train.png\" alt=\"アクセス\"> "
        "東京メトロ丸ノ内線「東京」駅 " + std::to_string(random.Next(15) + 1) +
        "番出口より徒歩" + std::to_string(random.Next(10) + 1) + "分</p>");
    add("</div>");
    add("");
  }
  lines.push_back("</body>");
  lines.push_back("</html>");
  return lines;
}

// One line of about `size` bytes: a search answer with both shapes the shop-search
// interfaces use for text values: "\u" escapes as a JSON encoder writes them, and plain
// UTF-8.
std::string MakeJsonLine(std::size_t size) {
  Sequence random;
  std::string json = "{\"result\":\"OK\",\"total\":0,\"items\":[";
  char escape[8];
  auto escaped = [&](int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
      // Hiragana, katakana and common kanji.
      const std::uint32_t unit = random.Next(3) == 0 ? 0x3041 + random.Next(0x56)
                                 : random.Next(2) == 0 ? 0x30A1 + random.Next(0x59)
                                                       : 0x4E00 + random.Next(0x2000);
      std::snprintf(escape, sizeof escape, "\\u%04x", unit);
      text += escape;
    }
    return text;
  };
  for (int item = 1; json.size() < size; ++item) {
    if (item > 1) {
      json += ",";
    }
    const std::string id = std::to_string(100000 + item);
    json += "{\"shopId\":\"" + id + "\",\"shopName\":\"" + escaped(8) +
            "\",\"address\":\"東京都" + std::string(kWards[random.Next(kWards.size())]) +
            "丸の内１－" + std::to_string(random.Next(9) + 1) + "\",\"tel\":\"03-" +
            std::to_string(1000 + random.Next(9000)) + "-" +
            std::to_string(1000 + random.Next(9000)) + "\",\"lat\":35." +
            std::to_string(random.Next(1000000)) + ",\"lng\":139." +
            std::to_string(random.Next(1000000)) +
            ",\"services\":[\"repair\",\"reserve\",\"kids\"],\"note\":\"" +
            std::string(kNotes[random.Next(kNotes.size())]) + "、" + escaped(6) +
            "\",\"url\":\"/shop/" + id + "/\"}";
  }
  json += "]}";
  return json;
}

std::size_t TotalSize(const TextList& lines) {
  std::size_t total = 0;
  for (const auto& line : lines) {
    total += line.size();
  }
  return total;
}

// A detail page as the detail readers take it: every line converted, then its tags removed.
void BM_HtmlPageUtf8ToShiftJisAndStripTags(benchmark::State& state) {
  const TextList page = MakeHtmlLines(100 * 1024);
  for (const auto& line : page) {
    if (!line.empty() && corvane::text::Utf8ToShiftJis(line).empty()) {
      state.SkipWithError("the generated page is not well-formed UTF-8");
      return;
    }
  }
  for (auto _ : state) {
    for (const auto& line : page) {
      std::string text = corvane::text::StripTags(corvane::text::Utf8ToShiftJis(line));
      benchmark::DoNotOptimize(text);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(TotalSize(page)));
  state.counters["lines"] = static_cast<double>(page.size());
}
BENCHMARK(BM_HtmlPageUtf8ToShiftJisAndStripTags);

// The first line of a JSON answer, already converted, cut into items.
void BM_JsonLineSplitQuotedItems(benchmark::State& state) {
  const std::string line = corvane::text::Utf8ToShiftJis(MakeJsonLine(500 * 1024));
  if (line.empty()) {
    state.SkipWithError("the generated answer is not well-formed UTF-8");
    return;
  }
  std::size_t items = 0;
  for (auto _ : state) {
    TextList list = corvane::text::SplitQuotedItems(line);
    items = list.size();
    benchmark::DoNotOptimize(list);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(line.size()));
  state.counters["items"] = static_cast<double>(items);
}
BENCHMARK(BM_JsonLineSplitQuotedItems);

// The same answer as a collector takes it from the file: converted, then cut.
void BM_JsonLineUtf8ToShiftJisAndSplit(benchmark::State& state) {
  const std::string line = MakeJsonLine(500 * 1024);
  for (auto _ : state) {
    TextList list = corvane::text::SplitQuotedItems(corvane::text::Utf8ToShiftJis(line));
    benchmark::DoNotOptimize(list);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(line.size()));
}
BENCHMARK(BM_JsonLineUtf8ToShiftJisAndSplit);

}  // namespace

BENCHMARK_MAIN();
