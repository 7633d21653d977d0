// Runs started from the window against fake carrier services on 127.0.0.1: the file
// name, how each run ends, cancelling, and closing during a run.
#include <algorithm>
#include <chrono>
#include <thread>

#include <wx/app.h>

#include "app_test_support.h"
#include "carriers/carriers.h"
#include "run/csv_lines.h"
#include "run/replacing_file.h"
#include "run/unfinished_run.h"
#include "support/local_network.h"

namespace corvane::app::testing {
namespace {

using corvane::testing::ReadBytes;
using corvane::testing::WriteBytes;

constexpr long kInformation = wxOK | wxICON_INFORMATION | wxSTAY_ON_TOP;
constexpr long kQuestion = wxYES_NO | wxICON_QUESTION | wxSTAY_ON_TOP;
constexpr long kQuestionNoDefault = wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION | wxSTAY_ON_TOP;

const char kNothingFound[] = "該当する情報は見つかりませんでした。";
const char kCompleted[] = "情報の取得が完了しました。\n保存したファイルを開きますか？";

std::string AuHeader() { return HeaderLine(FindCarrier("au")->collector.columns) + "\r\n"; }

class RunControl : public WindowTest {
 protected:
  // A run of au for 東京都 into `file`, to its end.
  void RunToEnd(const std::filesystem::path& file) {
    StartRun("au", {13}, file);
    ASSERT_TRUE(CancelButton()->IsEnabled()) << "the run did not start";
    ASSERT_TRUE(WaitUntilIdle());
  }

  // Idle after a run: the status text, the bar and the time left are cleared as well.
  void ExpectIdle() {
    ExpectIdleControls();
    EXPECT_EQ(StatusLabel()->GetLabel(), "");
    EXPECT_EQ(ProgressBar()->GetValue(), 0);
    EXPECT_EQ(TimeLeftLabel()->GetLabel(), "");
  }

  void ExpectIdleControls() {
    for (wxWindow* control : std::initializer_list<wxWindow*>{
             StartButton(), ClearButton(), AllPrefectures(), PrefectureList(),
             CarrierButton("docomo"), CarrierButton("au"), CarrierButton("softbank"), CarrierBox()}) {
      EXPECT_TRUE(control->IsEnabled()) << control->GetLabel();
    }
    EXPECT_FALSE(CancelButton()->IsEnabled());
    EXPECT_EQ(window->CurrentRun(), nullptr);
  }

