#include "app/main_window.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <type_traits>
#include <vector>

#include <wx/appprogress.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/cursor.h>
#include <wx/fontenum.h>
#include <wx/gauge.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#ifdef __WXGTK3__
#include <gtk/gtk.h>
#endif

#include "app/control_drawing.h"
#include "app/settings.h"
#include "app/time_left_text.h"
#include "app/window_observer.h"
#include "common/file_path.h"
#include "run/output_format.h"
#include "run/prefectures.h"
#include "run/replacing_file.h"

namespace corvane::app {

namespace {

wxString U(const char* utf8) { return wxString::FromUTF8(utf8); }

constexpr char kJapaneseFace[] = "Noto Sans CJK JP";
// The designed layout, in pixels at 96 dpi.
struct DesignedSize {
  int x, y;
};
constexpr DesignedSize kClientSize{317, 261};
constexpr int kLeftMargin = 8;
constexpr int kRightMargin = 9;            // right of the list, the status and the time left
constexpr int kCarrierBoxTop = 16;
constexpr DesignedSize kCarrierBoxSize{160, 88};
constexpr int kRadiosTop = 19;             // from the box's top to its first radio button's row
constexpr int kRadiosBottom = 9;           // below the last row
constexpr int kRadioInset = 12;            // left of the radio buttons
constexpr int kRadioRight = 3;             // right of the widest
constexpr int kRadioPitch = 20;
constexpr DesignedSize kRadioSize{129, 17};
constexpr int kButtonsGap = 34;            // between the box and the buttons
constexpr int kButtonGap = 2;
constexpr DesignedSize kButtonSize{160, 28};
constexpr int kButtonPadding = 8;         // above and below a button's text, at least
constexpr int kLeftColumnWidth = 169;      // the box and the buttons, at least
constexpr int kColumnGap = 1;              // at least, between the left column and the list
constexpr int kAllPrefecturesMiddle = 20;
constexpr int kAllPrefecturesInset = 3;    // right of the list's left edge
constexpr DesignedSize kAllPrefecturesSize{117, 12};
constexpr int kListTop = 32;
constexpr DesignedSize kListSize{130, 196};
constexpr int kListRows = 10;              // whole rows shown at least
constexpr int kStatusMiddle = 238;         // the status line's middle
constexpr int kBarTop = 245;               // the progress bar's row, at the bottom of the window
constexpr int kBarHeight = 16;
constexpr int kTimeLeftGap = 4;            // between the bar and the time left

// The window's font: a Japanese sans face where one is installed.
wxFont JapaneseFont(double points) {
  wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  if (wxFontEnumerator::IsValidFacename(kJapaneseFace)) font.SetFaceName(kJapaneseFace);
  font.SetFractionalPointSize(points);
  return font;
}

// The font of the time left: the window's where a label in it fits the progress bar's
// row, else the largest smaller size that fits (a label in Noto Sans CJK is 18 px tall at
// 9 points). `sample`, a label in the window's font that shows a text, tells what a label
// adds to the height of its text (on Windows wx adds a pixel). Whole points: at a
// fractional size GTK lays a label out otherwise than wx measures it.
wxFont TimeLeftFont(wxStaticText* sample, int barHeight) {
  const int added = sample->GetBestSize().y - sample->GetTextExtent(sample->GetLabelText()).y;
  wxFont font = sample->GetFont();
  for (int points = font.GetPointSize(); points > 6; --points) {
    font.SetPointSize(points);
    int width = 0, height = 0;
    sample->GetTextExtent(U("残り時間"), &width, &height, nullptr, nullptr, &font);
    if (height + added <= barHeight) break;
  }
  return font;
}

// What the time-left label needs to show each of its texts whole: as wide as the widest,
// the one while the pace is unknown or the longest estimate shown in full, written once
// with each digit (a font's digits may differ in width), or the last try of a page.
wxSize TimeLeftTextSize(wxStaticText* label) {
  using namespace std::chrono;
  std::vector<std::string> texts = {TimeLeftText(std::nullopt), TimeLeftText(seconds(30)),
                                    TimeLeftText(kLongestTimeLeftShown)};
  for (int digit = 1; digit <= 9; ++digit) {
    texts.push_back(TimeLeftText(hours(11 * digit) + minutes(50 + digit)));
  }
  const int tries = RunRequest{}.retries + 1;
  texts.push_back(RetryText(tries, tries));
  wxSize size;
  for (const std::string& text : texts) {
    // A label that keeps its size keeps its best size as well, until told.
    label->SetLabelText(wxString::FromUTF8(text));
    label->InvalidateBestSize();
    size.IncTo(label->GetBestSize());
  }
  label->SetLabelText(wxEmptyString);
  return size;
}

// The character of `file` that Windows keeps out of names, as the message names it:
// 「:」, or a control character by its code.
wxString CharacterNotAllowedText(const std::filesystem::path& file) {
  const char32_t character = CharacterNotInNames(file).value_or(U'?');
  if (character < 0x20) {
    return wxString::Format(U("（制御文字 U+%04X）"), static_cast<unsigned>(character));
  }
  return U("「") + wxString(static_cast<wchar_t>(character)) + U("」");
}

// Why `file` cannot be written over, told before a run starts; empty when it can. A
// folder that is gone is left to the run, which tells that the file was not written.
wxString TargetProblemText(const std::filesystem::path& file) {
  switch (CheckTarget(file)) {
    case TargetProblem::None:
    case TargetProblem::FolderMissing: return {};
    case TargetProblem::ReadOnly:
      return U("選択されたファイルは読み取り専用の為\n上書きできませんでした。");
    case TargetProblem::BeingWritten:
      return U("選択されたファイルには別の取得処理が書き込み中です。");
    case TargetProblem::CharacterNotAllowed:
      return U("選択されたファイル名に使用できない文字") + CharacterNotAllowedText(file) +
             U("が含まれている為\n保存できませんでした。");
    case TargetProblem::InUse:
    case TargetProblem::NotAFile: break;
  }
  return U("選択されたファイルが他のアプリケーションで使用中の為\n開くことができませんでした。");
}

// A run that cannot even start ends as one that failed.
RunOutcome FailedOutcome(const std::exception& failure) {
  RunOutcome outcome;
  outcome.end = RunEnd::Failed;
  outcome.error = failure.what();
  return outcome;
}

// Whether the toolkit is handling a press of Return (or Enter) now. GTK's list takes
// Return for itself and reports it only as an activation of its row, as it does a
// double click.
bool HandlingReturnKey() {
#ifdef __WXGTK3__
  GdkEvent* event = gtk_get_current_event();
  if (event == nullptr) return false;
  guint key = 0;
  const bool pressed =
      gdk_event_get_event_type(event) == GDK_KEY_PRESS && gdk_event_get_keyval(event, &key) &&
      (key == GDK_KEY_Return || key == GDK_KEY_KP_Enter || key == GDK_KEY_ISO_Enter);
  gdk_event_free(event);
  return pressed;
#else
  return false;
#endif
}

// The cursor of a program that is busy but still takes input.
const wxCursor& AppStartingCursor() {
  static const wxCursor cursor(wxCURSOR_ARROWWAIT);
  return cursor;
}

}  // namespace

// A run with what it reports through, and the thread it runs on. The thread sets
// `finished` when Run has returned, so the window can join it without waiting.
struct MainWindow::RunSlot {
  std::shared_ptr<UiSynchronizer> synchronizer;
  std::unique_ptr<WindowObserver> observer;
  std::unique_ptr<CollectionRun> run;
  std::thread thread;
  std::atomic<bool> finished{false};
};

MainWindow::MainWindow(std::filesystem::path settingsFolder, std::shared_ptr<UserDialogs> dialogs)
    : wxFrame(nullptr, wxID_ANY, "Corvane", wxDefaultPosition, wxDefaultSize,
              wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX),
      settingsFolder_(std::move(settingsFolder)),
      dialogs_(std::move(dialogs)) {
  CreateControls();
  CentreOnScreen();
  BindEvents();

  taskbar_ = std::make_unique<wxAppProgressIndicator>(this);
  taskbarAvailable_ = taskbar_->IsAvailable();
}

MainWindow::~MainWindow() {
  for (auto& slot : runs_) {
    slot->synchronizer->Close();
    slot->run->RequestStop();
  }
  for (auto& slot : runs_) {
    if (slot->thread.joinable()) slot->thread.join();
  }
  runs_.clear();
  if (busyCursor_) wxEndBusyCursor();
}

void MainWindow::CreateControls() {
  auto* client = new wxPanel(this);
  client->SetFont(JapaneseFont(9));

  // The radio buttons are the box's siblings, created after it and laid out inside it,
  // one per carrier: the first one chosen.
  carrierBox_ = new wxStaticBox(client, wxID_ANY, U(" 携帯ショップの選択 "), wxDefaultPosition,
                                wxDefaultSize, 0, control_name::kCarrierBox);
  for (const Carrier& carrier : Carriers()) {
    const std::string_view name = carrier.collector.shopName;
    const bool first = carrierButtons_.empty();
    carrierButtons_.push_back(new wxRadioButton(
        client, wxID_ANY, " " + wxString::FromUTF8(name.data(), name.size()), wxDefaultPosition,
        wxDefaultSize, first ? wxRB_GROUP : 0, wxDefaultValidator,
        control_name::kCarrierButtonPrefix + std::string(carrier.key)));
  }
  carrierButtons_.front()->SetValue(true);

  allPrefecturesBox_ = new wxCheckBox(client, wxID_ANY, U(" 都道府県の選択 :"), wxDefaultPosition,
                                      wxDefaultSize, 0, wxDefaultValidator,
                                      control_name::kAllPrefectures);
  wxArrayString prefectures;
  for (int code = 1; code <= kPrefectureCount; ++code) {
    prefectures.Add(wxString::FromUTF8(PrefectureNameUtf8(code).data(),
                                       PrefectureNameUtf8(code).size()));
  }
  prefectureList_ = new wxCheckListBox(client, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                       prefectures, 0, wxDefaultValidator,
                                       control_name::kPrefectureList);
  prefectureList_->SetFont(JapaneseFont(9.75));
  TightenRows(prefectureList_);

  startButton_ = new wxButton(client, wxID_ANY, U("取得開始 (&R)"), wxDefaultPosition,
                              wxDefaultSize, 0, wxDefaultValidator, control_name::kStart);
  clearButton_ = new wxButton(client, wxID_ANY, U("クリア (&N)"), wxDefaultPosition,
                              wxDefaultSize, 0, wxDefaultValidator, control_name::kClear);
  cancelButton_ = new wxButton(client, wxID_ANY, U("キャンセル (&C)"), wxDefaultPosition,
                               wxDefaultSize, 0, wxDefaultValidator, control_name::kCancel);
  cancelButton_->Disable();

  // The status line spans the window, its text right-aligned: however long the text, the
  // label need not change its size.
  statusLabel_ = new wxStaticText(client, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                  wxDefaultSize, wxALIGN_RIGHT | wxST_NO_AUTORESIZE,
                                  control_name::kStatus);
  progressBar_ = new wxGauge(client, wxID_ANY, 100, wxDefaultPosition,
                             wxSize(-1, client->FromDIP(kBarHeight)), wxGA_HORIZONTAL | wxGA_SMOOTH,
                             wxDefaultValidator, control_name::kProgress);
  // The time left sits at the right end of the bar's row, centred on the row's middle
  // line and ending where the status text does; the bar ends short of it. Nothing may
  // measure text in the label before its font is set, nor ask for its size (as wx does
  // for a control made without one): GTK would go on measuring in the window's font
  // until the label is shown.
  timeLeftLabel_ = new wxStaticText(client, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                    wxSize(1, client->FromDIP(kBarHeight)), wxST_NO_AUTORESIZE,
                                    control_name::kTimeLeft);
  statusLabel_->SetLabelText(U("\u3000\u3000"));
  FitTimeLeftLabel(client);

  LayOutControls(client);
  client->Bind(wxEVT_SIZE, [this, client](wxSizeEvent&) {
    client->Layout();
    PlaceCarrierBox();
  });
  // A window moved to a monitor of another resolution is laid out anew there, once wx
  // has scaled its fonts.
  Bind(wxEVT_DPI_CHANGED, [this, client](wxDPIChangedEvent& event) {
    event.Skip();
    CallAfter([this, client] { LayOutAnew(client); });
  });
}

// Sizes every control again in its font, as it is now, and lays the window out with them.
void MainWindow::LayOutAnew(wxWindow* client) {
  const wxString status = statusLabel_->GetLabelText();
  const wxString timeLeft = timeLeftLabel_->GetLabelText();
  if (status.empty()) statusLabel_->SetLabelText(U("\u3000\u3000"));
  FitTimeLeftLabel(client);
  statusLabel_->SetLabelText(status);
  timeLeftLabel_->SetLabelText(timeLeft);
  // Every control asks for its size in its new font, not for the one it was given.
  for (wxWindow* control : client->GetChildren()) {
    if (control != timeLeftLabel_) control->SetMinSize(wxDefaultSize);
    control->InvalidateBestSize();
  }
  LayOutControls(client);
}

// The time left's font and size, from the status label's font and what it shows.
void MainWindow::FitTimeLeftLabel(wxWindow* client) {
  timeLeftLabel_->SetFont(TimeLeftFont(statusLabel_, client->FromDIP(kBarHeight)));
  timeLeftLabel_->SetMinSize(TimeLeftTextSize(timeLeftLabel_));
}

// The designed layout, in pixels at 96 dpi, grows where a control's text needs more room:
// with a larger font, at a higher resolution, or with a carrier more. The window is as
// designed wherever everything fits.
void MainWindow::LayOutControls(wxWindow* client) {
  client->SetSizer(nullptr);  // the layout of an earlier resolution, if any
  const auto dip = [client](auto designed) {
    if constexpr (std::is_same_v<decltype(designed), DesignedSize>) {
      return client->FromDIP(wxSize(designed.x, designed.y));
    } else {
      return client->FromDIP(designed);
    }
  };
  // Every control at least as large as it shows its text whole.
  const auto atLeast = [](wxWindow* control, wxSize designed) {
    wxSize size = control->GetBestSize();
    size.IncTo(designed);
    control->SetMinSize(size);
    return size;
  };

  // Left: the carrier box, its radio buttons one below the other, under the box's title,
  // as many as there are carriers; and the three buttons. GTK asks for a few pixels above
  // and below a radio button's text, more than the rows have: a row is as tall as the
  // text needs.
  int radioPitch = dip(kRadioPitch);
  for (wxRadioButton* button : carrierButtons_) {
    radioPitch = std::max(radioPitch, button->GetTextExtent(button->GetLabel()).y + dip(2));
  }
  const int titleHeight = carrierBox_->GetTextExtent(carrierBox_->GetLabelText()).y;
  auto* radios = new wxBoxSizer(wxVERTICAL);
  radios->AddSpacer(std::max(dip(kRadiosTop), titleHeight + dip(1)));
  for (wxRadioButton* button : carrierButtons_) {
    button->SetMinSize(wxSize(std::max(dip(kRadioSize).x, button->GetBestSize().x), radioPitch));
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->AddSpacer(dip(kRadioInset));
    row->Add(button);
    row->AddSpacer(dip(kRadioRight));
    radios->Add(row);
  }
  radios->AddSpacer(dip(kRadiosBottom));
  radios->SetMinSize(dip(kCarrierBoxSize));
  carrierArea_ = radios;

  auto* left = new wxBoxSizer(wxVERTICAL);
  left->AddSpacer(dip(kCarrierBoxTop));
  left->Add(radios);
  left->AddSpacer(dip(kButtonsGap));
  // The buttons are all of one size. GTK's ask for more room above and below their text
  // than the designed size has.
  wxSize buttonSize = dip(kButtonSize);
  for (wxButton* button : {startButton_, clearButton_, cancelButton_}) {
    buttonSize.IncTo(wxSize(button->GetBestSize().x,
                            button->GetTextExtent(button->GetLabelText()).y + dip(kButtonPadding)));
  }
  for (wxButton* button : {startButton_, clearButton_, cancelButton_}) {
    if (button != startButton_) left->AddSpacer(dip(kButtonGap));
    button->SetMinSize(buttonSize);
    left->Add(button);
  }
  left->SetMinSize(dip(kLeftColumnWidth), -1);

  // Right: the all-prefectures box on its middle line, the list below it, as tall as a
  // whole number of rows. The box may reach into the window's right margin.
  const wxSize allBox = atLeast(allPrefecturesBox_, dip(kAllPrefecturesSize));
  const int allTop = std::max(dip(2), dip(kAllPrefecturesMiddle) - allBox.y / 2);
  const int listTop = std::max(dip(kListTop), allTop + allBox.y + dip(1));
  prefectureList_->SetMinSize(
      wxSize(std::max(dip(kListSize.x), prefectureList_->GetBestSize().x),
             ListHeight(prefectureList_, kListRows, dip(kListSize.y))));
  auto* right = new wxBoxSizer(wxVERTICAL);
  right->AddSpacer(allTop);
  right->Add(allPrefecturesBox_, wxSizerFlags().Border(wxLEFT, dip(kAllPrefecturesInset)));
  right->AddSpacer(listTop - allTop - allBox.y);
  right->Add(prefectureList_, wxSizerFlags().Border(wxRIGHT, dip(kRightMargin)));

  auto* top = new wxBoxSizer(wxHORIZONTAL);
  top->AddSpacer(dip(kLeftMargin));
  top->Add(left, wxSizerFlags().Border(wxRIGHT, dip(kColumnGap)));
  top->AddStretchSpacer();
  top->Add(right);

  // Below: the status line, about its designed middle line, as wide as its longest text,
  // which may reach into the left margin; and the progress bar's row at the bottom, the
  // time left at its right end. Where the time left is taller than the designed bar even
  // in its smallest font, the bar grows with it.
  wxSize status = statusLabel_->GetBestSize();
  for (const wxString& text : LongestStatusTexts()) {
    status.IncTo(statusLabel_->GetTextExtent(text));
  }
  statusLabel_->SetMinSize(status);
  auto* statusRow = new wxBoxSizer(wxHORIZONTAL);
  statusRow->Add(statusLabel_, wxSizerFlags(1));
  statusRow->AddSpacer(dip(kRightMargin));

  auto* barRow = new wxBoxSizer(wxHORIZONTAL);
  barRow->Add(progressBar_, wxSizerFlags(1).Expand());
  barRow->AddSpacer(dip(kTimeLeftGap));
  barRow->Add(timeLeftLabel_, wxSizerFlags().CenterVertical());
  barRow->AddSpacer(dip(kRightMargin));
  barRow->SetMinSize(-1, dip(kBarHeight));

  const int topHeight = top->CalcMin().y;
  const int statusTop = std::min(dip(kStatusMiddle) - status.y / 2, dip(kBarTop) - status.y);
  auto* all = new wxBoxSizer(wxVERTICAL);
  all->Add(top, wxSizerFlags().Expand());
  all->AddSpacer(std::max(0, statusTop - topHeight));
  all->Add(statusRow, wxSizerFlags().Expand());
  all->AddStretchSpacer();
  all->Add(barRow, wxSizerFlags().Expand());
  client->SetSizer(all);

  wxSize size = all->CalcMin();
  size.IncTo(dip(kClientSize));
  SetSizeHints(wxDefaultSize, wxDefaultSize);
  SetClientSize(size);
  SetSizeHints(GetSize(), GetSize());
  client->SetSize(GetClientSize());
  client->Layout();
  PlaceCarrierBox();
}

// The carrier box frames the area of its radio buttons.
void MainWindow::PlaceCarrierBox() {
  carrierBox_->SetSize(wxRect(carrierArea_->GetPosition(), carrierArea_->GetSize()));
}

// The longest texts the status line shows: the wait for the first page, and every
// carrier's report of a prefecture with four-digit counts.
std::vector<wxString> MainWindow::LongestStatusTexts() {
  std::vector<wxString> texts = {U("ページ情報を取得中です。しばらくお待ちください。")};
  for (const Carrier& carrier : Carriers()) {
    for (int code = 1; code <= kPrefectureCount; ++code) {
      ShopProgress progress;
      progress.shopName = carrier.collector.shopName;
      progress.prefecture = code;
      progress.shopsDone = 8888;
      progress.shopsTotal = 8888;
      texts.push_back(wxString::FromUTF8(StatusText(progress)));
    }
  }
  return texts;
}

void MainWindow::BindEvents() {
  Bind(wxEVT_SHOW, &MainWindow::OnShow, this);
  Bind(wxEVT_CLOSE_WINDOW, &MainWindow::OnClose, this);
  // A window that was not active when its focus was to move moves it once active again,
  // after the platform has given the focus back to the control that had it.
  Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& event) {
    event.Skip();
    if (!event.GetActive() || !focusWhenActive_) return;
    focusWhenActive_ = false;
    CallAfter([this] { FocusTheButtonToPress(); });
  });
  startButton_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnStart(); });
  clearButton_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnClear(); });
  cancelButton_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); });
  allPrefecturesBox_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnAllPrefectures(); });
  prefectureList_->Bind(wxEVT_CHECKLISTBOX, [this](wxCommandEvent&) { OnPrefectureTicked(); });
  prefectureList_->Bind(wxEVT_CHAR_HOOK, &MainWindow::OnPrefectureKey, this);
  prefectureList_->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent& event) {
    if (!HandlingReturnKey() || !TickCurrentPrefecture()) event.Skip();
  });
}

