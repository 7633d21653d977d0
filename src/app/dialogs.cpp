#include "app/dialogs.h"

#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

namespace corvane::app {

int WxDialogs::MessageBox(const wxString& text, const wxString& caption, long style) {
  wxMessageDialog dialog(owner_, text, caption, style);
  return dialog.ShowModal();
}

std::optional<std::filesystem::path> WxDialogs::AskSaveFile(const wxString& defaultName) {
  wxFileDialog dialog(owner_, wxString::FromUTF8("取得情報の保存先を指定してください"),
                      wxEmptyString, defaultName,
                      wxString::FromUTF8("CSVファイル (*.csv)|*.csv"),
                      wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  if (dialog.ShowModal() != wxID_OK) return std::nullopt;
  return ToPath(dialog.GetPath());
}

void WxDialogs::OpenFile(const std::filesystem::path& file) {
  // Whether a program could be started is not examined, as with the shell's "open".
  wxLaunchDefaultApplication(FromPath(file));
}

std::filesystem::path ToPath(const wxString& text) { return std::filesystem::path(text.utf8_string()); }

wxString FromPath(const std::filesystem::path& path) { return wxString::FromUTF8(path.string()); }

}  // namespace corvane::app
