// Where the server listens and clients connect: the [SERVER] section of adslocal.cfg with its
// defaults, values out of range refused naming the key, and HOST:PORT texts.
#include "dbengine/protocol/server_address.h"

#include <gtest/gtest.h>

#include "dbengine/common/error_codes.h"
#include "support/temp_dir.h"

namespace inxbld::dbengine::remote {
namespace {

TEST(ServerAddress, SettingsFileAndDefaults) {
  struct Case {
    const char* text;  // nullptr: no file at all
    uint32_t code;
    const char* address;
    uint16_t port;
    uint32_t max_clients;
  };
  const Case cases[] = {
      {nullptr, 0, "127.0.0.1", kDefaultServerPort, 256},
      {"[SETTINGS]\nSORT_BUFFER_KB=64\n", 0, "127.0.0.1", kDefaultServerPort, 256},
      {"[SERVER]\nADDRESS=10.1.2.3\nPORT=7000\nMAX_CLIENTS=4\n", 0, "10.1.2.3", 7000, 4},
      {"[SERVER]\nPORT=0\n", 0, "127.0.0.1", 0, 256},
      {"[SERVER]\nPORT=65536\n", code::kInvalidArgument, "", 0, 0},
      {"[SERVER]\nPORT=-1\n", code::kInvalidArgument, "", 0, 0},
      {"[SERVER]\nADDRESS=localhost\n", code::kInvalidArgument, "", 0, 0},
      {"[SERVER]\nADDRESS=1.2.3.4.5\n", code::kInvalidArgument, "", 0, 0},
      {"[SERVER]\nADDRESS=1.2.3.256\n", code::kInvalidArgument, "", 0, 0},
      {"[SERVER]\nMAX_CLIENTS=0\n", code::kInvalidArgument, "", 0, 0},
      {"[SERVER]\nMAX_CLIENTS=5000\n", code::kInvalidArgument, "", 0, 0},
  };
  for (const Case& c : cases) {
    testing::TempDir dir;
    // The no-file case passes a path inside the temporary folder that is never written.
    const std::string path = c.text ? dir.WriteFile("adslocal.cfg", c.text) : dir.Path("adslocal.cfg");
    ServerAddress a;
    EngineStatus s = LoadServerAddress(platform::Env::Default(), path, &a);
    EXPECT_EQ(s.code(), c.code) << (c.text ? c.text : "(none)") << s.text();
    if (c.code != 0) {
      // Every refusal names adslocal.cfg in its text, so the error text must always carry the file
      // name.
      EXPECT_NE(s.text().find("adslocal.cfg"), std::string::npos) << s.text();
      continue;
    }
    EXPECT_EQ(a.address, c.address);
    EXPECT_EQ(a.port, c.port);
    EXPECT_EQ(a.max_clients, c.max_clients);
  }
}

// ParseServerAddress takes HOST:PORT, or a bare port that implies 127.0.0.1. Unlike the settings
// file, it refuses port 0, as well as an empty port, a host name, a port above 65535 and an empty
// text.
TEST(ServerAddress, HostAndPortTexts) {
  struct Case {
    const char* text;
    bool ok;
    const char* address;
    uint16_t port;
  };
  const Case cases[] = {
      {"127.0.0.1:7000", true, "127.0.0.1", 7000},
      {"10.0.0.9:1", true, "10.0.0.9", 1},
      {"7001", true, "127.0.0.1", 7001},
      {"127.0.0.1:0", false, "", 0},
      {"127.0.0.1:", false, "", 0},
      {"host:7000", false, "", 0},
      {"127.0.0.1:70000", false, "", 0},
      {"", false, "", 0},
  };
  for (const Case& c : cases) {
    ServerAddress a;
    EXPECT_EQ(ParseServerAddress(c.text, &a), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(a.address, c.address) << c.text;
      EXPECT_EQ(a.port, c.port) << c.text;
    }
  }
}

}  // namespace
}  // namespace inxbld::dbengine::remote