  void ExpectOneMessage(const char* text, const char* caption, long style) {
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_EQ(dialogs->messages[0].text, U(text));
    EXPECT_EQ(dialogs->messages[0].caption, U(caption));
    EXPECT_EQ(dialogs->messages[0].style, style);
  }
};

// A name without the CSV extension gets it. An existing file of the name typed was asked
// about by the save dialog; one that only the extension names is asked about by the
// window, and replaced when the user says so.
TEST_F(RunControl, FileNameGetsTheCsvExtensionAndAnExistingFileIsReplaced) {
  FakeAuService service;
  WriteIni(settings.Path(), "", service.BaseUrl());
  OpenWindow();
  const struct {
    const char* typed;
    const char* saved;
    bool asked;  // by the window
  } cases[] = {
      {"shops", "shops.csv", false},
      {"shops.CSV", "shops.CSV", false},
      {"other.Csv", "other.Csv", false},
      {"shops.txt", "shops.txt.csv", true},
  };
  WriteBytes(files / "shops.txt", "typed name, untouched");
  WriteBytes(files / "shops.txt.csv", "older file, replaced once the user says so");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    dialogs->messages.clear();
    if (c.asked) dialogs->AnswerNext(wxID_YES);
    RunToEnd(files / c.typed);
    EXPECT_EQ(window->OutputFile(), files / c.saved);
    EXPECT_EQ(ReadBytes(files / c.saved), AuHeader());
    if (c.asked) {
      ASSERT_EQ(dialogs->messages.size(), 2u);
      EXPECT_EQ(dialogs->messages[0].caption, U("保存の確認"));
      dialogs->messages.erase(dialogs->messages.begin());
    }
    ExpectOneMessage(kNothingFound, "処理終了", kInformation);
  }
  EXPECT_EQ(ReadBytes(files / "shops.txt"), "typed name, untouched");
}

// A page tried again shows its try where the time left stands, until the shop is read:
// a service slow to answer leaves the window changing.
TEST_F(RunControl, APageTriedAgainShowsItsTryInPlaceOfTheTimeLeft) {
  FakeAuService service({"1300001", "busy2"});
  WriteIni(settings.Path(), "", service.BaseUrl());
  OpenWindow();
  StartRun("au", {13}, files / "out.csv");
  EXPECT_TRUE(PumpUntil([&] { return TimeLeftLabel()->GetLabel() == U("再試行 2/3回目"); }, 10))
      << TimeLeftLabel()->GetLabel();
  EXPECT_TRUE(PumpUntil([&] { return TimeLeftLabel()->GetLabel() != U("再試行 2/3回目"); }, 10))
      << "the next shop read shows the time left again";
  ASSERT_TRUE(WaitUntilIdle());
  EXPECT_NE(ReadBytes(files / "out.csv").find("\"busy2\""), std::string::npos)
      << "read on its second try";
}

TEST_F(RunControl, RunWithoutShopsSaysNothingWasFoundAndReturnsToIdle) {
  FakeAuService service;
  WriteIni(settings.Path(), "", service.BaseUrl());
  WriteBytes(settings / kOldDownloadFileName, "left over by an earlier run");
  OpenWindow();
  StartRun("au", {1, 13}, files / "out.csv");

  // Running: every choice locked, only Cancel open.
  EXPECT_FALSE(StartButton()->IsEnabled());
  EXPECT_FALSE(PrefectureList()->IsEnabled());
  EXPECT_FALSE(CarrierButton("docomo")->IsEnabled());
  EXPECT_TRUE(CancelButton()->IsEnabled());

  ASSERT_TRUE(WaitUntilIdle());
  ExpectOneMessage(kNothingFound, "処理終了", kInformation);
  ExpectIdle();
  EXPECT_EQ(ProgressBar()->GetRange(), 2) << "the range stays as the run set it";
  EXPECT_EQ(window->LastOutcome()->end, RunEnd::NothingFound);
  EXPECT_EQ(ReadBytes(files / "out.csv"), AuHeader());
  EXPECT_FALSE(std::filesystem::exists(settings / kOldDownloadFileName));
}

TEST_F(RunControl, FileInUseStopsTheStartWithoutTouchingIt) {
  FakeAuService service;
  WriteIni(settings.Path(), "", service.BaseUrl());
  // A file that cannot be deleted, also for root: a non-empty folder of that name.
  std::filesystem::create_directories(files / "busy.csv" / "inside");
  OpenWindow();
  StartRun("au", {13}, files / "busy.csv");
  ExpectOneMessage("選択されたファイルが他のアプリケーションで使用中の為\n開くことができませんでした。",
                   "エラー", kInformation);
  ExpectIdleControls();
  EXPECT_TRUE(std::filesystem::exists(files / "busy.csv" / "inside"));
  PumpFor(0.2);
  EXPECT_EQ(service.Requests(), 0);
}

TEST_F(RunControl, FileThatCannotBeWrittenIsReportedInsteadOfACompletion) {
  FakeAuService service({"1"});
  WriteIni(settings.Path(), "", service.BaseUrl());
  WriteBytes(files / "plain", "a file, so nothing can be made inside it");
  OpenWindow();
  RunToEnd(files / "plain" / "out.csv");
  ExpectOneMessage("ファイルに書き込めませんでした。", "エラー", kInformation);
  ExpectIdle();
}

TEST_F(RunControl, UnreachableSiteIsReported) {
  WriteIni(settings.Path(), "", "http://127.0.0.1:" + std::to_string(corvane::testing::UnusedPort()));
  OpenWindow();
  RunToEnd(files / "out.csv");
  ExpectOneMessage("サイトへのアクセスができませんでした。\r\nしばらく時間を置いてから再度実行してください。",
                   "エラー", kInformation);
  ExpectIdle();
  EXPECT_EQ(window->LastOutcome()->end, RunEnd::ServiceUnreachable);
}

// The run does not wait for the window to draw its reports: while the window handles no
// event at all, the run still reads every shop and puts its file in place; the window
// then catches up and tells the end.
TEST_F(RunControl, TheRunGoesOnWhileTheWindowIsBusy) {
  FakeAuService service({"1", "2", "3", "4", "5"});
  WriteIni(settings.Path(), "", service.BaseUrl());
  OpenWindow();
  const std::filesystem::path file = files / "au.csv";
  StartRun("au", {13}, file);
  // No event is handled here; the bound only keeps a broken build from hanging.
  const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  auto linesInFile = [&] {
    const std::string csv = std::filesystem::exists(file) ? ReadBytes(file) : "";
    return std::count(csv.begin(), csv.end(), '\n');
  };
  while (linesInFile() < 6 && std::chrono::steady_clock::now() < bound) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(linesInFile(), 6) << "the header and five shops, written with the window busy";
  EXPECT_TRUE(CancelButton()->IsEnabled()) << "the window has not yet seen the end";

  dialogs->answers.push_back([](const ShownMessage&) { return wxID_NO; });
  ASSERT_TRUE(WaitUntilIdle());
  ExpectOneMessage(kCompleted, "処理終了", kQuestionNoDefault);
  ExpectIdle();
}

TEST_F(RunControl, CompletedRunOffersToOpenTheFile) {
  struct Case {
    const char* name;
    int answer;
    bool removeFileFirst;
    bool opened;
    const char* followUp;  // the message after the question, if any
  };
  const Case cases[] = {
      {"No", wxID_NO, false, false, nullptr},
      {"Yes", wxID_YES, false, true, nullptr},
      {"YesButTheFileIsGone", wxID_YES, true, false, "該当するファイルが見つかりませんでした。"},
  };
  FakeAuService service({"1"});
  WriteIni(settings.Path(), "", service.BaseUrl());
  OpenWindow();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs->messages.clear();
    dialogs->opened.clear();
    const std::filesystem::path file = files / "au.csv";
    dialogs->answers.push_back([&](const ShownMessage&) {
      if (c.removeFileFirst) std::filesystem::remove(file);
      return c.answer;
    });
    RunToEnd(file);

    ASSERT_EQ(dialogs->messages.size(), c.followUp ? 2u : 1u);
    EXPECT_EQ(dialogs->messages[0].text, U(kCompleted));
    EXPECT_EQ(dialogs->messages[0].caption, U("処理終了"));
    EXPECT_EQ(dialogs->messages[0].style, kQuestionNoDefault);
    if (c.followUp) {
      EXPECT_EQ(dialogs->messages[1].text, U(c.followUp));
      EXPECT_EQ(dialogs->messages[1].caption, U("処理終了"));
      EXPECT_EQ(dialogs->messages[1].style, kInformation);
    } else {
      const std::string csv = ReadBytes(file);
      EXPECT_EQ(csv.substr(0, AuHeader().size()), AuHeader());
      EXPECT_GT(csv.size(), AuHeader().size()) << "one shop line follows the header";
    }
    EXPECT_EQ(dialogs->opened, c.opened ? std::vector{file} : std::vector<std::filesystem::path>{});
    ExpectIdle();
  }
}

