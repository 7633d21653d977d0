#include "app/settings.h"

#include <system_error>

#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

#include "app/dialogs.h"
#include "carriers/carriers.h"
#include "common/url.h"

namespace corvane::app {

namespace {

// The section the window writes, and its keys: the carrier's position among the radio
// buttons, and one "1" or "0" per prefecture.
const wxString kConfigSection = "/Config/";
const wxString kCarrierKey = "SelShop";
const wxString kPrefecturesKey = "SelArea";
// The section only ever read: a base address per carrier, and extra trust anchors.
const wxString kHostsSection = "/Hosts/";
const wxString kCaFileKey = "CaFile";

// The file as a profile file: plain values, no escapes, no environment variables. Its
// bytes are taken one for one (Latin-1), so that text in any code page, such as
// Shift-JIS comments of the user's, is written back unchanged.
std::unique_ptr<wxFileConfig> OpenProfile(const std::filesystem::path& iniFile) {
  auto config = std::make_unique<wxFileConfig>(
      wxEmptyString, wxEmptyString, FromPath(iniFile), wxEmptyString,
      wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_NO_ESCAPE_CHARACTERS, wxConvISO8859_1);
  config->SetExpandEnvVars(false);
  return config;
}

std::filesystem::path UserConfigFolder() {
  wxString base;
  if (!wxGetEnv("XDG_CONFIG_HOME", &base) || base.empty()) {
    base = wxGetHomeDir() + "/.config";
  }
  return ToPath(base) / "corvane";
}

}  // namespace

std::filesystem::path SettingsFolder() {
  wxString chosen;
  if (wxGetEnv(kSettingsDirVariable, &chosen) && !chosen.empty()) return ToPath(chosen);
  const wxFileName program(wxStandardPaths::Get().GetExecutablePath());
  return SettingsFolderBeside(ToPath(program.GetPath()));
}

std::filesystem::path SettingsFolderBeside(const std::filesystem::path& programFolder) {
  if (wxFileName::IsDirWritable(FromPath(programFolder))) return programFolder;
  const std::filesystem::path folder = UserConfigFolder();
  std::error_code ignored;  // a folder that cannot be made only means no settings are kept
  std::filesystem::create_directories(folder, ignored);
  return folder;
}

std::optional<SavedChoices> ReadChoices(const std::filesystem::path& iniFile) {
  std::error_code ignored;
  if (!std::filesystem::exists(iniFile, ignored)) return std::nullopt;
  wxLogNull quiet;
  const auto config = OpenProfile(iniFile);
  SavedChoices choices;
  long carrier = 0;
  if (config->Read(kConfigSection + kCarrierKey, wxString()).ToLong(&carrier)) {
    choices.carrier = carrier;
  }
  choices.prefectures = config->Read(kConfigSection + kPrefecturesKey, wxString()).mb_str(wxConvISO8859_1);
  return choices;
}

bool WriteChoices(const std::filesystem::path& iniFile, const SavedChoices& choices) {
  wxLogNull quiet;
  const auto config = OpenProfile(iniFile);
  const bool written = config->Write(kConfigSection + kCarrierKey, choices.carrier) &&
                       config->Write(kConfigSection + kPrefecturesKey,
                                     wxString(choices.prefectures.c_str(), wxConvISO8859_1)) &&
                       config->Flush();
  // Nothing is left to write on destruction, whether the flush worked or not.
  config->DisableAutoSave();
  return written;
}

HostSettings ReadHostSettings(const std::filesystem::path& iniFile) {
  HostSettings settings;
  std::error_code ignored;
  if (!std::filesystem::exists(iniFile, ignored)) return settings;
  wxLogNull quiet;
  const auto config = OpenProfile(iniFile);
  for (const Carrier& carrier : Carriers()) {
    const wxString key = wxString::FromUTF8(carrier.hostsKey.data(), carrier.hostsKey.size());
    const wxString value = config->Read(kHostsSection + key, wxString());
    if (const auto base = url::NormalizeBaseUrl(std::string(value.mb_str(wxConvISO8859_1)))) {
      settings.baseUrls[carrier.key] = *base;
    }
  }
  const wxString caFile = config->Read(kHostsSection + kCaFileKey, wxString());
  if (!caFile.empty()) {
    const std::string bytes(caFile.mb_str(wxConvISO8859_1));
    settings.caFile = iniFile.parent_path() / std::filesystem::path(bytes);
  }
  return settings;
}

}  // namespace corvane::app
