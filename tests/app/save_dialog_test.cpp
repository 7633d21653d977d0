// The real save dialog, as the window opens it under Xvfb: what GTK shows, read while it
// is on the screen, before it is cancelled as a user would.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/tokenzr.h>

#include "app_test_support.h"
#include "common/file_path.h"

namespace corvane::app::testing {
namespace {

// What a file dialog showed.
struct ShownFileDialog {
  wxString title;
  bool savesAFile = false;
  bool asksBeforeOverwriting = false;
  std::string offeredName;
  std::string folder;                  // the folder it opened in
  std::vector<std::string> fileTypes;  // the names of GTK's filters, in order
  std::string chosenFileType;          // the filter chosen when it opened
  wxString wildcard;                   // as wx was given it: "name|pattern|name|pattern..."
  bool overTheWindow = false;          // kept above the window that opened it
};

// What the user does in a file dialog once it is on the screen, before it is read: true
// to save the file it then shows, false to cancel it.
using FileDialogAnswer = std::function<bool(GtkFileChooser*)>;

// Catches the dialogs shown modally while it exists: a file dialog is answered once GTK
// has put it on the screen, read, and then cancelled or saved (without an answer it is
// cancelled); any other dialog is answered Cancel unseen.
class DialogCatcher {
 public:
  explicit DialogCatcher(const wxWindow* owner, FileDialogAnswer answer = nullptr)
      : owner_(owner),
        answer_(std::move(answer)),
        watcher_([this](wxDialog* dialog, bool late) { return Look(dialog, late); },
                 [this](wxDialog* dialog) {
                   if (dynamic_cast<wxFileDialog*>(dialog) != nullptr) return int(wxID_NONE);
                   otherDialogs.push_back(dialog->GetTitle());
                   return int(wxID_CANCEL);
                 }) {}

  std::optional<ShownFileDialog> fileDialog;
  std::vector<wxString> otherDialogs;  // their titles

 private:
  // Ends the dialog in any case, so that the test goes on also when it never appears or
  // GTK never takes up the save.
  bool Look(wxDialog* dialog, bool late) {
    auto* shown = static_cast<wxFileDialog*>(dialog);
    if (!shown->IsModal()) return false;  // its event loop is not running yet
    if (saving_) {
      // GTK checks the folder before it answers the dialog's owner.
      if (!late) return false;
      shown->EndModal(wxID_CANCEL);
      return true;
    }
    const bool onScreen = gtk_widget_get_mapped(shown->GetHandle());
    if (!onScreen && !late) return false;
    if (!onScreen) {
      shown->EndModal(wxID_CANCEL);
      return true;
    }
    const bool save = answer_ && answer_(GTK_FILE_CHOOSER(shown->GetHandle()));
    fileDialog = Read(shown);
    if (save) {
      saving_ = true;
      watcher_.RestartDeadline();
      gtk_dialog_response(GTK_DIALOG(shown->GetHandle()), GTK_RESPONSE_ACCEPT);
      return false;
    }
    shown->EndModal(wxID_CANCEL);
    return true;
  }

  ShownFileDialog Read(wxFileDialog* dialog) const {
    GtkWidget* widget = dialog->GetHandle();
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(widget);
    ShownFileDialog shown;
    shown.title = wxString::FromUTF8(gtk_window_get_title(GTK_WINDOW(widget)));
    shown.savesAFile = gtk_file_chooser_get_action(chooser) == GTK_FILE_CHOOSER_ACTION_SAVE;
    shown.asksBeforeOverwriting = gtk_file_chooser_get_do_overwrite_confirmation(chooser);
    if (gchar* name = gtk_file_chooser_get_current_name(chooser)) {
      shown.offeredName = name;
      g_free(name);
    }
    if (gchar* folder = gtk_file_chooser_get_current_folder(chooser)) {
      shown.folder = folder;
      g_free(folder);
    }
    GSList* filters = gtk_file_chooser_list_filters(chooser);
    for (GSList* filter = filters; filter != nullptr; filter = filter->next) {
      shown.fileTypes.emplace_back(gtk_file_filter_get_name(GTK_FILE_FILTER(filter->data)));
    }
    g_slist_free(filters);
    if (GtkFileFilter* chosen = gtk_file_chooser_get_filter(chooser)) {
      shown.chosenFileType = gtk_file_filter_get_name(chosen);
    }
    shown.wildcard = dialog->GetWildcard();
    shown.overTheWindow =
        gtk_window_get_transient_for(GTK_WINDOW(widget)) == GTK_WINDOW(owner_->GetHandle());
    return shown;
  }