// A run into the chosen file that ended before its end (北海道 read, 東京都 not) is
// continued when the user says so: 北海道 is not asked for again. "No" starts afresh.
TEST_F(RunControl, AnUnfinishedRunIntoTheChosenFileIsContinuedWhenTheUserSaysSo) {
  const struct {
    const char* name;
    int answer;
    bool keptLineStays;
    int requests;
  } cases[] = {
      {"Yes", wxID_YES, true, 2},
      {"No", wxID_NO, false, 4},
  };
  const std::string keptLine = "\"kept\",\r\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeAuService service({"1"});
    WriteIni(settings.Path(), "", service.BaseUrl());
    const auto file = files / "au.csv";
    WriteBytes(ReplacingFile::PartFile(file), AuHeader() + keptLine);
    ASSERT_TRUE(SaveUnfinishedRun(UnfinishedRunFile(file),
                                  {"au", OutputFormat::Csv, service.BaseUrl(), {1, 13}, 1,
                                   AuHeader().size() + keptLine.size(), 1}));
    OpenWindow();
    dialogs->AnswerNext(c.answer);
    StartRun("au", {1, 13}, file);
    ASSERT_TRUE(WaitUntilIdle());

    ASSERT_EQ(dialogs->messages.size(), 2u);
    EXPECT_EQ(dialogs->messages[0].text,
              U("前回中断した取得を続けますか？\n「いいえ」を選ぶと最初から取得し直します。"));
    EXPECT_EQ(dialogs->messages[0].caption, U("取得再開"));
    EXPECT_EQ(dialogs->messages[0].style, kQuestion);
    EXPECT_EQ(dialogs->messages[1].text, U(kCompleted));
    const auto records = corvane::testing::ReadBytes(file);
    EXPECT_EQ(records.starts_with(AuHeader() + keptLine), c.keptLineStays);
    EXPECT_EQ(service.Requests(), c.requests);
    EXPECT_FALSE(std::filesystem::exists(ReplacingFile::PartFile(file)));
    EXPECT_FALSE(std::filesystem::exists(UnfinishedRunFile(file)));
    window->Destroy();
    ASSERT_TRUE(WaitUntilClosed());
    dialogs->messages.clear();
  }
}

