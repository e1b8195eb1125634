// A small JSON reader for the toolchain's stream of objects (go list -json)
// and for lumbra's JSON lines.
#ifndef LUMBRA_TESTS_TESTUTIL_JSON_READER_H_
#define LUMBRA_TESTS_TESTUTIL_JSON_READER_H_

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "pkg/base/utf8.h"

namespace testutil {

struct JsonMember;

// One JSON value.
struct Json {
  enum Type { kNull, kBool, kNumber, kString, kArray, kObject } type = kNull;
  bool boolean = false;
  std::string text;  // string value, or a number's text
  std::vector<Json> items;
  // An object's members: a struct of their own, not a std::pair, which
  // clang would instantiate here, while Json is still incomplete.
  std::vector<JsonMember> members;
  // The value's text as it stands in the input.
  std::string_view raw;

  const Json* Get(const std::string& key) const;
};

// One member of a JSON object: its key and value.
struct JsonMember {
  std::string key;
  Json value;
};

inline const Json* Json::Get(const std::string& key) const {
  for (const auto& [k, v] : members) {
    if (k == key) return &v;
  }
  return nullptr;
}

// Reads a sequence of JSON values from a text.
class JsonReader {
 public:
  explicit JsonReader(std::string_view s) : s_(s) {}

  // Reads the next value; false at the end or on malformed input (then
  // `error()` says where).
  bool Next(Json* v) {
    *v = Json();
    Blank();
    if (i_ >= s_.size()) return false;
    return Value(v, 0);
  }
  const std::string& error() const { return error_; }

 private:
  bool Fail(const char* what) {
    if (error_.empty()) error_ = std::string(what) + " at offset " + std::to_string(i_);
    return false;
  }
  void Blank() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r'))
      ++i_;
  }
  bool Literal(std::string_view word) {
    if (s_.substr(i_, word.size()) != word) return Fail("bad literal");
    i_ += word.size();
    return true;
  }
  bool Hex4(unsigned* cp) {
    if (i_ + 4 > s_.size()) return Fail("short \\u escape");
    *cp = 0;
    for (int k = 0; k < 4; ++k) {
      char c = s_[i_++];
      *cp <<= 4;
      if (c >= '0' && c <= '9') *cp |= c - '0';
      else if (c >= 'a' && c <= 'f') *cp |= c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') *cp |= c - 'A' + 10;
      else return Fail("bad \\u escape");
    }
    return true;
  }
  bool String(std::string* out) {
    ++i_;  // the opening quote
    while (i_ < s_.size()) {
      char c = s_[i_++];
      if (c == '"') return true;
      if (c != '\\') {
        out->push_back(c);
        continue;
      }
      if (i_ >= s_.size()) break;
      char e = s_[i_++];
      switch (e) {
        case '"': case '\\': case '/': out->push_back(e); break;
        case 'b': out->push_back('\b'); break;
        case 'f': out->push_back('\f'); break;
        case 'n': out->push_back('\n'); break;
        case 'r': out->push_back('\r'); break;
        case 't': out->push_back('\t'); break;
        case 'u': {
          unsigned cp = 0;
          if (!Hex4(&cp)) return false;
          if (cp >= 0xD800 && cp < 0xDC00 && s_.substr(i_, 2) == "\\u") {
            i_ += 2;
            unsigned lo = 0;
            if (!Hex4(&lo)) return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
          }
          lumbra::AppendRune(out, cp);
          break;
        }
        default: return Fail("bad escape");
      }
    }
    return Fail("unterminated string");
  }
  bool Value(Json* v, int depth) {
    if (depth > 100) return Fail("too deep");
    Blank();
    if (i_ >= s_.size()) return Fail("unexpected end");
    const size_t start = i_;
    bool ok = ValueAt(v, depth);
    v->raw = s_.substr(start, i_ - start);
    return ok;
  }
  // Reads the value that begins at i_, which is not the end.
  bool ValueAt(Json* v, int depth) {
    char c = s_[i_];
    if (c == '{') {
      v->type = Json::kObject;
      ++i_;
      Blank();
      if (i_ < s_.size() && s_[i_] == '}') return ++i_, true;
      for (;;) {
        Blank();
        if (i_ >= s_.size() || s_[i_] != '"') return Fail("expected key");
        std::string key;
        if (!String(&key)) return false;
        Blank();
        if (i_ >= s_.size() || s_[i_++] != ':') return Fail("expected colon");
        Json member;
        if (!Value(&member, depth + 1)) return false;
        v->members.push_back({std::move(key), std::move(member)});
        Blank();
        if (i_ < s_.size() && s_[i_] == ',') { ++i_; continue; }
        if (i_ < s_.size() && s_[i_] == '}') return ++i_, true;
        return Fail("expected , or }");
      }
    }
    if (c == '[') {
      v->type = Json::kArray;
      ++i_;
      Blank();
      if (i_ < s_.size() && s_[i_] == ']') return ++i_, true;
      for (;;) {
        Json item;
        if (!Value(&item, depth + 1)) return false;
        v->items.push_back(std::move(item));
        Blank();
        if (i_ < s_.size() && s_[i_] == ',') { ++i_; continue; }
        if (i_ < s_.size() && s_[i_] == ']') return ++i_, true;
        return Fail("expected , or ]");
      }
    }
    if (c == '"') {
      v->type = Json::kString;
      return String(&v->text);
    }
    if (c == 't') return v->type = Json::kBool, v->boolean = true, Literal("true");
    if (c == 'f') return v->type = Json::kBool, Literal("false");
    if (c == 'n') return Literal("null");
    size_t start = i_;
    while (i_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[i_])) || s_[i_] == '-' ||
                              s_[i_] == '+' || s_[i_] == '.' || s_[i_] == 'e' || s_[i_] == 'E'))
      ++i_;
    if (i_ == start) return Fail("unexpected character");
    v->type = Json::kNumber;
    v->text = std::string(s_.substr(start, i_ - start));
    return true;
  }

  std::string_view s_;
  size_t i_ = 0;
  std::string error_;
};

// `s` without the blanks outside strings: the compact form of an indented
// JSON text, in the same escaping.
inline std::string CompactJson(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  bool in_string = false;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (in_string) {
      out.push_back(c);
      if (c == '\\' && i + 1 < s.size()) {
        out.push_back(s[++i]);
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
    if (c == '"') in_string = true;
    out.push_back(c);
  }
  return out;
}

}  // namespace testutil

#endif  // LUMBRA_TESTS_TESTUTIL_JSON_READER_H_
