// The commands of dbtool, one file each. Each returns the process exit code (0 success,
// 1 verify found problems) and throws ToolError for engine and usage errors.
#pragma once

#include <cstdint>
#include <string>

#include "platform/env.h"

namespace inxbld::tools {

int CreateCommand(const std::string& table, const std::string& fields);
int ImportCommand(platform::Env& env, const std::string& table, const std::string& csv_path);
int RowsCommand(const std::string& table);
int InfoCommand(const std::string& table, bool json);
int IndexCommand(const std::string& table, const std::string& name, const std::string& expression,
                 bool unique, bool descending, uint32_t page_size);
int VerifyCommand(const std::string& table);
// Runs one statement on the tables of folder; prints its rows (CSV or JSON) or its count.
int SqlCommand(const std::string& folder, const std::string& text, bool json);
// encrypt (to_encrypted) or decrypt TABLE and its index file in place with password.
int ConvertCommand(platform::Env& env, const std::string& table, bool to_encrypted,
                   const std::string& password);
int HoldCommand(platform::Env& env, const std::string& table, bool exclusive, uint32_t seconds);

}  // namespace inxbld::tools
