// The window from the keyboard, with real key presses through the X server (XTest): where
// the focus starts, the order Tab walks the controls in, the keys of the prefecture list
// and the Alt keys of the buttons.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <wx/uiaction.h>

#include "app_test_support.h"

namespace corvane::app::testing {
namespace {

class Keyboard : public WindowTest {
 protected:
  // The window in front, with the keyboard's focus: keys pressed before the X server has
  // moved the focus go elsewhere.
  void BringToFront() {
    window->Raise();
    ASSERT_TRUE(PumpUntil([&] { return window->IsActive(); }, 5)) << "the window has no focus";
  }

  // The window in front, with the keyboard's focus on `control`.
  void FocusOn(wxWindow* control) {
    BringToFront();
    control->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == control; }, 5))
        << "the focus is on " << Focused() << ", not on " << control->GetName();
  }

  // Presses `key` and waits until the focus is on `control`.
  ::testing::AssertionResult PressAndExpectFocus(int key, int modifiers, const wxWindow* control) {
    keys.Char(key, modifiers);
    if (PumpUntil([&] { return wxWindow::FindFocus() == control; }, 5)) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "the focus went to " << Focused() << ", not to " << control->GetName();
  }

  // A run of au's 東京都 into shops.csv, in a window opened on `service`, held while it
  // asks for the prefecture's list.
  void StartHeldRun(FakeAuService& service) {
    service.holdLists = true;
    WriteIni(settings.Path(), "", service.BaseUrl());
    OpenWindow();
    StartRun("au", {13}, files / "shops.csv");
    ASSERT_TRUE(PumpUntil([&] { return service.listGate.HasWaited(); }));
  }

  // The name of the control with the focus.
  static std::string Focused() {
    const wxWindow* focused = wxWindow::FindFocus();
    return focused == nullptr ? "nothing" : focused->GetName().utf8_string();
  }

  wxUIActionSimulator keys;
};

// Tab goes round the controls in the order they are laid out: the carrier buttons are one
// stop, at the chosen carrier; Cancel, disabled while idle, is passed over. Shift+Tab goes
// round the other way.
TEST_F(Keyboard, TabWalksTheControlsInTheirDesignedOrder) {
  OpenWindow();
  CarrierButton("au")->SetValue(true);
  const std::vector<wxWindow*> order = {CarrierButton("au"), AllPrefectures(), PrefectureList(),
                                        StartButton(), ClearButton()};
  ASSERT_NO_FATAL_FAILURE(FocusOn(order.front()));
  for (std::size_t step = 1; step <= order.size(); ++step) {
    ASSERT_TRUE(PressAndExpectFocus(WXK_TAB, wxMOD_NONE, order[step % order.size()]))
        << "Tab number " << step;
  }
  for (std::size_t step = order.size(); step-- > 0;) {
    ASSERT_TRUE(PressAndExpectFocus(WXK_TAB, wxMOD_SHIFT, order[step]))
        << "Shift+Tab to item " << step << " of the order";
  }
  EXPECT_TRUE(CarrierButton("au")->GetValue()) << "walking through changes no choice";
  EXPECT_TRUE(dialogs->messages.empty());
}

// The focus starts where Tab's round starts, on the chosen carrier's radio button,
// whatever qmr.ini chose and ticked (all of them too, which the all-prefectures box
// shows); so a Space pressed at once changes nothing.
TEST_F(Keyboard, FocusStartsOnTheChosenCarriersButton) {
  const std::string all(47, '1');
  const struct {
    const char* name;
    std::optional<std::string> config;  // qmr.ini's [Config] lines; nothing: no qmr.ini
    const char* carrier;
    int ticked;
  } cases[] = {
      {"no qmr.ini", std::nullopt, "docomo", 0},
      {"au, Tokyo", "SelShop=1\nSelArea=0000000000001\n", "au", 1},
      {"SoftBank, every prefecture", "SelShop=2\nSelArea=" + all + "\n", "softbank", 47},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(settings / kIniFileName);
    if (c.config) WriteIni(settings.Path(), *c.config, "http://127.0.0.1:9");
    OpenWindow();
    ASSERT_NO_FATAL_FAILURE(BringToFront());
    EXPECT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == CarrierButton(c.carrier); }, 5))
        << "the focus is on " << Focused();
    keys.Char(WXK_SPACE);
    PumpFor(0.3);
    EXPECT_TRUE(CarrierButton(c.carrier)->GetValue());
    int ticked = 0;
    for (unsigned i = 0; i < 47; ++i) ticked += PrefectureList()->IsChecked(i) ? 1 : 0;
    EXPECT_EQ(ticked, c.ticked);
    EXPECT_EQ(AllPrefectures()->GetValue(), c.ticked == 47);
    window->Destroy();
    ASSERT_TRUE(WaitUntilClosed());
  }
  EXPECT_TRUE(dialogs->messages.empty());
}

