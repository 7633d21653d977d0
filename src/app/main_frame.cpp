/*
 * Runs the main window. It builds the controls at fixed designed pixel positions, lets the user
 * pick a carrier and prefectures, and runs each collection on its own thread. btnActionClick asks
 * for the output file, removes any existing one, builds a RunRequest and hands it to a TMyThread
 * kept in a WorkerSlot. The worker's end comes back on the user-interface thread as RunEnded,
 * which records the outcome and calls btnCancelClick. With Running false, that call derives the
 * final EndCode, and EndRun shows the message and resets the window. EndCode, Running and
 * WorkerThread are the state these methods share.
 */
#include "app/main_frame.h"

#include <algorithm>
#include <system_error>
#include <thread>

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
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "app/settings.h"
#include "app/window_observer.h"
#include "run/csv_file.h"

namespace corvane::app {

namespace {

// Reads each literal as UTF-8, so the Japanese captions come out right whatever the locale's
// narrow encoding is.
wxString U(const char* utf8) { return wxString::FromUTF8(utf8); }

constexpr char kJapaneseFace[] = "Noto Sans CJK JP";
constexpr int kStatusRight = 308;  // the status label's right edge
constexpr int kStatusTop = 232;     // and its designed top and height, about whose
constexpr int kStatusHeight = 12;   // middle line a taller text is centred

// The window's font: a Japanese sans face where one is installed.
wxFont JapaneseFont(double points) {
  wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  if (wxFontEnumerator::IsValidFacename(kJapaneseFace)) font.SetFaceName(kJapaneseFace);
  font.SetFractionalPointSize(points);
  return font;
}

// GTK draws check and radio boxes taller and text wider than the designed sizes allow:
// such a control grows to its best size, about the designed middle line.
void GrowToBestSize(wxWindow* control) {
  // Worked example: a radio button designed 17 px tall whose best height is 21 becomes 21 tall and
  // moves up (21-17)/2 = 2 px, so its middle line stays where it was designed.
  const wxRect designed = control->GetRect();
  const wxSize best = control->GetBestSize();
  const int width = std::max(designed.width, best.x);
  const int height = std::max(designed.height, best.y);
  control->SetSize(designed.x, designed.y - (height - designed.height) / 2, width, height);
}

// The cursor of a program that is busy but still takes input.
const wxCursor& AppStartingCursor() {
  // Made once and kept for the life of the program, so every run passes the same object by address
  // to wxBeginBusyCursor.
  static const wxCursor cursor(wxCURSOR_ARROWWAIT);
  return cursor;
}

}  // namespace

// A worker with what it reports through, and the thread it runs on. The thread sets
// `finished` when Execute has returned, so the window can join it without waiting.
struct TFrmMain::WorkerSlot {
  std::shared_ptr<UiSynchronizer> synchronizer;
  std::unique_ptr<WindowObserver> observer;
  std::unique_ptr<TMyThread> worker;
  std::thread thread;
  // Atomic because the worker thread writes it and ReapFinishedWorkers reads it on the
  // user-interface thread.
  std::atomic<bool> finished{false};
};

TFrmMain::TFrmMain(std::filesystem::path settingsFolder, std::shared_ptr<UserDialogs> dialogs)
    : wxFrame(nullptr, wxID_ANY, "Corvane", wxPoint(0, 0), wxDefaultSize,
              wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX),
      settingsFolder_(std::move(settingsFolder)),
      dialogs_(std::move(dialogs)) {
  CreateControls();
  SetClientSize(317, 261);
  // A minimum equal to the maximum fixes the window at the designed 317 x 261 client area.
  SetSizeHints(GetSize(), GetSize());
  Move(0, 0);
  BindEvents();

  taskbar_ = std::make_unique<wxAppProgressIndicator>(this);
  // Checked once here; EndRun resets the taskbar button only when this is true.
  TaskbarAvailable = taskbar_->IsAvailable();
}

TFrmMain::~TFrmMain() {
  // Every worker is told to stop before any is joined, so the workers wind down together rather
  // than one after another.
  for (auto& slot : workers_) {
    slot->synchronizer->Close();
    slot->worker->Terminate();
  }
  for (auto& slot : workers_) {
    if (slot->thread.joinable()) slot->thread.join();
  }
  workers_.clear();
  // Balances the wxBeginBusyCursor of a run still going when the window is destroyed.
  if (busyCursor_) wxEndBusyCursor();
}

void TFrmMain::CreateControls() {
  auto* client = new wxPanel(this);
  // The children inherit this font, so the sizes measured below are in the Japanese face.
  client->SetFont(JapaneseFont(9));

  // The radio buttons are the box's siblings, created after it, placed inside it.
  grp01 = new wxStaticBox(client, wxID_ANY, U(" 携帯ショップの選択 "), wxPoint(8, 16),
                          wxSize(160, 88));
  rdShop1 = new wxRadioButton(client, wxID_ANY, U(" ドコモショップ"), wxPoint(20, 36),
                              wxSize(129, 17), wxRB_GROUP);
  rdShop2 = new wxRadioButton(client, wxID_ANY, U(" auショップ"), wxPoint(20, 56),
                              wxSize(129, 17));
  rdShop3 = new wxRadioButton(client, wxID_ANY, U(" ソフトバンクショップ"), wxPoint(20, 76),
                              wxSize(129, 17));
  rdShop1->SetValue(true);

  chkArea = new wxCheckBox(client, wxID_ANY, U(" 都道府県の選択 :"), wxPoint(181, 14),
                           wxSize(117, 12));
  wxArrayString prefectures;
  // Codes run from 1, so list row i holds code i+1; BuildRunRequest copies row i into ticked[i].
  for (int code = 1; code <= kPrefectureCount; ++code) {
    prefectures.Add(wxString::FromUTF8(PrefectureNameUtf8(code).data(),
                                       PrefectureNameUtf8(code).size()));
  }
  clstArea = new wxCheckListBox(client, wxID_ANY, wxPoint(178, 32), wxSize(130, 196),
                                prefectures);
  clstArea->SetFont(JapaneseFont(9.75));
  for (wxWindow* control : std::initializer_list<wxWindow*>{rdShop1, rdShop2, rdShop3, chkArea}) {
    GrowToBestSize(control);
  }
  // The box keeps a margin to the right of its widest radio button.
  const int radiosRight = std::max({rdShop1->GetRect().GetRight(), rdShop2->GetRect().GetRight(),
                                    rdShop3->GetRect().GetRight()});
  // Example: the box at x 8 and a widest radio button ending at 170 give a width of 170+4-8 = 166.
  // A right edge of 150 gives 146, and the designed 160 stays.
  grp01->SetSize(std::max(grp01->GetSize().x, radiosRight + 4 - grp01->GetPosition().x), -1);

  btnAction = new wxButton(client, wxID_ANY, U("取得開始 (&R)"), wxPoint(8, 138),
                           wxSize(160, 28));
  btnClear = new wxButton(client, wxID_ANY, U("クリア (&N)"), wxPoint(8, 168),
                          wxSize(160, 28));
  btnCancel = new wxButton(client, wxID_ANY, U("キャンセル (&C)"), wxPoint(8, 198),
                           wxSize(160, 28));
  // Cancel is enabled only while a run is going; FormCloseQuery and ReleaseStartButton read its
  // state as that test.
  btnCancel->Disable();

  lblStatus = new wxStaticText(client, wxID_ANY, wxEmptyString, wxPoint(292, kStatusTop),
                               wxSize(16, kStatusHeight), wxALIGN_RIGHT | wxST_NO_AUTORESIZE);
  ShowStatusText(U("\u3000\u3000"));
  prgBar = new wxGauge(client, wxID_ANY, 100, wxPoint(0, 245), wxSize(317, 16),
                       wxGA_HORIZONTAL | wxGA_SMOOTH);
}

void TFrmMain::BindEvents() {
  Bind(wxEVT_SHOW, &TFrmMain::FormShow, this);
  Bind(wxEVT_CLOSE_WINDOW, &TFrmMain::FormCloseQuery, this);
  btnAction->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { btnActionClick(); });
  btnClear->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { btnClearClick(); });
  btnCancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { btnCancelClick(); });
  chkArea->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { chkAreaClick(); });
  clstArea->Bind(wxEVT_CHECKLISTBOX, [this](wxCommandEvent&) { clstAreaClickCheck(); });
}

