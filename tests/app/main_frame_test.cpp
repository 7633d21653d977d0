// The window without a run: its controls, the prefecture choice, clearing, and the
// settings file as the window reads and writes it.
#include <wx/fontenum.h>

#include "app_test_support.h"

namespace corvane::app::testing {
namespace {

using corvane::testing::ReadBytes;

using MainWindow = WindowTest;

// Opens with no settings file written, so everything checked here is the state the window builds
// by itself. The client size is exact and must stay so: the style flags leave out the resize
// border and the maximize box but keep the minimize box.
TEST_F(MainWindow, StartsIdleWithTheDesignedChoiceAndFixedSize) {
  OpenWindow();
  EXPECT_EQ(frame->GetTitle(), "Corvane");
  EXPECT_EQ(frame->GetClientSize(), wxSize(317, 261));
  EXPECT_EQ(frame->GetWindowStyleFlag() & (wxRESIZE_BORDER | wxMAXIMIZE_BOX), 0);
  EXPECT_NE(frame->GetWindowStyleFlag() & wxMINIMIZE_BOX, 0);

  // GetLabel returns the label as set, so the leading and trailing spaces and the mnemonic markers
  // are part of what must match.
  EXPECT_EQ(frame->grp01->GetLabel(), U(" 携帯ショップの選択 "));
  EXPECT_EQ(frame->rdShop1->GetLabel(), U(" ドコモショップ"));
  EXPECT_EQ(frame->rdShop2->GetLabel(), U(" auショップ"));
  EXPECT_EQ(frame->rdShop3->GetLabel(), U(" ソフトバンクショップ"));
  EXPECT_EQ(frame->chkArea->GetLabel(), U(" 都道府県の選択 :"));
  EXPECT_EQ(frame->btnAction->GetLabel(), U("取得開始 (&R)"));
  EXPECT_EQ(frame->btnClear->GetLabel(), U("クリア (&N)"));
  EXPECT_EQ(frame->btnCancel->GetLabel(), U("キャンセル (&C)"));
  // When idle, the status holds two ideographic spaces rather than nothing.
  EXPECT_EQ(frame->lblStatus->GetLabel(), U("\u3000\u3000"));
  // GetRight is the last pixel inside the rectangle, so adding one gives the edge after it; 308
  // leaves 9 pixels of the 317-pixel client width to the right of the label.
  EXPECT_EQ(frame->lblStatus->GetRect().GetRight() + 1, 308) << "the label ends at x = 308";

  // ASSERT ends the test if the count differs, so the indexes read below never run past the list.
  ASSERT_EQ(frame->clstArea->GetCount(), 47u);
  EXPECT_EQ(frame->clstArea->GetString(0), U("北海道"));
  EXPECT_EQ(frame->clstArea->GetString(12), U("東京都"));
  EXPECT_EQ(frame->clstArea->GetString(46), U("沖縄県"));

  EXPECT_TRUE(frame->rdShop1->GetValue());
  // CarrierName gives the shop name without the leading space that the radio button's label has.
  EXPECT_EQ(frame->CarrierName(), U("ドコモショップ"));
  EXPECT_FALSE(frame->chkArea->GetValue());
  for (unsigned i = 0; i < 47; ++i) EXPECT_FALSE(frame->clstArea->IsChecked(i)) << i;
  // Nothing is ticked, yet the first item is highlighted: ticking and highlighting are separate
  // states of the list.
  EXPECT_EQ(frame->clstArea->GetSelection(), 0) << "北海道 is highlighted";
  EXPECT_EQ(frame->prgBar->GetValue(), 0);

  // Every input control starts enabled; only the cancel button, checked after the loop, waits for
  // a run.
  for (wxWindow* control : std::initializer_list<wxWindow*>{
           frame->btnAction, frame->btnClear, frame->chkArea, frame->clstArea, frame->rdShop1,
           frame->rdShop2, frame->rdShop3, frame->grp01}) {
    EXPECT_TRUE(control->IsEnabled()) << control->GetLabel();
  }
  EXPECT_FALSE(frame->btnCancel->IsEnabled());
}

// The designed sizes are smaller than GTK's: no control may cut its text, and every
// control stays inside the window, the radio buttons inside their box.
TEST_F(MainWindow, ControlsShowTheirWholeTextInsideTheWindow) {
  OpenWindow();
  // The rectangle starts at 0,0 because GetRect gives each control's place in its parent's client
  // coordinates.
  const wxRect client(wxPoint(0, 0), frame->GetClientSize());
  for (wxWindow* control : std::initializer_list<wxWindow*>{
           frame->rdShop1, frame->rdShop2, frame->rdShop3, frame->chkArea, frame->btnAction,
           frame->btnClear, frame->btnCancel}) {
    // Width is held to the toolkit's best size for all seven controls; height only for the radio
    // buttons and the check box, in the next loop.
    const wxSize best = control->GetBestSize();
    EXPECT_GE(control->GetSize().x, best.x) << control->GetLabel();
    EXPECT_TRUE(client.Contains(control->GetRect())) << control->GetLabel();
  }
  for (wxWindow* control : std::initializer_list<wxWindow*>{frame->rdShop1, frame->rdShop2,
                                                            frame->rdShop3, frame->chkArea}) {
    EXPECT_GE(control->GetSize().y, control->GetBestSize().y) << control->GetLabel();
  }
  // The radio buttons' rectangles must lie inside the group box's rectangle.
  for (wxWindow* radio : std::initializer_list<wxWindow*>{frame->rdShop1, frame->rdShop2,
                                                          frame->rdShop3}) {
    EXPECT_TRUE(frame->grp01->GetRect().Contains(radio->GetRect())) << radio->GetLabel();
  }
  // A strict comparison: the box's last pixel must come before the list's first, so touching
  // counts as covering.
  EXPECT_LT(frame->grp01->GetRect().GetRight(), frame->clstArea->GetRect().GetLeft());
  EXPECT_LT(frame->chkArea->GetRect().GetBottom(), frame->clstArea->GetRect().GetTop());
}

TEST_F(MainWindow, UsesAJapaneseFontWhereOneIsInstalled) {
  // Skipped rather than failed where the face is missing, since the window can only use a font
  // that is installed.
  if (!wxFontEnumerator::IsValidFacename("Noto Sans CJK JP")) {
    GTEST_SKIP() << "fonts-noto-cjk is not installed";
  }
  OpenWindow();
  EXPECT_EQ(frame->btnAction->GetFont().GetFaceName(), "Noto Sans CJK JP");
  EXPECT_EQ(frame->clstArea->GetFont().GetFaceName(), "Noto Sans CJK JP");
}

TEST_F(MainWindow, StartWithNothingTickedOnlySaysSo) {
  OpenWindow();
  // With no item ticked, start shows exactly one message and goes no further.
  Click(frame->btnAction);
  ASSERT_EQ(dialogs->messages.size(), 1u);
  EXPECT_EQ(dialogs->messages[0].text, U("取得する都道府県は1つ以上を指定してください。"));
  EXPECT_EQ(dialogs->messages[0].caption, "Error");
  // The style is compared whole, so an extra flag fails as surely as a missing one.
  EXPECT_EQ(dialogs->messages[0].style, wxOK | wxICON_INFORMATION | wxSTAY_ON_TOP);
  // An empty offeredNames shows that the save dialog was never reached.
  EXPECT_TRUE(dialogs->offeredNames.empty()) << "no file is asked for";
  EXPECT_TRUE(frame->btnAction->IsEnabled());
  EXPECT_FALSE(frame->btnCancel->IsEnabled());
}

TEST_F(MainWindow, OffersTheCarriersFileNameAndACancelledDialogChangesNothing) {
  OpenWindow();
  // Item 12 is ticked so that start passes the check for at least one prefecture and reaches the
  // file dialog.
  ClickItem(frame->clstArea, 12);
  const std::pair<wxRadioButton*, const char*> cases[] = {
      {frame->rdShop1, "ドコモショップ情報.csv"},
      {frame->rdShop2, "auショップ情報.csv"},
      {frame->rdShop3, "ソフトバンクショップ情報.csv"},
  };
  // Each click adds one name to offeredNames, so back() is the name offered for the carrier just
  // chosen; after each cancelled dialog the window must stay idle.
  for (const auto& [radio, name] : cases) {
    radio->SetValue(true);
    Click(frame->btnAction);
    ASSERT_FALSE(dialogs->offeredNames.empty());
    EXPECT_EQ(dialogs->offeredNames.back(), U(name));
  }
  EXPECT_TRUE(dialogs->messages.empty());
  EXPECT_TRUE(frame->btnAction->IsEnabled());
  EXPECT_FALSE(frame->btnCancel->IsEnabled());
  // No worker thread exists after the cancelled dialogs, so no run was started.
  EXPECT_EQ(frame->WorkerThread, nullptr);
}

TEST_F(MainWindow, AllPrefecturesBoxTicksAndUnticksEveryItem) {
  OpenWindow();
  // The highlight is moved to item 20 first, so that ticking the box visibly moves it back to item
  // 0.
  frame->clstArea->SetSelection(20);
  ClickCheckBox(frame->chkArea);
  for (unsigned i = 0; i < 47; ++i) EXPECT_TRUE(frame->clstArea->IsChecked(i)) << i;
  EXPECT_EQ(frame->clstArea->GetSelection(), 0);

  ClickCheckBox(frame->chkArea);
  for (unsigned i = 0; i < 47; ++i) EXPECT_FALSE(frame->clstArea->IsChecked(i)) << i;
}

TEST_F(MainWindow, AllPrefecturesBoxFollowsTheItemsWithoutChangingThem) {
  OpenWindow();
  // The check runs before each click, so the box must stay unticked through the 46 items before
  // the last and tick itself only with the 47th.
  for (unsigned i = 0; i < 47; ++i) {
    EXPECT_FALSE(frame->chkArea->GetValue()) << "before item " << i;
    ClickItem(frame->clstArea, i);
  }
  EXPECT_TRUE(frame->chkArea->GetValue());

  // Unticking one item unticks the box without touching the others: only item 30 changes.
  ClickItem(frame->clstArea, 30);
  EXPECT_FALSE(frame->chkArea->GetValue());
  for (unsigned i = 0; i < 47; ++i) EXPECT_EQ(frame->clstArea->IsChecked(i), i != 30) << i;
}

TEST_F(MainWindow, ClearAsksAndThenResetsTheChoice) {
  OpenWindow();
  // The third carrier, every item ticked and the highlight on item 5 differ from the start state
  // in every part that Clear resets.
  frame->rdShop3->SetValue(true);
  ClickCheckBox(frame->chkArea);
  frame->clstArea->SetSelection(5);

  // AnswerNext sets the reply to the next question; No must leave the choice as it was.
  dialogs->AnswerNext(wxID_NO);
  Click(frame->btnClear);
  ASSERT_EQ(dialogs->messages.size(), 1u);
  EXPECT_EQ(dialogs->messages[0].text, U("設定した条件を初期化します。\nよろしいですか？"));
  EXPECT_EQ(dialogs->messages[0].caption, U("変更確認"));
  EXPECT_EQ(dialogs->messages[0].style, wxYES_NO | wxICON_QUESTION | wxSTAY_ON_TOP);
  EXPECT_TRUE(frame->rdShop3->GetValue());
  EXPECT_TRUE(frame->chkArea->GetValue());

  // After Yes the choice returns to the start state: first carrier, nothing ticked, box unticked,
  // first item highlighted.
  dialogs->AnswerNext(wxID_YES);
  Click(frame->btnClear);
  EXPECT_TRUE(frame->rdShop1->GetValue());
  EXPECT_FALSE(frame->chkArea->GetValue());
  for (unsigned i = 0; i < 47; ++i) EXPECT_FALSE(frame->clstArea->IsChecked(i)) << i;
  EXPECT_EQ(frame->clstArea->GetSelection(), 0);
}

// The settings file as found at start.
struct LoadCase {
  // Also names the generated test, through the lambda given to INSTANTIATE_TEST_SUITE_P.
  const char* name;
  std::optional<std::string> file;  // nothing: no file
  Carrier carrier;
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
  const wxRadioButton* radios[] = {frame->rdShop1, frame->rdShop2, frame->rdShop3};
  // Carrier's value indexes radios, so its order must follow the three radio buttons.
  EXPECT_TRUE(radios[static_cast<int>(c.carrier)]->GetValue());
  for (unsigned i = 0; i < 47; ++i) {
    // An item is expected ticked exactly when its index appears in ticked.
    const bool expected = std::find(c.ticked.begin(), c.ticked.end(), int(i)) != c.ticked.end();
    EXPECT_EQ(frame->clstArea->IsChecked(i), expected) << "item " << i;
  }
  EXPECT_EQ(frame->chkArea->GetValue(), c.allBox);
  EXPECT_EQ(frame->clstArea->GetSelection(), c.highlighted);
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

// SelShop counts from zero, so 1 picks the second radio button, while 7 or a word falls back to
// the first. SelArea gives one character per item and only '1' ticks: "2x01" plus 43 zeros ticks
// item 3 alone, 46 ones leave item 46 and the box unticked, and of 50 ones only the first 47
// count.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsLoad,
    ::testing::Values(
        LoadCase{"NoFile", std::nullopt, Carrier::Docomo, {}, false, 0},
        LoadCase{"AuTokyoOsaka", "[Config]\nSelShop=1\nSelArea=" + kTokyoOsaka + "\n",
                 Carrier::Au, {12, 26}, false, 12},
        LoadCase{"SoftBank", "[Config]\nSelShop=2\n", Carrier::SoftBank, {}, false, 0},
        LoadCase{"UnknownCarrier", "[Config]\nSelShop=7\nSelArea=01\n", Carrier::Docomo, {1},
                 false, 1},
        LoadCase{"CarrierNotANumber", "[Config]\nSelShop=au\n", Carrier::Docomo, {}, false, 0},
        LoadCase{"ShortArea", "[Config]\nSelArea=" + std::string(46, '1') + "\n",
                 Carrier::Docomo, [] { auto v = AllItems(); v.pop_back(); return v; }(), false,
                 0},
        LoadCase{"OtherCharactersUntick", "[Config]\nSelArea=2x01" + std::string(43, '0') + "\n",
                 Carrier::Docomo, {3}, false, 3},
        LoadCase{"AllTicked", "[Config]\nSelArea=" + std::string(47, '1') + "\n",
                 Carrier::Docomo, AllItems(), true, 0},
        LoadCase{"LongerAreaIgnoresTheRest", "[Config]\nSelArea=" + std::string(50, '1') + "\n",
                 Carrier::Docomo, AllItems(), true, 0}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return info.param.name; });

TEST_F(MainWindow, ClosingSavesTheChoiceAndKeepsTheFilesOtherSections) {
  // The file already holds other sections, which saving must keep.
  corvane::testing::WriteBytes(settings / kIniFileName,
                               "[Hosts]\nAu=http://127.0.0.1:1\n[Other]\nKey=Value\n");
  OpenWindow();
  // The second radio button with items 12 and 26 must be saved as SelShop=1 and the kTokyoOsaka
  // pattern.
  frame->rdShop2->SetValue(true);
  ClickItem(frame->clstArea, 12);
  ClickItem(frame->clstArea, 26);
  frame->Close();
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
  EXPECT_TRUE(frame->rdShop2->GetValue());
  EXPECT_TRUE(frame->clstArea->IsChecked(12));
  EXPECT_TRUE(frame->clstArea->IsChecked(26));
  // The highlight comes back on item 12, the first ticked item.
  EXPECT_EQ(frame->clstArea->GetSelection(), 12);
  EXPECT_FALSE(frame->chkArea->GetValue());
}

TEST_F(MainWindow, ClosingWithEveryPrefectureTickedTicksTheBoxNextTime) {
  OpenWindow();
  ClickCheckBox(frame->chkArea);
  frame->Close();
  ASSERT_TRUE(WaitUntilClosed());
  // SelShop=0 is the first carrier, left as at start; ticking the box saves 47 ones.
  EXPECT_NE(IniText().find("SelShop=0\nSelArea=" + std::string(47, '1') + "\n"),
            std::string::npos);
  OpenWindow();
  EXPECT_TRUE(frame->chkArea->GetValue());
}

// Settings that cannot be written are given up quietly: the window still closes, and
// nothing is logged (a logged error would be shown to the user).
TEST_F(MainWindow, ClosesWhenTheSettingsCannotBeWritten) {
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
    frame = new TFrmMain(settingsFolder, dialogs);
    frame->Show();
    // A highlighted item shows that the window has loaded its settings, so spoiling the folder
    // cannot come before the load.
    ASSERT_TRUE(PumpUntil([this] { return frame->clstArea->GetSelection() != wxNOT_FOUND; }));
    // Messages logged while opening are taken and dropped, so the check after closing sees only
    // what closing logged.
    TakeLoggedMessages();
    spoil(settingsFolder);
    frame->Close();
    ASSERT_TRUE(WaitUntilClosed());
    EXPECT_TRUE(TakeLoggedMessages().empty());
    EXPECT_TRUE(dialogs->messages.empty());
  }
}

}  // namespace
}  // namespace corvane::app::testing
