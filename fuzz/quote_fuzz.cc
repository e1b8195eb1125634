// Feeds arbitrary bytes to Go-style quoting and to the JSON string writer.
// Quoting must round-trip and give printable ASCII or valid UTF-8 only;
// unquoting anything must not crash and must give valid UTF-8 for an
// interpreted literal without escapes; the JSON text must be valid UTF-8
// without raw control bytes, between double quotes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "pkg/golang/quote.h"
#include "pkg/json/json.h"

namespace {

// Whether `s` is valid UTF-8 (no surrogates, nothing above U+10FFFF, no
// overlong forms).
bool ValidUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    unsigned char c = s[i];
    size_t n;
    unsigned min;
    unsigned r;
    if (c < 0x80) { ++i; continue; }
    if (c >= 0xc2 && c <= 0xdf) { n = 1; min = 0x80; r = c & 0x1f; }
    else if (c >= 0xe0 && c <= 0xef) { n = 2; min = 0x800; r = c & 0x0f; }
    else if (c >= 0xf0 && c <= 0xf4) { n = 3; min = 0x10000; r = c & 0x07; }
    else return false;
    for (size_t k = 1; k <= n; ++k) {
      if (i + k >= s.size()) return false;
      unsigned char b = s[i + k];
      if ((b & 0xc0) != 0x80) return false;
      r = (r << 6) | (b & 0x3f);
    }
    if (r < min || r > 0x10ffff || (r >= 0xd800 && r <= 0xdfff)) return false;
    i += n + 1;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);

  std::string q = golang::Quote(text);
  if (q.size() < 2 || q.front() != '"' || q.back() != '"' || !ValidUtf8(q)) abort();
  for (unsigned char c : q)
    if (c < 0x20 || c == 0x7f) abort();
  std::optional<std::string> back = golang::Unquote(q);
  if (!back || *back != text) abort();

  std::optional<std::string> u = golang::Unquote(text);
  if (u && !text.empty() && text[0] == '`' && u->find('\r') != std::string::npos) abort();
  if (u && !text.empty() && text[0] == '"' && text.find('\\') == std::string_view::npos &&
      !ValidUtf8(*u))
    abort();

  std::string js;
  json::AppendString(&js, text);
  if (js.size() < 2 || js.front() != '"' || js.back() != '"' || !ValidUtf8(js)) abort();
  for (unsigned char c : js)
    if (c < 0x20) abort();
  return 0;
}
