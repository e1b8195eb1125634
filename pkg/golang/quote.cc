#include "pkg/golang/quote.h"

#include <algorithm>
#include <cstdint>

#include "pkg/base/unicode.h"
#include "pkg/base/utf8.h"

namespace golang {

namespace {

using lumbra::AppendRune;
using lumbra::IsPrint;

const char kHex[] = "0123456789abcdef";

// Decodes the character at the start of `s` (not empty). Returns its length
// and stores the code point, or returns 0 when the first byte begins no
// valid sequence.
int DecodeValid(std::string_view s, char32_t* r) {
  size_t n;
  *r = lumbra::DecodeRune(s, &n);
  // The length matters because U+FFFD may also be genuine input: its own encoding takes three
  // bytes, so only an error rune of length 1 marks a bad byte.
  return *r == lumbra::kRuneError && n == 1 ? 0 : static_cast<int>(n);
}

// Writes exactly `digits` digits, highest first and padded with zeros: v = 7 with two digits uses
// shifts 4 and 0 and gives "07". Higher bits would be lost, so the caller must pick a width that
// holds v.
void AppendHexEscape(std::string* out, char kind, uint32_t v, int digits) {
  out->push_back('\\');
  out->push_back(kind);
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
    out->push_back(kHex[(v >> shift) & 0xF]);
  }
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads the escape sequence after a backslash at the start of `s` and
// appends its value. Returns the number of bytes read, 0 when invalid. Of the
// two quotes, only the literal's own (`quote`) may be escaped.
size_t ReadEscape(std::string_view s, char quote, std::string* out) {
  if (s.empty()) return 0;
  char c = s[0];
  switch (c) {
    case 'a': out->push_back('\a'); return 1;
    case 'b': out->push_back('\b'); return 1;
    case 'f': out->push_back('\f'); return 1;
    case 'n': out->push_back('\n'); return 1;
    case 'r': out->push_back('\r'); return 1;
    case 't': out->push_back('\t'); return 1;
    case 'v': out->push_back('\v'); return 1;
    case '\\': out->push_back('\\'); return 1;
    case '"':
    case '\'':
      if (c != quote) return 0;
      out->push_back(c);
      return 1;
    case 'x': case 'u': case 'U': {
      size_t n = c == 'x' ? 2 : c == 'u' ? 4 : 8;
      // The count includes the letter itself, so s[1] to s[n] are in range below.
      if (s.size() < 1 + n) return 0;
      uint32_t v = 0;
      for (size_t i = 1; i <= n; i++) {
        int h = HexValue(s[i]);
        if (h < 0) return 0;
        // Eight digits fill the 32 bits exactly, so the shift loses nothing before the range
        // check.
        v = v << 4 | static_cast<uint32_t>(h);
      }
      if (c == 'x') {
        out->push_back(static_cast<char>(v));
      } else {
        // Surrogates and values above U+10FFFF are not valid code points.
        if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
        AppendRune(out, v);
      }
      return 1 + n;
    }
    case '0': case '1': case '2': case '3':
    case '4': case '5': case '6': case '7': {
      if (s.size() < 3) return 0;
      uint32_t v = 0;
      for (size_t i = 0; i < 3; i++) {
        if (s[i] < '0' || s[i] > '7') return 0;
        v = v << 3 | static_cast<uint32_t>(s[i] - '0');
      }
      // Three octal digits reach 511, but the value must fit a byte: \377 is 255 and passes, \400
      // is 256 and fails.
      if (v > 255) return 0;
      out->push_back(static_cast<char>(v));
      return 3;
    }
    default:
      return 0;
  }
}

// The value of the body of a "..." literal, or of a '...' literal, which
// holds at most one character.
std::optional<std::string> UnquoteInterpreted(std::string_view body,
                                              char quote) {
  std::string out;
  out.reserve(body.size());
  size_t i = 0;
  int chars = 0;
  while (i < body.size()) {
    // Each round consumes one character or one whole escape, so counting rounds counts characters.
    if (quote == '\'' && ++chars > 1) return std::nullopt;
    char c = body[i];
    if (c == quote || c == '\n') return std::nullopt;
    if (c == '\\') {
      // A backslash at the very end leaves an empty view, which ReadEscape refuses.
      size_t n = ReadEscape(body.substr(i + 1), quote, &out);
      if (n == 0) return std::nullopt;
      i += 1 + n;
      continue;
    }
    char32_t r;
    int n = DecodeValid(body.substr(i), &r);
    if (n == 0) {
      AppendRune(&out, lumbra::kRuneError);  // a stray byte reads as U+FFFD
      i++;
    } else {
      out.append(body.substr(i, n));
      i += n;
    }
  }
  return out;
}

}  // namespace

std::string Quote(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  out.push_back('"');
  size_t i = 0;
  while (i < s.size()) {
    char32_t r;
    int n = DecodeValid(s.substr(i), &r);
    if (n == 0) {
      // A byte escape keeps the exact value, so Unquote restores the same byte instead of U+FFFD.
      AppendHexEscape(&out, 'x', static_cast<unsigned char>(s[i]), 2);
      i++;
      continue;
    }
    // The quote and the backslash must be caught before the IsPrint test, which would let them
    // through bare and break the literal.
    switch (r) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '\a': out.append("\\a"); break;
      case '\b': out.append("\\b"); break;
      case '\f': out.append("\\f"); break;
      case '\n': out.append("\\n"); break;
      case '\r': out.append("\\r"); break;
      case '\t': out.append("\\t"); break;
      case '\v': out.append("\\v"); break;
      default:
        if (IsPrint(r)) {
          out.append(s.substr(i, n));
        } else if (r < 0x20) {
          AppendHexEscape(&out, 'x', r, 2);
        } else if (r < 0x10000) {
          AppendHexEscape(&out, 'u', r, 4);
        } else {
          AppendHexEscape(&out, 'U', r, 8);
        }
    }
    i += n;
  }
  out.push_back('"');
  return out;
}

std::optional<std::string> Unquote(std::string_view literal) {
  if (literal.size() < 2) return std::nullopt;
  char q = literal.front();
  if (literal.back() != q) return std::nullopt;
  std::string_view body = literal.substr(1, literal.size() - 2);
  if (q == '"') {
    // ASCII without escapes (nearly every import path) reads as it stands.
    bool plain = std::all_of(body.begin(), body.end(), [](char c) {
      unsigned char b = static_cast<unsigned char>(c);
      return b < 0x80 && b != '"' && b != '\\' && b != '\n';
    });
    if (plain) return std::string(body);
  }
  if (q == '"' || q == '\'') return UnquoteInterpreted(body, q);
  if (q != '`') return std::nullopt;
  if (body.find('`') != std::string_view::npos) return std::nullopt;
  std::string out;
  out.reserve(body.size());
  for (char c : body) {
    if (c != '\r') out.push_back(c);
  }
  return out;
}

}  // namespace golang
