// An ordered list of text lines, each usually of the form name=value, as the engine keeps its
// working lists and reads the sections of definition files.
//
// A line's name is the text before its first "=", its value the text after it; a line without
// "=" has no name (it is a plain entry, found only by IndexOf). Look-ups by name ignore ASCII
// letter case and find the first matching line. Duplicates are kept.
//
// Thread safety: none; a list belongs to one owner.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace inxbld::util {

class NameValueList {
 public:
  NameValueList() = default;
  explicit NameValueList(std::vector<std::string> lines) : lines_(std::move(lines)) {}

  size_t Count() const { return lines_.size(); }
  bool Empty() const { return lines_.empty(); }
  const std::string& Line(size_t i) const { return lines_.at(i); }
  const std::vector<std::string>& Lines() const { return lines_; }

  void Add(std::string line) { lines_.push_back(std::move(line)); }
  // Adds name=value.
  void AddPair(std::string_view name, std::string_view value);
  void Delete(size_t i);
  void Clear() { lines_.clear(); }

  // The name of line i: the text before its first "=", or empty when it has none.
  std::string NameAt(size_t i) const;
  // The value of line i: the text after its first "=", or empty when it has none.
  std::string ValueAt(size_t i) const;

  // Index of the first line whose name equals name (ASCII case ignored), or nullopt.
  std::optional<size_t> IndexOfName(std::string_view name) const;
  // Index of the first line equal to text (ASCII case ignored), or nullopt.
  std::optional<size_t> IndexOf(std::string_view text) const;
  // The value of the first line named name; empty when there is none.
  std::string Value(std::string_view name) const;
  // Replaces the value of the first line named name, or appends name=value when none.
  void SetValue(std::string_view name, std::string_view value);

  // The lines joined by CRLF, with a CRLF after each line (empty list: empty text).
  std::string Text() const;
  // Replaces the lines by those of text, split at CRLF, CR or LF; a final line break does not
  // make an extra empty line.
  void SetText(std::string_view text);

 private:
  std::vector<std::string> lines_;
};

}  // namespace inxbld::util
