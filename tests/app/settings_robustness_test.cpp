// Settings files of any content: the window starts with what it can read, closes
// writing its choice, keeps every other byte, and never shows or logs anything.
#include <random>

#include "app_test_support.h"

namespace corvane::app::testing {
namespace {

using corvane::testing::ReadBytes;
using corvane::testing::Sj;
using corvane::testing::WriteBytes;
using namespace std::string_literals;

std::string Area(std::vector<int> ticked) {
  std::string area(47, '0');
  for (int item : ticked) area[item] = '1';
  return area;
}

std::u16string Wide(const std::string& ascii) { return {ascii.begin(), ascii.end()}; }

std::vector<int> AllItems() {
  std::vector<int> all(47);
  for (int i = 0; i < 47; ++i) all[i] = i;
  return all;
}

// Nothing but the designed dialogs reached the user: none at all while starting and
// closing, no log message (wx would show errors in a log window), no wx assertion.
void ExpectNothingShown(const FakeDialogs& dialogs) {
  EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages.front().text;
  const auto logged = TakeLoggedMessages();
  EXPECT_TRUE(logged.empty()) << logged.front();
  EXPECT_TRUE(TakeAssertions().empty());
}

struct MalformedCase {
  const char* name;
  std::string before;       // qmr.ini as found
  std::string carrier;      // the choice shown
  std::vector<int> ticked;
  std::string after;        // qmr.ini after closing without changing the choice
};

void PrintTo(const MalformedCase& c, std::ostream* out) { *out << c.name; }

class MalformedSettings : public WindowTest, public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(MalformedSettings, WindowStartsWithWhatItCanReadAndKeepsTheRest) {
  const MalformedCase& c = GetParam();
  WriteBytes(settings / kIniFileName, c.before);
  TakeLoggedMessages();
  OpenWindow();
  EXPECT_TRUE(CarrierButton(c.carrier)->GetValue());
  for (unsigned i = 0; i < 47; ++i) {
    const bool expected = std::find(c.ticked.begin(), c.ticked.end(), int(i)) != c.ticked.end();
    EXPECT_EQ(PrefectureList()->IsChecked(i), expected) << "item " << i;
  }
  window->Close();
  ASSERT_TRUE(WaitUntilClosed());
  EXPECT_EQ(ReadBytes(settings / kIniFileName), c.after);
  ExpectNothingShown(*dialogs);
}

const std::string kTokyoOsaka = Area({12, 26});

INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedSettings,
    ::testing::Values(
        MalformedCase{"EmptyKeys", "[Config]\n=x\nSelShop=2\n=\nSelArea=" + kTokyoOsaka + "\n",
                      "softbank", {12, 26},
                      "[Config]\n=x\nSelShop=2\n=\nSelArea=" + kTokyoOsaka + "\n"},
        MalformedCase{"LinesWithoutEquals", "loose words\n[Config]\nSelShop\nSelShop=1\nno equals\n",
                      "au", {},
                      "loose words\n[Config]\nSelShop\nSelShop=1\nSelArea=" + Area({}) +
                          "\nno equals\n"},
        MalformedCase{"BinaryBytes",
                      "\x00\x01\x02\n[Config]\nSelShop=2\n\xFF\xFE=\x80\x00\nSelArea=01\n\x00\x7F"s,
                      "softbank", {1},
                      "\x00\x01\x02\n[Config]\nSelShop=2\n\xFF\xFE=\x80\x00\nSelArea="s + Area({1}) +
                          "\n\x00\x7F"s},
        MalformedCase{"ShiftJisText",
                      "; " + Sj("ソフトバンク表示の設定") + "\r\n[" + Sj("メモ") + "]\r\n" +
                          Sj("ー") + "=" + Sj("東京") + "\r\n[Config]\r\nSelShop=1\r\n",
                      "au", {},
                      "; " + Sj("ソフトバンク表示の設定") + "\r\n[" + Sj("メモ") + "]\r\n" +
                          Sj("ー") + "=" + Sj("東京") + "\r\n[Config]\r\nSelShop=1\r\nSelArea=" +
                          Area({}) + "\r\n"},
        MalformedCase{"Utf16WithByteOrderMark",
                      Utf16File(u"[メモ]\r\n東京=1\r\n[Config]\r\nSelShop=2\r\nSelArea=\"0101\"\r\n"),
                      "softbank", {1, 3},
                      Utf16File(u"[メモ]\r\n東京=1\r\n[Config]\r\nSelShop=2\r\nSelArea=" +
                                Wide(Area({1, 3})) + u"\r\n")},
        MalformedCase{"MegabyteLines",
                      "[Config]\nSelShop=1\nNote=" + std::string(1 << 20, '=') + "\nSelArea=" +
                          std::string(1 << 20, '1') + "\n",
                      "au", AllItems(),
                      "[Config]\nSelShop=1\nNote=" + std::string(1 << 20, '=') + "\nSelArea=" +
                          Area(AllItems()) + "\n"},
        MalformedCase{"QuotedValues", "[Config]\nSelShop=\"1\"\nSelArea=\"" + kTokyoOsaka + "\"\n",
                      "au", {12, 26}, "[Config]\nSelShop=1\nSelArea=" + kTokyoOsaka + "\n"},
        MalformedCase{"SingleQuotedValues", "[Config]\nSelShop='1'\nSelArea='" + kTokyoOsaka + "'\n",
                      "au", {12, 26}, "[Config]\nSelShop=1\nSelArea=" + kTokyoOsaka + "\n"},
        MalformedCase{"SectionTwice", "[Config]\nSelShop=1\n[Other]\nA=1\n[Config]\nSelShop=2\nSelArea=01\n",
                      "au", {1},
                      "[Config]\nSelShop=1\n[Other]\nA=1\n[Config]\nSelShop=2\nSelArea=" + Area({1}) +
                          "\n"},
        MalformedCase{"BrokenSectionHeaders", "[\n[]\n]\n[Config]\nSelShop=2\n", "softbank", {},
                      "[\n[]\n]\n[Config]\nSelShop=2\nSelArea=" + Area({}) + "\n"}),
    [](const ::testing::TestParamInfo<MalformedCase>& info) { return info.param.name; });

TEST_F(WindowTest, SettingsFileThatIsAFolderIsLeftAlone) {
  std::filesystem::create_directories(settings / kIniFileName / "inside");
  TakeLoggedMessages();
  OpenWindow();
  EXPECT_TRUE(CarrierButton("docomo")->GetValue());
  EXPECT_EQ(PrefectureList()->GetSelection(), 0);
  ClickItem(PrefectureList(), 12);
  window->Close();
  ASSERT_TRUE(WaitUntilClosed());
  EXPECT_TRUE(std::filesystem::is_directory(settings / kIniFileName / "inside"));
  ExpectNothingShown(*dialogs);
}

// Files of random bytes, the same ones every time. Two in three are lines of the
// format's own pieces (sections, entries, quotes, line breaks) with random bytes thrown
// in, some as UTF-8 with its mark or as UTF-16, so that the parts of the format meet in
// odd ways; the others are noise.
std::string RandomFile(std::mt19937& random) {
  auto pick = [&random](const std::vector<std::string>& from) {
    return from[random() % from.size()];
  };
  auto noise = [&random](std::size_t most) {
    std::string bytes(random() % (most + 1), '\0');
    for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
    return bytes;
  };
  if (random() % 3 == 0) return noise(2000);

  static const std::vector<std::string> sections = {"Config", " config ", "Hosts", "HOSTS", "", "Other"};
  static const std::vector<std::string> keys = {"SelShop", "SelArea", "selarea", " SelShop ", "Au",
                                                "Docomo", "SoftBank", "CaFile", "", "Note"};
  static const std::vector<std::string> values = {"1", "2", "\"1\"", "0101", "\"0101", "-1", "",
                                                  "http://127.0.0.1:1", "\"http://127.0.0.1:2\"",
                                                  " https://localhost ", "\x83\x5C", "\"\""};
  static const std::vector<std::string> breaks = {"\n", "\n", "\r\n", "\r\n", "\r", ""};
  std::string text;
  const int lines = static_cast<int>(random() % 40);
  for (int line = 0; line < lines; ++line) {
    switch (random() % 7) {
      case 0:
      case 1: text += "[" + pick(sections) + (random() % 5 ? "]" : ""); break;
      case 2: text += noise(40); break;
      default: text += pick(keys) + (random() % 8 ? "=" : "") + pick(values); break;
    }
    if (random() % 10 == 0) text.insert(random() % (text.size() + 1), noise(3));
    text += pick(breaks);
  }
  switch (random() % 4) {
    case 0: return "\xEF\xBB\xBF" + text;
    case 1: {
      std::u16string units(text.begin(), text.end());
      if (random() % 2) units += char16_t(0xD800 + random() % 0x800);  // a lone surrogate
      return Utf16File(units) + (random() % 4 ? "" : "\x01");
    }
    default: return text;
  }
}

// Each file is read and written through the settings functions: the choice written is
// the one read back, and writing it again changes no byte. Every fifth one is also
// opened in the window, which shows the choice read, and closed after a change, which
// the file then holds.
TEST_F(WindowTest, RandomSettingsFilesNeverStopTheWindow) {
  std::mt19937 random(20240611);
  const SavedChoices written{2, Area({0, 12, 46})};
  int windowRuns = 0;
  int choicesFound = 0;  // files from which a choice was read
  int hostsFound = 0;    // and those that named a service
  for (int i = 0; i < 300; ++i) {
    const std::string bytes = RandomFile(random);
    SCOPED_TRACE("file " + std::to_string(i) + " of " + std::to_string(bytes.size()) + " bytes");
    const auto file = settings / kIniFileName;
    WriteBytes(file, bytes);
    TakeLoggedMessages();

    const auto found = ReadChoices(file);
    ASSERT_TRUE(found);
    if (found->carrier != 0 || !found->prefectures.empty()) ++choicesFound;
    if (!ReadHostSettings(file).baseUrls.empty()) ++hostsFound;
    ASSERT_TRUE(WriteChoices(file, written));
    const auto readBack = ReadChoices(file);
    ASSERT_TRUE(readBack);
    EXPECT_EQ(readBack->carrier, written.carrier);
    EXPECT_EQ(readBack->prefectures, written.prefectures);
    const std::string once = ReadBytes(file);
    ASSERT_TRUE(WriteChoices(file, written));
    EXPECT_EQ(ReadBytes(file), once);

    if (i % 5 == 0) {
      ++windowRuns;
      WriteBytes(file, bytes);
      OpenWindow();
      const long carrier = found->carrier >= 0 && found->carrier < 3 ? found->carrier : 0;
      EXPECT_EQ(&window->SelectedCarrier() - Carriers().data(), carrier);
      std::string ticks;
      for (std::size_t item = 0; item < 47; ++item) {
        ticks += item < found->prefectures.size() && found->prefectures[item] == '1' ? '1' : '0';
        EXPECT_EQ(PrefectureList()->IsChecked(item), ticks.back() == '1') << "item " << item;
      }
      ClickItem(PrefectureList(), 30);
      ticks[30] = ticks[30] == '1' ? '0' : '1';
      window->Close();
      ASSERT_TRUE(WaitUntilClosed());
      const auto saved = ReadChoices(file);
      ASSERT_TRUE(saved);
      EXPECT_EQ(saved->carrier, carrier);
      EXPECT_EQ(saved->prefectures, ticks);
    }
    ExpectNothingShown(*dialogs);
  }
  EXPECT_EQ(windowRuns, 60);
  // The files did reach the entries, not only the parts that mean nothing.
  EXPECT_GE(choicesFound, 30);
  EXPECT_GE(hostsFound, 10);
}

}  // namespace
}  // namespace corvane::app::testing