// The saved choices are applied once the window has appeared.
void MainWindow::OnShow(wxShowEvent& event) {
  event.Skip();
  if (!event.IsShown() || loadPosted_) return;
  loadPosted_ = true;
  CallAfter(&MainWindow::LoadSettings);
}

void MainWindow::OnClose(wxCloseEvent& event) {
  if (state_ == RunState::Idle || !event.CanVeto()) {
    CloseNow();
    return;
  }
  if (ShowMessage(U("取得処理の実行中ですが終了しますか？"), U("終了確認"), kStyleQuestion) == wxID_YES) {
    state_ = RunState::Closing;
    if (currentRun_ != nullptr) currentRun_->RequestStop();
  }
  event.Veto();
}

void MainWindow::OnStart() {
  if (AbandonedRunGoing()) return;
  const unsigned count = prefectureList_->GetCount();
  unsigned first = 0;
  while (first < count && !prefectureList_->IsChecked(first)) ++first;
  if (first == count) {
    ShowMessage(U("取得する都道府県は1つ以上を指定してください。"), U("エラー"), kStyleInformation);
    return;
  }
  const auto chosen = AskOutputFile();
  if (!chosen) return;
  outputFile_ = *chosen;

  // An existing file is replaced when the run ends: one that cannot be is told now.
  if (const wxString problem = TargetProblemText(outputFile_); !problem.empty()) {
    ShowMessage(problem, U("エラー"), kStyleInformation);
    return;
  }

  RunRequest request;
  try {
    request = BuildRunRequest();
  } catch (const std::exception& failure) {
    ShowEndOfRun(FailedOutcome(failure));
    return;
  }
  request.continuing = AskToContinue(request);

  wxBeginBusyCursor(&AppStartingCursor());
  busyCursor_ = true;
  SetRunningState(true);
  progressBar_->SetValue(0);
  progressBar_->Show();
  ShowStatusText(U("ページ情報を取得中です。しばらくお待ちください。"));
  ShowTimeLeft(wxString::FromUTF8(TimeLeftText(std::nullopt)));
  PaintNow(this);
  state_ = RunState::Running;
  try {
    StartRun(std::move(request));
  } catch (const std::exception& failure) {
    OnRunEnded(nullptr, FailedOutcome(failure));
  }
}

