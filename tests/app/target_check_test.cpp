// A chosen file that a run could not replace is told before the run starts, and the
// carrier is never asked.
#include "app_test_support.h"
#include "run/replacing_file.h"

namespace corvane::app::testing {
namespace {

using corvane::testing::ReadBytes;
using corvane::testing::WriteBytes;

class TargetCheck : public WindowTest {};

TEST_F(TargetCheck, AFileThatCannotBeReplacedStopsTheStartWithItsReason) {
  FakeAuService service;
  // The au host points at the fake service, so any request made would be counted at the end.
  WriteIni(settings.Path(), "", service.BaseUrl());
  OpenWindow();
  // Nothing leaves no file, for names that only Windows refuses.
  enum class Setup { Nothing, ReadOnly, BeingWritten, Folder };
  const struct {
    Setup setup;
    const char* message;
    // The default name, replaced only by the Windows name cases.
    const char* name = "shops.csv";
  } cases[] = {
      {Setup::ReadOnly, "選択されたファイルは読み取り専用の為\n上書きできませんでした。"},
      {Setup::BeingWritten, "選択されたファイルには別の取得処理が書き込み中です。"},
      {Setup::Folder, "選択されたファイルが他のアプリケーションで使用中の為\n開くことができませんでした。"},
#ifdef _WIN32
      {Setup::Nothing,
       "選択されたファイル名に使用できない文字「:」が含まれている為\n保存できませんでした。",
       "au 12:00.csv"},
      {Setup::Nothing,
       "選択されたファイル名に使用できない文字（制御文字 U+0009）が含まれている為\n"
       "保存できませんでした。",
       "a\tb.csv"},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    dialogs->messages.clear();
    const auto file = files / c.name;
    // Clears what the previous case left, including a folder.
    std::filesystem::remove_all(file);
    // Declared inside the loop, so only the BeingWritten pass has the file open through it.
    ReplacingFile otherRun;
    switch (c.setup) {
      case Setup::Nothing: break;
      case Setup::ReadOnly:
        WriteBytes(file, "old");
        std::filesystem::permissions(file, std::filesystem::perms::owner_read);
        break;
      case Setup::BeingWritten:
        WriteBytes(file, "old");
        ASSERT_EQ(otherRun.Open(file), OpenResult::Opened);
        break;
      case Setup::Folder: std::filesystem::create_directory(file); break;
    }
    StartRun("au", {13}, file);
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_EQ(dialogs->messages[0].text, wxString::FromUTF8(c.message));
    EXPECT_EQ(dialogs->messages[0].caption, U("エラー"));
    // The start is refused: the button stays usable and no run exists.
    EXPECT_TRUE(StartButton()->IsEnabled());
    EXPECT_EQ(window->CurrentRun(), nullptr);
    if (c.setup == Setup::Nothing) {
      EXPECT_FALSE(std::filesystem::exists(file));
    } else if (c.setup != Setup::Folder) {
      EXPECT_EQ(ReadBytes(file), "old");
    }
    // Windows removes no read-only file.
    std::error_code ignored;
    // Errors are ignored, since the file may not exist.
    std::filesystem::permissions(file, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add, ignored);
  }
  // Pumping for a while gives any late request time to arrive; zero requests shows the carrier was
  // never asked.
  PumpFor(0.2);
  EXPECT_EQ(service.Requests(), 0);
}

}  // namespace
}  // namespace corvane::app::testing
