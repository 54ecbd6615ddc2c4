// The engine settings file ads.ini as the access objects read it: the data path of an alias in
// its section "Databases".
//
// The file is found through the environment variable "adsini_path" (a folder, or the file
// itself), else on the system search path (the executable's folder, then the folders of PATH).
// An entry reads "alias=path[;more]": the path is the text before the first ";".
//
// Thread safety: stateless; reads through the given Env.
#pragma once

#include <optional>
#include <string>

#include "platform/env.h"

namespace inxbld::db {

// Full path of the ads.ini the engine would read; empty when none is found.
std::string FindAdsIniFile(platform::Env& env);
// The path of alias in ads.ini [Databases] (alias matched without regard to case); nullopt when
// there is no file, no such alias or an empty path.
std::optional<std::string> AdsIniAliasPath(platform::Env& env, const std::string& alias);

}  // namespace inxbld::db
