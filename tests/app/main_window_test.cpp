// The window without a run: its controls, the prefecture choice, clearing, and the
// settings file as the window reads and writes it.
#include <algorithm>

#include <wx/fontenum.h>

#include "app/time_left_text.h"
#include "carriers/carriers.h"
#include "app_test_support.h"

namespace corvane::app::testing {
namespace {

using corvane::testing::ReadBytes;

using Window = WindowTest;

// At the designed text size the window of three carriers has its designed size (GTK's
// status line, taller than designed, adds a pixel); a larger text makes it larger, and
// so does a further carrier.
TEST_F(Window, StartsIdleWithTheDesignedChoiceAndFixedSize) {
  // Opens with no settings file written, so everything checked here is the state the window builds
  // by itself.
  OpenWindow();
  EXPECT_EQ(window->GetTitle(), "Corvane");
  const wxSize size = window->GetClientSize();
  // FromDIP scales the designed size to the screen's resolution, so this lower bound holds at any
  // scale.
  const wxSize designed = window->FromDIP(wxSize(317, 261));
  EXPECT_GE(size.x, designed.x);
  EXPECT_GE(size.y, designed.y);
  // The exact size is expected only at the designed text size with three carriers, since larger
  // text or more carriers make the window larger.
  if (AtDesignedTextSize() && Carriers().size() == 3) {
    EXPECT_EQ(size.x, 317);
    EXPECT_NEAR(size.y, 261, 1);
  }
  // The minimum and maximum client sizes both equal the current size, which keeps the size fixed
  // alongside the style flags checked below.
  EXPECT_EQ(window->GetMinClientSize(), size) << "the size is fixed";
  EXPECT_EQ(window->GetMaxClientSize(), size);
  EXPECT_EQ(window->GetWindowStyleFlag() & (wxRESIZE_BORDER | wxMAXIMIZE_BOX), 0);
  EXPECT_NE(window->GetWindowStyleFlag() & wxMINIMIZE_BOX, 0);

  // GetLabel returns the label as set, so the spaces and the mnemonic markers are part of what
  // must match.
  EXPECT_EQ(CarrierBox()->GetLabel(), U(" 携帯ショップの選択 "));
  EXPECT_EQ(CarrierButton("docomo")->GetLabel(), U(" ドコモショップ"));
  EXPECT_EQ(CarrierButton("au")->GetLabel(), U(" auショップ"));
  EXPECT_EQ(CarrierButton("softbank")->GetLabel(), U(" ソフトバンクショップ"));
  EXPECT_EQ(AllPrefectures()->GetLabel(), U(" 都道府県の選択 :"));
  EXPECT_EQ(StartButton()->GetLabel(), U("取得開始 (&R)"));
  EXPECT_EQ(ClearButton()->GetLabel(), U("クリア (&N)"));
  EXPECT_EQ(CancelButton()->GetLabel(), U("キャンセル (&C)"));
  // When idle, the status holds two ideographic spaces rather than nothing.
  EXPECT_EQ(StatusLabel()->GetLabel(), U("\u3000\u3000"));
  // GetRight is the last pixel inside the rectangle, so adding one gives the edge after it. At a
  // scale of one, a client width of 317 puts it at 308.
  EXPECT_EQ(StatusLabel()->GetRect().GetRight() + 1, size.x - window->FromDIP(9))
      << "the label ends at the window's right margin";

  // ASSERT ends the test if the count differs, so the indexes read below never run past the list.
  ASSERT_EQ(PrefectureList()->GetCount(), 47u);
  EXPECT_EQ(PrefectureList()->GetString(0), U("北海道"));
  EXPECT_EQ(PrefectureList()->GetString(12), U("東京都"));
  EXPECT_EQ(PrefectureList()->GetString(46), U("沖縄県"));

  // Radio buttons are found by carrier key, so the same checks serve however many carriers the
  // registry has.
  EXPECT_TRUE(CarrierButton("docomo")->GetValue());
  // The selected carrier's shop name has no leading space, unlike its radio button's label.
  EXPECT_EQ(window->SelectedCarrier().collector.shopName, "ドコモショップ");
  EXPECT_FALSE(AllPrefectures()->GetValue());
  for (unsigned i = 0; i < 47; ++i) EXPECT_FALSE(PrefectureList()->IsChecked(i)) << i;
  // Nothing is ticked, yet the first item is highlighted: ticking and highlighting are separate
  // states of the list.
  EXPECT_EQ(PrefectureList()->GetSelection(), 0) << "北海道 is highlighted";
  EXPECT_EQ(ProgressBar()->GetValue(), 0);
  // The time left is empty until a run gives it something to show.
  EXPECT_EQ(TimeLeftLabel()->GetLabel(), "");

  // Every input control starts enabled; only the cancel button, checked after the loop, waits for
  // a run.
  for (wxWindow* control : std::initializer_list<wxWindow*>{
           StartButton(), ClearButton(), AllPrefectures(), PrefectureList(), CarrierButton("docomo"),
           CarrierButton("au"), CarrierButton("softbank"), CarrierBox()}) {
    EXPECT_TRUE(control->IsEnabled()) << control->GetLabel();
  }
  EXPECT_FALSE(CancelButton()->IsEnabled());
}

// The time left shares the progress bar's row: the bar keeps its place and height and
// ends before the label, which lies inside the row and shows its widest texts whole.
TEST_F(Window, TimeLeftShowsItsWidestTextsWholeBesideTheBar) {
  using namespace std::chrono;
  OpenWindow();
  const wxSize client = window->GetClientSize();
  const wxRect bar = ProgressBar()->GetRect();
  const wxRect label = TimeLeftLabel()->GetRect();
  // The bar starts at the window's left edge.
  EXPECT_EQ(bar.x, 0);
  EXPECT_EQ(bar.GetBottom() + 1, client.y) << "the bar's row is at the bottom";
  // At least 16 DIPs at any scale, and exactly 16 pixels at the designed text size.
  EXPECT_GE(bar.height, window->FromDIP(16));
  if (AtDesignedTextSize()) {
    EXPECT_EQ(bar.height, 16);
  }
  // Half the client width is the least the bar may keep beside the label.
  EXPECT_GE(bar.width, client.x / 2) << "the bar keeps most of its row";
  // A strict comparison: the bar's last pixel must come before the label's first.
  EXPECT_LT(bar.GetRight(), label.GetLeft());
  // Both labels end the same distance from the right edge.
  EXPECT_EQ(label.GetRight() + 1, client.x - window->FromDIP(9)) << "it ends where the status does";
  // The row spans the whole client width at the bar's top and height; the label must lie inside
  // it.
  EXPECT_TRUE(wxRect(0, bar.y, client.x, bar.height).Contains(label))
      << label.x << "," << label.y << " " << label.width << "x" << label.height;

  // No estimate, just under thirteen hours, just under a hundred hours and a hundred hours; each
  // is turned into text by TimeLeftText below.
  const std::optional<seconds> widest[] = {std::nullopt, hours(12) + minutes(59),
                                           hours(99) + minutes(59), hours(100)};
  for (const auto& timeLeft : widest) {
    // TimeLeftText returns UTF-8, hence FromUTF8.
    const wxString text = wxString::FromUTF8(TimeLeftText(timeLeft));
    SCOPED_TRACE(text.utf8_string());
    TimeLeftLabel()->SetLabelText(text);
    // Without this, GetBestSize could return the size measured for an earlier text.
    TimeLeftLabel()->InvalidateBestSize();
    const wxSize best = TimeLeftLabel()->GetBestSize();
    const wxSize extent = TimeLeftLabel()->GetTextExtent(text);
    // label holds the rectangle from before any text was set, so the layout itself must already
    // leave room for each text, by both the toolkit's best size and the plain text extent.
    EXPECT_GE(label.width, std::max(best.x, extent.x));
    EXPECT_GE(label.height, std::max(best.y, extent.y));
  }
}

TEST_F(Window, UsesAJapaneseFontWhereOneIsInstalled) {
  // Skipped rather than failed where the face is missing, since the window can only use a font
  // that is installed.
  if (!wxFontEnumerator::IsValidFacename("Noto Sans CJK JP")) {
    GTEST_SKIP() << "fonts-noto-cjk is not installed";
  }
  OpenWindow();
  EXPECT_EQ(StartButton()->GetFont().GetFaceName(), "Noto Sans CJK JP");
  EXPECT_EQ(PrefectureList()->GetFont().GetFaceName(), "Noto Sans CJK JP");
}

TEST_F(Window, StartWithNothingTickedOnlySaysSo) {
  OpenWindow();
  // With no item ticked, start shows exactly one message and goes no further.
  Click(StartButton());
  ASSERT_EQ(dialogs->messages.size(), 1u);
  EXPECT_EQ(dialogs->messages[0].text, U("取得する都道府県は1つ以上を指定してください。"));
  EXPECT_EQ(dialogs->messages[0].caption, U("エラー"));
  // The style is compared whole, so an extra flag fails as surely as a missing one.
  EXPECT_EQ(dialogs->messages[0].style, wxOK | wxICON_INFORMATION | wxSTAY_ON_TOP);
  // An empty offeredNames shows that the save dialog was never reached.
  EXPECT_TRUE(dialogs->offeredNames.empty()) << "no file is asked for";
  EXPECT_TRUE(StartButton()->IsEnabled());
  EXPECT_FALSE(CancelButton()->IsEnabled());
}

TEST_F(Window, OffersTheCarriersFileNameAndACancelledDialogChangesNothing) {
  OpenWindow();
  // Item 12 is ticked so that start passes the check for at least one prefecture and reaches the
  // file dialog.
  ClickItem(PrefectureList(), 12);
  const std::pair<wxRadioButton*, const char*> cases[] = {
      {CarrierButton("docomo"), "ドコモショップ情報.csv"},
      {CarrierButton("au"), "auショップ情報.csv"},
      {CarrierButton("softbank"), "ソフトバンクショップ情報.csv"},
  };
  // Each click adds one name to offeredNames, so back() is the name offered for the carrier just
  // chosen; after each cancelled dialog the window must stay idle.
  for (const auto& [radio, name] : cases) {
    radio->SetValue(true);
    Click(StartButton());
    ASSERT_FALSE(dialogs->offeredNames.empty());
    EXPECT_EQ(dialogs->offeredNames.back(), U(name));
  }
  EXPECT_TRUE(dialogs->messages.empty());
  EXPECT_TRUE(StartButton()->IsEnabled());
  EXPECT_FALSE(CancelButton()->IsEnabled());
  // No run exists after the cancelled dialogs.
  EXPECT_EQ(window->CurrentRun(), nullptr);
}

TEST_F(Window, AllPrefecturesBoxTicksAndUnticksEveryItem) {
  OpenWindow();
  // The highlight is moved to item 20 first, so that ticking the box visibly moves it back to item
  // 0.
  PrefectureList()->SetSelection(20);
  ClickCheckBox(AllPrefectures());
  for (unsigned i = 0; i < 47; ++i) EXPECT_TRUE(PrefectureList()->IsChecked(i)) << i;
  EXPECT_EQ(PrefectureList()->GetSelection(), 0);

  ClickCheckBox(AllPrefectures());
  for (unsigned i = 0; i < 47; ++i) EXPECT_FALSE(PrefectureList()->IsChecked(i)) << i;
}

TEST_F(Window, AllPrefecturesBoxFollowsTheItemsWithoutChangingThem) {
  OpenWindow();
  // The check runs before each click, so the box must stay unticked through the 46 items before
  // the last and tick itself only with the 47th.
  for (unsigned i = 0; i < 47; ++i) {
    EXPECT_FALSE(AllPrefectures()->GetValue()) << "before item " << i;
    ClickItem(PrefectureList(), i);
  }
  EXPECT_TRUE(AllPrefectures()->GetValue());

  // Unticking one item unticks the box without touching the others: only item 30 changes.
  ClickItem(PrefectureList(), 30);
  EXPECT_FALSE(AllPrefectures()->GetValue());
  for (unsigned i = 0; i < 47; ++i) EXPECT_EQ(PrefectureList()->IsChecked(i), i != 30) << i;
}

TEST_F(Window, ClearAsksAndThenResetsTheChoice) {
  OpenWindow();
  // The third carrier, every item ticked and the highlight on item 5 differ from the start state
  // in every part that Clear resets.
  CarrierButton("softbank")->SetValue(true);
  ClickCheckBox(AllPrefectures());
  PrefectureList()->SetSelection(5);

  // AnswerNext sets the reply to the next question; No must leave the choice as it was.
  dialogs->AnswerNext(wxID_NO);
  Click(ClearButton());
  ASSERT_EQ(dialogs->messages.size(), 1u);
  EXPECT_EQ(dialogs->messages[0].text, U("設定した条件を初期化します。\nよろしいですか？"));
  EXPECT_EQ(dialogs->messages[0].caption, U("変更確認"));
  EXPECT_EQ(dialogs->messages[0].style, wxYES_NO | wxICON_QUESTION | wxSTAY_ON_TOP);
  EXPECT_TRUE(CarrierButton("softbank")->GetValue());
  EXPECT_TRUE(AllPrefectures()->GetValue());

  // After Yes the choice returns to the start state: first carrier, nothing ticked, box unticked,
  // first item highlighted.
  dialogs->AnswerNext(wxID_YES);
  Click(ClearButton());
  EXPECT_TRUE(CarrierButton("docomo")->GetValue());
  EXPECT_FALSE(AllPrefectures()->GetValue());
  for (unsigned i = 0; i < 47; ++i) EXPECT_FALSE(PrefectureList()->IsChecked(i)) << i;
  EXPECT_EQ(PrefectureList()->GetSelection(), 0);
}

// The settings file as found at start.
struct LoadCase {
  // Also names the generated test, through the lambda given to INSTANTIATE_TEST_SUITE_P.
  const char* name;
  std::optional<std::string> file;  // nothing: no file
  std::string carrier;  // its key
  std::vector<int> ticked;  // item indexes
  // Whether the all-prefectures box is expected ticked.
  bool allBox;
  // The index GetSelection must return; in the cases below it is the first ticked item, or 0 when
  // none is ticked.
  int highlighted;
};

// Each LoadCase runs as its own test with a fresh WindowTest fixture.
class SettingsLoad : public WindowTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(SettingsLoad, AppliesTheSavedChoice) {
  const LoadCase& c = GetParam();
  // The file is written before the window opens, because the window reads it at start.
  if (c.file) corvane::testing::WriteBytes(settings / kIniFileName, *c.file);
  OpenWindow();
  EXPECT_TRUE(CarrierButton(c.carrier)->GetValue());
  for (unsigned i = 0; i < 47; ++i) {
    // An item is expected ticked exactly when its index appears in ticked.
    const bool expected = std::find(c.ticked.begin(), c.ticked.end(), int(i)) != c.ticked.end();
    EXPECT_EQ(PrefectureList()->IsChecked(i), expected) << "item " << i;
  }
  EXPECT_EQ(AllPrefectures()->GetValue(), c.allBox);
  EXPECT_EQ(PrefectureList()->GetSelection(), c.highlighted);
}

// Indexes 0 to 46, one for each item of the list.
std::vector<int> AllItems() {
  std::vector<int> all(47);
  for (int i = 0; i < 47; ++i) all[i] = i;
  return all;
}

// 12 zeros, a one, 13 zeros, a one and 20 zeros make 47 characters, with ones at indexes 12 and 26
// (12 + 1 + 13).
const std::string kTokyoOsaka =
    std::string(12, '0') + "1" + std::string(13, '0') + "1" + std::string(20, '0');

// SelShop counts from zero, so 1 picks the second carrier, while 7 or a word falls back to the
// first. SelArea gives one character per item and only '1' ticks: "2x01" plus 43 zeros ticks item
// 3 alone, 46 ones leave item 46 and the box unticked, and of 50 ones only the first 47 count.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsLoad,
    ::testing::Values(
        LoadCase{"NoFile", std::nullopt, "docomo", {}, false, 0},
        LoadCase{"AuTokyoOsaka", "[Config]\nSelShop=1\nSelArea=" + kTokyoOsaka + "\n",
                 "au", {12, 26}, false, 12},
        LoadCase{"SoftBank", "[Config]\nSelShop=2\n", "softbank", {}, false, 0},
        LoadCase{"UnknownCarrier", "[Config]\nSelShop=7\nSelArea=01\n", "docomo", {1},
                 false, 1},
        LoadCase{"CarrierNotANumber", "[Config]\nSelShop=au\n", "docomo", {}, false, 0},
        LoadCase{"ShortArea", "[Config]\nSelArea=" + std::string(46, '1') + "\n",
                 "docomo", [] { auto v = AllItems(); v.pop_back(); return v; }(), false,
                 0},
        LoadCase{"OtherCharactersUntick", "[Config]\nSelArea=2x01" + std::string(43, '0') + "\n",
                 "docomo", {3}, false, 3},
        LoadCase{"AllTicked", "[Config]\nSelArea=" + std::string(47, '1') + "\n",
                 "docomo", AllItems(), true, 0},
        LoadCase{"LongerAreaIgnoresTheRest", "[Config]\nSelArea=" + std::string(50, '1') + "\n",
                 "docomo", AllItems(), true, 0}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return info.param.name; });

TEST_F(Window, ClosingSavesTheChoiceAndKeepsTheFilesOtherSections) {
  // The file already holds other sections, which saving must keep.
  corvane::testing::WriteBytes(settings / kIniFileName,
                               "[Hosts]\nAu=http://127.0.0.1:1\n[Other]\nKey=Value\n");
  OpenWindow();
  // The second carrier with items 12 and 26 must be saved as SelShop=1 and the kTokyoOsaka
  // pattern.
  CarrierButton("au")->SetValue(true);
  ClickItem(PrefectureList(), 12);
  ClickItem(PrefectureList(), 26);
  window->Close();
  ASSERT_TRUE(WaitUntilClosed());
  // Closing asks nothing, even though the settings are written.
  EXPECT_TRUE(dialogs->messages.empty());

  const std::string text = IniText();
  // Searching for the lines joined together checks that both keys follow the section header in
  // this order.
  EXPECT_NE(text.find("[Config]\nSelShop=1\nSelArea=" + kTokyoOsaka + "\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("[Hosts]\nAu=http://127.0.0.1:1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[Other]\nKey=Value\n"), std::string::npos) << text;

  // The next start restores exactly this choice.
  OpenWindow();
  EXPECT_TRUE(CarrierButton("au")->GetValue());
  EXPECT_TRUE(PrefectureList()->IsChecked(12));
  EXPECT_TRUE(PrefectureList()->IsChecked(26));
  // The highlight comes back on item 12, the first ticked item.
  EXPECT_EQ(PrefectureList()->GetSelection(), 12);
  EXPECT_FALSE(AllPrefectures()->GetValue());
}

TEST_F(Window, ClosingWithEveryPrefectureTickedTicksTheBoxNextTime) {
  OpenWindow();
  ClickCheckBox(AllPrefectures());
  window->Close();
  ASSERT_TRUE(WaitUntilClosed());
#ifdef _WIN32
  const std::string lineBreak = "\r\n";  // a new qmr.ini breaks its lines as Windows does
#else
  const std::string lineBreak = "\n";
#endif
  // SelShop=0 is the first carrier, left as at start; ticking the box saves 47 ones, each line
  // ended by the platform's break.
  EXPECT_NE(IniText().find("SelShop=0" + lineBreak + "SelArea=" + std::string(47, '1') + lineBreak),
            std::string::npos);
  OpenWindow();
  // Loading 47 ones ticks the box as well as every item.
  EXPECT_TRUE(AllPrefectures()->GetValue());
}

// Settings that cannot be written are given up quietly: the window still closes, and
// nothing is logged (a logged error would be shown to the user).
TEST_F(Window, ClosesWhenTheSettingsCannotBeWritten) {
  // Each case spoils the settings folder after the window has loaded and before it closes: the
  // folder is removed, or a directory with a child in it takes the settings file's place.
  const std::pair<const char*, std::function<void(const std::filesystem::path&)>> cases[] = {
      {"folder gone", [](const std::filesystem::path& folder) {
         std::filesystem::remove_all(folder);
       }},
      {"qmr.ini is a folder", [](const std::filesystem::path& folder) {
         std::filesystem::create_directories(folder / kIniFileName / "inside");
       }},
  };
  for (const auto& [name, spoil] : cases) {
    SCOPED_TRACE(name);
    // A fresh temporary folder per case keeps the first case's removal from reaching the second.
    TempDir folder;
    const std::filesystem::path settingsFolder = folder / "settings";
    std::filesystem::create_directories(settingsFolder);
    // Built here rather than through OpenWindow so that the window uses this case's folder.
    window = new MainWindow(settingsFolder, dialogs);
    window->Show();
    // A highlighted item shows that the window has loaded its settings, so spoiling the folder
    // cannot come before the load.
    ASSERT_TRUE(PumpUntil([this] { return PrefectureList()->GetSelection() != wxNOT_FOUND; }));
    // Messages logged while opening are taken and dropped, so the check after closing sees only
    // what closing logged.
    TakeLoggedMessages();
    spoil(settingsFolder);
    window->Close();
    ASSERT_TRUE(WaitUntilClosed());
    EXPECT_TRUE(TakeLoggedMessages().empty());
    EXPECT_TRUE(dialogs->messages.empty());
  }
}

}  // namespace
}  // namespace corvane::app::testing
