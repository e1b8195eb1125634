#include "pkg/json/json.h"

namespace json {

namespace {

const char kHex[] = "0123456789abcdef";

// The length of the valid UTF-8 sequence that starts `s` (not empty), or 0
// when its first byte begins none (overlong forms, surrogates and values above
// U+10FFFF are not valid).
size_t ValidSequenceLength(std::string_view s) {
  unsigned char c0 = static_cast<unsigned char>(s[0]);
  if (c0 < 0x80) return 1;
  size_t n;
  unsigned char lo = 0x80, hi = 0xBF;  // bounds of the second byte
  if (c0 >= 0xC2 && c0 <= 0xDF) {
    n = 2;
  } else if (c0 >= 0xE0 && c0 <= 0xEF) {
    n = 3;
    if (c0 == 0xE0) lo = 0xA0;
    if (c0 == 0xED) hi = 0x9F;
  } else if (c0 >= 0xF0 && c0 <= 0xF4) {
    n = 4;
    if (c0 == 0xF0) lo = 0x90;
    if (c0 == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (s.size() < n) return 0;
  unsigned char c1 = static_cast<unsigned char>(s[1]);
  if (c1 < lo || c1 > hi) return 0;
  for (size_t i = 2; i < n; i++) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0;
  }
  return n;
}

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
    size_t n = ValidSequenceLength(s.substr(i));
    if (n == 0) {
      out->append("\\ufffd");
      i++;
      continue;
    }
    // U+2028 and U+2029 are E2 80 A8 and E2 80 A9.
    if (n == 3 && c == 0xE2 && s[i + 1] == '\x80' &&
        (s[i + 2] == '\xA8' || s[i + 2] == '\xA9')) {
      out->append(s[i + 2] == '\xA8' ? "\\u2028" : "\\u2029");
    } else {
      out->append(s.substr(i, n));
    }
    i += n;
  }
  out->push_back('"');
}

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

void Writer::Null() {
  BeforeValue();
  out_.append("null");
}

const std::string& Writer::str() const { return out_; }

}  // namespace json
