// The texts GTK draws itself, in the user's language: with the locale taken from a
// Japanese environment as the program takes it at start, the real dialogs the window
// opens read as GTK shows them on the screen.
#include <clocale>
#include <functional>
#include <string>

#include <gtk/gtk.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>

#include "app/user_language.h"
#include "app_test_support.h"

namespace corvane::app::testing {
namespace {

using corvane::testing::ScopedEnvironment;

// The text of the first label inside `widget`, as it is drawn (a stock button's label is
// its stock id, its child label the translated text).
std::string ShownText(GtkWidget* widget) {
  if (widget == nullptr) return {};
  if (GTK_IS_LABEL(widget)) return gtk_label_get_label(GTK_LABEL(widget));
  std::string found;
  if (GTK_IS_CONTAINER(widget)) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* child = children; child != nullptr && found.empty(); child = child->next) {
      found = ShownText(GTK_WIDGET(child->data));
    }
    g_list_free(children);
  }
  return found;
}

// The drawn text of the dialog's button that answers `response`.
std::string ButtonText(GtkWidget* dialog, GtkResponseType response) {
  return ShownText(gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), response));
}

// Reads each dialog shown modally while it exists once GTK has put it on the screen (or
// after ten seconds), and then answers it as a user would: `read` gets its GTK widget and
// returns the response that ends it.
class DialogReader {
 public:
  using Read = std::function<GtkResponseType(GtkWidget*)>;
  explicit DialogReader(Read read)
      : read_(std::move(read)),
        watcher_([this](wxDialog* dialog, bool late) { return Look(dialog, late); }) {}

  int shown = 0;  // the dialogs read on the screen

 private:
  // A message box makes its GTK widget once it is being shown; the dialog ends in any
  // case, so that the test goes on also when it never appears.
  bool Look(wxDialog* dialog, bool late) {
    GtkWidget* widget = dialog->GetHandle();
    const bool onScreen = widget != nullptr && gtk_widget_get_mapped(widget);
    if (!onScreen && !late) return false;
    if (widget == nullptr) return false;  // not made yet: nothing to end
    GtkResponseType response = GTK_RESPONSE_CANCEL;
    if (onScreen) {
      ++shown;
      response = read_(widget);
    }
    gtk_dialog_response(GTK_DIALOG(widget), response);
    return true;
  }

  Read read_;
  DialogWatcher watcher_;
};

// The process in a Japanese environment with the locale set as at the program's start;
// the C locale it had before is restored afterwards, for the tests that follow.
class JapaneseSession : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LC_CTYPE", "LANGUAGE"}) {
      environment_.Set(name, nullptr);
    }
    environment_.Set("LANG", "ja_JP.UTF-8");
    before_ = std::setlocale(LC_ALL, nullptr);
    ASSERT_TRUE(UseUserLanguage())
        << "the locale ja_JP.UTF-8 is not generated on this machine (scripts/install-deps.sh)";
  }
  void TearDown() override { std::setlocale(LC_ALL, before_.c_str()); }

 private:
  ScopedEnvironment environment_;
  std::string before_;
};

TEST_F(JapaneseSession, LocaleFollowsTheEnvironmentAndNumbersStayAsCWritesThem) {
  EXPECT_STREQ(std::setlocale(LC_MESSAGES, nullptr), "ja_JP.UTF-8");
  EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "ja_JP.UTF-8");
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
}

// The window's questions: GTK's Yes and No.
TEST_F(JapaneseSession, MessageBoxButtonsAreJapanese) {
  std::string yes;
  std::string no;
  DialogReader reader([&](GtkWidget* dialog) {
    yes = ButtonText(dialog, GTK_RESPONSE_YES);
    no = ButtonText(dialog, GTK_RESPONSE_NO);
    return GTK_RESPONSE_NO;
  });
  WxDialogs dialogs;
  EXPECT_EQ(dialogs.ShowMessage(U("設定した条件を初期化します。\nよろしいですか？"), U("変更確認"),
                                kStyleQuestion),
            wxID_NO);
  ASSERT_EQ(reader.shown, 1) << "no message box appeared on the screen";
  EXPECT_EQ(yes, "はい(_Y)");
  EXPECT_EQ(no, "いいえ(_N)");
}

// The save dialog: GTK's Cancel and Save.
TEST_F(JapaneseSession, SaveDialogButtonsAreJapanese) {
  std::string cancel;
  std::string save;
  DialogReader reader([&](GtkWidget* dialog) {
    cancel = ButtonText(dialog, GTK_RESPONSE_CANCEL);
    save = ButtonText(dialog, GTK_RESPONSE_ACCEPT);
    return GTK_RESPONSE_CANCEL;
  });
  WxDialogs dialogs;
  EXPECT_FALSE(dialogs.AskSaveFile(ToPath(U("auショップ情報.csv")), OutputFormat::Csv));
  ASSERT_EQ(reader.shown, 1) << "no save dialog appeared on the screen";
  EXPECT_EQ(cancel, "キャンセル(_C)");
  EXPECT_EQ(save, "保存(_S)");
}

}  // namespace
}  // namespace corvane::app::testing
