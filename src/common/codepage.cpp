#include "common/codepage.h"

#include <iconv.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace corvane::codepage {
namespace {

// One open iconv conversion, closed when it goes out of scope.
class Converter {
 public:
  Converter(const char* to, const char* from) : handle_(iconv_open(to, from)) {
    if (handle_ == reinterpret_cast<iconv_t>(-1)) {
      throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " + to);
    }
  }
  ~Converter() { iconv_close(handle_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts `input` as one whole; how many bytes it wrote to `output`, or 0 when the
  // input has no form in the target (or does not fit).
  std::size_t Convert(const char* input, std::size_t inputSize, char* output,
                      std::size_t outputSize) {
    iconv(handle_, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
    char* in = const_cast<char*>(input);
    char* out = output;
    std::size_t inLeft = inputSize;
    std::size_t outLeft = outputSize;
    if (iconv(handle_, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1) ||
        inLeft != 0) {
      return 0;
    }
    return outputSize - outLeft;
  }

 private:
  iconv_t handle_;
};

// The code page 932 form of one UTF-16 code unit: 0, 1 or 2 bytes.
struct Form {
  unsigned char size = 0;
  char bytes[2] = {};
};

// The form of every BMP code unit, converted a block of 256 units at a time, the first
// time a unit of the block is looked up: a run's text touches a few dozen of the 256
// blocks, and one iconv call per unit for all 65,536 took most of a short run's CPU.
// glibc's CP932 also takes the look-alikes that Windows text often carries (WAVE DASH,
// MINUS SIGN, the Latin-1 cent, pound and not signs, YEN SIGN, OVERLINE, ...) to their
// code page 932 counterparts, so they do too. Safe to use from several threads.
class EncodeTable {
 public:
  const Form& operator[](std::uint16_t unit) {
    const unsigned block = unit >> 8;
    if (!built_[block].load(std::memory_order_acquire)) Build(block);
    return forms_[unit];
  }

 private:
  // Kept out of line, so that a look-up stays a few instructions.
  [[gnu::noinline]] void Build(unsigned block) {
    std::lock_guard lock(mutex_);
    if (built_[block].load(std::memory_order_relaxed)) return;
    for (std::uint32_t unit = block << 8; unit <= (block << 8 | 0xFF); ++unit) {
      if (unit >= 0xD800 && unit <= 0xDFFF) {
        continue;  // half of a surrogate pair: no character on its own
      }
      const char input[2] = {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
      char output[8];
      const std::size_t size = converter_.Convert(input, sizeof input, output, sizeof output);
      if (size == 1 || size == 2) {
        Form& form = forms_[unit];
        form.size = static_cast<unsigned char>(size);
        form.bytes[0] = output[0];
        form.bytes[1] = output[1];
      }
    }
    built_[block].store(true, std::memory_order_release);
  }

  Converter converter_{"CP932", "UTF-16LE"};
  std::mutex mutex_;  // guards the converter and the building of a block
  std::array<std::atomic<bool>, 0x100> built_{};
  std::array<Form, 0x10000> forms_{};
};

// Out of line for the same reason: the table opens its converter when it is made.
[[gnu::noinline]] std::unique_ptr<EncodeTable> MakeEncodeTable() {
  return std::make_unique<EncodeTable>();
}

EncodeTable& Encoding() {
  static const std::unique_ptr<EncodeTable> table = MakeEncodeTable();
  return *table;
}

bool IsLeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

bool IsTrailByte(unsigned char byte) {
  return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
}

constexpr char16_t kReplacement = 0xFFFD;

// The code unit of every one-byte character (index = the byte) and of every two-byte
// character (index = lead byte * 256 + trail byte); U+FFFD where code page 932 has no
// character. Byte 0 is the only entry that maps to U+0000.
using DecodeTable = std::array<char16_t, 0x10000>;

std::unique_ptr<const DecodeTable> BuildDecodeTable() {
  auto table = std::make_unique<DecodeTable>();
  table->fill(kReplacement);
  Converter converter("UTF-16LE", "CP932");
  auto decode = [&](const char* input, std::size_t size, std::size_t index) {
    char output[8];
    if (converter.Convert(input, size, output, sizeof output) == 2) {
      (*table)[index] = static_cast<char16_t>(static_cast<unsigned char>(output[0]) |
                                              static_cast<unsigned char>(output[1]) << 8);
    }
  };
  for (unsigned byte = 0; byte <= 0xFF; ++byte) {
    if (!IsLeadByte(static_cast<unsigned char>(byte))) {
      const char input[1] = {static_cast<char>(byte)};
      decode(input, 1, byte);
    }
  }
  for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
    if (!IsLeadByte(static_cast<unsigned char>(lead))) {
      continue;
    }
    for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
      if (IsTrailByte(static_cast<unsigned char>(trail))) {
        const char input[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        decode(input, 2, lead << 8 | trail);
      }
    }
  }
  return table;
}

const DecodeTable& Decoding() {
  static const std::unique_ptr<const DecodeTable> table = BuildDecodeTable();
  return *table;
}

void AppendUtf8(char16_t unit, std::string& out) {
  if (unit < 0x80) {
    out.push_back(static_cast<char>(unit));
  } else if (unit < 0x800) {
    out.push_back(static_cast<char>(0xC0 | unit >> 6));
    out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | unit >> 12));
    out.push_back(static_cast<char>(0x80 | (unit >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
  }
}

}  // namespace

std::string FromCodeUnit(std::uint16_t unit) {
  const Form& form = Encoding()[unit];
  return std::string(form.bytes, form.size);
}

bool IsUtf8(std::string_view bytes) {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
      ++pos;
    } else if (!NextUtf8CodePoint(bytes, pos)) {
      return false;
    }
  }
  return true;
}

std::string Sjis(std::string_view utf8) {
  EncodeTable& table = Encoding();
  std::string out;
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const std::optional<char32_t> codePoint = NextUtf8CodePoint(utf8, pos);
    if (!codePoint) ++pos;  // a malformed byte is taken alone
    const Form form = codePoint && *codePoint <= 0xFFFF
                          ? table[static_cast<std::uint16_t>(*codePoint)]
                          : Form{};
    if (form.size == 0) {
      out.push_back('?');
    } else {
      out.append(form.bytes, form.size);
    }
  }
  return out;
}

std::string ToUtf8(std::string_view sjis) {
  const DecodeTable& table = Decoding();
  std::string out;
  out.reserve(sjis.size() * 3 / 2 + 1);
  std::size_t pos = 0;
  while (pos < sjis.size()) {
    const auto first = static_cast<unsigned char>(sjis[pos]);
    if (IsLeadByte(first) && pos + 1 < sjis.size() &&
        IsTrailByte(static_cast<unsigned char>(sjis[pos + 1]))) {
      AppendUtf8(table[first << 8 | static_cast<unsigned char>(sjis[pos + 1])], out);
      pos += 2;
    } else {
      // A lead byte without its trail byte has no character either.
      AppendUtf8(IsLeadByte(first) ? kReplacement : table[first], out);
      pos += 1;
    }
  }
  return out;
}

}  // namespace corvane::codepage
