#include "pkg/json/json.h"

namespace json {

void AppendString(std::string* out, std::string_view s) {
  out->push_back('"');
  out->append(s);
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
