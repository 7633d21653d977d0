// The output format in the window: the save dialog offers the Shift-JIS CSV file first
// and by default, then the format chosen last, also in the next window; qmr.ini keeps
// it in OutputFormat, which an older file does without.
#include <nlohmann/json.hpp>

#include "app_test_support.h"

namespace corvane::app::testing {
namespace {

using corvane::testing::ReadBytes;
using corvane::testing::WriteBytes;

TEST(OutputFormatSetting, IsReadFromConfigAndFallsBackToCsv) {
  const struct {
    const char* ini;
    OutputFormat format;
  } cases[] = {
      {"[Config]\nSelShop=1\nSelArea=01\n", OutputFormat::Csv},
      {"[Config]\nOutputFormat=geojson\n", OutputFormat::GeoJson},
      {"[config]\noutputformat = \"CSV-UTF8\"\n", OutputFormat::CsvUtf8},
      {"[Config]\nOutputFormat=kml\n", OutputFormat::Csv},
      {"[Config]\nOutputFormat=\n", OutputFormat::Csv},
      {"[Hosts]\nOutputFormat=geojson\n", OutputFormat::Csv},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ini);
    TempDir folder;
    WriteBytes(folder / kIniFileName, c.ini);
    const auto choices = ReadChoices(folder / kIniFileName);
    ASSERT_TRUE(choices);
    EXPECT_EQ(choices->format, c.format);
  }
}

// A file that never had another format than csv keeps its bytes; once it has the key,
// the key follows the choice.
TEST(OutputFormatSetting, IsWrittenOnceAnotherFormatThanCsvWasChosen) {
  const struct {
    const char* before;
    OutputFormat format;
    const char* after;
  } cases[] = {
      {"[Config]\nSelShop=1\nSelArea=01\n", OutputFormat::Csv, "[Config]\nSelShop=1\nSelArea=01\n"},
      {"[Config]\nSelShop=1\nSelArea=01\n", OutputFormat::GeoJson,
       "[Config]\nSelShop=1\nSelArea=01\nOutputFormat=geojson\n"},
      {"[Config]\r\nOutputFormat=geojson\r\nSelShop=2\r\n", OutputFormat::Csv,
       "[Config]\r\nOutputFormat=csv\r\nSelShop=1\r\nSelArea=01\r\n"},
      {"[Config]\nOutputFormat=kml\nSelShop=1\nSelArea=01\n", OutputFormat::CsvUtf8,
       "[Config]\nOutputFormat=csv-utf8\nSelShop=1\nSelArea=01\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    TempDir folder;
    WriteBytes(folder / kIniFileName, c.before);
    ASSERT_TRUE(WriteChoices(folder / kIniFileName, {1, "01", c.format}));
    EXPECT_EQ(ReadBytes(folder / kIniFileName), c.after);
  }
}

class OutputFormatWindow : public WindowTest {};

TEST_F(OutputFormatWindow, TheFormatChosenIsWrittenAndOfferedAgainInTheNextWindow) {
  FakeAuService service({"1300001", "1300002"});
  WriteIni(settings.Path(), "", service.BaseUrl());
  OpenWindow();

  // The name offered kept, only the type changed: the file is saved with the type's
  // extension in place of the one offered.
  dialogs->saveFormat = OutputFormat::GeoJson;
  StartRun("au", {13}, files / "auショップ情報.csv");
  ASSERT_TRUE(WaitUntilIdle());
  EXPECT_EQ(dialogs->offeredFormats, std::vector{OutputFormat::Csv});
  EXPECT_EQ(dialogs->offeredNames.back(), U("auショップ情報.csv"));
  EXPECT_EQ(window->OutputFile(), files / "auショップ情報.geojson");
  EXPECT_FALSE(std::filesystem::exists(files / "auショップ情報.csv.geojson"));
  const auto document =
      nlohmann::json::parse(ReadBytes(files / "auショップ情報.geojson"), nullptr, false);
  ASSERT_FALSE(document.is_discarded());
  ASSERT_EQ(document.at("features").size(), 2u);
  EXPECT_EQ(document.at("features")[1].at("properties").at("ショップID"), "1300002");
  EXPECT_EQ(document.at("features")[1].at("properties").at("carrier"), "au");

  // The next save dialog offers GeoJSON; cancelled, it changes nothing.
  dialogs->saveFormat.reset();
  dialogs->saveAnswer.reset();
  Click(StartButton());
  EXPECT_EQ(dialogs->offeredFormats.back(), OutputFormat::GeoJson);
  EXPECT_EQ(dialogs->offeredNames.back(), U("auショップ情報.geojson"));

  window->Close();
  ASSERT_TRUE(WaitUntilClosed());
  EXPECT_NE(IniText().find("OutputFormat=geojson\n"), std::string::npos) << IniText();

  OpenWindow();
  Click(StartButton());
  EXPECT_EQ(dialogs->offeredFormats.back(), OutputFormat::GeoJson);
  EXPECT_EQ(dialogs->offeredNames.back(), U("auショップ情報.geojson"));
}

// A name saved without the type's extension is saved with it. The dialog asked about the
// name it showed; where the name with the extension is an existing file, the window asks
// before replacing it, "No" first: "No" goes back to the dialog, which offers that name in
// its folder, and "Yes" replaces the file.
TEST_F(OutputFormatWindow, AFileOnlyTheExtensionNamesIsReplacedOnlyWhenTheUserSaysSo) {
  FakeAuService service({"1300001"});
  WriteIni(settings.Path(), "", service.BaseUrl());
  OpenWindow();
  WriteBytes(files / "shops.xlsx", "last month's shops");
  dialogs->saveFormat = OutputFormat::Workbook;
  dialogs->answers.push_back([&](const ShownMessage&) {
    dialogs->saveAnswer.reset();  // the dialog shown again is cancelled
    return wxID_NO;
  });
  StartRun("au", {13}, files / "shops");
  ASSERT_EQ(dialogs->messages.size(), 1u);
  EXPECT_EQ(dialogs->messages[0].text, U("「shops.xlsx」は既に存在します。\n置き換えますか？"));
  EXPECT_EQ(dialogs->messages[0].caption, U("保存の確認"));
  EXPECT_EQ(dialogs->messages[0].style, kStyleQuestionNoDefault);
  ASSERT_EQ(dialogs->offeredNames.size(), 2u) << "the dialog is shown again";
  EXPECT_EQ(dialogs->offeredNames[1], U("shops.xlsx"));
  EXPECT_EQ(dialogs->offeredFolders[1], files.Path());
  EXPECT_EQ(window->CurrentRun(), nullptr);
  EXPECT_EQ(ReadBytes(files / "shops.xlsx"), "last month's shops");

  dialogs->saveAnswer = files / "shops";
  dialogs->AnswerNext(wxID_YES);
  Click(StartButton());
  ASSERT_TRUE(WaitUntilIdle());
  EXPECT_EQ(dialogs->messages[1].text, dialogs->messages[0].text);
  EXPECT_EQ(window->OutputFile(), files / "shops.xlsx");
  EXPECT_TRUE(ReadBytes(files / "shops.xlsx").starts_with("PK")) << "a workbook in its place";
}

}  // namespace
}  // namespace corvane::app::testing