// Nothing is offered for a leftover of another carrier: the run starts afresh.
TEST_F(RunControl, AnUnfinishedRunOfAnotherCarrierIsNotOffered) {
  FakeAuService service({"1"});
  WriteIni(settings.Path(), "", service.BaseUrl());
  const auto file = files / "au.csv";
  WriteBytes(ReplacingFile::PartFile(file), "docomo's lines");
  ASSERT_TRUE(SaveUnfinishedRun(UnfinishedRunFile(file),
                                {"docomo", OutputFormat::Csv, service.BaseUrl(), {13}, 0, 14, 0}));
  OpenWindow();
  RunToEnd(file);
  ExpectOneMessage(kCompleted, "処理終了", kQuestionNoDefault);
  EXPECT_EQ(ReadBytes(file).substr(0, AuHeader().size()), AuHeader());
}

TEST_F(RunControl, CompletionTellsHowManyPagesFailed) {
  FakeAuService service({"1", "2", "3"}, {"2", "3"});
  WriteIni(settings.Path(), "", service.BaseUrl());
  OpenWindow();
  RunToEnd(files / "out.csv");
  ExpectOneMessage("一部のページ（2件）を取得できませんでした。\n情報の取得が完了しました。\n"
                   "保存したファイルを開きますか？",
                   "処理終了", kQuestionNoDefault);
}

TEST_F(RunControl, CompletionTellsHowManyAnswersWereNotReadInFull) {
  FakeAuService service({"1", "cut2", "3"}, {"1"});
  WriteIni(settings.Path(), "", service.BaseUrl());
  OpenWindow();
  RunToEnd(files / "out.csv");
  ExpectOneMessage("一部のページ（1件）を取得できませんでした。\n"
                   "一部の情報（1件）を最後まで読み取れませんでした。\n情報の取得が完了しました。\n"
                   "保存したファイルを開きますか？",
                   "処理終了", kQuestionNoDefault);
}