// A run into the chosen file that ended before its end, of the same carrier, format,
// service and prefectures, is continued when the user wishes; "No" starts afresh.
std::optional<UnfinishedRun> MainWindow::AskToContinue(const RunRequest& request) {
  std::string whyNot;
  std::optional<UnfinishedRun> unfinished = UnfinishedRunBeside(request, whyNot);
  if (!unfinished) return std::nullopt;
  if (ShowMessage(U("前回中断した取得を続けますか？\n「いいえ」を選ぶと最初から取得し直します。"),
                  U("取得再開"), kStyleQuestion) != wxID_YES) {
    return std::nullopt;
  }
  return unfinished;
}

// The save dialog, offering the carrier's name + "情報" with the extension of the format
// chosen last, in the folder of the file chosen last; the file is saved under the name
// chosen with the extension of the format chosen alone (WithExtension): "auショップ情報.csv"
// saved as GeoJSON is "auショップ情報.geojson". The dialog asks before it replaces the file
// it names; a file that only the extension names is asked about here, and "No" goes back
// to the dialog, as the dialog's own question does.
std::optional<std::filesystem::path> MainWindow::AskOutputFile() {
  std::filesystem::path offered =
      outputFile_.parent_path() /
      PathFromUtf8(OfferedFileName(SelectedCarrier().collector.shopName, outputFormat_));
  while (true) {
    const auto chosen = dialogs_->AskSaveFile(offered, outputFormat_);
    if (!chosen) return std::nullopt;
    outputFormat_ = chosen->format;
    std::filesystem::path file = WithExtension(chosen->file, chosen->format);
    std::error_code error;
    if (file == chosen->file || !std::filesystem::exists(file, error) ||
        ShowMessage(U("「") + FromPath(file.filename()) + U("」は既に存在します。\n置き換えますか？"),
                    U("保存の確認"), kStyleQuestionNoDefault) == wxID_YES) {
      return file;
    }
    offered = std::move(file);
  }
}