// The saved choices are applied once the window has appeared.
void TFrmMain::FormShow(wxShowEvent& event) {
  event.Skip();
  // Skip lets wx handle the show as usual. loadPosted_ limits the load to the first showing, and
  // CallAfter runs it from the event loop once the window is up.
  if (!event.IsShown() || loadPosted_) return;
  loadPosted_ = true;
  CallAfter(&TFrmMain::LoadSettings);
}

void TFrmMain::FormCloseQuery(wxCloseEvent& event) {
  // No run is going, or the close cannot be refused: the choices are saved and the window goes at
  // once.
  if (!btnCancel->IsEnabled() || !event.CanVeto()) {
    SaveSettings();
    Destroy();
    return;
  }
  if (ShowMessage(U("取得処理の実行中ですが終了しますか？"), U("終了確認"), kStyleQuestion) == wxID_YES) {
    // The first confirmed close gives kEndCloseRequested. btnCancelClick then stops the worker and
    // moves EndCode to kEndClosing.
    EndCode = EndCode == kEndCloseRequested ? kEndClosing : kEndCloseRequested;
    btnCancelClick();
  }
  // Refused every time here. The window closes later, when the worker's end reaches btnCancelClick
  // and EndRun handles kEndClosing.
  event.Veto();
}

void TFrmMain::btnActionClick() {
  // A worker left running by a second Cancel press blocks every new run until it ends.
  if (AbandonedWorkerRunning()) return;
  const unsigned count = clstArea->GetCount();
  unsigned first = 0;
  while (first < count && !clstArea->IsChecked(first)) ++first;
  if (first == count) {
    ShowMessage(U("取得する都道府県は1つ以上を指定してください。"), "Error", kStyleInformation);
    return;
  }

  const wxString defaultName = CarrierName() + U("情報.csv");
  OutputFileName = ToPath(defaultName);
  const auto chosen = dialogs_->AskSaveFile(defaultName);
  if (!chosen) return;
  OutputFileName = WithCsvExtension(*chosen);

  // An existing file is replaced; one that cannot be removed is in use elsewhere.
  std::error_code error;
  // The error_code overloads throw nothing. A folder of that name, or a file that remove cannot
  // delete, stops the run before it starts.
  if (std::filesystem::exists(OutputFileName, error) &&
      (std::filesystem::is_directory(OutputFileName, error) ||
       !std::filesystem::remove(OutputFileName, error))) {
    ShowMessage(U("選択されたファイルが他のアプリケーションで使用中の為\n開くことができませんでした。"),
        "Error", kStyleInformation);
    return;
  }

  EndCode = kEndNormal;
  // The busy cursor, the disabled controls and the painted status all come before the worker
  // starts, so the window shows the run at once.
  wxBeginBusyCursor(&AppStartingCursor());
  busyCursor_ = true;
  SetRunningState(true);
  prgBar->SetValue(0);
  prgBar->Show();
  ShowStatusText(U("ページ情報を取得中です。しばらくお待ちください。"));
  Update();
  // A new worker starts only when none is current.
  if (WorkerThread == nullptr) StartWorker(BuildRunRequest());
}

