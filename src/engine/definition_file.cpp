/*
 * Holds the checks and texts that decide whether a definition file can be used and how its entries
 * are read. A section name is usable when it has no version marker, or exactly one marker placed
 * at its start. An index entry is split at its first '*' into an expression and an option text,
 * and the option words become flags. Names are checked before they are used in a file path or a
 * statement. The message builders assemble user texts from the engine's text table. Two reader
 * checks scan the raw file for the previous-version word and the parsed file for lists or values
 * that may have reached the profile reader's limits.
 */
#include "engine/definition_file.h"

#include <stdexcept>

#include "engine/engine_texts.h"
#include "install/path_text.h"
#include "util/text.h"

namespace inxbld::engine {

namespace {

// Lines in these two messages are separated by LF then CR, while OutOfDateMsg uses CR LF.
constexpr std::string_view kLfCr = "\n\r";

// Position of part in text, ASCII letter case ignored; npos when absent.
size_t FindNoCase(std::string_view text, std::string_view part) {
  // Both sides are upper-cased before the search, so "ftx" is found in "ORDERS_FTX".
  return util::UpperAscii(text).find(util::UpperAscii(part));
}

// True when a list read into a buffer of kListBufferSize bytes may have been cut: the names
// with their terminators reached the room the buffer leaves before its closing NULs.
bool ListMayBeCut(const std::vector<std::string>& names) {
  // Each name also counts one byte for its NUL terminator, so the names "A" and "BC" use 2 + 3 = 5
  // bytes.
  size_t used = 0;
  for (const auto& name : names) used += name.size() + 1;
  // A list that exactly fills the usable room is also treated as cut, because the reader's output
  // cannot tell it apart from a truncated one.
  return used >= platform::ProfileFile::kListBufferSize - 2;
}

}  // namespace

VersionMarkerCheck CheckVersionMarker(std::string_view section_name) {
  const std::string upper = util::UpperAscii(section_name);
  int starts_with = -1;
  int found = 0;
  // Counts how many of the three markers appear anywhere in the name, and remembers one that
  // appears at position 0.
  for (int i = 0; i < 3; ++i) {
    const size_t pos = upper.find(util::UpperAscii(kVersionMarkers[i]));
    if (pos == std::string::npos) continue;
    ++found;
    if (pos == 0) starts_with = i;
  }
  // A marker is accepted only when it is the only one found and it begins the name. A marker
  // placed elsewhere, or two markers, make the name unusable.
  if (starts_with >= 0 && found == 1) return {true, true};
  // With no marker and no trace of the marker prefix, the name is usable unchanged.
  if (found == 0 && upper.find(util::UpperAscii(kVersionMarkerPrefix)) == std::string::npos) {
    return {true, false};
  }
  return {false, false};
}

std::optional<std::string> StripVersionMarker(std::string_view section_name) {
  const VersionMarkerCheck check = CheckVersionMarker(section_name);
  if (!check.usable) return std::nullopt;
  // A marked name loses its first kVersionMarkerLength characters; an unmarked name is kept whole.
  std::string table(check.has_marker ? section_name.substr(kVersionMarkerLength) : section_name);
  // A section name made of nothing but a marker leaves no table name, so it is rejected.
  if (table.empty()) return std::nullopt;
  return table;
}

size_t FullTextMarkPos(std::string_view table_name) {
  return FindNoCase(table_name, kFullTextMark);
}

std::string IndexName(std::string_view entry_name) {
  // The match is exact and case-sensitive. Any other entry name is used unchanged as the index
  // name.
  if (entry_name == kPrimaryKeyEntryName) return std::string(kPrimaryIndexName);
  return std::string(entry_name);
}

std::string IndexExpression(std::string_view entry_value) {
  // Gives the text before the first '*', or the whole value when there is none; "RECID*ixPrimary"
  // gives "RECID".
  return std::string(entry_value.substr(0, entry_value.find('*')));
}

std::string IndexOptionsText(std::string_view entry_value) {
  const size_t star = entry_value.find('*');
  if (star == std::string_view::npos) return {};
  // Gives everything after the first '*', so "A*ixUnique*x" gives "ixUnique*x".
  return std::string(entry_value.substr(star + 1));
}

IndexOptionSet IndexOptions(std::string_view options_text) {
  // A plain case-sensitive substring search: "ixunique" sets nothing, while "ixPrimaryixUnique"
  // sets both primary and unique.
  auto has = [&](std::string_view word) { return options_text.find(word) != std::string_view::npos; };
  IndexOptionSet set;
  set.primary = has("ixPrimary");
  set.unique = has("ixUnique");
  set.descending = has("ixDescending");
  set.case_insensitive = has("ixCaseInsensitive");
  return set;
}

bool IsPrimaryRecIdIndex(std::string_view index_name, std::string_view expression) {
  // Both comparisons ignore ASCII letter case.
  return util::SameTextAscii(index_name, kPrimaryIndexName) &&
         util::SameTextAscii(expression, kRecIdField);
}

bool IsPlainFileName(std::string_view name) {
  // The checks below reject control characters, both kinds of slash and ':', as well as "." and
  // "..". This keeps the name a single path part when it is joined to a folder.
  if (name.empty() || name == "." || name == "..") return false;
  for (unsigned char c : name) {
    if (c < 0x20 || c == '\\' || c == '/' || c == ':') return false;
  }
  return true;
}

bool IsPlainIdentifier(std::string_view name) {
  if (name.empty()) return false;
  auto letter = [](unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
  };
  // The first character must be a letter or an underscore, and the rest may also be digits. "_t1"
  // passes, while "1t" and "a-b" fail.
  if (!letter(name[0])) return false;
  for (unsigned char c : name) {
    if (!letter(c) && !(c >= '0' && c <= '9')) return false;
  }
  return true;
}

std::string MissingFileMsg(std::string_view file_path, char sep) {
  std::string text = EngineText(engine_text::kFile);
  text += kDefinitionFileName;
  text += EngineText(engine_text::kNotFound);
  text += kLfCr;
  text += EngineText(engine_text::kInstallIn);
  text += kLfCr;
  // Shows the folder part of the given path without its trailing separator.
  text += install::RemoveTrailingBackslash(install::ExtractFilePath(file_path, sep), sep);
  text += kLfCr;
  text += EngineText(engine_text::kTryAgain);
  return text;
}

std::string OldVersionFileMsg() {
  std::string text = EngineText(engine_text::kFile);
  text += kDefinitionFileName;
  text += kLfCr;
  text += EngineText(engine_text::kPreviousVersion);
  text += kLfCr;
  text += EngineText(engine_text::kReplaceNewer);
  text += kLfCr;
  text += EngineText(engine_text::kTryAgain);
  return text;
}

std::string OutOfDateMsg() {
  return EngineText(engine_text::kOutOfDate) + "\r\n" + EngineText(engine_text::kDownloadLatest);
}

bool IsCurrentDefinitionFile(platform::Env& env, const std::string& path) {
  std::unique_ptr<platform::File> file;
  platform::Status s = env.OpenFile(path, platform::AccessMode::kRead,
                                    platform::ShareMode::kDenyWrite,
                                    platform::Disposition::kOpenExisting, &file);
  std::string text;
  if (s.ok()) {
    uint64_t size = 0;
    s = file->Size(&size);
    if (s.ok()) {
      text.resize(size);
      size_t read = 0;
      s = file->Read(0, size, text.data(), &read);
      text.resize(read);
    }
  }
  // A failure to open, size or read the file raises with the path and the status. A short read
  // keeps only the bytes that were read.
  if (!s.ok()) throw std::runtime_error(path + ": " + s.ToString());
  // The file counts as current unless the previous-version word appears anywhere in its raw text,
  // case-sensitive.
  return text.find(kPreviousVersionWord) == std::string::npos;
}

std::string FindCutByReaderLimits(const platform::ProfileFile& file) {
  const std::vector<std::string> sections = file.SectionNames();
  // Checks the section list first, then each section's key list, then each value. It returns a
  // description of the first place that may be cut, or an empty string when there is none.
  if (ListMayBeCut(sections)) return "section list";
  for (const auto& section : sections) {
    const std::vector<std::string> keys = file.KeyNames(section);
    if (ListMayBeCut(keys)) return "entry list of [" + section + "]";
    for (const auto& key : keys) {
      const std::optional<std::string> value = file.ReadString(section, key);
      // A value at or above the reader's maximum length is treated as possibly truncated.
      if (value && value->size() >= platform::ProfileFile::kMaxValueLength) {
        return "value of " + key + " in [" + section + "]";
      }
    }
  }
  return {};
}

}  // namespace inxbld::engine
