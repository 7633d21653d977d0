// What the window puts on the screen, read back from the X server and from GTK: the
// progress bar at every step of a run, how many prefectures the list shows at once, and
// the time left beside the bar (the status line: layout_test.cpp).
#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>

#include <gtk/gtk.h>

#include "app/time_left_text.h"
#include "app_test_support.h"
#include "screen_capture.h"

namespace corvane::app::testing {
namespace {

// An au service whose shop list of each prefecture waits until the test lets it go, and
// then states no shop.
class HeldListService {
 public:
  explicit HeldListService(int prefectures) {
    for (int code = 1; code <= prefectures; ++code) lists_[code];
    server_.Routes().Get("/bin/wcm/au-com/storelocator.json",
                         [this](const httplib::Request& request, httplib::Response& response) {
                           lists_.at(std::stoi(request.get_param_value("prefecture"))).Wait();
                           response.set_content(R"({"count":0,"end":true})", "application/json");
                         });
    server_.Start();
  }
  ~HeldListService() {
    for (auto& [code, list] : lists_) list.Open();
    server_.Stop();  // waits for the handlers
  }

  std::string BaseUrl() const { return server_.BaseUrl(); }
  Gate& List(int prefecture) { return lists_.at(prefecture); }

 private:
  std::map<int, Gate> lists_;  // by prefecture code
  serve::LocalServer server_;
};

class Drawing : public WindowTest {
 protected:
  // How many pixels wide the progress bar's filled part is on the screen: the most
  // coloured pixels in one row (GTK's trough is grey, the part filled is coloured).
  int DrawnFill() const {
    const wxImage image = CaptureFromScreen(ProgressBar());
    int widest = 0;
    for (int y = 0; y < image.GetHeight(); ++y) {
      int coloured = 0;
      for (int x = 0; x < image.GetWidth(); ++x) {
        const int red = image.GetRed(x, y), green = image.GetGreen(x, y), blue = image.GetBlue(x, y);
        if (std::max({red, green, blue}) - std::min({red, green, blue}) > 60) ++coloured;
      }
      widest = std::max(widest, coloured);
    }
    return widest;
  }

