/*
 * Builds JSON text in a string, adding commas and colons while the caller supplies the nesting.
 * Keys and values first go through BeforeValue, which reads a stack with one flag per open object
 * or array. Keys and string values share AppendString for quoting and escaping.
 */
#include "pkg/json/json.h"

#include "pkg/base/utf8.h"

namespace json {

namespace {

const char kHex[] = "0123456789abcdef";

}  // namespace

void AppendString(std::string* out, std::string_view s) {
  out->push_back('"');
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      switch (c) {
        case '"': out->append("\\\""); break;
        case '\\': out->append("\\\\"); break;
        case '\n': out->append("\\n"); break;
        case '\r': out->append("\\r"); break;
        case '\t': out->append("\\t"); break;
        default:
          if (c < 0x20 || c == '<' || c == '>' || c == '&') {
            out->append("\\u00");
            out->push_back(kHex[c >> 4]);
            out->push_back(kHex[c & 0xF]);
          } else {
            out->push_back(static_cast<char>(c));
          }
      }
      i++;
      continue;
    }
    size_t n;
    // The length tells a bad byte from a real U+FFFD, which takes three bytes and is copied
    // unchanged.
    if (lumbra::DecodeRune(s.substr(i), &n) == lumbra::kRuneError && n == 1) {
      out->append("\\ufffd");
      i++;
      continue;
    }
    // U+2028 and U+2029 are E2 80 A8 and E2 80 A9.
    if (n == 3 && c == 0xE2 && s[i + 1] == '\x80' &&
        (s[i + 2] == '\xA8' || s[i + 2] == '\xA9')) {
      // Older JavaScript treats these two as line ends inside string literals, though JSON allows
      // them raw.
      out->append(s[i + 2] == '\xA8' ? "\\u2028" : "\\u2029");
    } else {
      out->append(s.substr(i, n));
    }
    i += n;
  }
  out->push_back('"');
}

// For {"a":true,"b":null}, key a sets the flag, true only clears after_key_, and key b finds the
// flag set and writes the comma. With nothing open, no separator is written.
void Writer::BeforeValue() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (!has_member_.empty()) {
    if (has_member_.back()) out_.push_back(',');
    has_member_.back() = true;
  }
}

void Writer::BeginObject() {
  BeforeValue();
  out_.push_back('{');
  has_member_.push_back(false);
}

void Writer::EndObject() {
  out_.push_back('}');
  // The parent's flag was set when this object opened, so its next member gets a comma.
  if (!has_member_.empty()) has_member_.pop_back();
}

void Writer::Key(std::string_view k) {
  BeforeValue();
  AppendString(&out_, k);
  out_.push_back(':');
  after_key_ = true;
}

void Writer::BeginArray() {
  BeforeValue();
  out_.push_back('[');
  has_member_.push_back(false);
}

void Writer::EndArray() {
  out_.push_back(']');
  if (!has_member_.empty()) has_member_.pop_back();
}

void Writer::String(std::string_view s) {
  BeforeValue();
  AppendString(&out_, s);
}

void Writer::Bool(bool b) {
  BeforeValue();
  out_.append(b ? "true" : "false");
}

void Writer::Null() {
  BeforeValue();
  out_.append("null");
}

const std::string& Writer::str() const { return out_; }

}  // namespace json
