#include "common/codepage.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

namespace corvane::codepage {
namespace {

struct CodePair {
  std::uint16_t from;
  std::uint16_t to;
};

// kEncodePairs and kDecodePairs, generated at build time from glibc's CP932 (see
// tools/generate_codepage_table.cpp): the same bytes on every system Corvane runs on.
// glibc also takes the look-alikes that Windows text often carries (WAVE DASH, MINUS
// SIGN, the Latin-1 cent, pound and not signs, YEN SIGN, OVERLINE, ...) to their code
// page 932 counterparts, so they do too.
#include "codepage_table.inc"

// The code page 932 form of one UTF-16 code unit: 0, 1 or 2 bytes.
struct Form {
  unsigned char size = 0;
  char bytes[2] = {};
};

using EncodeTable = std::array<Form, 0x10000>;

std::unique_ptr<const EncodeTable> BuildEncodeTable() {
  auto table = std::make_unique<EncodeTable>();
  for (const CodePair& pair : kEncodePairs) {
    Form& form = (*table)[pair.from];
    if (pair.to > 0xFF) {
      form.size = 2;
      form.bytes[0] = static_cast<char>(pair.to >> 8);
      form.bytes[1] = static_cast<char>(pair.to & 0xFF);
    } else {
      form.size = 1;
      form.bytes[0] = static_cast<char>(pair.to);
    }
  }
  return table;
}

const EncodeTable& Encoding() {
  static const std::unique_ptr<const EncodeTable> table = BuildEncodeTable();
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
  for (const CodePair& pair : kDecodePairs) (*table)[pair.from] = pair.to;
  return table;
}

const DecodeTable& Decoding() {
  static const std::unique_ptr<const DecodeTable> table = BuildDecodeTable();
  return *table;
}

}  // namespace

std::string FromCodeUnit(std::uint16_t unit) {
  const Form& form = Encoding()[unit];
  return std::string(form.bytes, form.size);
}

bool ReadsBack(std::uint16_t unit) {
  const Form& form = Encoding()[unit];
  if (form.size == 0) return false;
  const auto first = static_cast<unsigned char>(form.bytes[0]);
  const unsigned index =
      form.size == 1 ? first : first << 8 | static_cast<unsigned char>(form.bytes[1]);
  return Decoding()[index] == unit;
}

bool IsUtf8(std::string_view bytes) {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    // Pages are mostly ASCII: eight bytes without a high bit are passed at once.
    std::uint64_t eight = 0;
    if (bytes.size() - pos >= sizeof eight) {
      std::memcpy(&eight, bytes.data() + pos, sizeof eight);
      if ((eight & 0x8080808080808080u) == 0) {
        pos += sizeof eight;
        continue;
      }
    }
    if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
      ++pos;
    } else if (!NextUtf8CodePoint(bytes, pos)) {
      return false;
    }
  }
  return true;
}

std::string Sjis(std::string_view utf8) {
  const EncodeTable& table = Encoding();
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
