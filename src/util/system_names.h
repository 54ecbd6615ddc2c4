// The computer's network name and the logged-on user's name as the log header writes them.
// Every failure gives the empty text; nothing is raised. The text ends at the first zero byte
// and is at most 255 bytes long. Safe from any thread.
#pragma once

#include <string>

#include "platform/env.h"

namespace inxbld::util {

std::string ComputerNameText(platform::Env& env);
std::string UserNameText(platform::Env& env);

}  // namespace inxbld::util