RunRequest MainWindow::BuildRunRequest() const {
  const Carrier& carrier = SelectedCarrier();
  RunRequest request;
  request.collector = &carrier.collector;
  for (int i = 0; i < kPrefectureCount && i < static_cast<int>(prefectureList_->GetCount()); ++i) {
    request.ticked[i] = prefectureList_->IsChecked(i);
  }
  request.outputFile = outputFile_;
  request.format = outputFormat_;
  request.carrierKey = carrier.key;
  HostSettings hosts = ReadHostSettings(IniFile());
  const auto base = hosts.baseUrls.find(carrier.key);
  request.baseUrl = base != hosts.baseUrls.end() ? base->second
                                                 : std::string(carrier.collector.defaultBaseUrl);
  request.download.caFile = std::move(hosts.caFile);
  request.pause = std::chrono::milliseconds(300);
  return request;
}

void MainWindow::StartRun(RunRequest request) {
  auto slot = std::make_unique<RunSlot>();
  slot->synchronizer = UiSynchronizer::Create(*this);
  slot->observer = std::make_unique<WindowObserver>(*this);
  slot->run = std::make_unique<CollectionRun>(std::move(request), *slot->observer,
                                              slot->synchronizer->AsSynchronizer());
  slot->observer->SetRun(slot->run.get());
  RunSlot& started = *slot;
  started.thread = std::thread([this, &started] {
    started.run->Run();
    started.finished = true;
    started.synchronizer->Post([this] { ReapEndedRuns(); });
  });
  runs_.push_back(std::move(slot));
  currentRun_ = started.run.get();
}