RunRequest TFrmMain::BuildRunRequest() const {
  RunRequest request;
  request.carrier = SelectedCarrier();
  // Bounded by both counts, so a list shorter than kPrefectureCount leaves the remaining entries
  // false.
  for (int i = 0; i < kPrefectureCount && i < static_cast<int>(clstArea->GetCount()); ++i) {
    request.ticked[i] = clstArea->IsChecked(i);
  }
  request.outputFile = OutputFileName;
  request.tempFile = TempFileName();
  // The host settings are read from the ini file on each run, so edits to it apply to the next
  // run.
  HostSettings hosts = ReadHostSettings(IniFileName());
  request.endpoints = std::move(hosts.endpoints);
  request.caFile = std::move(hosts.caFile);
  request.pause = std::chrono::milliseconds(300);
  return request;
}

void TFrmMain::StartWorker(RunRequest request) {
  auto slot = std::make_unique<WorkerSlot>();
  slot->synchronizer = UiSynchronizer::Create(*this);
  slot->observer = std::make_unique<WindowObserver>(*this);
  slot->worker = std::make_unique<TMyThread>(std::move(request), *slot->observer,
                                             slot->synchronizer->AsSynchronizer());
  slot->observer->SetWorker(slot->worker.get());
  WorkerThread = slot->worker.get();
  Running = true;
  RunResult = 0;

  WorkerSlot& started = *slot;
  // The slot goes into workers_ before its thread starts, so it is owned there before the thread
  // can finish and post a reap. The unique_ptr keeps the slot at one address for the thread's
  // reference.
  workers_.push_back(std::move(slot));
  started.thread = std::thread([this, &started] {
    started.worker->Execute();
    started.finished = true;
    // The reap is posted after finished is set, so ReapFinishedWorkers can find this slot ended.
    started.synchronizer->Post([this] { ReapFinishedWorkers(); });
  });
}

