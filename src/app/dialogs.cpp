#include "app/dialogs.h"

#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "common/file_path.h"

namespace corvane::app {

int WxDialogs::ShowMessage(const wxString& text, const wxString& caption, long style) {
  wxMessageDialog dialog(owner_, text, caption, style);
  return dialog.ShowModal();
}

// The file types are the output formats in their order, each offered by its extension.
std::optional<SaveChoice> WxDialogs::AskSaveFile(const wxString& defaultName, OutputFormat format) {
  const auto formats = OutputFormats();
  wxString fileTypes;
  int offered = 0;
  for (std::size_t i = 0; i < formats.size(); ++i) {
    if (i > 0) fileTypes += '|';
    fileTypes += wxString::FromUTF8(formats[i].fileType.data(), formats[i].fileType.size()) + '|' +
                 '*' + wxString::FromUTF8(formats[i].extension.data(), formats[i].extension.size());
    if (formats[i].format == format) offered = static_cast<int>(i);
  }
  wxFileDialog dialog(owner_, wxString::FromUTF8("取得情報の保存先を指定してください"),
                      wxEmptyString, defaultName, fileTypes, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  dialog.SetFilterIndex(offered);
  if (dialog.ShowModal() != wxID_OK) return std::nullopt;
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