  const wxWindow* owner_;
  FileDialogAnswer answer_;
  bool saving_ = false;
  DialogWatcher watcher_;
};

// The name a file chooser shows for the file to save.
std::string ShownName(GtkFileChooser* chooser) {
  gchar* name = gtk_file_chooser_get_current_name(chooser);
  if (name == nullptr) return {};
  std::string shown = name;
  g_free(name);
  return shown;
}

// Picks a file type as the user does from the dialog's list, which names the formats in
// their order.
void PickFileType(GtkFileChooser* chooser, OutputFormat format) {
  const auto formats = OutputFormats();
  const auto index = std::find_if(formats.begin(), formats.end(), [format](const auto& info) {
                       return info.format == format;
                     }) - formats.begin();
  GSList* filters = gtk_file_chooser_list_filters(chooser);
  if (auto* filter = static_cast<GtkFileFilter*>(g_slist_nth_data(filters, index))) {
    gtk_file_chooser_set_filter(chooser, filter);
  }
  g_slist_free(filters);
}

class SaveDialog : public WindowTest {
 protected:
  // The window with the real dialogs, as the program makes it.
  void OpenWindowWithRealDialogs() {
    auto real = std::make_shared<WxDialogs>();
    window = new MainWindow(settings.Path(), real);
    real->SetOwner(window);
    window->Show();
    ASSERT_TRUE(PumpUntil([this] { return PrefectureList()->GetSelection() != wxNOT_FOUND; }));
  }
};

// Start opens GTK's save dialog over the window: its title, the carrier's file name, the
// Shift-JIS CSV file type first and chosen (other types may follow it), and a question
// before an existing file is replaced. Cancelling it starts nothing.
TEST_F(SaveDialog, StartOpensTheRealSaveDialogAndCancellingItStartsNothing) {
  OpenWindowWithRealDialogs();
  ClickItem(PrefectureList(), 12);
  DialogCatcher catcher(window);
  Click(StartButton());

  EXPECT_TRUE(catcher.otherDialogs.empty()) << catcher.otherDialogs.front();
  ASSERT_TRUE(catcher.fileDialog) << "no file dialog appeared on the screen";
  const ShownFileDialog& shown = *catcher.fileDialog;
  EXPECT_EQ(shown.title, U("取得情報の保存先を指定してください"));
  EXPECT_TRUE(shown.savesAFile);
  EXPECT_TRUE(shown.asksBeforeOverwriting);
  EXPECT_EQ(shown.offeredName, "ドコモショップ情報.csv");
  EXPECT_TRUE(shown.overTheWindow);

  ASSERT_FALSE(shown.fileTypes.empty());
  const std::string& first = shown.fileTypes.front();
  EXPECT_TRUE(first.starts_with("CSVファイル") && first.find("UTF-8") == std::string::npos)
      << "the first file type is " << first;
  EXPECT_EQ(shown.chosenFileType, first) << "the Shift-JIS CSV file is offered first";
  wxStringTokenizer wildcard(shown.wildcard, "|");
  ASSERT_EQ(wildcard.CountTokens() % 2, 0u) << shown.wildcard;
  EXPECT_EQ(wildcard.GetNextToken().utf8_string(), first);
  EXPECT_EQ(wildcard.GetNextToken(), "*.csv");

  EXPECT_EQ(window->CurrentRun(), nullptr);
  EXPECT_TRUE(StartButton()->IsEnabled());
  EXPECT_FALSE(CancelButton()->IsEnabled());
}

// The name shown follows the file type the user picks, from any type to any other, and
// the file is saved under the name shown: the offered "auショップ情報.csv" saved as
// GeoJSON is "auショップ情報.geojson", never "auショップ情報.csv.geojson". The next dialog
// opens in the folder the file was saved in.
TEST_F(SaveDialog, TheNameShownAndSavedTakesTheExtensionOfTheFileTypePicked) {
  FakeAuService service({"1300001"});
  WriteIni(settings.Path(), "", service.BaseUrl());
  OpenWindowWithRealDialogs();
  CarrierButton("au")->SetValue(true);
  ClickItem(PrefectureList(), 12);

  const struct {
    OutputFormat picked;
    const char* shown;
  } picks[] = {
      {OutputFormat::GeoJson, "auショップ情報.geojson"},
      {OutputFormat::Workbook, "auショップ情報.xlsx"},
      {OutputFormat::GeoPackage, "auショップ情報.gpkg"},
      {OutputFormat::CsvUtf8, "auショップ情報.csv"},
      {OutputFormat::Csv, "auショップ情報.csv"},
      {OutputFormat::GeoPackage, "auショップ情報.gpkg"},
      {OutputFormat::GeoJson, "auショップ情報.geojson"},
  };
  std::string offered;
  std::vector<std::string> shown;
  const std::string folder = Utf8FromPath(files.Path());
  {
    DialogCatcher catcher(window, [&](GtkFileChooser* chooser) {
      offered = ShownName(chooser);
      gtk_file_chooser_set_current_folder(chooser, folder.c_str());
      for (const auto& pick : picks) {
        PickFileType(chooser, pick.picked);
        shown.push_back(ShownName(chooser));
      }
      return true;
    });
    Click(StartButton());
    ASSERT_TRUE(catcher.fileDialog) << "no file dialog appeared on the screen";
    EXPECT_NE(catcher.fileDialog->folder, folder) << "the test's folder is the user's choice";
    EXPECT_EQ(offered, "auショップ情報.csv");
    ASSERT_EQ(shown.size(), std::size(picks));
    for (std::size_t i = 0; i < shown.size(); ++i) {
      EXPECT_EQ(shown[i], picks[i].shown) << "pick " << i + 1;
    }
    EXPECT_EQ(catcher.fileDialog->chosenFileType, U("GeoJSONファイル (*.geojson)").utf8_string());

    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(window->OutputFile(), files / "auショップ情報.geojson");
    EXPECT_TRUE(std::filesystem::exists(files / "auショップ情報.geojson"));
    EXPECT_FALSE(std::filesystem::exists(files / "auショップ情報.csv.geojson"));
  }

  DialogCatcher next(window);
  Click(StartButton());
  ASSERT_TRUE(next.fileDialog) << "no file dialog appeared on the screen";
  EXPECT_EQ(next.fileDialog->folder, folder);
  EXPECT_EQ(next.fileDialog->offeredName, "auショップ情報.geojson");
}

}  // namespace
}  // namespace corvane::app::testing
