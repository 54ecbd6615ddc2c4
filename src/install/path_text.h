// Path texts: trailing separators, joining, the parent folder, file-name parts and the removal
// of characters that no file name may contain.
//
// The separator is passed in (Env::PathSeparator() of the running platform: "\" on Windows,
// "/" on POSIX); the operations keep the names they have always had ("Backslash") whatever the
// separator is. Only the given separator counts; texts are single-byte ANSI.
//
// Stateless; safe from any thread.
#pragma once

#include <string>
#include <string_view>

namespace inxbld::install {

// text + sep when text is not empty and does not end with sep; otherwise text unchanged.
std::string AddTrailingBackslash(std::string_view text, char sep);
// text without its last character when that is sep (at most one is removed).
std::string RemoveTrailingBackslash(std::string_view text, char sep);
// folder + sep + name when folder is not empty and does not end with sep; else folder + name.
std::string JoinPath(std::string_view folder, std::string_view name, char sep);
// Removes every " * / : < > ? \ and | from text.
std::string RemoveInvalidFileNameChars(std::string_view text);
// Removes one trailing sep, then everything from the last sep on; no trailing sep in the
// result. A text without sep comes back unchanged ("C:\A\B\" gives "C:\A", "C:\" gives "C:").
std::string GetParentFolder(std::string_view folder, char sep);

// The folder part including its final sep ("" when path has none).
std::string ExtractFilePath(std::string_view path, char sep);
// The part after the last sep.
std::string ExtractFileName(std::string_view path, char sep);
// The extension of the file-name part including its "." ("" when none).
std::string ExtractFileExt(std::string_view path, char sep);
// path without the extension of its file-name part.
std::string RemoveFileExt(std::string_view path, char sep);
// The file-name part without its extension.
std::string ExtractBaseName(std::string_view path, char sep);

}  // namespace inxbld::install
