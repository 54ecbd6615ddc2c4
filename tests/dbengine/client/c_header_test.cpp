// engine_api.h from plain C, with the client library linked the ordinary way from the build's
// shared output folder (where the local engine module lies beside it); and the version
// records stamped on both libraries.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "dbengine/client_file_names.h"
#include "dbengine/common/error_codes.h"
#include "platform/env.h"

extern "C" int CApiReportsVersion(uint32_t* major, uint32_t* minor);
extern "C" int CApiRefusesAnUnknownHandle(void);

namespace inxbld::dbengine {
namespace {

TEST(CHeaderTest, CallsFromC) {
  uint32_t major = 0, minor = 0;
  ASSERT_EQ(CApiReportsVersion(&major, &minor), 0);
  EXPECT_EQ(major * 100 + minor, 1110u);
  EXPECT_EQ(uint32_t(CApiRefusesAnUnknownHandle()), code::kInvalidHandle);
}

TEST(CHeaderTest, LibrariesCarryVersion1110) {
  for (ClientFile f : {ClientFile::client, ClientFile::local_engine}) {
    const std::string path = std::string(INXBLD_BIN_DIR) + "/" + std::string(ClientFileName(f));
    platform::VersionNumbers v = platform::Env::Default()->GetFileVersion(path);
    EXPECT_EQ(v.major, 11u) << path;
    EXPECT_EQ(v.minor, 10u) << path;
  }
}

}  // namespace
}  // namespace inxbld::dbengine
