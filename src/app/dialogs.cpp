#include "app/dialogs.h"

#include <string>

#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>
#ifdef __WXGTK3__
#include <gtk/gtk.h>
#endif

#include "common/file_path.h"

namespace corvane::app {

namespace {

#ifdef __WXGTK3__
// GTK's save dialog keeps the name typed when the user picks another file type, and
// wxWidgets 3.2 tells of no such pick on GTK: the chooser's "filter" is watched instead,
// and the name takes the extension of the type picked (WithExtension). The file types
// are the output formats in their order.
void OnFileTypeChanged(GtkFileChooser* chooser, GParamSpec*, gpointer) {
  GSList* filters = gtk_file_chooser_list_filters(chooser);
  const gint chosen = g_slist_index(filters, gtk_file_chooser_get_filter(chooser));
  g_slist_free(filters);
  const auto formats = OutputFormats();
  if (chosen < 0 || chosen >= static_cast<gint>(formats.size())) return;
  gchar* typed = gtk_file_chooser_get_current_name(chooser);
  if (typed == nullptr) return;
  const std::string name = typed;
  g_free(typed);
  if (name.empty()) return;
  const std::string renamed =
      Utf8FromPath(WithExtension(PathFromUtf8(name), formats[chosen].format));
  if (renamed != name) gtk_file_chooser_set_current_name(chooser, renamed.c_str());
}
#endif

}  // namespace

int WxDialogs::ShowMessage(const wxString& text, const wxString& caption, long style) {
  wxMessageDialog dialog(owner_, text, caption, style);
  return dialog.ShowModal();
}

// The file types are the output formats in their order, each offered by its extension.
// On GTK the name shown follows the type the user picks (OnFileTypeChanged). On Windows
// wxWidgets 3.2 cannot change the name the system's dialog shows; it gives the dialog
// the type's extension as the default one, which the dialog may put in the name itself.
// Either way the window saves under the name with the type's extension (AskOutputFile).
std::optional<SaveChoice> WxDialogs::AskSaveFile(const std::filesystem::path& offered,
                                                 OutputFormat format) {
  const auto formats = OutputFormats();
  wxString fileTypes;
  int offeredType = 0;
  for (std::size_t i = 0; i < formats.size(); ++i) {
    if (i > 0) fileTypes += '|';
    fileTypes += wxString::FromUTF8(formats[i].fileType.data(), formats[i].fileType.size()) + '|' +
                 '*' + wxString::FromUTF8(formats[i].extension.data(), formats[i].extension.size());
    if (formats[i].format == format) offeredType = static_cast<int>(i);
  }
  wxFileDialog dialog(owner_, wxString::FromUTF8("取得情報の保存先を指定してください"),
                      FromPath(offered.parent_path()), FromPath(offered.filename()), fileTypes,
                      wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  dialog.SetFilterIndex(offeredType);
#ifdef __WXGTK3__
  const gulong typeChanges = g_signal_connect(dialog.GetHandle(), "notify::filter",
                                              G_CALLBACK(OnFileTypeChanged), nullptr);
  const int answer = dialog.ShowModal();
  g_signal_handler_disconnect(dialog.GetHandle(), typeChanges);
#else
  const int answer = dialog.ShowModal();
#endif
  if (answer != wxID_OK) return std::nullopt;
  const int chosen = dialog.GetFilterIndex();
  return SaveChoice{ToPath(dialog.GetPath()),
                    chosen >= 0 && chosen < static_cast<int>(formats.size()) ? formats[chosen].format
                                                                            : format};
}

void WxDialogs::OpenFile(const std::filesystem::path& file) {
  // Whether a program could be started is not examined, as with the shell's "open".
  wxLaunchDefaultApplication(FromPath(file));
}

std::filesystem::path ToPath(const wxString& text) { return PathFromUtf8(text.utf8_string()); }

wxString FromPath(const std::filesystem::path& path) { return wxString::FromUTF8(Utf8FromPath(path)); }

}  // namespace corvane::app
