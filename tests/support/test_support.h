// What the tests share: the test certificate authority, temporary folders, file bytes,
// environment variables and code page 932 literals.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The folder of the tests' sources, tests/, for the files the tests read.
std::filesystem::path TestSourceFolder();
// A carrier's answer as recorded from its service: tests/collectors/CARRIER/fixtures/NAME.
std::string CarrierFixture(std::string_view carrier, std::string_view name);

// Whether the tests' servers speak HTTPS. The Windows build's serve plain HTTP only: its
// cpp-httplib has no OpenSSL, and under Wine the system's TLS is no test of certificate
// checks anyway.
#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
inline constexpr bool kServersSpeakTls = true;
#else
inline constexpr bool kServersSpeakTls = false;
#endif
// Whether a test runs over HTTPS: false, and true where the servers speak it.
inline std::vector<bool> TlsModes() {
  return kServersSpeakTls ? std::vector<bool>{false, true} : std::vector<bool>{false};
}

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
// The names of the files in a folder, in order.
std::vector<std::string> FilesIn(const std::filesystem::path& folder);

// Sets environment variables for one scope and puts the old values back; a null value
// removes the variable.
class ScopedEnvironment {
 public:
  ScopedEnvironment() = default;
  ScopedEnvironment(const std::string& name, const char* value) { Set(name, value); }
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
  void Set(const std::string& name, const char* value);

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

// A UTF-8 literal as code page 932 bytes.
inline std::string Sj(std::string_view utf8) { return codepage::Sjis(utf8); }

}  // namespace corvane::testing
