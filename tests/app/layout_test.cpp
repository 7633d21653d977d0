// The window's layout whatever the size of its text: every control shows its whole text
// inside the window, none covers another or the carrier box's title, the list shows whole
// rows, the status line shows a whole status during a run (read back from the screen as
// well), a new resolution lays the window out anew, and the window is on the
// screen, centred. CTest runs these again with GTK's text scaled (tests/app/CMakeLists.txt);
// under Wine they run at the resolution the prefix is set to.
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <wx/display.h>
#include <wx/event.h>

#include "app_test_support.h"
#include "screen_capture.h"

#ifdef __WXMSW__
#include <wx/msw/wrapwin.h>
#endif

namespace corvane::app::testing {
namespace {

// A control's rectangle, for failure messages.
std::string Describe(const wxRect& rect) {
  return std::to_string(rect.x) + "," + std::to_string(rect.y) + " " + std::to_string(rect.width) +
         "x" + std::to_string(rect.height);
}

// Whether `control` shows `text` whole: as wide as the toolkit asks for it (with a check
// box's or radio button's indicator) and as the text is, and as tall as the text. GTK
// asks for more height than that, a margin its buttons do without.
::testing::AssertionResult ShowsWhole(wxWindow* control, const wxString& text) {
  control->InvalidateBestSize();
  wxSize needed = control->GetTextExtent(text);
  needed.IncTo(wxSize(control->GetBestSize().x, 0));
  const wxSize size = control->GetSize();
  if (size.x >= needed.x && size.y >= needed.y) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "\"" << text.utf8_string() << "\" needs " << needed.x
                                       << "x" << needed.y << " in " << size.x << "x" << size.y;
}

class Layout : public WindowTest {
 protected:
  std::vector<wxRadioButton*> CarrierButtons() const {
    std::vector<wxRadioButton*> buttons;
    for (const Carrier& carrier : Carriers()) buttons.push_back(CarrierButton(carrier.key));
    return buttons;
  }

  // The controls with a text of their own, and that text.
  std::vector<std::pair<wxWindow*, wxString>> TextControls() const {
    std::vector<std::pair<wxWindow*, wxString>> controls;
    for (wxRadioButton* button : CarrierButtons()) controls.emplace_back(button, button->GetLabel());
    for (wxControl* control : std::initializer_list<wxControl*>{AllPrefectures(), StartButton(),
                                                                ClearButton(), CancelButton()}) {
      controls.emplace_back(control, control->GetLabelText());
    }
    return controls;
  }