void MainWindow::OnCancel() {
  switch (state_) {
    case RunState::Running:
      if (ShowMessage(U("取得処理を中断します。\nよろしいですか？"), U("中断確認"), kStyleQuestion) ==
          wxID_YES) {
        state_ = RunState::Cancelling;
        currentRun_->RequestStop();
      }
      return;
    // Pressed again while the stop is pending: the run is left to end on its own, and no
    // run starts before it has.
    case RunState::Cancelling:
      currentRun_ = nullptr;
      ReturnToIdle();
      return;
    case RunState::Closing:
      currentRun_ = nullptr;
      CloseNow();
      return;
    case RunState::Idle:
      return;
  }
}

void MainWindow::OnRunStarted(const CollectionRun* run, int prefectureCount) {
  if (!IsCurrent(run)) return;
  ShowProgress(0, prefectureCount);
}

void MainWindow::OnPrefectureStarted(const CollectionRun* run, int position, int prefectureCount) {
  if (!IsCurrent(run)) return;
  ShowProgress(position, prefectureCount);
}

// The bar, and the taskbar button with it, show `position` of `prefectureCount`; the bar
// is on the screen at once.
void MainWindow::ShowProgress(int position, int prefectureCount) {
  if (progressBar_->GetRange() != prefectureCount) {
    progressBar_->SetValue(0);
    progressBar_->SetRange(prefectureCount);
  }
  progressBar_->SetValue(position);
  PaintNow(progressBar_);
  if (taskbarAvailable_) {
    taskbar_->SetRange(prefectureCount);
    taskbar_->SetValue(position);
  }
}

