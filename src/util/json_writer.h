// Writes one JSON document, two-space indented, for the machine-readable outputs (plan, verify
// and run reports). Texts are the product's single-byte ANSI strings: every byte above 127 is
// written as the escape \u0080..\u00ff of that byte, so the document is plain ASCII and the
// original bytes can be recovered exactly.
//
// Usage: w.BeginObject(); w.Key("a"); w.Int(1); w.EndObject(); w.Text(). The caller keeps the
// nesting balanced; the writer places commas and line breaks. Not thread-safe.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace inxbld::util {

// s as a JSON string literal, quotes included (escapes as above).
std::string JsonString(std::string_view s);

class JsonWriter {
 public:
  void BeginObject() { Open('{'); }
  void EndObject() { Close('}'); }
  void BeginArray() { Open('['); }
  void EndArray() { Close(']'); }
  // The name of the next member of the current object.
  void Key(std::string_view name);
  void String(std::string_view value) { Scalar(JsonString(value)); }
  void Int(int64_t value) { Scalar(std::to_string(value)); }
  void Bool(bool value) { Scalar(value ? "true" : "false"); }
  void Null() { Scalar("null"); }

  // Shorthands for a member of the current object.
  void Member(std::string_view name, std::string_view value) { Key(name); String(value); }
  void Member(std::string_view name, const char* value) { Key(name); String(value); }
  void Member(std::string_view name, const std::string& value) { Key(name); String(value); }
  void Member(std::string_view name, bool value) { Key(name); Bool(value); }
  void Member(std::string_view name, int64_t value) { Key(name); Int(value); }
  void Member(std::string_view name, int value) { Key(name); Int(value); }
  void Member(std::string_view name, uint32_t value) { Key(name); Int(value); }

  // The document with a final line break.
  std::string Text() const { return out_ + "\n"; }

 private:
  void Open(char bracket);
  void Close(char bracket);
  void Scalar(const std::string& text);
  // Comma and line break before a value that is not a member's value.
  void BeforeValue();
  void NewLine();

  std::string out_;
  std::vector<bool> has_items_;  // per open bracket
  bool after_key_ = false;
};

}  // namespace inxbld::util
