// The settings file and its folder, without the window.
#include <cstdlib>
#include <map>

#include "app/settings.h"
#include "app_test_support.h"

namespace corvane::app::testing {
namespace {

using corvane::testing::ReadBytes;
using corvane::testing::WriteBytes;

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(SettingsFolder, IsTheProgramsFolderWhenItCanBeWritten) {
  TempDir program;
  EXPECT_EQ(SettingsFolderBeside(program.Path()), program.Path());
}

TEST(SettingsFolder, FallsBackToTheUsersConfigurationFolderAndMakesIt) {
  TempDir home;
  const std::filesystem::path unwritable = home / "no-such-program-folder";
  {
    ScopedEnv xdg("XDG_CONFIG_HOME", (home / "xdg").c_str());
    const auto folder = SettingsFolderBeside(unwritable);
    EXPECT_EQ(folder, home / "xdg" / "corvane");
    EXPECT_TRUE(std::filesystem::is_directory(folder));
  }
  for (const char* emptyOrUnset : {"", static_cast<const char*>(nullptr)}) {
    ScopedEnv homeVariable("HOME", home.Path().c_str());
    ScopedEnv xdg("XDG_CONFIG_HOME", emptyOrUnset);
    const auto folder = SettingsFolderBeside(unwritable);
    EXPECT_EQ(folder, home / ".config" / "corvane");
    EXPECT_TRUE(std::filesystem::is_directory(folder));
  }
}

TEST(SettingsFolder, CanBeNamedByTheEnvironment) {
  TempDir chosen;
  ScopedEnv variable(kSettingsDirVariable, chosen.Path().c_str());
  EXPECT_EQ(SettingsFolder(), chosen.Path());
}

TEST(SettingsFile, ReadsNothingWithoutAFileAndDefaultsForMissingKeys) {
  TempDir folder;
  EXPECT_FALSE(ReadChoices(folder / kIniFileName));
  WriteBytes(folder / kIniFileName, "[Other]\nSelShop=2\n");
  const auto choices = ReadChoices(folder / kIniFileName);
  ASSERT_TRUE(choices);
  EXPECT_EQ(choices->carrier, 0);
  EXPECT_EQ(choices->prefectures, "");
}

TEST(SettingsFile, WritingReplacesTheChoiceAndKeepsEverythingElse) {
  TempDir folder;
  const auto file = folder / kIniFileName;
  const std::string others =
      "[Hosts]\nCaFile=C:\\ca.pem\n[Memo]\nNote=" + corvane::testing::Sj("東京の店") + "\n";
  WriteBytes(file, "[Config]\nSelShop=2\nSelArea=111\nExtra=kept\n" + others);
  ASSERT_TRUE(WriteChoices(file, {1, "0101"}));
  EXPECT_EQ(ReadBytes(file), "[Config]\nSelShop=1\nSelArea=0101\nExtra=kept\n" + others);
}

TEST(SettingsFile, WritingIntoAMissingFolderFailsQuietly) {
  TempDir folder;
  TakeLoggedMessages();
  EXPECT_FALSE(WriteChoices(folder / "missing" / kIniFileName, {0, "0"}));
  EXPECT_TRUE(TakeLoggedMessages().empty());
}

struct HostsCase {
  const char* name;
  std::string hosts;  // lines of the section Hosts
  std::map<std::string_view, std::string> baseUrls;  // by carrier key; others keep the default
  std::string caFile;  // relative to the settings folder; empty: none
};

class HostSettingsRead : public ::testing::TestWithParam<HostsCase> {};

TEST_P(HostSettingsRead, OverridesOnlyWithUsableValues) {
  const HostsCase& c = GetParam();
  TempDir folder;
  WriteBytes(folder / kIniFileName, "[Config]\nSelShop=0\n[Hosts]\n" + c.hosts);
  const HostSettings settings = ReadHostSettings(folder / kIniFileName);
  EXPECT_EQ(settings.baseUrls, c.baseUrls);
  if (c.caFile.empty()) {
    EXPECT_TRUE(settings.caFile.empty());
  } else {
    EXPECT_EQ(settings.caFile, folder / c.caFile);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostSettingsRead,
    ::testing::Values(
        HostsCase{"None", "", {}, ""},
        HostsCase{"AllThree",
                  "Docomo=http://127.0.0.1:1\nAu=https://localhost:2/\nSoftBank=http://sb.test\n",
                  {{"docomo", "http://127.0.0.1:1"},
                   {"au", "https://localhost:2"},
                   {"softbank", "http://sb.test"}},
                  ""},
        HostsCase{"BadValuesIgnored",
                  "Docomo=ftp://127.0.0.1\nAu=http://127.0.0.1/path\nSoftBank=127.0.0.1:80\n",
                  {}, ""},
        HostsCase{"BadPortIgnored", "Au=http://127.0.0.1:99999\n", {}, ""},
        HostsCase{"RelativeCaFile", "CaFile=certs/ca.pem\n", {}, "certs/ca.pem"},
        HostsCase{"AbsoluteCaFile", "CaFile=/etc/corvane/ca.pem\n", {},
                  "/etc/corvane/ca.pem"}),
    [](const ::testing::TestParamInfo<HostsCase>& info) { return info.param.name; });

}  // namespace
}  // namespace corvane::app::testing
