/*
 * Shared test helpers. Certificate paths are built once from a compile-time folder. TempDir makes
 * and removes a randomly named folder. Files are read and written as raw bytes. ScopedEnvironment
 * restores each variable to its value before the first Set. Folder listings come back sorted.
 */
#include "support/test_support.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "common/file_path.h"

namespace corvane::testing {

const TestCertificates& Certificates() {
  // A function-local static is built on first use only, and its initialisation is thread-safe.
  static const TestCertificates certificates = [] {
    const std::filesystem::path dir = CORVANE_TEST_CERT_DIR;
    return TestCertificates{dir / "ca.pem",
                            {dir / "server.pem", dir / "server.key"},
                            {dir / "rogue-server.pem", dir / "rogue-server.key"}};
  }();
  return certificates;
}

std::filesystem::path TestSourceFolder() { return CORVANE_TEST_SOURCE_DIR; }

std::string CarrierFixture(std::string_view carrier, std::string_view name) {
  return ReadBytes(TestSourceFolder() / "collectors" / carrier / "fixtures" / name);
}

TempDir::TempDir() {
  std::random_device random;
  const auto base = std::filesystem::temp_directory_path();
  // create_directory returns false when the name already exists, so another random name is tried,
  // up to 100 times, before throwing.
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = base / ("corvane-test-" + std::to_string(random()));
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("no temporary folder could be made");
}

TempDir::~TempDir() {
  // The error_code overload keeps the destructor from throwing when removal fails.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  // Binary mode keeps bytes such as CR LF unchanged; an unopenable file yields an empty string.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void ScopedEnvironment::Set(const std::string& name, const char* value) {
  // Only the first Set of a name saves its old value, so later Sets still restore what was there
  // before the scope.
  if (!saved_.contains(name)) {
    const char* old = std::getenv(name.c_str());
    saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
  }
#ifdef _WIN32
  _putenv_s(name.c_str(), value ? value : "");  // an empty value removes it
#else
  if (value) {
    ::setenv(name.c_str(), value, 1);
  } else {
    ::unsetenv(name.c_str());
  }
#endif
}

ScopedEnvironment::~ScopedEnvironment() {
  // Each name is already in saved_, so these Set calls save nothing new.
  for (const auto& [name, value] : saved_) Set(name, value ? value->c_str() : nullptr);
}

std::vector<std::string> FilesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(Utf8FromPath(entry.path().filename()));
  }
  // directory_iterator gives no set order, so sorting makes the listing comparable.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace corvane::testing
