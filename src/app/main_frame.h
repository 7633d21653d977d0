// The main window: the carrier and prefecture choice, starting, cancelling and ending
// a collection run, and closing.
#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include <wx/frame.h>

#include "app/dialogs.h"
#include "run/worker.h"

class wxAppProgressIndicator;
class wxButton;
class wxCheckBox;
class wxCheckListBox;
class wxGauge;
class wxRadioButton;
class wxStaticBox;
class wxStaticText;

namespace corvane::app {

// How the current or last run ends (EndCode).
enum EndCodes : int {
  kEndNormal = 0,            // run in progress, or ended with data lines written
  kEndNothingFound = 1,      // ended without a single data line
  kEndCancelled = 2,         // the user cancelled the run
  kEndFileNotWritten = 3,    // the CSV file could not be opened or written
  kEndFailed = 4,            // the worker ended on an unexpected failure
  kEndCloseRequested = 5,    // closing confirmed; the worker not yet told to stop
  kEndClosing = 6,           // closing confirmed and the worker told to stop
  kEndUnreachable = 9,       // the carrier's site could not be reached
};

class TFrmMain : public wxFrame {
 public:
  // qmr.ini and the run's tmp.dat live in `settingsFolder`.
  TFrmMain(std::filesystem::path settingsFolder, std::shared_ptr<UserDialogs> dialogs);
  // Stops and waits for every worker that is still running.
  ~TFrmMain() override;

  // The controls, in tab order after grp01.
  wxStaticBox* grp01 = nullptr;
  wxRadioButton* rdShop1 = nullptr;
  wxRadioButton* rdShop2 = nullptr;
  wxRadioButton* rdShop3 = nullptr;
  wxCheckBox* chkArea = nullptr;
  wxCheckListBox* clstArea = nullptr;
  wxButton* btnAction = nullptr;
  wxButton* btnClear = nullptr;
  wxButton* btnCancel = nullptr;
  wxStaticText* lblStatus = nullptr;
  wxGauge* prgBar = nullptr;

  TMyThread* WorkerThread = nullptr;  // the worker of the current run, if any
  int RunResult = 0;                  // 0 nothing written, 1 lines written, 9 unreachable
  bool TaskbarAvailable = false;      // the taskbar button can show progress
  bool Running = false;               // the current worker has not yet reported its end
  std::filesystem::path OutputFileName;
  int EndCode = kEndNormal;
  RunOutcome LastOutcome;             // the end report of the last run

  void FormCloseQuery(wxCloseEvent& event);
  void btnActionClick();
  void btnCancelClick();
  void EndRun(unsigned code);
  void btnClearClick();
  void chkAreaClick();
  void clstAreaClickCheck();
  void LoadSettings();
  void SaveSettings();

  // The selected carrier's caption without its blanks, e.g. "ドコモショップ".
  wxString CarrierName() const;
  Carrier SelectedCarrier() const;
  std::filesystem::path IniFileName() const;
  std::filesystem::path TempFileName() const;

  // The status label: right-justified, its right edge fixed, growing to the left.
  void ShowStatusText(const wxString& text);
  wxAppProgressIndicator& Taskbar() { return *taskbar_; }

  // The end notification of `worker`, on the user-interface thread.
  void RunEnded(const TMyThread* worker, const RunOutcome& outcome);
  bool IsCurrentWorker(const TMyThread* worker) const;
  // A worker abandoned by a second Cancel press has not yet ended; no run may start.
  bool AbandonedWorkerRunning() const;

 private:
  struct WorkerSlot;

  void CreateControls();
  void BindEvents();
  void FormShow(wxShowEvent& event);
  int ShowMessage(const wxString& text, const wxString& caption, long style);
  RunRequest BuildRunRequest() const;
  void StartWorker(RunRequest request);
  void SetRunningState(bool running);
  int EndCodeOfFinishedRun() const;
  wxString FailedPagesNote() const;
  void ReleaseStartButton();
  void ReapFinishedWorkers();

  std::filesystem::path settingsFolder_;
  std::shared_ptr<UserDialogs> dialogs_;
  std::unique_ptr<wxAppProgressIndicator> taskbar_;
  std::vector<std::unique_ptr<WorkerSlot>> workers_;  // the current one and abandoned ones
  bool loadPosted_ = false;
  bool busyCursor_ = false;
};

}  // namespace corvane::app