// Space and Return tick or untick the list's current row, as a click on its box does: the
// row the window chose at start (the first one ticked) as well as one the arrow keys
// reached; the all-prefectures box follows when the row is the last one unticked.
TEST_F(Keyboard, SpaceAndReturnTickTheListsCurrentRow) {
  WriteIni(settings.Path(), "SelArea=0000000000001\n", "http://127.0.0.1:9");
  OpenWindow();
  ASSERT_EQ(PrefectureList()->GetSelection(), 12);
  ASSERT_NO_FATAL_FAILURE(FocusOn(PrefectureList()));
  auto tickedRows = [&] {
    std::vector<int> rows;
    for (unsigned i = 0; i < 47; ++i) {
      if (PrefectureList()->IsChecked(i)) rows.push_back(int(i));
    }
    return rows;
  };
  // Presses each key twice on the current row `row`: the row changes, then changes back.
  auto toggleTwice = [&](int row) {
    const std::vector<int> before = tickedRows();
    std::vector<int> toggled = before;
    if (const auto at = std::find(toggled.begin(), toggled.end(), row); at != toggled.end()) {
      toggled.erase(at);
    } else {
      toggled.insert(std::upper_bound(toggled.begin(), toggled.end(), row), row);
    }
    const std::vector<int>* const steps[] = {&toggled, &before};
    for (const int key : {WXK_SPACE, WXK_RETURN}) {
      SCOPED_TRACE(key == WXK_SPACE ? "Space" : "Return");
      for (const std::vector<int>* expected : steps) {
        keys.Char(key);
        EXPECT_TRUE(PumpUntil([&] { return tickedRows() == *expected; }, 5))
            << "row " << row << " did not change";
        PumpFor(0.2);  // and nothing else changes after it
        EXPECT_EQ(tickedRows(), *expected);
        EXPECT_EQ(AllPrefectures()->GetValue(), expected->size() == 47);
      }
      EXPECT_EQ(PrefectureList()->GetSelection(), row) << "the current row stays";
    }
  };
  {
    SCOPED_TRACE("the row chosen at start");
    toggleTwice(12);
  }
  keys.Char(WXK_DOWN);
  ASSERT_TRUE(PumpUntil([&] { return PrefectureList()->GetSelection() == 13; }, 5))
      << "Down went to row " << PrefectureList()->GetSelection();
  {
    SCOPED_TRACE("a row reached with Down");
    toggleTwice(13);
  }
  for (unsigned i = 0; i < 47; ++i) {
    if (i != 13 && !PrefectureList()->IsChecked(i)) ClickItem(PrefectureList(), i);
  }
  {
    SCOPED_TRACE("the last row unticked");
    toggleTwice(13);
  }
  EXPECT_EQ(wxWindow::FindFocus(), PrefectureList());
  EXPECT_TRUE(dialogs->messages.empty());
}

// Alt with the underlined letter of a button's label presses that button, wherever the
// focus is: "取得開始 (&R)" starts (here it only says that nothing is ticked) and
// "クリア (&N)" asks whether to clear.
TEST_F(Keyboard, AltKeysPressTheButtonsThatShowTheirLetter) {
  const struct {
    const char* name;
    int letter;
    const char* message;  // the one the button's handler shows first
  } cases[] = {
      {"Alt+R", 'r', "取得する都道府県は1つ以上を指定してください。"},
      {"Alt+N", 'n', "設定した条件を初期化します。\nよろしいですか？"},
  };
  OpenWindow();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs->messages.clear();
    ASSERT_NO_FATAL_FAILURE(FocusOn(PrefectureList()));
    keys.Char(c.letter, wxMOD_ALT);
    ASSERT_TRUE(PumpUntil([&] { return !dialogs->messages.empty(); }, 5)) << "no button was pressed";
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_EQ(dialogs->messages[0].text, U(c.message));
  }
  EXPECT_TRUE(dialogs->offeredNames.empty());
  EXPECT_FALSE(CancelButton()->IsEnabled());
}

