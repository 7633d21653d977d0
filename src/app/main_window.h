// The main window: the carrier and prefecture choice, starting, cancelling and ending
// a collection run, and closing.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include <wx/frame.h>

#include "app/dialogs.h"
#include "carriers/carriers.h"
#include "run/collection_run.h"

class wxAppProgressIndicator;
class wxButton;
class wxCheckBox;
class wxCheckListBox;
class wxGauge;
class wxSizer;
class wxRadioButton;
class wxStaticBox;
class wxStaticText;

namespace corvane::app {

// The names of the window's controls, by which tests find them.
namespace control_name {
inline constexpr char kCarrierBox[] = "carrierBox";
inline constexpr char kCarrierButtonPrefix[] = "carrier:";  // followed by the carrier's key
inline constexpr char kAllPrefectures[] = "allPrefectures";
inline constexpr char kPrefectureList[] = "prefectureList";
inline constexpr char kStart[] = "start";
inline constexpr char kClear[] = "clear";
inline constexpr char kCancel[] = "cancel";
inline constexpr char kStatus[] = "status";
inline constexpr char kProgress[] = "progress";
inline constexpr char kTimeLeft[] = "timeLeft";
}  // namespace control_name

class MainWindow : public wxFrame {
 public:
  // qmr.ini lives in `settingsFolder`.
  MainWindow(std::filesystem::path settingsFolder, std::shared_ptr<UserDialogs> dialogs);
  // Stops and waits for every run that is still going.
  ~MainWindow() override;

  // The reports of `run`, on the user-interface thread. Those of a run that is no longer
  // the window's current one change nothing but let a new run start once it has ended.
  void OnRunStarted(const CollectionRun* run, int prefectureCount);
  void OnPrefectureStarted(const CollectionRun* run, int position, int prefectureCount);
  void OnShopsProgressed(const CollectionRun* run, const ShopProgress& progress);
  void OnPageRetried(const CollectionRun* run, const RetryNotice& notice);
  void OnRunEnded(const CollectionRun* run, const RunOutcome& outcome);

  // The run the window is showing, if any.
  const CollectionRun* CurrentRun() const;
  // A run abandoned by a second Cancel press has not yet ended; no run may start.
  bool AbandonedRunGoing() const;
  const Carrier& SelectedCarrier() const;
  // The file the last run was asked to write.
  const std::filesystem::path& OutputFile() const { return outputFile_; }
  // How the last run ended.
  const std::optional<RunOutcome>& LastOutcome() const { return lastOutcome_; }

 private:
  struct RunSlot;
  // Where the window stands with its current run.
  enum class RunState {
    Idle,
    Running,
    Cancelling,  // the user confirmed Cancel: the run finishes its shop
    Closing,     // the user confirmed closing: the window closes when the run has ended
  };

  void CreateControls();
  void FitTimeLeftLabel(wxWindow* client);
  void LayOutAnew(wxWindow* client);
  void LayOutControls(wxWindow* client);
  void PlaceCarrierBox();
  static std::vector<wxString> LongestStatusTexts();
  void BindEvents();
  void OnShow(wxShowEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnStart();
  void OnCancel();
  void OnClear();
  void OnAllPrefectures();
  void OnPrefectureTicked();
  void OnPrefectureKey(wxKeyEvent& event);
  bool TickCurrentPrefecture();
  void FocusChosenCarrier();

  std::optional<std::filesystem::path> AskOutputFile();
  RunRequest BuildRunRequest() const;
  std::optional<UnfinishedRun> AskToContinue(const RunRequest& request);
  void StartRun(RunRequest request);
  void ShowEndOfRun(const RunOutcome& outcome);
  void ReturnToIdle();
  void SetRunningState(bool running);
  void FocusTheButtonToPress();
  void ReleaseStartButton();
  void ReapEndedRuns();
  void CloseNow();

  void LoadSettings();
  void SaveSettings();
  std::filesystem::path IniFile() const;
  void ShowStatusText(const wxString& text);
  void ShowProgress(int position, int prefectureCount);
  void ShowTimeLeft(const wxString& text);
  int ShowMessage(const wxString& text, const wxString& caption, long style);
  bool IsCurrent(const CollectionRun* run) const;

  std::filesystem::path settingsFolder_;
  std::shared_ptr<UserDialogs> dialogs_;

  wxStaticBox* carrierBox_ = nullptr;
  wxSizer* carrierArea_ = nullptr;  // the radio buttons' area, which the box frames
  std::vector<wxRadioButton*> carrierButtons_;  // in the order of Carriers()
  wxCheckBox* allPrefecturesBox_ = nullptr;
  wxCheckListBox* prefectureList_ = nullptr;
  wxButton* startButton_ = nullptr;
  wxButton* clearButton_ = nullptr;
  wxButton* cancelButton_ = nullptr;
  wxStaticText* statusLabel_ = nullptr;
  wxGauge* progressBar_ = nullptr;
  wxStaticText* timeLeftLabel_ = nullptr;  // at the right end of the progress bar's row
  std::unique_ptr<wxAppProgressIndicator> taskbar_;
  bool taskbarAvailable_ = false;  // the taskbar button can show progress

  RunState state_ = RunState::Idle;
  std::vector<std::unique_ptr<RunSlot>> runs_;  // the current one and abandoned ones
  CollectionRun* currentRun_ = nullptr;
  std::filesystem::path outputFile_;
  OutputFormat outputFormat_ = OutputFormat::Csv;  // chosen last in the save dialog
  std::optional<RunOutcome> lastOutcome_;
  bool loadPosted_ = false;
  bool busyCursor_ = false;
  bool focusWhenActive_ = false;  // the focus is to move to a button once active again
};

}  // namespace corvane::app
