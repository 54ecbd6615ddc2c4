/*
 * Builds the JSON text step by step in out_. has_items_ holds one flag per open bracket, so
 * BeforeValue knows whether a comma is due. after_key_ keeps a member's value on its key's line.
 */
#include "util/json_writer.h"

#include <cstdio>

namespace inxbld::util {

std::string JsonString(std::string_view s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

void JsonWriter::NewLine() {
  out_ += '\n';
  out_.append(2 * has_items_.size(), ' ');
}

void JsonWriter::BeforeValue() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  // A value at the top level gets no comma or line break.
  if (has_items_.empty()) return;
  if (has_items_.back()) out_ += ',';
  has_items_.back() = true;
  NewLine();
}

void JsonWriter::Key(std::string_view name) {
  BeforeValue();
  out_ += JsonString(name) + ": ";
  after_key_ = true;
}

void JsonWriter::Open(char bracket) {
  BeforeValue();
  out_ += bracket;
  has_items_.push_back(false);
}

void JsonWriter::Close(char bracket) {
  const bool had_items = has_items_.back();
  has_items_.pop_back();
  // A container with no items closes on its own line, giving {} or [].
  if (had_items) NewLine();
  out_ += bracket;
}

void JsonWriter::Scalar(const std::string& text) {
  BeforeValue();
  out_ += text;
}

}  // namespace inxbld::util