  // Checks that the status line shows its current text whole, inside the window.
  void ExpectWholeStatus() const {
    const wxString text = StatusLabel()->GetLabelText();
    SCOPED_TRACE(text.utf8_string());
    EXPECT_TRUE(ShowsWhole(StatusLabel(), text));
    EXPECT_TRUE(wxRect(window->GetClientSize()).Contains(StatusLabel()->GetRect()))
        << Describe(StatusLabel()->GetRect());
    // As the screen shows it: as wide as the same text drawn whole. The label and an
    // off-screen drawing hint their glyphs a little apart; a character cut off is wider.
    const int whole = InkedWidthOfWholeText(StatusLabel(), text);
    int drawn = 0;
    EXPECT_TRUE(PumpUntil(
        [&] {
          drawn = InkedWidth(CaptureFromScreen(StatusLabel()));
          return std::abs(drawn - whole) <= 2 + whole * 3 / 100;
        },
        5))
        << "the screen shows " << drawn << " px of text, the whole text " << whole << " px";
  }
};

TEST_F(Layout, EveryControlShowsItsWholeTextInsideTheWindow) {
  OpenWindow();
  const wxRect client(window->GetClientSize());
  // In the test report (--gtest_output=xml): the size this run laid the window out at.
  RecordProperty("client_size", std::to_string(client.width) + "x" + std::to_string(client.height));
  RecordProperty("dip_100", window->FromDIP(100));
  for (const auto& [control, text] : TextControls()) {
    SCOPED_TRACE(text.utf8_string());
    EXPECT_TRUE(ShowsWhole(control, text));
    EXPECT_TRUE(client.Contains(control->GetRect())) << Describe(control->GetRect());
  }
  for (wxWindow* control : std::initializer_list<wxWindow*>{
           CarrierBox(), PrefectureList(), StatusLabel(), ProgressBar(), TimeLeftLabel()}) {
    EXPECT_TRUE(client.Contains(control->GetRect()))
        << control->GetName() << " at " << Describe(control->GetRect());
  }
  EXPECT_EQ(ProgressBar()->GetRect().GetBottom() + 1, client.height) << "the bar is at the bottom";
  EXPECT_TRUE(ShowsWhole(CarrierBox(), CarrierBox()->GetLabelText()));
}

// Moved to a monitor of twice the resolution, the window is laid out anew once wx has
// scaled its fonts (Windows' per-monitor resolution, GTK's scale): every text whole, and
// inside the window, which has grown with them.
TEST_F(Layout, ANewResolutionLaysTheWindowOutAnew) {
  OpenWindow();
  const wxSize before = window->GetClientSize();
  // What wx does first when the window reaches such a monitor.
  std::function<void(wxWindow*)> scaleFonts = [&](wxWindow* parent) {
    for (wxWindow* child : parent->GetChildren()) {
      child->SetFont(child->GetFont().Scaled(2));
      scaleFonts(child);
    }
  };
  scaleFonts(window.get());
  PumpFor(0.3);  // GTK takes a font up when it next lays its widgets out
  wxDPIChangedEvent moved(wxSize(96, 96), wxSize(192, 192));
  moved.SetEventObject(window.get());
  window->GetEventHandler()->ProcessEvent(moved);
  PumpFor(0.3);

  const wxRect client(window->GetClientSize());
  EXPECT_GT(client.width, before.x * 3 / 2) << Describe(client);
  for (const auto& [control, text] : TextControls()) {
    SCOPED_TRACE(text.utf8_string());
    EXPECT_TRUE(ShowsWhole(control, text));
    EXPECT_TRUE(client.Contains(control->GetRect())) << Describe(control->GetRect());
  }
  EXPECT_TRUE(ShowsWhole(CarrierBox(), CarrierBox()->GetLabelText()));
  EXPECT_EQ(ProgressBar()->GetRect().GetBottom() + 1, client.height) << "the bar is at the bottom";
}

// The carrier box holds every carrier of the registry below its title; no two controls
// cover each other.
TEST_F(Layout, NoControlCoversAnotherOrTheCarrierBoxTitle) {
  OpenWindow();
  const wxRect box = CarrierBox()->GetRect();
  const int titleBottom = box.y + CarrierBox()->GetTextExtent(CarrierBox()->GetLabelText()).y;
  std::vector<std::pair<wxString, wxRect>> rects;
  for (wxRadioButton* button : CarrierButtons()) {
    const wxRect rect = button->GetRect();
    SCOPED_TRACE(button->GetLabel().utf8_string());
    EXPECT_TRUE(box.Contains(rect)) << Describe(rect) << " in the box at " << Describe(box);
    EXPECT_GE(rect.y, titleBottom) << "the radio button covers the box's title";
    rects.emplace_back(button->GetLabel(), rect);
  }
  for (wxWindow* control : std::initializer_list<wxWindow*>{
           AllPrefectures(), PrefectureList(), StartButton(), ClearButton(), CancelButton(),
           StatusLabel(), ProgressBar(), TimeLeftLabel()}) {
    rects.emplace_back(control->GetName(), control->GetRect());
    EXPECT_FALSE(box.Intersects(control->GetRect()))
        << control->GetName() << " at " << Describe(control->GetRect()) << " covers the box at "
        << Describe(box);
  }
  for (std::size_t i = 0; i < rects.size(); ++i) {
    for (std::size_t j = i + 1; j < rects.size(); ++j) {
      EXPECT_FALSE(rects[i].second.Intersects(rects[j].second))
          << rects[i].first.utf8_string() << " at " << Describe(rects[i].second) << " and "
          << rects[j].first.utf8_string() << " at " << Describe(rects[j].second);
    }
  }
}

#ifdef __WXMSW__
// Windows' list is as tall as a whole number of rows, the number nearest to its designed
// height: its last row is whole. (GTK's rows: Drawing.PrefectureListShowsTenWholeRows...)
TEST_F(Layout, PrefectureListShowsWholeRows) {
  OpenWindow();
  const int row = static_cast<int>(
      ::SendMessage(static_cast<HWND>(PrefectureList()->GetHandle()), LB_GETITEMHEIGHT, 0, 0));
  ASSERT_GT(row, 0);
  const int height = PrefectureList()->GetClientSize().y;
  EXPECT_EQ(height % row, 0) << height << " px of rows of " << row << " px";
  EXPECT_LE(std::abs(PrefectureList()->GetSize().y - window->FromDIP(196)), row / 2 + 1)
      << height << " px of rows of " << row << " px";
}
#endif

// The wait for the first page and a prefecture's progress, each whole, during a run.
TEST_F(Layout, StatusLineShowsTheWholeStatusDuringARun) {
  FakeAuService service({"1", "2"});
  service.holdLists = true;
  service.heldShop = "2";
  WriteIni(settings.Path(), "", service.BaseUrl());
  OpenWindow();
  StartRun("au", {47}, files / "shops.csv");
  ASSERT_TRUE(PumpUntil([&] { return service.listGate.HasWaited(); }));
  PumpFor(0.2);
  EXPECT_EQ(StatusLabel()->GetLabelText(), U("ページ情報を取得中です。しばらくお待ちください。"));
  ExpectWholeStatus();

  service.listGate.Open();
  ASSERT_TRUE(PumpUntil([&] { return service.shopGate.HasWaited(); }));
  ASSERT_TRUE(PumpUntil([&] { return StatusLabel()->GetLabelText().EndsWith(U("1件/2件")); }));
  PumpFor(0.2);
  EXPECT_EQ(StatusLabel()->GetLabelText(), U("auショップ - 沖縄県 取得中 1件/2件"));
  ExpectWholeStatus();

  dialogs->AnswerNext(wxID_YES);
  Click(CancelButton());
  service.shopGate.Open();
  ASSERT_TRUE(WaitUntilIdle());
}

// A message centred on the window is on the screen with it.
TEST_F(Layout, WindowIsCentredOnTheScreen) {
  OpenWindow();
  PumpFor(0.3);
  const wxRect area = wxDisplay(static_cast<wxWindow*>(window.get())).GetClientArea();
  const wxRect frame = window->GetScreenRect();
  EXPECT_TRUE(area.Contains(frame)) << Describe(frame) << " on " << Describe(area);
  const wxPoint offset = frame.GetPosition() + frame.GetSize() / 2 -
                         (area.GetPosition() + area.GetSize() / 2);
  // Decorations the toolkit guesses before the window is shown may shift it a little.
  EXPECT_LE(std::abs(offset.x), window->FromDIP(32)) << Describe(frame) << " on " << Describe(area);
  EXPECT_LE(std::abs(offset.y), window->FromDIP(32)) << Describe(frame) << " on " << Describe(area);
}

}  // namespace
}  // namespace corvane::app::testing