// Over HTTPS the service is trusted only through the file named by CaFile.
TEST_F(RunControl, HttpsServiceNeedsItsTrustAnchor) {
  if (!corvane::testing::kServersSpeakTls) GTEST_SKIP() << "the test servers speak plain HTTP";
  FakeAuService service({"1"}, {}, /*tls=*/true);
  const std::string caLine = "CaFile=" + corvane::testing::Certificates().caFile.string() + "\n";
  const std::pair<std::string, const char*> cases[] = {
      {caLine, kCompleted},
      // The completed run's file stays as it was.
      {"", "サイトへのアクセスができませんでした。\r\nしばらく時間を置いてから再度実行してください。"
           "\r\n保存先の既存のファイルは変更していません。"},
  };
  for (const auto& [extra, message] : cases) {
    SCOPED_TRACE(extra);
    WriteIni(settings.Path(), "", service.BaseUrl(), extra);
    dialogs->messages.clear();
    OpenWindow();
    RunToEnd(files / "out.csv");
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_EQ(dialogs->messages[0].text, U(message));
    window->Destroy();
    ASSERT_TRUE(WaitUntilClosed());
  }
}

// A run held at its first page until the test lets it go.
class HeldRun : public RunControl {
 protected:
  void SetUp() override {
    service.holdLists = true;
    WriteIni(settings.Path(), "", service.BaseUrl());
    OpenWindow();
    StartRun("au", {13}, files / "out.csv");
    ASSERT_TRUE(PumpUntil([this] { return service.listGate.HasWaited(); }));
    // What the run posted before it asked for the list reaches the window.
    wxTheApp->ProcessPendingEvents();
  }

  FakeAuService service{{"1"}};
};

TEST_F(HeldRun, ShowsProgressWhileRunningAndClearsItAtTheEnd) {
  EXPECT_EQ(StatusLabel()->GetLabel(), U("ページ情報を取得中です。しばらくお待ちください。"));
  EXPECT_EQ(TimeLeftLabel()->GetLabel(), U("残り時間を計算中"));
  EXPECT_EQ(ProgressBar()->GetRange(), 1);
  EXPECT_EQ(ProgressBar()->GetValue(), 1) << "the bar steps before the prefecture is collected";
  EXPECT_TRUE(wxIsBusy());

  // The completion question comes before the window is cleared.
  wxString statusAtEnd;
  int statusRight = 0;
  dialogs->answers.push_back([&](const ShownMessage&) {
    statusAtEnd = StatusLabel()->GetLabel();
    statusRight = StatusLabel()->GetRect().GetRight() + 1;
    return wxID_NO;
  });
  service.listGate.Open();
  ASSERT_TRUE(WaitUntilIdle());
  EXPECT_EQ(statusAtEnd, U("auショップ - 東京都 取得中 1件/1件"));
  EXPECT_EQ(statusRight, window->GetClientSize().x - window->FromDIP(9))
      << "the status text ends at the same place whatever its length";
  EXPECT_FALSE(wxIsBusy());
  ExpectIdle();
}

// Once a few pages have shown the run's pace, the time left beside the bar is an
// estimate; with the last shop read it is none, and the end clears it.
TEST_F(RunControl, TimeLeftIsEstimatedDuringTheRunAndClearedAtTheEnd) {
  FakeAuService service({"1", "2", "3", "4", "5"});
  service.heldShop = "4";
  WriteIni(settings.Path(), "", service.BaseUrl());
  OpenWindow();
  StartRun("au", {13}, files / "out.csv");
  ASSERT_TRUE(PumpUntil([&] { return service.shopGate.HasWaited(); }));
  ASSERT_TRUE(PumpUntil([this] { return StatusLabel()->GetLabel().EndsWith(U("3件/5件")); }));
  const wxString estimate = TimeLeftLabel()->GetLabel();
  EXPECT_TRUE(estimate.StartsWith(U("残り")) && estimate != U("残り時間を計算中"))
      << estimate.utf8_string();

  wxString timeLeftAtEnd;
  dialogs->answers.push_back([&](const ShownMessage&) {
    timeLeftAtEnd = TimeLeftLabel()->GetLabel();
    return wxID_NO;
  });
  service.shopGate.Open();
  ASSERT_TRUE(WaitUntilIdle());
  ExpectOneMessage(kCompleted, "処理終了", kQuestionNoDefault);
  EXPECT_EQ(timeLeftAtEnd, U("残り1分未満")) << "the last shop's estimate stays until the end";
  ExpectIdle();
}