void MainWindow::OnShopsProgressed(const CollectionRun* run, const ShopProgress& progress) {
  if (!IsCurrent(run)) return;
  ShowStatusText(wxString::FromUTF8(StatusText(progress)));
  ShowTimeLeft(wxString::FromUTF8(TimeLeftText(progress.run.timeLeft)));
}

// A page tried again: the time left gives way to the try, "再試行 2/3回目", until the
// next shop is read. A service that does not answer would otherwise leave the window
// unchanged for minutes, each try waiting for its time-out.
void MainWindow::OnPageRetried(const CollectionRun* run, const RetryNotice& notice) {
  if (!IsCurrent(run)) return;
  ShowTimeLeft(wxString::FromUTF8(RetryText(notice.nextTry, notice.tries)));
}

void MainWindow::OnRunEnded(const CollectionRun* run, const RunOutcome& outcome) {
  if (run != nullptr && !IsCurrent(run)) {
    ReleaseStartButton();
    return;
  }
  currentRun_ = nullptr;
  lastOutcome_ = outcome;
  std::error_code ignored;
  std::filesystem::remove(settingsFolder_ / kOldDownloadFileName, ignored);
  if (state_ == RunState::Closing) {
    CloseNow();
    return;
  }
  ShowEndOfRun(outcome);
  ReturnToIdle();
}

