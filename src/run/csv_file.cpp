#include "run/csv_file.h"

#include <array>

#include "common/codepage.h"

namespace corvane {

namespace {

constexpr std::array<std::string_view, 13> kDocomoHeader = {
    "ショップID", "ショップ名", "郵便番号", "住所", "電話番号1", "電話番号2", "FAX番号",
    "営業時間", "定休日", "対応設備", "緯度（世界測地系）", "経度（世界測地系）", "詳細ページ"};

constexpr std::array<std::string_view, 29> kAuHeader = {
    "ショップID", "ショップ名", "郵便番号", "住所", "最寄駅から距離", "フリーコール",
    "電話番号", "営業時間", "定休日", "臨時営業時間変更", "iPhone取り扱い", "iPad取り扱い",
    "iPhone・iPad修理サービス ", "故障受付", "料金収納", "下取り受付",
    "スマートフォン・タブレット教室", "手話サポート", "外国語通訳応対", "外国語スタッフ応対",
    "駐車場", "駐車場台数", "障害者用駐車場", "バリアフリー出入口", "バリアフリートイレ",
    "キッズコーナー", "緯度", "経度", "詳細ページURL"};

constexpr std::array<std::string_view, 28> kSoftBankHeader = {
    "ショップID", "ショップ名", "ショップ名カナ", "郵便番号", "住所", "電話番号", "FAX番号",
    "最寄り駅／アクセス", "営業時間", "定休日", "臨時情報", "運営会社", "駐車場",
    "障がい者用駐車場", "段差のない出入口", "車いす対応トイレ", "キッズコーナー",
    "iPad 取り扱い", "Apple Watch 取り扱い", "Pepper販売", "Y!mobile取り扱い",
    "スマホアドバイザー対応", "光クルー対応", "スマホ教室", "iPhone / iPad 修理取次サービス",
    "緯度（世界測地系）", "経度（世界測地系）", "詳細ページURL"};

template <std::size_t N>
std::string JoinHeader(const std::array<std::string_view, N>& names) {
  std::string line;
  for (std::size_t i = 0; i < N; ++i) {
    if (i > 0) line += ',';
    line += '"';
    line += codepage::Sjis(names[i]);
    line += '"';
  }
  return line;
}

}  // namespace

const std::string& HeaderLine(Carrier carrier) {
  static const std::array<std::string, 3> lines = {
      JoinHeader(kDocomoHeader), JoinHeader(kAuHeader), JoinHeader(kSoftBankHeader)};
  return lines[static_cast<int>(carrier)];
}

std::string FormatRow(const std::string* fields, int count) {
  std::string line;
  for (int i = 0; i < count; ++i) {
    line += '"';
    for (char c : fields[i]) {
      switch (c) {
        case '"': line += "\"\""; break;
        case '\0': break;
        case '\n': line += "\r\n"; break;
        default: line += c;
      }
    }
    line += "\",";
  }
  line += "\r\n";
  return line;
}

std::filesystem::path WithCsvExtension(const std::filesystem::path& chosen) {
  const std::string name = chosen.string();
  const auto separator = name.find_last_of('/');
  const auto dot = name.find_last_of('.');
  const bool hasExtension =
      dot != std::string::npos && (separator == std::string::npos || dot > separator);
  std::string extension = hasExtension ? name.substr(dot) : std::string();
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return extension == ".csv" ? chosen : std::filesystem::path(name + ".csv");
}

CsvFile::~CsvFile() { Close(); }

bool CsvFile::Open(const std::filesystem::path& path) {
  Close();
  failed_ = false;
  file_ = std::fopen(path.c_str(), "wb");
  return file_ != nullptr;
}

bool CsvFile::WriteLine(std::string_view line) {
  return WriteRaw(line) && WriteRaw("\r\n");
}

bool CsvFile::WriteRaw(std::string_view bytes) {
  if (file_ == nullptr || failed_) return false;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) failed_ = true;
  return !failed_;
}

bool CsvFile::Close() {
  if (file_ == nullptr) return !failed_;
  if (std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  return !failed_;
}

}  // namespace corvane