// Start pressed from the keyboard leaves the focus on a button the keys can press: Cancel
// while the run goes on, Start again once it has ended, so Space asks to cancel and then
// starts the next run.
TEST_F(Keyboard, TheFocusFollowsTheButtonToPress) {
#ifdef _WIN32
  GTEST_SKIP() << "under Wine the window is not made active again once a run has started";
#endif
  FakeAuService service({"1"});
  service.holdLists = true;
  WriteIni(settings.Path(), "SelShop=1\nSelArea=0000000000001\n", service.BaseUrl());
  OpenWindow();
  dialogs->saveAnswer = files / "shops.csv";
  ASSERT_NO_FATAL_FAILURE(FocusOn(StartButton()));
  keys.Char(WXK_SPACE);
  ASSERT_TRUE(PumpUntil([&] { return service.listGate.HasWaited(); })) << "no run started";
  EXPECT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == CancelButton(); }, 5))
      << "while running, the focus is on " << Focused();
  keys.Char(WXK_SPACE);
  EXPECT_TRUE(PumpUntil([&] { return !dialogs->messages.empty(); }, 5)) << "Cancel not pressed";
  service.listGate.Open();
  ASSERT_TRUE(WaitUntilIdle());
  EXPECT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == StartButton(); }, 5))
      << "once idle, the focus is on " << Focused();
  dialogs->saveAnswer.reset();
  keys.Char(WXK_SPACE);
  EXPECT_TRUE(PumpUntil([&] { return dialogs->offeredNames.size() == 2; }, 5))
      << "Start not pressed again";
}

// A run that ends while another window is in front (a message box, or a window of another
// program) leaves the focus on Start once the window is active again, not on Cancel,
// which the platform gives it back to and which no key reaches any more.
TEST_F(Keyboard, TheWindowActiveAgainAfterARunGivesTheFocusToStart) {
#ifdef _WIN32
  GTEST_SKIP() << "under Wine the window is not made active again once a run has started";
#endif
  FakeAuService service({"1"});
  ASSERT_NO_FATAL_FAILURE(StartHeldRun(service));
  ASSERT_NO_FATAL_FAILURE(FocusOn(CancelButton()));
  auto* other = new wxFrame(nullptr, wxID_ANY, "other");
  other->Show();
  other->Raise();
  ASSERT_TRUE(PumpUntil([&] { return !window->IsActive(); }, 5)) << "the window stayed in front";
  service.listGate.Open();
  ASSERT_TRUE(WaitUntilIdle());
  other->Destroy();
  ASSERT_NO_FATAL_FAILURE(BringToFront());
  EXPECT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == StartButton(); }, 5))
      << "the focus is on " << Focused();
}

// During a run "キャンセル (&C)" is the one button open, and Alt+C asks whether to stop.
TEST_F(Keyboard, AltCAsksToCancelARun) {
#ifdef _WIN32
  GTEST_SKIP() << "under Wine the window is not made active again once a run has started";
#endif
  FakeAuService service;
  ASSERT_NO_FATAL_FAILURE(StartHeldRun(service));
  ASSERT_NO_FATAL_FAILURE(BringToFront());
  keys.Char('c', wxMOD_ALT);
  ASSERT_TRUE(PumpUntil([&] { return !dialogs->messages.empty(); }, 5)) << "Cancel was not pressed";
  EXPECT_EQ(dialogs->messages[0].text, U("取得処理を中断します。\nよろしいですか？"));
  EXPECT_NE(window->CurrentRun(), nullptr) << "answered No: the run goes on";
  service.listGate.Open();
  ASSERT_TRUE(WaitUntilIdle());
}

}  // namespace
}  // namespace corvane::app::testing
