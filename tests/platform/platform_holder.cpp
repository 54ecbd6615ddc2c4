// platform_holder PATH ACCESS SHARE SECONDS [LOCK_OFFSET]
//
// A second process for the share-mode and range-lock tests. Opens PATH through the platform
// Env with ACCESS ("read" or "write") and SHARE ("exclusive", "denywrite" or "shared"), and
// with LOCK_OFFSET also locks that one byte (LockRange without waiting), then prints one line:
//   "holding"         the open (and lock) succeeded; the file stays open until stdin reaches
//                     end of file (the test closes its end of the pipe) or SECONDS have passed;
//   "refused <code>"  the open or the lock failed with that error code; the process exits.
// The build stamps this executable with a version record for the version-reading tests.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "platform/env.h"

using inxbld::platform::AccessMode;
using inxbld::platform::Disposition;
using inxbld::platform::Env;
using inxbld::platform::File;
using inxbld::platform::ShareMode;

int main(int argc, char** argv) {
  if (argc != 5 && argc != 6) {
    std::fprintf(stderr, "usage: platform_holder PATH read|write exclusive|denywrite|shared "
                         "SECONDS [LOCK_OFFSET]\n");
    return 2;
  }
  const std::string access_text = argv[2], share_text = argv[3];
  const AccessMode access = access_text == "write" ? AccessMode::kReadWrite : AccessMode::kRead;
  const ShareMode share = share_text == "exclusive"   ? ShareMode::kExclusive
                          : share_text == "denywrite" ? ShareMode::kDenyWrite
                                                      : ShareMode::kShared;
  // A safety net: a forgotten holder never outlives its test by much.
  const int seconds = std::atoi(argv[4]);
  std::thread([seconds] {
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    std::_Exit(1);
  }).detach();

  std::unique_ptr<File> file;
  auto status = Env::Default()->OpenFile(argv[1], access, share, Disposition::kOpenExisting, &file);
  if (status.ok() && argc == 6) status = file->LockRange(std::strtoull(argv[5], nullptr, 10), 1, false);
  if (!status.ok()) {
    std::printf("refused %u\n", status.code());
    std::fflush(stdout);
    return 0;
  }
  std::printf("holding\n");
  std::fflush(stdout);
  char buf[64];
  while (std::fread(buf, 1, sizeof buf, stdin) > 0) {
  }
  return 0;
}
