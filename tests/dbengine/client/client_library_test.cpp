// The client library loaded at run time: version report, last error, show-error callback,
// connects, and what happens without the local engine module.
#include <gtest/gtest.h>

#include "dbengine/client/engine_api.h"
#include "dbengine/common/error_codes.h"
#include "dbengine/client/engine_loader.h"

namespace inxbld::dbengine {
namespace {

using testing::EngineFolder;

// Version 11.10 is reported as major 11 and minor 10. The letter and length are output parameters.
TEST(ClientLibraryTest, ReportsVersion1110) {
  EngineFolder folder;
  uint32_t major = 0, minor = 0;
  char letter = 0;
  uint16_t length = 0;
  ASSERT_EQ(folder.api().AdsGetVersion(&major, &minor, &letter, nullptr, &length), 0u);
  EXPECT_EQ(major, 11u);
  EXPECT_EQ(minor, 10u);
}

TEST(ClientLibraryTest, TestSettingChangesTheVersionAndFailsConnects) {
  // For each code, the [TEST] section makes the library report 11.1 (major 11, minor 1, so 1101)
  // and fail every connect with that code. The last error then names CONNECT_ERROR and carries the
  // same code.
  for (uint32_t code : {5185u, 6316u, 6633u}) {
    EngineFolder folder(true, "[TEST]\nVERSION=11.1\nCONNECT_ERROR=" + std::to_string(code));
    uint32_t major = 0, minor = 0;
    ASSERT_EQ(folder.api().AdsGetVersion(&major, &minor, nullptr, nullptr, nullptr), 0u);
    EXPECT_EQ(major * 100 + minor, 1101u);
    IxHandle c = 0;
    const std::string cs = "Data Source=" + folder.Data() + ";";
    EXPECT_EQ(folder.api().AdsConnect101(cs.c_str(), nullptr, &c), code);
    uint32_t reported = 0;
    EXPECT_NE(folder.api().LastText(&reported).find("CONNECT_ERROR"), std::string::npos);
    EXPECT_EQ(reported, code);
  }
}

TEST(ClientLibraryTest, WithoutTheLocalEngineModuleEngineCallsFailClearly) {
  // Without the local engine module, a connect fails with kNoLocalEngine and a text naming the
  // module file, while the version is still answered.
  EngineFolder folder(/*with_module=*/false);
  IxHandle c = 0;
  const std::string cs = "Data Source=" + folder.Data() + ";";
  EXPECT_EQ(folder.api().AdsConnect101(cs.c_str(), nullptr, &c), code::kNoLocalEngine);
  uint32_t reported = 0;
  const std::string text = folder.api().LastText(&reported);
  EXPECT_EQ(reported, code::kNoLocalEngine);
  EXPECT_NE(text.find(std::string(ClientFileName(ClientFile::local_engine))), std::string::npos)
      << text;
  uint32_t major = 0, minor = 0;
  EXPECT_EQ(folder.api().AdsGetVersion(&major, &minor, nullptr, nullptr, nullptr), 0u);
  EXPECT_EQ(major, 11u);
}

TEST(ClientLibraryTest, ConnectErrors) {
  EngineFolder folder;
  struct Case { std::string connect; uint32_t code; };
  // Invalid-path cases: a missing subfolder, the settings file one level above the folder's path
  // (a file, not a folder), and no Data Source at all. REMOTE alone finds no server in this
  // folder.
  const Case cases[] = {
      {"Data Source=" + folder.Data() + "/missing;", code::kInvalidPath},
      {"Data Source=" + folder.Path("") + "../" + std::string(ClientFileName(ClientFile::settings)) + ";",
       code::kInvalidPath},  // a file, not a folder
      {"FIPS=False;", code::kInvalidPath},
      {"Data Source=" + folder.Data() + ";ServerType=REMOTE;", code::kServerNotFound},
  };
  for (const Case& c : cases) {
    IxHandle h = 0;
    EXPECT_EQ(folder.api().AdsConnect101(c.connect.c_str(), nullptr, &h), c.code) << c.connect;
  }
  IxHandle h = 0;
  // "REMOTE|LOCAL" allows both server types, and with no server the connection comes out local.
  const std::string both = "Data Source=" + folder.Data() + ";ServerType=REMOTE|LOCAL;";
  ASSERT_EQ(folder.api().AdsConnect101(both.c_str(), nullptr, &h), 0u);
  uint16_t type = 0;
  EXPECT_EQ(folder.api().AdsGetConnectionType(h, &type), 0u);
  EXPECT_EQ(type, IX_CONNECTION_LOCAL);
  // A successful call clears the last error.
  uint32_t reported = 99;
  folder.api().LastText(&reported);
  EXPECT_EQ(reported, 0u);
}

TEST(ClientLibraryTest, HarmlessCodesAndHandleErrors) {
  EngineFolder folder;
  const auto& api = folder.api();
  IxHandle c = folder.Connect();
  IxHandle st = 0;
  ASSERT_EQ(api.AdsCreateSQLStatement(c, &st), 0u);
  uint16_t kind = 0;
  EXPECT_EQ(api.AdsGetHandleType(st, &kind), 0u);
  EXPECT_EQ(kind, IX_HANDLE_STATEMENT);
  EXPECT_EQ(api.AdsCloseSQLStatement(st), 0u);
  // A second close or disconnect gets its own code, not kInvalidHandle. A disconnected handle and
  // the never-issued 12345 are both unknown handles.
  EXPECT_EQ(api.AdsCloseSQLStatement(st), code::kStatementClosed);
  EXPECT_EQ(api.AdsDisconnect(c), 0u);
  EXPECT_EQ(api.AdsDisconnect(c), code::kAlreadyDisconnected);
  EXPECT_EQ(api.AdsDisconnect(12345), code::kInvalidHandle);
  EXPECT_EQ(api.AdsGetHandleType(c, &kind), code::kInvalidHandle);
}

// Collects what the show-error callback receives.
struct Shown {
  uint32_t code = 0;
  std::string text, title;
};

TEST(ClientLibraryTest, ShowErrorHandsTheLastErrorToTheCallback) {
  EngineFolder folder;
  const auto& api = folder.api();
  Shown shown;
  // The lambda captures nothing, and the callback reaches shown through the context pointer passed
  // beside it.
  api.IxSetShowErrorCallback(
      [](void* context, uint32_t code, const char* text, const char* title) {
        auto* s = static_cast<Shown*>(context);
        s->code = code;
        s->text = text;
        s->title = title;
      },
      &shown);
  // The failed disconnect of handle 777 sets the last error. AdsShowError passes that error's code
  // and text, with the given title, to the callback.
  EXPECT_EQ(api.AdsDisconnect(777), code::kInvalidHandle);
  EXPECT_EQ(api.AdsShowError("Ads Exception Error"), 0u);
  EXPECT_EQ(shown.code, code::kInvalidHandle);
  EXPECT_NE(shown.text.find("777"), std::string::npos);
  EXPECT_EQ(shown.title, "Ads Exception Error");
}

// With an 8-byte buffer the call returns kInsufficientBuffer but still reports the code. It writes
// 7 characters and a terminator and sets length above 7.
TEST(ClientLibraryTest, TooSmallBufferGives5005WithTheTextCut) {
  EngineFolder folder;
  const auto& api = folder.api();
  EXPECT_EQ(api.AdsDisconnect(4242), code::kInvalidHandle);
  uint32_t reported = 0;
  char text[8];
  uint16_t length = sizeof text;
  EXPECT_EQ(api.AdsGetLastError(&reported, text, &length), code::kInsufficientBuffer);
  EXPECT_EQ(reported, code::kInvalidHandle);
  EXPECT_EQ(std::string(text).size(), 7u);
  EXPECT_GT(length, 7u);
}

}  // namespace
}  // namespace inxbld::dbengine