// The one place where an outcome becomes what the user is told. A run the user
// cancelled ends without a word, unless it failed.
void MainWindow::ShowEndOfRun(const RunOutcome& outcome) {
  if (busyCursor_) {
    wxEndBusyCursor();
    busyCursor_ = false;
  }
  wxString failedPages;
  if (outcome.pagesFailed > 0) {
    failedPages += wxString::Format(U("一部のページ（%d件）を取得できませんでした。\n"),
                                    outcome.pagesFailed);
  }
  if (outcome.answersIncomplete > 0) {
    failedPages += wxString::Format(U("一部の情報（%d件）を最後まで読み取れませんでした。\n"),
                                    outcome.answersIncomplete);
  }
  // A run that ended before every prefecture was read leaves the file as it was and
  // keeps the lines it wrote for a later run.
  wxString unfinished;
  if (outcome.previousFileKept) unfinished = U("\r\n保存先の既存のファイルは変更していません。");
  if (!outcome.unfinishedFile.empty()) {
    unfinished += U("\r\n取得できた分は一時ファイルに保存しました。同じ保存先でもう一度取得を開始すると、続きから取得できます。");
  }
  if (outcome.end == RunEnd::Failed) {
    ShowMessage(U("取得処理中にエラーが発生しました。\n") + wxString::FromUTF8(outcome.error) + unfinished,
                U("エラー"), kStyleInformation);
    return;
  }
  if (outcome.end == RunEnd::FileNotWritten) {
    ShowMessage(outcome.keptFile.empty()
                    ? U("ファイルに書き込めませんでした。") + unfinished
                    : U("保存先のファイルを上書きできませんでした。\n取得した情報は次のファイルに保存しました。\n") +
                          FromPath(outcome.keptFile),
                U("エラー"), kStyleInformation);
    return;
  }
  if (outcome.end == RunEnd::Cancelled) return;
  if (!unfinished.empty() && outcome.end != RunEnd::ServiceUnreachable) {
    ShowMessage(failedPages + U("一部の都道府県の一覧を取得できませんでした。") + unfinished, U("処理終了"),
                kStyleInformation);
    return;
  }
  switch (outcome.end) {
    case RunEnd::LinesWritten:
      wxBell();
      // Flashes the taskbar button until the window comes to the front.
      RequestUserAttention(wxUSER_ATTENTION_ERROR);
      if (ShowMessage(failedPages + U("情報の取得が完了しました。\n保存したファイルを開きますか？"),
                      U("処理終了"), kStyleQuestionNoDefault) == wxID_YES) {
        std::error_code error;
        if (std::filesystem::exists(outputFile_, error)) {
          dialogs_->OpenFile(outputFile_);
        } else {
          ShowMessage(U("該当するファイルが見つかりませんでした。"), U("処理終了"), kStyleInformation);
        }
      }
      break;
    case RunEnd::NothingFound:
      ShowMessage(failedPages + U("該当する情報は見つかりませんでした。"), U("処理終了"),
                  kStyleInformation);
      break;
    case RunEnd::ServiceUnreachable:
      ShowMessage(U("サイトへのアクセスができませんでした。\r\nしばらく時間を置いてから再度実行してください。") +
                      unfinished,
                  U("エラー"), kStyleInformation);
      break;
    case RunEnd::Cancelled:
    case RunEnd::FileNotWritten:
    case RunEnd::Failed:
      break;
  }
}

void MainWindow::ReturnToIdle() {
  if (busyCursor_) {
    wxEndBusyCursor();
    busyCursor_ = false;
  }
  state_ = RunState::Idle;
  if (taskbarAvailable_) taskbar_->Reset();
  Refresh();
  ShowStatusText(wxEmptyString);
  progressBar_->SetValue(0);
  ShowTimeLeft(wxEmptyString);
  SetRunningState(false);
}

void MainWindow::CloseNow() {
  if (busyCursor_) {
    wxEndBusyCursor();
    busyCursor_ = false;
  }
  SaveSettings();
  Destroy();
}

void MainWindow::OnClear() {
  if (ShowMessage(U("設定した条件を初期化します。\nよろしいですか？"), U("変更確認"), kStyleQuestion) !=
      wxID_YES) {
    return;
  }
  carrierButtons_.front()->SetValue(true);
  if (allPrefecturesBox_->GetValue()) {
    allPrefecturesBox_->SetValue(false);
    OnAllPrefectures();
  }
  for (unsigned i = 0; i < prefectureList_->GetCount(); ++i) prefectureList_->Check(i, false);
  prefectureList_->SetSelection(0);
}

void MainWindow::OnAllPrefectures() {
  const bool ticked = allPrefecturesBox_->GetValue();
  for (unsigned i = 0; i < prefectureList_->GetCount(); ++i) prefectureList_->Check(i, ticked);
  if (prefectureList_->GetCount() > 0) {
    prefectureList_->SetSelection(0);
    prefectureList_->SetFocus();
  }
}

// Keeps the all-prefectures box equal to whether every item is ticked. Setting the box
// from code sends no click event, so OnAllPrefectures does not run and no item changes.
void MainWindow::OnPrefectureTicked() {
  bool allTicked = true;
  for (unsigned i = 0; i < prefectureList_->GetCount() && allTicked; ++i) {
    allTicked = prefectureList_->IsChecked(i);
  }
  if (allPrefecturesBox_->GetValue() != allTicked) allPrefecturesBox_->SetValue(allTicked);
}

// Space and Return tick or untick the list's current row, the same on every system:
// left to the toolkits, GTK's list ticks on Space alone, where its own cursor stands,
// and Windows' on Space alone, while the window takes Return for its default button.
// So the keys are taken before either sees them; only GTK's list takes Return even
// before that, and reports it as an activation of the row (see HandlingReturnKey).
void MainWindow::OnPrefectureKey(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  if ((key != WXK_SPACE && key != WXK_RETURN && key != WXK_NUMPAD_ENTER) ||
      event.HasAnyModifiers() || !TickCurrentPrefecture()) {
    event.Skip();
  }
}

// Ticks or unticks the list's current row as a click on its box does, with the same
// event; false when no row is current.
bool MainWindow::TickCurrentPrefecture() {
  const int row = prefectureList_->GetSelection();
  if (row == wxNOT_FOUND) return false;
  prefectureList_->Check(row, !prefectureList_->IsChecked(row));
  wxCommandEvent ticked(wxEVT_CHECKLISTBOX, prefectureList_->GetId());
  ticked.SetEventObject(prefectureList_);
  ticked.SetInt(row);
  prefectureList_->ProcessWindowEvent(ticked);
  return true;
}