// The file cannot be replaced at the end (here a folder took its name during the run,
// which no one may replace): the shops are kept beside it, and the window says where.
TEST_F(HeldRun, ShopsThatCannotReplaceTheFileAreKeptBesideIt) {
  std::filesystem::create_directories(files / "out.csv" / "inside");
  service.listGate.Open();
  ASSERT_TRUE(WaitUntilIdle());
  ASSERT_EQ(dialogs->messages.size(), 1u);
  const std::filesystem::path kept = window->LastOutcome()->keptFile;
  ASSERT_FALSE(kept.empty());
  EXPECT_EQ(kept.parent_path(), files.Path());
  EXPECT_EQ(kept.extension(), ".csv");
  EXPECT_EQ(ReadBytes(kept).substr(0, AuHeader().size()), AuHeader());
  EXPECT_EQ(dialogs->messages[0].text,
            U("保存先のファイルを上書きできませんでした。\n取得した情報は次のファイルに保存しました。\n") +
                FromPath(kept));
  EXPECT_EQ(dialogs->messages[0].caption, U("エラー"));
  EXPECT_TRUE(std::filesystem::exists(files / "out.csv" / "inside"));
  ExpectIdle();
}

TEST_F(HeldRun, CancelAnsweredNoLetsTheRunGoOn) {
  dialogs->AnswerNext(wxID_NO);
  Click(CancelButton());
  ExpectOneMessage("取得処理を中断します。\nよろしいですか？", "中断確認", kQuestion);
  EXPECT_FALSE(window->CurrentRun()->StopRequested());
  EXPECT_TRUE(CancelButton()->IsEnabled());
  EXPECT_FALSE(StartButton()->IsEnabled());

  service.listGate.Open();
  ASSERT_TRUE(WaitUntilIdle());
  ASSERT_EQ(dialogs->messages.size(), 2u);
  EXPECT_EQ(dialogs->messages[1].text, U(kCompleted));
}

TEST_F(HeldRun, CancelAnsweredYesEndsTheRunQuietlyWhenTheRunStops) {
  dialogs->AnswerNext(wxID_YES);
  Click(CancelButton());
  EXPECT_TRUE(window->CurrentRun()->StopRequested());
  EXPECT_TRUE(CancelButton()->IsEnabled()) << "running until the run has stopped";

  ASSERT_TRUE(WaitUntilIdle()) << "the run did not stop";
  EXPECT_EQ(dialogs->messages.size(), 1u) << "no message after a cancel";
  ExpectIdle();
  EXPECT_EQ(ReadBytes(files / "out.csv"), AuHeader());
}

TEST_F(HeldRun, SecondCancelIdlesAtOnceButNoRunStartsBeforeTheOldRunHasEnded) {
  dialogs->AnswerNext(wxID_YES);
  Click(CancelButton());
  Click(CancelButton());

  // Idle at once, without waiting and without a message; the old run goes on.
  EXPECT_EQ(dialogs->messages.size(), 1u);
  EXPECT_FALSE(CancelButton()->IsEnabled());
  EXPECT_TRUE(ClearButton()->IsEnabled());
  EXPECT_TRUE(PrefectureList()->IsEnabled());
  EXPECT_EQ(StatusLabel()->GetLabel(), "");
  EXPECT_EQ(TimeLeftLabel()->GetLabel(), "");
  EXPECT_EQ(window->CurrentRun(), nullptr);
  EXPECT_TRUE(window->AbandonedRunGoing());
  EXPECT_FALSE(StartButton()->IsEnabled());
  SendClick(StartButton());
  EXPECT_EQ(dialogs->offeredNames.size(), 1u) << "no run may start yet";

  // The old run's end frees the start button and changes nothing else.
  ASSERT_TRUE(PumpUntil([this] { return StartButton()->IsEnabled(); }));
  EXPECT_FALSE(window->AbandonedRunGoing());
  EXPECT_EQ(dialogs->messages.size(), 1u);
  EXPECT_EQ(StatusLabel()->GetLabel(), "") << "the old run's last status is not shown";
  EXPECT_EQ(TimeLeftLabel()->GetLabel(), "") << "nor its time left";
  EXPECT_FALSE(window->LastOutcome()) << "the abandoned run's end is not taken for the window's";
  EXPECT_FALSE(CancelButton()->IsEnabled());

  // And a new run goes as usual.
  service.holdLists = false;
  service.listGate.Open();
  RunToEnd(files / "again.csv");
  ASSERT_EQ(dialogs->messages.size(), 2u);
  EXPECT_EQ(dialogs->messages[1].text, U(kCompleted));
}

