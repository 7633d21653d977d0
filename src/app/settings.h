// The settings file qmr.ini and the folder it lives in.
//
//   [Config]
//   SelShop=1                                        carrier: 0 docomo, 1 au, 2 SoftBank
//   SelArea=0000000000001000000000000010000000000000000  one "1" or "0" per prefecture
//   OutputFormat=geojson                             the format chosen last: csv (when
//                                                    missing or unknown), csv-utf8, geojson
//
//   [Hosts]                                          optional, only ever read
//   Au=http://127.0.0.1:8080                         a carrier's base address
//   CaFile=/path/to/ca.pem                           extra trust anchors for HTTPS
//
// The format is that of the Windows profile functions: section and key names are
// compared without regard to case, keys and values are trimmed, one pair of double or
// of single quotes around a value is dropped (SelShop="1" and SelShop='1' are 1), and
// the first entry of a key counts. Lines that are neither a section nor an entry (no "=", an empty key) are
// skipped, whatever bytes they hold. The text is taken byte for byte, whatever its code page; a file that begins with the
// UTF-16 little-endian byte order mark is read and written as UTF-16.
//
// The window writes only SelShop, SelArea and OutputFormat, the last one only once a
// format other than csv has been chosen; every other line and byte of the file stays as
// it is, line breaks included. A new file breaks its lines as the system does: CR LF on
// Windows, LF elsewhere.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "run/output_format.h"

namespace corvane::app {

// The settings file, in the settings folder.
inline constexpr char kIniFileName[] = "qmr.ini";
// The download file that earlier versions kept beside the settings file; a run removes
// one that was left behind.
inline constexpr char kOldDownloadFileName[] = "tmp.dat";
// Names the settings folder, in place of the rule below.
inline constexpr char kSettingsDirVariable[] = "CORVANE_SETTINGS_DIR";

// The folder of qmr.ini: $CORVANE_SETTINGS_DIR when it is set; else the
// folder of the executable when it can be written; else the user's configuration folder
// (see SettingsFolderBeside).
std::filesystem::path SettingsFolder();

// `programFolder` when it can be written; otherwise the user's own folder, created when
// missing: on Linux $XDG_CONFIG_HOME/corvane, or ~/.config/corvane when XDG_CONFIG_HOME
// is unset or empty; on Windows %APPDATA%\Corvane.
std::filesystem::path SettingsFolderBeside(const std::filesystem::path& programFolder);

// The choices as they stand in the section Config.
struct SavedChoices {
  long carrier = 0;         // SelShop: the carrier's position; 0 when missing or not a number
  std::string prefectures;  // SelArea: "1" or "0" per prefecture; empty when missing
  OutputFormat format = OutputFormat::Csv;  // OutputFormat: csv when missing or unknown
};

// Nothing when the file does not exist or cannot be read (not a regular file, larger
// than 16 MiB).
std::optional<SavedChoices> ReadChoices(const std::filesystem::path& iniFile);

// Writes SelShop and SelArea into the section Config, and OutputFormat when the file
// has it or the format is not csv, and keeps everything else in the file; the file is
// replaced in one step. False when the file could not be written, or
// exists but could not be read (it is then left alone); nothing is reported to the user.
bool WriteChoices(const std::filesystem::path& iniFile, const SavedChoices& choices);

// What a run takes from the section Hosts: the carriers' base addresses, by carrier key,
// where a key names a usable scheme://host[:port], and the extra trust anchors (a
// relative name counts from the settings file's folder).
struct HostSettings {
  std::map<std::string_view, std::string> baseUrls;
  std::filesystem::path caFile;
};
HostSettings ReadHostSettings(const std::filesystem::path& iniFile);

}  // namespace corvane::app
