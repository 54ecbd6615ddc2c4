// Reads profile (INI) files by the Windows profile rules that the definition, supplementary and
// page-size files are written for, and answers the questions the engine asks of them with the
// same results, including what the fixed-size Windows buffers cut off.
//
// Reading rules (each one checked against the Windows profile functions over the corpus in
// tests/data/profile):
//  * Bytes are ANSI and are returned as they stand, never re-encoded. Only a file that opens
//    with a byte-order mark is Unicode: UTF-8 (EF BB BF), UTF-16 LE (FF FE) or BE (FE FF); it is
//    converted to Windows-1252, characters outside it becoming '?' (no best-fit letters; two
//    for a character beyond U+FFFF), ill-formed UTF-8 becoming '?' too. An odd last byte of a
//    UTF-16 file is dropped (Windows pairs it with an undefined byte).
//  * A line ends at CR or LF, so CR LF, LF and a lone CR all end lines; the last line needs none.
//  * Blanks are space, TAB, LF, VT, FF, CR and the DOS end-of-file mark 0x1A; they are dropped
//    at both ends of a line, around a section name, and around the "=" of an entry.
//    No other byte is a blank (0xA0 and control bytes 0x01..0x1F otherwise are kept).
//  * A line that starts with "[" and holds a later "]" opens a section named by the text
//    between the "[" and the LAST "]" (anything after that "]" is ignored). A "[" line without
//    a "]" is an ordinary line. Lines before the first section belong to no listed section.
//  * Any other line is an entry: name = text before the first "=", value = text after it.
//    A line without "=" is an entry with a name and no value; it is not a key (it is skipped
//    by the key list and reads as missing) but it hides a later key of the same name.
//  * An entry whose name starts with ";" is a comment: never listed, yet found by name.
//    "#" has no meaning.
//  * An entry with an empty name ("=value") ends the key list where it stands; a second such
//    entry right after it is dropped altogether.
//  * A NUL byte ends the name or value it falls in (the line itself goes on to CR/LF).
//  * Names are matched without regard to ASCII letter case (bytes above 127 must be equal).
//    The first match wins, both among duplicate sections (a later duplicate is listed but its
//    entries are never seen) and among duplicate entries of one section.
//  * Reading a value drops blanks around the section and key names asked for; listing keys and
//    reading a section's lines take the section name as given (" A " does not find [A]).
//    The empty section name stands for the lines before the first section header.
//  * A value whose first and last characters are the same quote (" or ') and that has at least
//    two characters loses that pair; at most kMaxValueLength characters are returned.
//  * The list of section names and the list of key names of one section are each read into a
//    buffer of kListBufferSize bytes, one NUL after each name and one more at the end. A name
//    that does not fit is cut to the room left (leaving the two NULs) and ends the list;
//    sections with an empty name are not listed.
//
// The parsed file is immutable; all methods are const and safe to call from several threads.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/env.h"
#include "platform/status.h"

namespace inxbld::platform {

class ProfileFile {
 public:
  static constexpr size_t kListBufferSize = 16384;   // section-name and key-name lists
  static constexpr size_t kValueBufferSize = 2048;   // one value with its NUL
  static constexpr size_t kMaxValueLength = kValueBufferSize - 1;

  // An empty file: no sections.
  ProfileFile();

  // Parses a file's whole content. Never fails: every byte sequence is some profile.
  static ProfileFile Parse(std::string_view bytes);

  // Reads and parses the file at path through env. A missing file (or folder) reads as an
  // empty profile, as Windows reads it; any other open or read failure is returned and *out is
  // left unchanged. Pre: out != nullptr.
  static Status Load(Env& env, const std::string& path, ProfileFile* out);

  // Section names in file order, duplicates included, as the list buffer returns them.
  std::vector<std::string> SectionNames() const;

  // Key names (entries with a value, comments left out) of the first section named section
  // (taken as given), in file order and as the list buffer returns them; empty when there is
  // no such section.
  std::vector<std::string> KeyNames(std::string_view section) const;

  // The value of the first entry named key in the first section named section (both without
  // their surrounding blanks), quotes removed and cut to kMaxValueLength; nullopt when the
  // section, the entry or its "=" is missing, or when key is empty.
  std::optional<std::string> ReadString(std::string_view section, std::string_view key) const;

  // As above, with default_value returned when the value is missing. As Windows does, the
  // default loses its trailing spaces (never its first character), then is treated like a
  // value: one pair of surrounding quotes removed, cut to kMaxValueLength.
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view default_value) const;

  // The raw entries of the first section named section (taken as given), in file order:
  // "name=value" for an entry with "=", the name alone for one without; comments left out,
  // quotes kept. Not cut to any buffer size.
  std::vector<std::string> SectionLines(std::string_view section) const;

  // True when SectionNames lists a section of that name (letter case ignored), even an empty
  // one. Blanks count: " A " is not [A].
  bool HasSection(std::string_view section) const;

 private:
  struct Entry {
    std::string name;
    std::optional<std::string> value;  // nullopt: the line had no "="
  };
  struct Section {
    std::string name;
    std::vector<Entry> entries;
  };

  // The first section whose name equals name (letter case ignored); nullptr when none.
  const Section* FindSection(std::string_view name, bool trim) const;

  // sections_[0] holds the lines before the first section header; its name is empty.
  std::vector<Section> sections_;
};

}  // namespace inxbld::platform
