// The runner's --verify mode: the read-only check of every index order (engine/index_check.h),
// one line per problem, then a summary; or the JSON document.
//
// Call after the start-up checks passed (the connection module is up). Logs
// "VerifyIndexes-Bld-Bof", each problem as "VerifyIndexes-ERR", and "VerifyIndexes-Bld-Eof"
// with Y when all is sound. Thread safety: the process's main thread.
#pragma once

#include "shell/terminal_user_interface.h"

namespace inxbld::shell {

// True when every checked order is sound (tables held by others are skipped, not failed).
bool RunVerifyMode(bool json, const TerminalWriter& out);

}  // namespace inxbld::shell
