// Our texts are single-byte strings; the Windows API takes UTF-16. Every path and name crosses
// over here, through the installation's ANSI code page (CP_ACP): the same code page in which
// the product's other single-byte texts (table data, messages, settings files) are written, so
// a folder name typed into a settings file names the same folder on disk.
//
// A UTF-16 name with a character that the ANSI code page cannot hold has no single-byte form:
// AnsiFromWide says so instead of substituting '?', and callers leave such names out (a path
// built from a substituted name would name another file or none).
// Pure functions apart from reading the system's code page; thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace inxbld::platform {

std::wstring WideFromAnsi(std::string_view text);

// False (and *out unspecified) when text holds a character without a form in the ANSI code page.
bool AnsiFromWide(std::wstring_view text, std::string* out);

// As AnsiFromWide, with the code page's default character in place of what it cannot hold; for
// texts shown to people (user names, locale formats, module names in reports).
std::string AnsiFromWideLossy(std::wstring_view text);

}  // namespace inxbld::platform