TEST_F(HeldRun, ClosingAnsweredNoChangesNothingAndYesSavesAndEndsAfterTheRun) {
  dialogs->AnswerNext(wxID_NO);
  EXPECT_FALSE(window->Close());
  ExpectOneMessage("取得処理の実行中ですが終了しますか？", "終了確認", kQuestion);
  ASSERT_TRUE(window);
  EXPECT_FALSE(window->CurrentRun()->StopRequested());
  EXPECT_TRUE(CancelButton()->IsEnabled());

  dialogs->AnswerNext(wxID_YES);
  EXPECT_FALSE(window->Close());
  ASSERT_TRUE(window);
  EXPECT_TRUE(window->CurrentRun()->StopRequested());

  ASSERT_TRUE(WaitUntilClosed());
  EXPECT_EQ(dialogs->messages.size(), 2u) << "no message after closing was confirmed";
  EXPECT_NE(IniText().find("SelShop=1\nSelArea=" + std::string(12, '0') + "1"),
            std::string::npos)
      << IniText();
}

TEST_F(HeldRun, CancelWhileClosingEndsTheProgramAtOnce) {
  dialogs->AnswerNext(wxID_YES);
  window->Close();
  Click(CancelButton());
  ASSERT_TRUE(WaitUntilClosed());
  EXPECT_NE(IniText().find("SelShop=1"), std::string::npos);
}

TEST_F(HeldRun, ForcedCloseStopsTheRunAndSaves) {
  window->Close(/*force=*/true);
  ASSERT_TRUE(WaitUntilClosed());
  EXPECT_TRUE(dialogs->messages.empty());
  EXPECT_NE(IniText().find("SelShop=1"), std::string::npos);
}

// A run that ended on an unexpected failure says so, and its run is over.
TEST_F(HeldRun, RunFailureIsReported) {
  RunOutcome failed;
  failed.end = RunEnd::Failed;
  failed.error = "disk on fire";
  window->OnRunEnded(window->CurrentRun(), failed);
  ExpectOneMessage("取得処理中にエラーが発生しました。\ndisk on fire", "エラー", kInformation);
  EXPECT_FALSE(CancelButton()->IsEnabled());

  service.listGate.Open();
  ASSERT_TRUE(PumpUntil([this] { return StartButton()->IsEnabled(); }));
  EXPECT_EQ(dialogs->messages.size(), 1u) << "the real run's end is not shown again";
}

// A file that could not be written (the disk full, say) but kept the prefectures read
// whole says where they are, as a run that ended early does.
TEST_F(HeldRun, AFileNotWrittenThatKeptItsWholePrefecturesSaysSo) {
  RunOutcome notWritten;
  notWritten.end = RunEnd::FileNotWritten;
  notWritten.fileProblem = "the disk is full";
  notWritten.previousFileKept = true;
  notWritten.unfinishedFile = files / "out.csv.part";
  window->OnRunEnded(window->CurrentRun(), notWritten);
  ExpectOneMessage("ファイルに書き込めませんでした。\r\n保存先の既存のファイルは変更していません。"
                   "\r\n取得できた分は一時ファイルに保存しました。同じ保存先でもう一度取得を開始すると、"
                   "続きから取得できます。",
                   "エラー", kInformation);
}

}  // namespace
}  // namespace corvane::app::testing