void TFrmMain::btnCancelClick() {
  // Called from the button, from FormCloseQuery and from RunEnded; EndCode and Running choose the
  // branch. A first confirmed Cancel only asks the worker to stop. When it ends, RunEnded clears
  // Running, and the fall-through below ends the run as kEndCancelled.
  if (EndCode == kEndNormal && Running) {
    if (ShowMessage(U("取得処理を中断します。\nよろしいですか？"), U("中断確認"), kStyleQuestion) ==
        wxID_YES) {
      EndCode = kEndCancelled;
      if (WorkerThread != nullptr) WorkerThread->Terminate();
    }
    return;
  }
  if (EndCode == kEndCloseRequested && Running) {
    if (WorkerThread != nullptr) WorkerThread->Terminate();
    EndCode = kEndClosing;
    return;
  }
  // The worker has ended, or Cancel was pressed again while a stop is pending: then the
  // worker is left to end on its own, and no run starts before it has.
  WorkerThread = nullptr;
  // While Running is still true (a second press), EndCode stays as it is, so an abandoned run ends
  // as kEndCancelled without waiting for the worker.
  if (!Running) EndCode = EndCodeOfFinishedRun();
  EndRun(static_cast<unsigned>(EndCode));
}

int TFrmMain::EndCodeOfFinishedRun() const {
  // Order of precedence: the closing codes, then a failure, then an unwritten file, then a cancel,
  // then RunResult. A cancelled run that failed still reports kEndFailed. RunResult 0 gives
  // kEndNothingFound, 9 gives kEndUnreachable, and any other value gives kEndNormal.
  if (EndCode != kEndNormal && EndCode != kEndCancelled) return EndCode;
  if (!LastOutcome.Error.empty()) return kEndFailed;
  if (LastOutcome.FileNotWritten) return kEndFileNotWritten;
  if (EndCode == kEndCancelled) return kEndCancelled;
  if (RunResult == 0) return kEndNothingFound;
  if (RunResult == 9) return kEndUnreachable;
  return kEndNormal;
}

void TFrmMain::EndRun(unsigned code) {
  // The busy cursor ends before any message box, so the box does not show it.
  if (busyCursor_) {
    wxEndBusyCursor();
    busyCursor_ = false;
  }
  switch (code) {
    case kEndNormal:
      wxBell();
      // Flashes the taskbar button until the window comes to the front.
      RequestUserAttention(wxUSER_ATTENTION_ERROR);
      if (ShowMessage(FailedPagesNote() + U("情報の取得が完了しました。\n保存したファイルを開きますか？"),
              U("処理終了"), kStyleQuestionNoDefault) == wxID_YES) {
        std::error_code error;
        if (std::filesystem::exists(OutputFileName, error)) {
          dialogs_->OpenFile(OutputFileName);
        } else {
          ShowMessage(U("該当するファイルが見つかりませんでした。"), U("処理終了"), kStyleInformation);
        }
      }
      break;
    case kEndNothingFound:
      ShowMessage(FailedPagesNote() + U("該当する情報は見つかりませんでした。"), U("処理終了"),
          kStyleInformation);
      break;
    case kEndFileNotWritten:
      ShowMessage(U("ファイルに書き込めませんでした。"), "Error", kStyleInformation);
      break;
    case kEndFailed:
      ShowMessage(U("取得処理中にエラーが発生しました。\n") + wxString::FromUTF8(LastOutcome.Error),
          "Error", kStyleInformation);
      break;
    case kEndCloseRequested:
    case kEndClosing:
      // Nothing after the switch runs, because the window is being destroyed.
      SaveSettings();
      Destroy();
      return;
    case kEndUnreachable:
      ShowMessage(U("サイトへのアクセスができませんでした。\r\nしばらく時間を置いてから再度実行してください。"),
          "Error", kStyleInformation);
      break;
    default:
      break;
  }
  if (TaskbarAvailable) taskbar_->Reset();
  Refresh();
  ShowStatusText(wxEmptyString);
  prgBar->SetValue(0);
  SetRunningState(false);
}

