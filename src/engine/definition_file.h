// The index definition file VeloraInx.ini as plain data: its fixed names, the version markers
// of its section names, the split of an index entry into name, expression and options, the
// three messages about the file, and the checks that refuse a file the run cannot trust
// (previous version, lists or values cut by the profile reader's buffers, unsafe table names).
//
// Everything here is a pure function of its arguments except IsCurrentDefinitionFile, which
// reads the file through the Env. Stateless; safe from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/env.h"
#include "platform/profile_file.h"

namespace inxbld::engine {

inline constexpr std::string_view kDefinitionFileName = "VeloraInx.ini";
inline constexpr std::string_view kSupplementaryFileName = "VeloraInx2.ini";
inline constexpr std::string_view kPageSizeFileName = "VeloraInx3.ini";

inline constexpr std::string_view kNot4RmvSection = "*Not4Rmv";
inline constexpr std::string_view kOptionSectionMark = "*OP";
inline constexpr std::string_view kFullTextMark = "*VlrFts";
inline constexpr std::string_view kNoiseSectionPrefix = "*OP_FtsNoise_";
inline constexpr std::string_view kDictionaryTable = "DicTables.ADT";
inline constexpr std::string_view kPrimaryKeyEntryName = "VLR_PRIMARY_KEY";
inline constexpr std::string_view kPrimaryIndexName = "PRIMARY";
inline constexpr std::string_view kRecIdField = "RECID";
// The entry every user table of the dictionary gets.
inline constexpr std::string_view kPrimaryKeyEntry = "VLR_PRIMARY_KEY=RECID*ixUnique";
// The word that marks a definition file of a previous version.
inline constexpr std::string_view kPreviousVersionWord = "ixPrimary";

// The generic prefix of a version marker and the three known markers (21 characters each).
inline constexpr std::string_view kVersionMarkerPrefix = "VlrInxVxx!!!###_";
inline constexpr std::string_view kVersionMarkers[] = {
    "VlrInxVxx!!!###_5601_", "VlrInxVxx!!!###_1600_", "VlrInxVxx!!!###_1800_"};
inline constexpr size_t kVersionMarkerLength = 21;

struct VersionMarkerCheck {
  bool usable = false;
  bool has_marker = false;
};

// Letter case ignored. Usable with marker: the name starts with a known marker and neither of
// the other two occurs in it. Usable without: no known marker and no generic prefix anywhere.
// Anything else is unusable.
VersionMarkerCheck CheckVersionMarker(std::string_view section_name);

// The table name of a section name: without its marker when it has one, the name itself when
// it has none. nullopt when the name is unusable or the table name would be empty.
std::optional<std::string> StripVersionMarker(std::string_view section_name);

// The position of "*VlrFts" in a table name (letter case ignored), or npos.
size_t FullTextMarkPos(std::string_view table_name);

// --- index entries ---------------------------------------------------------------------------

struct IndexOptionSet {
  bool primary = false;
  bool unique = false;
  bool descending = false;
  bool case_insensitive = false;
  bool operator==(const IndexOptionSet&) const = default;
};

// "VLR_PRIMARY_KEY" (exact case) becomes "PRIMARY"; every other name is kept.
std::string IndexName(std::string_view entry_name);
// The value before its first "*", or the whole value.
std::string IndexExpression(std::string_view entry_value);
// The value after its first "*", or empty.
std::string IndexOptionsText(std::string_view entry_value);
// The four option words, each found anywhere in the text in its exact letter case.
IndexOptionSet IndexOptions(std::string_view options_text);
// Name "PRIMARY" and expression "RECID", letter case ignored.
bool IsPrimaryRecIdIndex(std::string_view index_name, std::string_view expression);

// --- names that reach file paths and statements -------------------------------------------------

// A plain file name: not empty, not "." or "..", no path separator ("\" or "/"), no drive
// colon and no control character. Only such names are joined to the database folder.
bool IsPlainFileName(std::string_view name);
// A plain identifier for a statement: a letter or "_" first, then letters, digits and "_".
bool IsPlainIdentifier(std::string_view name);

// --- messages (LF CR line breaks, as the file messages have always used) ------------------------

std::string MissingFileMsg(std::string_view file_path, char sep);
std::string OldVersionFileMsg();
// Shown when a table section name is unusable.
std::string OutOfDateMsg();

// --- whole-file checks -----------------------------------------------------------------------

// False when the file's text contains "ixPrimary" (exact case, comments included). Throws
// std::runtime_error naming the file when it cannot be read.
bool IsCurrentDefinitionFile(platform::Env& env, const std::string& path);

// Where a definition file does not fit the profile reader's buffers: the section-name list, a
// section's key list, or a value that reached the value buffer's limit (the reader would
// return them cut, and the run would rebuild tables under cut names). Empty when everything
// fits; otherwise a description of the first place found.
std::string FindCutByReaderLimits(const platform::ProfileFile& file);

}  // namespace inxbld::engine
