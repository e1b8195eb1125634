// JSON text in Go's style: strings escaped the way Go's encoder escapes them,
// written compactly.
#ifndef LUMBRA_PKG_JSON_JSON_H_
#define LUMBRA_PKG_JSON_JSON_H_

#include <string>
#include <string_view>
#include <vector>

namespace json {

// Appends `s` as a JSON string in Go's escaping style: \" \\ \n \r \t; other
// bytes < 0x20 and < > & as \u00hh (lower-case hex); U+2028 and U+2029 as
// \u2028, \u2029; each byte not part of a valid UTF-8 sequence as \ufffd;
// everything else (non-ASCII, DEL) unescaped.
void AppendString(std::string* out, std::string_view s);

// A compact writer: no spaces or line breaks. Objects are written in the
// order members are given.
class Writer {
 public:
  void BeginObject();
  void EndObject();
  void Key(std::string_view k);
  void BeginArray();
  void EndArray();
  void String(std::string_view s);
  void Bool(bool b);
  void Null();
  const std::string& str() const;

 private:
  // Writes the separator a new value needs at the current place.
  void BeforeValue();

  std::string out_;
  // One entry per open object or array: whether it has a member yet.
  std::vector<bool> has_member_;
  bool after_key_ = false;
};

}  // namespace json

#endif  // LUMBRA_PKG_JSON_JSON_H_
