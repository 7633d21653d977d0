// What the window asks of the user and of the desktop: message boxes, the save dialog
// and opening a file with its associated program. The window reaches them only through
// this interface, so that tests can answer in the user's place.
#pragma once

#include <filesystem>
#include <optional>

#include <wx/defs.h>
#include <wx/toplevel.h>
#include <wx/string.h>

#include "run/output_format.h"

class wxWindow;

namespace corvane::app {

// The three kinds of message box the window shows; every one stays on top.
inline constexpr long kStyleInformation = wxOK | wxICON_INFORMATION | wxSTAY_ON_TOP;
inline constexpr long kStyleQuestion = wxYES_NO | wxICON_QUESTION | wxSTAY_ON_TOP;
inline constexpr long kStyleQuestionNoDefault =
    wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION | wxSTAY_ON_TOP;

// Where the user chose to save the shops, and in which format.
struct SaveChoice {
  std::filesystem::path file;
  OutputFormat format = OutputFormat::Csv;
};

class UserDialogs {
 public:
  virtual ~UserDialogs() = default;
  // Shows a modal message box; the answer is wxID_OK, wxID_YES or wxID_NO.
  virtual int ShowMessage(const wxString& text, const wxString& caption, long style) = 0;
  // Asks where to save the shops and in which format, offering the name of `offered`
  // in its folder (the system's choice when it has none) and `format` among the file
  // types; nothing when cancelled. Where the system lets it, the name shown takes the
  // extension of each file type the user picks.
  virtual std::optional<SaveChoice> AskSaveFile(const std::filesystem::path& offered,
                                                OutputFormat format) = 0;
  // Opens the file with the program the desktop associates with it.
  virtual void OpenFile(const std::filesystem::path& file) = 0;
};

// The real dialogs, parented to `owner`.
class WxDialogs : public UserDialogs {
 public:
  explicit WxDialogs(wxWindow* owner = nullptr) : owner_(owner) {}
  void SetOwner(wxWindow* owner) { owner_ = owner; }

  int ShowMessage(const wxString& text, const wxString& caption, long style) override;
  std::optional<SaveChoice> AskSaveFile(const std::filesystem::path& offered,
                                        OutputFormat format) override;
  void OpenFile(const std::filesystem::path& file) override;

 private:
  wxWindow* owner_;
};

// Paths and window texts meet here: file names are UTF-8 on this system.
std::filesystem::path ToPath(const wxString& text);
wxString FromPath(const std::filesystem::path& path);

}  // namespace corvane::app