// The focus starts where Tab's round starts, on the chosen carrier's radio button: left
// to the toolkit it lands on the topmost control, the all-prefectures box, where a
// Space at start would tick all 47.
void MainWindow::FocusChosenCarrier() {
  carrierButtons_[&SelectedCarrier() - Carriers().data()]->SetFocus();
}

void MainWindow::LoadSettings() {
  const auto choices = ReadChoices(IniFile());
  if (!choices) {
    prefectureList_->SetSelection(0);
    FocusChosenCarrier();
    return;
  }
  if (choices->carrier >= 0 && choices->carrier < static_cast<long>(carrierButtons_.size())) {
    carrierButtons_[choices->carrier]->SetValue(true);
  }
  outputFormat_ = choices->format;

  bool allTicked = true;
  int firstTicked = 0;
  const std::string& ticks = choices->prefectures;
  if (!ticks.empty()) {
    const unsigned count = prefectureList_->GetCount();
    for (unsigned i = 0; i < count; ++i) {
      if (i < ticks.size() && ticks[i] == '1') {
        prefectureList_->Check(i);
      } else {
        allTicked = false;
      }
    }
    while (firstTicked < static_cast<int>(count) && !prefectureList_->IsChecked(firstTicked)) {
      ++firstTicked;
    }
    if (firstTicked == static_cast<int>(count)) firstTicked = 0;
    if (allTicked) {
      allPrefecturesBox_->SetValue(true);
      OnAllPrefectures();
    }
  }
  prefectureList_->SetSelection(firstTicked);
  prefectureList_->EnsureVisible(firstTicked);
  FocusChosenCarrier();
}

void MainWindow::SaveSettings() {
  const std::filesystem::path iniFile = IniFile();
  std::error_code error;
  if (!std::filesystem::is_directory(iniFile.parent_path(), error)) return;
  SavedChoices choices;
  choices.carrier = &SelectedCarrier() - Carriers().data();
  for (unsigned i = 0; i < prefectureList_->GetCount(); ++i) {
    choices.prefectures += prefectureList_->IsChecked(i) ? '1' : '0';
  }
  choices.format = outputFormat_;
  // Settings that cannot be written are given up: closing goes on regardless.
  WriteChoices(iniFile, choices);
}

const Carrier& MainWindow::SelectedCarrier() const {
  for (std::size_t i = 0; i < carrierButtons_.size(); ++i) {
    if (carrierButtons_[i]->GetValue()) return Carriers()[i];
  }
  return Carriers().front();
}

std::filesystem::path MainWindow::IniFile() const { return settingsFolder_ / kIniFileName; }

// The label spans the window: a text of any length shows whole, ending at its right edge.
void MainWindow::ShowStatusText(const wxString& text) {
  statusLabel_->SetLabelText(text);
  PaintNow(statusLabel_);
}

// The label keeps its size: it was made wide enough for every text it shows.
void MainWindow::ShowTimeLeft(const wxString& text) {
  if (timeLeftLabel_->GetLabelText() == text) return;
  timeLeftLabel_->SetLabelText(text);
  PaintNow(timeLeftLabel_);
}

const CollectionRun* MainWindow::CurrentRun() const { return currentRun_; }

bool MainWindow::IsCurrent(const CollectionRun* run) const {
  return run != nullptr && run == currentRun_;
}

bool MainWindow::AbandonedRunGoing() const {
  return std::any_of(runs_.begin(), runs_.end(), [this](const auto& slot) {
    return slot->run.get() != currentRun_ && !slot->observer->EndNotified();
  });
}

void MainWindow::SetRunningState(bool running) {
  for (wxWindow* control : std::initializer_list<wxWindow*>{
           clearButton_, allPrefecturesBox_, prefectureList_, carrierBox_}) {
    control->Enable(!running);
  }
  for (wxWindow* button : carrierButtons_) button->Enable(!running);
  startButton_->Enable(!running && !AbandonedRunGoing());
  cancelButton_->Enable(running);
  FocusTheButtonToPress();
}

// A control disabled with the focus keeps it, and the keys would reach no control; nor do
// they when the window itself holds the focus, as it can once a message box has closed.
// The focus then goes to the button to press now, Cancel while running and Start after.
// A window the user has left is not made active for it: the focus moves once the window
// is active again, where the platform gives it back to the control that had it last.
void MainWindow::FocusTheButtonToPress() {
  if (!IsActive()) {
    focusWhenActive_ = true;
    return;
  }
  wxWindow* const next = cancelButton_->IsEnabled() ? cancelButton_ : startButton_;
  const wxWindow* focused = wxWindow::FindFocus();
  const bool focusLost = focused == nullptr || focused == this || !focused->IsEnabled();
  if (focusLost && next->IsEnabled()) next->SetFocus();
}

// An abandoned run has ended: a run may start again once the window is idle.
void MainWindow::ReleaseStartButton() {
  if (!cancelButton_->IsEnabled() && !AbandonedRunGoing()) startButton_->Enable();
}

void MainWindow::ReapEndedRuns() {
  std::erase_if(runs_, [this](const std::unique_ptr<RunSlot>& slot) {
    if (!slot->finished || slot->run.get() == currentRun_) return false;
    slot->thread.join();  // Run has returned: the thread is ending
    return true;
  });
}

int MainWindow::ShowMessage(const wxString& text, const wxString& caption, long style) {
  return dialogs_->ShowMessage(text, caption, style);
}

}  // namespace corvane::app