wxString TFrmMain::FailedPagesNote() const {
  // A count of zero or below adds no line before the message.
  if (LastOutcome.PagesFailed <= 0) return wxEmptyString;
  return wxString::Format(U("一部のページ（%d件）を取得できませんでした。\n"),
                          LastOutcome.PagesFailed);
}

void TFrmMain::btnClearClick() {
  if (ShowMessage(U("設定した条件を初期化します。\nよろしいですか？"), U("変更確認"), kStyleQuestion) !=
      wxID_YES) {
    return;
  }
  rdShop1->SetValue(true);
  // Unticking the all-prefectures box through chkAreaClick also moves the focus to the list.
  if (chkArea->GetValue()) {
    chkArea->SetValue(false);
    chkAreaClick();
  }
  for (unsigned i = 0; i < clstArea->GetCount(); ++i) clstArea->Check(i, false);
  clstArea->SetSelection(0);
}

void TFrmMain::chkAreaClick() {
  const bool ticked = chkArea->GetValue();
  for (unsigned i = 0; i < clstArea->GetCount(); ++i) clstArea->Check(i, ticked);
  if (clstArea->GetCount() > 0) {
    clstArea->SetSelection(0);
    clstArea->SetFocus();
  }
}

// Keeps the all-prefectures box equal to whether every item is ticked. Setting the box
// from code sends no click event, so chkAreaClick does not run and no item changes.
void TFrmMain::clstAreaClickCheck() {
  bool allTicked = true;
  // Stops at the first unticked row. An empty list counts as all ticked.
  for (unsigned i = 0; i < clstArea->GetCount() && allTicked; ++i) {
    allTicked = clstArea->IsChecked(i);
  }
  if (chkArea->GetValue() != allTicked) chkArea->SetValue(allTicked);
}

void TFrmMain::LoadSettings() {
  const auto choices = ReadChoices(IniFileName());
  // With no saved choices, the first carrier and no prefectures stay as created.
  if (!choices) {
    clstArea->SetSelection(0);
    return;
  }
  // selShop 1 and 2 pick the second and third carrier; any other value leaves the first.
  if (choices->selShop == 1) {
    rdShop2->SetValue(true);
  } else if (choices->selShop == 2) {
    rdShop3->SetValue(true);
  }

  bool allTicked = true;
  int firstTicked = 0;
  const std::string& area = choices->selArea;
  if (!area.empty()) {
    const unsigned count = clstArea->GetCount();
    for (unsigned i = 0; i < count; ++i) {
      // One character per row. Example: "11" with 47 rows ticks the first two, leaves the rest
      // unticked, and selects row 0. An empty string ticks nothing.
      if (i < area.size() && area[i] == '1') {
        clstArea->Check(i);
      } else {
        allTicked = false;
      }
    }
    while (firstTicked < static_cast<int>(count) && !clstArea->IsChecked(firstTicked)) {
      ++firstTicked;
    }
    if (firstTicked == static_cast<int>(count)) firstTicked = 0;
    if (allTicked) {
      chkArea->SetValue(true);
      chkAreaClick();
    }
  }
  clstArea->SetSelection(firstTicked);
  clstArea->EnsureVisible(firstTicked);
}

void TFrmMain::SaveSettings() {
  const std::filesystem::path iniFile = IniFileName();
  std::error_code error;
  // With no settings folder, nothing is written.
  if (!std::filesystem::is_directory(iniFile.parent_path(), error)) return;
  SavedChoices choices;
  // Uses the same 0/1/2 numbering that LoadSettings reads.
  choices.selShop = rdShop2->GetValue() ? 1 : rdShop3->GetValue() ? 2 : 0;
  for (unsigned i = 0; i < clstArea->GetCount(); ++i) {
    choices.selArea += clstArea->IsChecked(i) ? '1' : '0';
  }
  // Settings that cannot be written are given up: closing goes on regardless.
  WriteChoices(iniFile, choices);
}