  // Waits until the screen shows the bar filled to `position` of `count`; false, with the
  // width drawn last, when it does not within a few seconds.
  ::testing::AssertionResult WaitUntilDrawn(int position, int count) const {
    const int width = ProgressBar()->GetSize().x;
    const int expected = width * position / count;
    int drawn = -1;
    const bool shown = PumpUntil(
        [&] {
          drawn = DrawnFill();
          return std::abs(drawn - expected) <= 4;
        },
        5);
    if (shown) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the screen shows the bar filled " << drawn << " of "
                                         << width << " px, not " << position << "/" << count
                                         << " (" << expected << " px)";
  }
};

// The run stops before the shop list of each prefecture, and the screen must show that
// prefecture's step meanwhile; at the end, while the end message is up, the full bar.
TEST_F(Drawing, ProgressBarShowsEveryStepOnTheScreen) {
  constexpr int kCount = 4;
  HeldListService service(kCount);
  WriteIni(settings.Path(), "", service.BaseUrl());
  OpenWindow();
  ASSERT_TRUE(WaitUntilDrawn(0, 1)) << "the bar is empty before a run";

  ::testing::AssertionResult fullAtTheEnd = ::testing::AssertionFailure() << "no end message";
  dialogs->answers.push_back([&](const ShownMessage&) {
    fullAtTheEnd = WaitUntilDrawn(kCount, kCount);
    return wxID_OK;
  });
  StartRun("au", {1, 2, 3, 4}, files / "shops.csv");
  for (int position = 1; position <= kCount; ++position) {
    SCOPED_TRACE("prefecture " + std::to_string(position));
    ASSERT_TRUE(PumpUntil([&] { return service.List(position).HasWaited(); }));
    // The report is posted to the window, which sets the bar when it gets to it.
    EXPECT_TRUE(PumpUntil([&] { return ProgressBar()->GetValue() == position; }))
        << ProgressBar()->GetValue();
    EXPECT_EQ(ProgressBar()->GetRange(), kCount);
    EXPECT_TRUE(WaitUntilDrawn(position, kCount));
    service.List(position).Open();
  }
  ASSERT_TRUE(WaitUntilIdle());
  ASSERT_EQ(dialogs->messages.size(), 1u);
  EXPECT_EQ(dialogs->messages[0].text, U("該当する情報は見つかりませんでした。"));
  EXPECT_TRUE(fullAtTheEnd);
  EXPECT_TRUE(WaitUntilDrawn(0, kCount)) << "the bar is emptied once the run is over";
}

// The list is a GtkTreeView inside the GtkScrolledWindow that wx shows.
GtkTreeView* TreeViewOf(wxCheckListBox* list) {
  GtkWidget* scrolled = list->GetHandle();
  return GTK_IS_BIN(scrolled) ? GTK_TREE_VIEW(gtk_bin_get_child(GTK_BIN(scrolled))) : nullptr;
}

// The list shows ten whole rows (eight with GTK's default padding at the designed size,
// which it keeps at the designed text size), and every row is as tall as the text GTK
// lays out in it.
TEST_F(Drawing, PrefectureListShowsTenWholeRowsWithTheirWholeText) {
  OpenWindow();
  if (AtDesignedTextSize()) {
    EXPECT_EQ(PrefectureList()->GetSize(), wxSize(130, 196));
  }
  GtkTreeView* tree = TreeViewOf(PrefectureList());
  ASSERT_NE(tree, nullptr);
  GtkTreeViewColumn* textColumn = gtk_tree_view_get_column(tree, 1);
  ASSERT_NE(textColumn, nullptr);
  GdkRectangle visible{};
  const auto rowOf = [&](unsigned item) {
    GtkTreePath* path = gtk_tree_path_new_from_indices(static_cast<int>(item), -1);
    GdkRectangle row{}, cell{};
    gtk_tree_view_get_background_area(tree, path, nullptr, &row);
    gtk_tree_view_get_cell_area(tree, path, textColumn, &cell);
    gtk_tree_path_free(path);
    gtk_tree_view_convert_bin_window_to_tree_coords(tree, row.x, row.y, &row.x, &row.y);
    return std::pair(row, cell.height);
  };
  ASSERT_TRUE(PumpUntil([&] {
    gtk_tree_view_get_visible_rect(tree, &visible);
    return visible.height > 0 && rowOf(0).first.height > 0;
  })) << "GTK has not laid out the rows";
  EXPECT_EQ(visible.y, 0) << "the list shows its first rows";

  int wholeRows = 0;
  for (unsigned item = 0; item < PrefectureList()->GetCount(); ++item) {
    const auto [row, cellHeight] = rowOf(item);
    if (row.y >= visible.y && row.y + row.height <= visible.y + visible.height) ++wholeRows;
    PangoLayout* text = gtk_widget_create_pango_layout(
        GTK_WIDGET(tree), PrefectureList()->GetString(item).utf8_str());
    int width = 0, height = 0;
    pango_layout_get_pixel_size(text, &width, &height);
    g_object_unref(text);
    EXPECT_GE(cellHeight, height) << "item " << item << " cuts its text";
  }
  EXPECT_GE(wholeRows, 10) << "rows of " << rowOf(0).first.height << " px in "
                           << visible.height << " px";
}

// The time left's widest texts as GTK lays them out in the label: the whole line, and so
// every glyph drawn, inside what GTK gave the label.
TEST_F(Drawing, TimeLeftLabelHoldsItsWidestTextsWhole) {
  using namespace std::chrono;
  OpenWindow();
  GtkWidget* widget = TimeLeftLabel()->GetHandle();
  ASSERT_TRUE(GTK_IS_LABEL(widget));
  const std::optional<seconds> widest[] = {std::nullopt, hours(12) + minutes(59),
                                           hours(99) + minutes(59), hours(100)};
  for (const auto& timeLeft : widest) {
    const std::string text = TimeLeftText(timeLeft);
    SCOPED_TRACE(text);
    TimeLeftLabel()->SetLabelText(wxString::FromUTF8(text));
    GtkAllocation given{};
    ASSERT_TRUE(PumpUntil([&] {
      gtk_widget_get_allocation(widget, &given);
      return gtk_widget_get_mapped(widget) && gtk_label_get_text(GTK_LABEL(widget)) == text;
    })) << "GTK has not shown the label";
    PangoRectangle ink{}, line{};
    pango_layout_get_pixel_extents(gtk_label_get_layout(GTK_LABEL(widget)), &ink, &line);
    int x = 0, y = 0;  // where the layout is drawn, from the allocation's corner
    gtk_label_get_layout_offsets(GTK_LABEL(widget), &x, &y);
    x -= given.x;
    y -= given.y;
    const wxRect inside(0, 0, given.width, given.height);
    EXPECT_TRUE(inside.Contains(wxRect(x + line.x, y + line.y, line.width, line.height)))
        << "the line " << line.width << "x" << line.height << " at " << x << "," << y << " in "
        << given.width << "x" << given.height;
    EXPECT_TRUE(inside.Contains(wxRect(x + ink.x, y + ink.y, ink.width, ink.height)));
  }
}

}  // namespace
}  // namespace corvane::app::testing
