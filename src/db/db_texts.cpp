/*
 * Registers the default user texts of the database layer in the process's text resources, under
 * the ids declared in db_texts.h. ConnectionErrorText and CheckEngineEnvironment call
 * AddDatabaseTexts and then read these texts through ResourceText, so a text exists even when no
 * language module has supplied one.
 */
#include "db/db_texts.h"

#include "uiport/text_resources.h"

namespace inxbld::db {
namespace {

// Hebrew, Windows-1255: "A very old SQL version was found on this computer. The new version of
// the program needs a more advanced SQL version." with the engine's code on the last line.
constexpr const char* kOldSql6316 =
    "\xF0\xEE\xF6\xE0\xE4"" \xE1\xEE\xE7\xF9\xE1"" \xE2\xF8\xF1\xFA"" SQL \xE9\xF9\xF0\xE4"" "
    "\xEE\xE0\xE5\xE3"".\n\r\xE4\xE2\xF8\xF1\xE4"" \xE4\xE7\xE3\xF9\xE4"" \xF9\xEC"" "
    "\xE4\xFA\xE5\xEB\xF0\xE4"" \xE6\xF7\xE5\xF7\xE4"" \xEC\xE2\xF8\xF1\xFA"" SQL "
    "\xEE\xFA\xF7\xE3\xEE\xFA"" \xE9\xE5\xFA\xF8"".\n\r(6316)";
// This text is byte for byte the same as kOldSql6316, except for the engine code in parentheses on
// its last line.
constexpr const char* kOldSql6633 =
    "\xF0\xEE\xF6\xE0\xE4"" \xE1\xEE\xE7\xF9\xE1"" \xE2\xF8\xF1\xFA"" SQL \xE9\xF9\xF0\xE4"" "
    "\xEE\xE0\xE5\xE3"".\n\r\xE4\xE2\xF8\xF1\xE4"" \xE4\xE7\xE3\xF9\xE4"" \xF9\xEC"" "
    "\xE4\xFA\xE5\xEB\xF0\xE4"" \xE6\xF7\xE5\xF7\xE4"" \xEC\xE2\xF8\xF1\xFA"" SQL "
    "\xEE\xFA\xF7\xE3\xEE\xFA"" \xE9\xE5\xFA\xF8"".\n\r(6633)";

// Uses "\n\r" line breaks, like the other texts shown to the user in message boxes.
constexpr const char* kRemoteSession =
    "Procedure stopped.\n\r\n\rYou can run Velora while using remote control technologies such "
    "as Remote Desktop, Terminal Services and Citrix.\n\r\n\rPlease contact Velora support for "
    "more information on how to allow this";
constexpr const char* kServerAccess = "Procedure halted due to data server access error.";
constexpr const char* kDatabaseAccess = "Procedure halted due to database/server access error.";
// The two %S are filled in order by FormatS in engine_checks.cpp, first the required version and
// then the version found. Lines break with "\r\n".
constexpr const char* kVersionMismatch =
    "A database engine version mismatch was detected.\r\nThe required version is %S.\r\nAn "
    "older version, %S, is present.\r\n";
// The three %S are, in order, the executable's base name, the folder searched, and the list of
// missing file names.
constexpr const char* kFilesMissing =
    "%S operation stopped.\r\n\r\nFolder:\r\n%S\r\n\r\nMissing Files:\r\n%S";

}  // namespace

// Each of the seven ids gets its default text through AddDefault.
void AddDatabaseTexts() {
  uiport::TextResources& texts = uiport::TextResources::Process();
  texts.AddDefault(text_id::kOldSqlVersion6316, kOldSql6316);
  texts.AddDefault(text_id::kOldSqlVersion6633, kOldSql6633);
  texts.AddDefault(text_id::kRemoteSessionStopped, kRemoteSession);
  texts.AddDefault(text_id::kServerAccessError, kServerAccess);
  texts.AddDefault(text_id::kDatabaseAccessError, kDatabaseAccess);
  texts.AddDefault(text_id::kEngineVersionMismatch, kVersionMismatch);
  texts.AddDefault(text_id::kEngineFilesMissing, kFilesMissing);
}

}  // namespace inxbld::db