wxString TFrmMain::CarrierName() const {
  for (const wxRadioButton* button : {rdShop1, rdShop2, rdShop3}) {
    // Trims both ends, because the captions begin with a blank.
    if (button->GetValue()) return wxString(button->GetLabel()).Trim(false).Trim(true);
  }
  return wxEmptyString;
}

Carrier TFrmMain::SelectedCarrier() const {
  if (rdShop2->GetValue()) return Carrier::Au;
  if (rdShop3->GetValue()) return Carrier::SoftBank;
  // The first carrier is the answer whenever neither other button is on.
  return Carrier::Docomo;
}

std::filesystem::path TFrmMain::IniFileName() const { return settingsFolder_ / kIniFileName; }

std::filesystem::path TFrmMain::TempFileName() const { return settingsFolder_ / kTempFileName; }

void TFrmMain::ShowStatusText(const wxString& text) {
  lblStatus->SetLabelText(text);
  const wxSize size = lblStatus->GetBestSize();
  // Example: a best size of 200 x 16 puts the label at x 308-200 = 108 and top 232-2 = 230,
  // centred on the designed middle line. A height of 12 or less keeps top 232.
  const int top = kStatusTop - std::max(0, size.y - kStatusHeight) / 2;
  lblStatus->SetSize(kStatusRight - size.x, top, size.x, size.y);
  // Paints now, because the status changes while the event loop may be busy.
  lblStatus->Update();
}

void TFrmMain::RunEnded(const TMyThread* worker, const RunOutcome& outcome) {
  // A report from an abandoned worker changes nothing but may free the Start button.
  if (!IsCurrentWorker(worker)) {
    ReleaseStartButton();
    return;
  }
  Running = false;
  RunResult = outcome.RunResult;
  LastOutcome = outcome;
  // With Running now false, btnCancelClick ends the run rather than asking to stop it.
  btnCancelClick();
}

bool TFrmMain::IsCurrentWorker(const TMyThread* worker) const {
  // A null pointer is never current, even while WorkerThread is null.
  return worker != nullptr && worker == WorkerThread;
}

bool TFrmMain::AbandonedWorkerRunning() const {
  return std::any_of(workers_.begin(), workers_.end(), [this](const auto& slot) {
    // Abandoned means not the current worker and not yet reported ended to its observer.
    return slot->worker.get() != WorkerThread && !slot->observer->EndNotified();
  });
}

void TFrmMain::SetRunningState(bool running) {
  for (wxWindow* control : std::initializer_list<wxWindow*>{
           btnClear, chkArea, clstArea, rdShop1, rdShop2, rdShop3, grp01}) {
    control->Enable(!running);
  }
  // Start stays disabled after a run while an abandoned worker still goes; ReleaseStartButton
  // enables it later.
  btnAction->Enable(!running && !AbandonedWorkerRunning());
  btnCancel->Enable(running);
}

// An abandoned worker has ended: a run may start again once the window is idle.
void TFrmMain::ReleaseStartButton() {
  // A disabled Cancel means the window is idle, so Start may come back.
  if (!btnCancel->IsEnabled() && !AbandonedWorkerRunning()) btnAction->Enable();
}

void TFrmMain::ReapFinishedWorkers() {
  std::erase_if(workers_, [this](const std::unique_ptr<WorkerSlot>& slot) {
    // The current worker's slot is kept even when finished, until WorkerThread no longer points at
    // it. A finished thread is returning, so the join does not wait long.
    if (!slot->finished || slot->worker.get() == WorkerThread) return false;
    slot->thread.join();  // Execute has returned: the thread is ending
    return true;
  });
}

int TFrmMain::ShowMessage(const wxString& text, const wxString& caption, long style) {
  // Every message goes through dialogs_, the UserDialogs the window was given.
  return dialogs_->MessageBox(text, caption, style);
}

}  // namespace corvane::app
