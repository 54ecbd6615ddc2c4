// The start-up checks of the engine installation and the system lock table.
//
// CheckEngineEnvironment: are the engine client files beside the executable, and is the engine
// exactly version 11.10? It produces the message the user then sees. OpenSystemLock: is the
// main connection up, and (without a database server) is SysLock.adt held open on it?
//
// Message texts are text resources (db_texts.h); their line breaks are "\r\n" as written.
// Thread safety: user-interface thread only.
#pragma once

#include <string>

#include "dbengine/loader/engine_library.h"
#include "platform/env.h"

namespace inxbld::db {

inline constexpr const char* kRequiredEngineVersion = "11.10";
inline constexpr const char* kSystemLockTableName = "SysLock.adt";

// folder (with its trailing separator) + each of the five client files in the check's order
// (client library, local engine, communication module, engine settings, collation table);
// *missing receives "\n\r" + name for each one that does not exist. True when none is missing.
bool CheckEngineFiles(platform::Env& env, const std::string& folder, std::string* missing);

// AdsGetVersion as text: major, then "." when minor >= 10 else ".0", then minor ("11.10",
// "11.01"). A failing call raises EADSDatabaseError.
std::string EngineVersionText(platform::Env& env, const dbengine::EngineApi& api);
// True exactly when EngineVersionText is "11.10"; *version receives it.
bool IsRequiredEngineVersion(platform::Env& env, const dbengine::EngineApi& api,
                             std::string* version);

// 1. folder: the executable's folder; suffix: "\r\n\r\n(" + executable path + ")".
// 2. Files missing: the "%S operation stopped." message (executable name without extension,
//    folder, the missing list trimmed) + suffix; false. The version is not asked.
// 3. Files present: loads the engine from the folder (once per process) and checks its version:
//    a mismatch gives the version-mismatch message + suffix; false. True otherwise, with the
//    installed version in *message.
// A library that is present but cannot be loaded raises uiport::Exception with the loader's
// reason; a failing version query raises EADSDatabaseError.
bool CheckEngineEnvironment(platform::Env& env, std::string* message);

// Needs the connection services (connection_module.h).
// 1. EnsureConnectionModule; when the main connection is not connected, OpenMainConnection once.
// 2. Connected and not a server installation: opens the lock table object (shared, no owner,
//    TableName "SysLock.adt", DatabaseName = DBConnection's Name, no rights check), creating it
//    at the first call; true.
// 3. Otherwise false when not connected, true on a server installation (nothing opened there).
// An engine error while opening the lock table reaches the caller.
bool OpenSystemLock();
// Closes, frees and forgets the lock table object (process end).
void ReleaseSystemLock();
// Whether the lock table object exists, and whether it is open (for the start-up and tests).
bool SystemLockExists();
bool SystemLockOpen();

}  // namespace inxbld::db
