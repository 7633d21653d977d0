// What the tests share: the test certificate authority, temporary folders, file bytes
// and code page 932 literals.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/codepage.h"
#include "serve/local_server.h"

namespace corvane::testing {

// The tests' own certificate authority and the certificates it signed for 127.0.0.1.
struct TestCertificates {
  std::filesystem::path caFile;  // trust anchor for clients
  serve::TlsFiles server;        // signed by caFile
  serve::TlsFiles rogueServer;   // signed by an authority nobody trusts
};
const TestCertificates& Certificates();

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

std::string ReadBytes(const std::filesystem::path& file);
void WriteBytes(const std::filesystem::path& file, std::string_view bytes);

// A UTF-8 literal as code page 932 bytes.
inline std::string Sj(std::string_view utf8) { return codepage::Sjis(utf8); }

}  // namespace corvane::testing
