/*
 * Stores the lines as plain strings and finds names and values only when asked, by splitting at
 * the first "=". Every look-up by name is a linear scan that ignores ASCII case and stops at the
 * first match. SetValue edits that match in place, and Text and SetText convert the whole list to
 * and from CRLF-separated text.
 */
#include "util/name_value_list.h"

#include "util/text.h"

namespace inxbld::util {
namespace {

// The name part of a line, or nullopt when the line has no "=".
std::optional<std::string_view> NameOf(std::string_view line) {
  const size_t eq = line.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return line.substr(0, eq);
}

}  // namespace

void NameValueList::AddPair(std::string_view name, std::string_view value) {
  lines_.push_back(MakeNameValue(name, value));
}

void NameValueList::Delete(size_t i) {
  // An index past the end is silently ignored, whereas NameAt and ValueAt use at() and throw
  // std::out_of_range.
  if (i < lines_.size()) lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
}

std::string NameValueList::NameAt(size_t i) const {
  return std::string(NameOf(lines_.at(i)).value_or(std::string_view()));
}

std::string NameValueList::ValueAt(size_t i) const {
  const std::string& line = lines_.at(i);
  const size_t eq = line.find('=');
  return eq == std::string::npos ? std::string() : line.substr(eq + 1);
}

std::optional<size_t> NameValueList::IndexOfName(std::string_view name) const {
  for (size_t i = 0; i < lines_.size(); ++i) {
    auto line_name = NameOf(lines_[i]);
    if (line_name && SameTextAscii(*line_name, name)) return i;
  }
  return std::nullopt;
}

std::optional<size_t> NameValueList::IndexOf(std::string_view text) const {
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (SameTextAscii(lines_[i], text)) return i;
  }
  return std::nullopt;
}

std::string NameValueList::Value(std::string_view name) const {
  auto i = IndexOfName(name);
  return i ? ValueAt(*i) : std::string();
}

void NameValueList::SetValue(std::string_view name, std::string_view value) {
  if (auto i = IndexOfName(name)) {
    // The stored line keeps its own spelling of the name: SetValue("key", "2") on "Key=1" gives
    // "Key=2".
    lines_[*i] = MakeNameValue(NameOf(lines_[*i]).value(), value);
  } else {
    AddPair(name, value);
  }
}

std::string NameValueList::Text() const {
  std::string text;
  for (const std::string& line : lines_) text.append(line).append("\r\n");
  return text;
}

void NameValueList::SetText(std::string_view text) {
  lines_.clear();
  size_t start = 0;
  // Empty text leaves the list empty.
  while (start < text.size()) {
    size_t end = start;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    lines_.emplace_back(text.substr(start, end - start));
    // A CR directly followed by LF counts as one break, so "a\r\nb" gives two lines, while
    // "a\r\rb" gives three with an empty middle line.
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') {
      ++end;
    }
    // When the last break ends the text, start reaches its size and the loop stops without adding
    // an empty line.
    start = end + 1;
  }
}

}  // namespace inxbld::util
