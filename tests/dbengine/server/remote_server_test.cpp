// dbserver with the communication module, end to end: one installation folder holds both
// engine modules, so the same client library connects locally and through the server to the
// same tables. Locking across the two, clients that misbehave or die, paths outside the
// served folder, and the errors of a server that is gone.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dbengine/client/engine_loader.h"
#include "dbengine/common/error_codes.h"
#include "dbengine/protocol/frame_stream.h"
#include "dbengine/protocol/request_codec.h"
#include "dbengine/protocol/wire_format.h"
#include "dbengine/server/child_process.h"

// Sanitizer builds: LeakSanitizer's walk of dynamic thread-local storage crashes at exit once
// the engine modules have been loaded; leaving thread-local storage out of the roots only makes
// the check stricter.
extern "C" const char* __lsan_default_options() { return "use_tls=0"; }
// What the dynamic loader keeps for thread-local storage is reachable from there alone.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:_dl_resize_dtv\nleak:_dl_add_to_slotinfo\n";
}

namespace inxbld::dbengine {
namespace {

using testing::ChildProcess;
using testing::EngineFolder;
using testing::EngineMode;

enum class Via { kLocal, kRemote };

class RemoteServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    local_ = ConnectAs("LOCAL");
    remote_ = ConnectAs("REMOTE");
    IxHandle t = 0;
    ASSERT_EQ(api().IxCreateTable(local_, "Items", "ID:I,NAME:C:10", &t), 0u) << api().LastText();
    for (const char* id : {"1", "2", "3"}) {
      const char* row[] = {id, "x"};
      ASSERT_EQ(api().IxAppendRecord(t, 2, row, nullptr), 0u);
    }
    ASSERT_EQ(api().AdsCloseTable(t), 0u);
  }

  const testing::EngineApi& api() { return folder_.api(); }
  uint16_t port() { return folder_.server()->port(); }

  IxHandle ConnectAs(const std::string& types, IxResult expect = 0) {
    IxHandle c = 0;
    const std::string cs = "Data Source=" + folder_.Data() + ";ServerType=" + types + ";";
    EXPECT_EQ(api().AdsConnect101(cs.c_str(), nullptr, &c), expect) << api().LastText();
    return c;
  }

  IxResult Open(IxHandle connection, const char* name, bool exclusive, IxHandle* t) {
    *t = 0;
    return api().AdsOpenTable90(connection, name, nullptr, 3, 1, 1, 2,
                                exclusive ? IX_OPEN_EXCLUSIVE : 0, nullptr, t);
  }

  uint32_t Count(IxHandle t) {
    uint32_t n = 0;
    EXPECT_EQ(api().AdsGetRecordCount(t, 0, &n), 0u) << api().LastText();
    return n;
  }

  // Polls until an exclusive local open of name succeeds (the table is free), for at most two
  // minutes; true when it did.
  bool WaitUntilFree(const char* name) {
    for (int i = 0; i < 1200; ++i) {
      IxHandle t = 0;
      if (Open(local_, name, true, &t) == 0) {
        api().AdsCloseTable(t);
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  std::string Bin(const char* name) { return std::string(INXBLD_BIN_DIR) + "/" + name; }

  EngineFolder folder_{true, "", EngineMode::kRemote};
  IxHandle local_ = 0, remote_ = 0;
};

TEST_F(RemoteServerTest, ConnectionsThroughTheServerAreRemote) {
  uint16_t type = 0;
  ASSERT_EQ(api().AdsGetConnectionType(remote_, &type), 0u);
  EXPECT_EQ(type, IX_CONNECTION_REMOTE);
  EXPECT_NE(remote_ & 0x80000000u, 0u);
  // With the server up, LOCAL|REMOTE takes the server.
  IxHandle both = ConnectAs("LOCAL|REMOTE");
  ASSERT_EQ(api().AdsGetConnectionType(both, &type), 0u);
  EXPECT_EQ(type, IX_CONNECTION_REMOTE);
  IxHandle t = 0;
  ASSERT_EQ(Open(remote_, "items", false, &t), 0u) << api().LastText();
  EXPECT_EQ(Count(t), 3u);
  EXPECT_EQ(api().AdsDisconnect(remote_), 0u);
  EXPECT_EQ(api().AdsDisconnect(remote_), code::kAlreadyDisconnected);
  EXPECT_EQ(api().AdsGetRecordCount(t, 0, nullptr), code::kInvalidHandle);
  remote_ = 0;
}

TEST_F(RemoteServerTest, OpensExcludeEachOtherAcrossLocalAndRemote) {
  struct Case {
    Via first;
    bool first_exclusive;
    Via second;
    bool second_exclusive;
    IxResult expect;
  };
  const Case cases[] = {
      {Via::kLocal, true, Via::kRemote, false, code::kTableInUse},
      {Via::kLocal, false, Via::kRemote, true, code::kTableInUse},
      {Via::kRemote, true, Via::kLocal, false, code::kTableInUse},
      {Via::kRemote, false, Via::kLocal, true, code::kTableInUse},
      {Via::kRemote, true, Via::kRemote, false, code::kTableInUse},
      {Via::kRemote, false, Via::kLocal, false, 0},
  };
  IxHandle remote2 = ConnectAs("REMOTE");
  for (const Case& c : cases) {
    const IxHandle first_c = c.first == Via::kLocal ? local_ : remote_;
    const IxHandle second_c =
        c.second == Via::kLocal ? local_ : (c.first == Via::kRemote ? remote2 : remote_);
    IxHandle a = 0, b = 0;
    ASSERT_EQ(Open(first_c, "Items", c.first_exclusive, &a), 0u) << api().LastText();
    EXPECT_EQ(Open(second_c, "Items", c.second_exclusive, &b), c.expect) << api().LastText();
    if (b != 0) {
      EXPECT_EQ(api().AdsCloseTable(b), 0u);
    }
    ASSERT_EQ(api().AdsCloseTable(a), 0u);
    // Closed, the table is free for the second open.
    ASSERT_EQ(Open(second_c, "Items", c.second_exclusive, &b), 0u) << api().LastText();
    EXPECT_EQ(api().AdsCloseTable(b), 0u);
  }
}

TEST_F(RemoteServerTest, TableHeldByALocalProgramIsInUseForTheServerAndBack) {
  const std::string table = folder_.Path("Items.ADT");
  struct Case {
    bool holder_exclusive;
    bool other_exclusive;
  };
  const Case cases[] = {{false, true}, {true, false}, {true, true}};
  for (const Case& c : cases) {
    // A local program (dbtool hold, another process) holds the table: the server refuses.
    {
      std::vector<std::string> args = {Bin("dbtool"), "hold", table, "60"};
      if (c.holder_exclusive) args.insert(args.begin() + 3, "--exclusive");
      ChildProcess holder(args);
      ASSERT_EQ(holder.ReadLine(), "holding");
      IxHandle t = 0;
      EXPECT_EQ(Open(remote_, "Items", c.other_exclusive, &t), code::kTableInUse)
          << c.holder_exclusive << c.other_exclusive;
      holder.Kill(SIGKILL);
      ASSERT_EQ(Open(remote_, "Items", c.other_exclusive, &t), 0u) << api().LastText();
      ASSERT_EQ(api().AdsCloseTable(t), 0u);
    }
    // The other way round: held through the server, the local program is refused (exit 2).
    IxHandle t = 0;
    ASSERT_EQ(Open(remote_, "Items", c.holder_exclusive, &t), 0u) << api().LastText();
    std::vector<std::string> args = {Bin("dbtool"), "hold", table, "0"};
    if (c.other_exclusive) args.insert(args.begin() + 3, "--exclusive");
    ChildProcess refused(args);
    const int status = refused.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2)
        << "dbtool hold: " << status << " " << c.holder_exclusive << c.other_exclusive;
    ASSERT_EQ(api().AdsCloseTable(t), 0u);
    ChildProcess admitted(args);
    EXPECT_EQ(admitted.ReadLine(), "holding");
    EXPECT_EQ(admitted.Wait(), 0);
  }
}

TEST_F(RemoteServerTest, ClientKilledInTheMiddleOfAStatementReleasesItsTables) {
  // A table large enough that deleting every record takes a while.
  IxHandle big = 0;
  ASSERT_EQ(api().IxCreateTable(local_, "Big", "ID:I,NAME:C:20", &big), 0u);
  for (int i = 0; i < 1000; ++i) {
    const std::string id = std::to_string(i);
    const char* row[] = {id.c_str(), "name"};
    ASSERT_EQ(api().IxAppendRecord(big, 2, row, nullptr), 0u);
  }
  IxHandle order = 0;
  ASSERT_EQ(api().AdsCreateIndex90(big, nullptr, "BYID", "ID", nullptr, nullptr, 0, 0, nullptr,
                                   &order),
            0u);
  ASSERT_EQ(api().AdsCloseTable(big), 0u);

  ChildProcess client({Bin("dbtool"), "--server", "127.0.0.1:" + std::to_string(port()), "sql",
                       folder_.Data(), "DELETE FROM Big WHERE ID >= 0"});
  ASSERT_TRUE(client.started());
  // The statement deletes record by record, each deletion a change with its rollback journal
  // beside the table: once the journal shows up the server is inside the statement. Watching
  // for it takes nothing from the table; then the client is killed.
  const std::string journal = folder_.Path("Big.jnl");
  bool running = false;
  while (!running && !client.Ended()) running = std::filesystem::exists(journal);
  const int status = client.Kill(SIGKILL);
  if (!running) {  // the statement was done before it was seen: the client ended by itself
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "dbtool sql: " << status;
  }
  EXPECT_TRUE(WaitUntilFree("Big")) << "the server kept the dead client's table";

  // The server still serves, and the table is consistent.
  IxHandle again = ConnectAs("REMOTE"), t = 0;
  ASSERT_EQ(Open(again, "Big", false, &t), 0u) << api().LastText();
  EXPECT_EQ(Count(t), 0u) << "the statement runs to its end without its client";
  char report[600];
  uint32_t length = sizeof report, problems = 99;
  ASSERT_EQ(api().IxVerifyTable(t, report, &length, &problems), 0u) << api().LastText();
  EXPECT_EQ(problems, 0u) << report;
  IxHandle items = 0;
  ASSERT_EQ(Open(remote_, "Items", false, &items), 0u) << api().LastText();
  EXPECT_EQ(Count(items), 3u);
}

// A raw stream to the server, past the hello when hello is true; bytes go out unframed.
std::unique_ptr<platform::Socket> RawClient(uint16_t port, bool hello) {
  std::unique_ptr<platform::Socket> socket;
  EXPECT_TRUE(platform::Env::Default()->ConnectLoopback(port, &socket).ok());
  if (!socket || !hello) return socket;
  const std::string payload = remote::EncodeHello();
  const std::string frame = remote::FrameHeader(uint32_t(payload.size())) + payload;
  EXPECT_TRUE(socket->SendAll(frame.data(), frame.size()).ok());
  char header[remote::kFrameHeaderBytes];
  uint32_t n = 0;
  EXPECT_TRUE(socket->ReceiveAll(header, sizeof header).ok());
  EXPECT_TRUE(remote::ParseFrameHeader(header, &n));
  std::string answer(n, '\0');
  EXPECT_TRUE(socket->ReceiveAll(answer.data(), n).ok());
  return socket;
}

TEST_F(RemoteServerTest, BadMessagesCloseOnlyTheirOwnClient) {
  IxHandle t = 0;
  ASSERT_EQ(Open(remote_, "Items", false, &t), 0u);
  ByteWriter unknown_op;
  unknown_op.U16(0xffff);
  struct Case {
    const char* what;
    bool hello;
    std::string bytes;  // frame header included
  };
  const Case cases[] = {
      {"garbage instead of a hello", false, remote::FrameHeader(5) + "hello"},
      {"frame over the limit", true, remote::FrameHeader(remote::kMaxFrameBytes + 1)},
      {"huge frame header", true, std::string("\xff\xff\xff\xff", 4)},
      {"unknown operation", true, remote::FrameHeader(2) + unknown_op.data()},
      {"request cut short", true, remote::FrameHeader(3) + std::string("\x05\x00\x01", 3)},
  };
  for (const Case& c : cases) {
    std::unique_ptr<platform::Socket> raw = RawClient(port(), c.hello);
    ASSERT_TRUE(raw);
    ASSERT_TRUE(raw->SendAll(c.bytes.data(), c.bytes.size()).ok()) << c.what;
    char byte;
    EXPECT_FALSE(raw->ReceiveAll(&byte, 1).ok()) << c.what << ": the stream stayed open";
    EXPECT_EQ(Count(t), 3u) << "after " << c.what;
  }
  // A new client is still served.
  IxHandle again = ConnectAs("REMOTE"), t2 = 0;
  EXPECT_EQ(Open(again, "Items", false, &t2), 0u) << api().LastText();
  // Each refusal was logged (standard error of the server, kept in server.log) before its
  // stream closed.
  std::ifstream log_file(folder_.Path("../server.log"));
  const std::string log((std::istreambuf_iterator<char>(log_file)), std::istreambuf_iterator<char>());
  for (const char* expected : {"bad hello", "more than 16777216 bytes", "unknown operation 65535",
                               "is malformed"})
    EXPECT_NE(log.find(expected), std::string::npos) << expected << " not in:\n" << log;
}

TEST_F(RemoteServerTest, HandlesOfAnotherClientAreNotReachable) {
  IxHandle t = 0;
  ASSERT_EQ(Open(remote_, "Items", true, &t), 0u);
  std::unique_ptr<platform::Socket> socket;
  ASSERT_TRUE(platform::Env::Default()->ConnectLoopback(port(), &socket).ok());
  remote::FrameStream stream(std::move(socket));
  std::string answer;
  ASSERT_TRUE(stream.Send(remote::EncodeHello()).ok());
  ASSERT_TRUE(stream.Receive(&answer).ok());
  for (remote::Op op : {remote::Op::AdsCloseTable, remote::Op::AdsDisconnect}) {
    remote::Request close;
    close.op = op;
    close.slots.resize(1);
    close.slots[0].number = (op == remote::Op::AdsCloseTable ? t : remote_) & ~0x80000000u;
    ASSERT_TRUE(stream.Send(remote::EncodeRequest(close)).ok());
    ASSERT_TRUE(stream.Receive(&answer).ok());
    remote::Response response;
    std::string why;
    ASSERT_TRUE(remote::DecodeResponse(op, answer, &response, &why)) << why;
    EXPECT_EQ(response.result, code::kInvalidHandle);
  }
  EXPECT_EQ(Count(t), 3u);  // still open, still exclusive
  IxHandle other = 0;
  EXPECT_EQ(Open(local_, "Items", false, &other), code::kTableInUse);
}

TEST_F(RemoteServerTest, ClientOfAnotherProtocolIsRefused) {
  std::unique_ptr<platform::Socket> socket;
  ASSERT_TRUE(platform::Env::Default()->ConnectLoopback(port(), &socket).ok());
  remote::FrameStream stream(std::move(socket));
  ByteWriter hello;
  hello.Raw(std::string_view(remote::kHelloMagic, 4));
  hello.U16(remote::kProtocolVersion + 1);
  hello.U32(remote::ListFingerprint());
  std::string answer, text;
  ASSERT_TRUE(stream.Send(hello.data()).ok());
  ASSERT_TRUE(stream.Receive(&answer).ok());
  uint32_t result = 0;
  ASSERT_TRUE(remote::DecodeHelloAnswer(answer, &result, &text));
  EXPECT_EQ(result, code::kServerProtocol);
  EXPECT_FALSE(stream.Receive(&answer).ok());
}

TEST_F(RemoteServerTest, PathsOutsideTheServedFolderAreRefused) {
  const std::string parent = std::filesystem::path(folder_.Data()).parent_path().string();
  ConnectAs("REMOTE;Data Source=" + parent, code::kOutsideServedFolder);
  EXPECT_NE(api().LastText().find("outside the folder"), std::string::npos) << api().LastText();
  for (const std::string& name :
       {std::string("../Outside"), parent + "/Outside.ADT", std::string("sub/../../Outside")}) {
    IxHandle t = 0;
    EXPECT_EQ(api().IxCreateTable(remote_, name.c_str(), "ID:I", &t), code::kOutsideServedFolder)
        << name;
    EXPECT_EQ(Open(remote_, name.c_str(), false, &t), code::kOutsideServedFolder) << name;
  }
  // Statements name tables, never paths: a table beside the served folder stays out of reach.
  IxHandle secret = 0;
  const std::string secret_path = parent + "/Secret.ADT";
  ASSERT_EQ(api().IxCreateTable(local_, secret_path.c_str(), "A:I", &secret), 0u)
      << api().LastText();
  ASSERT_EQ(api().AdsCloseTable(secret), 0u);
  EXPECT_EQ(Open(remote_, secret_path.c_str(), false, &secret), code::kOutsideServedFolder);
  IxHandle st = 0, cursor = 0;
  ASSERT_EQ(api().AdsCreateSQLStatement(remote_, &st), 0u);
  for (const char* sql : {"CREATE TABLE [../Outside] (A INTEGER)", "SELECT * FROM [../Secret]",
                          "DELETE FROM [../Secret]"}) {
    if (api().AdsPrepareSQL(st, sql) == 0) {
      EXPECT_NE(api().AdsExecuteSQL(st, &cursor), 0u) << sql;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(parent + "/Outside.ADT"));
}

TEST_F(RemoteServerTest, TooSmallBuffersAnswerAsLocally) {
  IxHandle lt = 0, rt = 0;
  ASSERT_EQ(Open(local_, "Items", false, &lt), 0u);
  ASSERT_EQ(Open(remote_, "Items", false, &rt), 0u);
  for (uint32_t capacity : {0u, 1u, 3u, 5u, 100u}) {
    char lbuf[100], rbuf[100];
    std::memset(lbuf, '#', sizeof lbuf);
    std::memset(rbuf, '#', sizeof rbuf);
    uint16_t llen = uint16_t(capacity), rlen = uint16_t(capacity);
    EXPECT_EQ(api().AdsGetFieldName(rt, 2, rbuf, &rlen),
              api().AdsGetFieldName(lt, 2, lbuf, &llen)) << capacity;
    EXPECT_EQ(rlen, llen) << capacity;
    EXPECT_EQ(std::string(rbuf, sizeof rbuf), std::string(lbuf, sizeof lbuf)) << capacity;
    uint8_t lrec[100], rrec[100];
    std::memset(lrec, 7, sizeof lrec);
    std::memset(rrec, 7, sizeof rrec);
    uint32_t lrl = capacity, rrl = capacity;
    EXPECT_EQ(api().AdsGetRecord(rt, rrec, &rrl), api().AdsGetRecord(lt, lrec, &lrl));
    EXPECT_EQ(rrl, lrl) << capacity;
    EXPECT_EQ(0, std::memcmp(rrec, lrec, sizeof lrec)) << capacity;
  }
  IxHandle lidx[2], ridx[2];
  uint16_t lcount = 2, rcount = 2;
  EXPECT_EQ(api().AdsGetAllIndexes(rt, ridx, &rcount), api().AdsGetAllIndexes(lt, lidx, &lcount));
  EXPECT_EQ(rcount, lcount);
}

TEST_F(RemoteServerTest, ServerRefusesClientsBeyondItsLimit) {
  // A second server on the same folder, serving one client at a time.
  const std::string work = folder_.Path("limited");
  std::filesystem::create_directories(work);
  testing::ServerProcess limited(folder_.Data(), work, "MAX_CLIENTS=1");
  const std::string cs = "Data Source=" + folder_.Data() +
                         ";ServerType=REMOTE;ServerAddress=127.0.0.1:" +
                         std::to_string(limited.port()) + ";";
  IxHandle first = 0, second = 0;
  ASSERT_EQ(api().AdsConnect101(cs.c_str(), nullptr, &first), 0u) << api().LastText();
  EXPECT_EQ(api().AdsConnect101(cs.c_str(), nullptr, &second), code::kServerBusy);
  EXPECT_NE(api().LastText().find("limit of 1 clients"), std::string::npos) << api().LastText();
  ASSERT_EQ(api().AdsDisconnect(first), 0u);
  // The server counts the first client out once it has seen its stream end.
  IxResult result = code::kServerBusy;
  for (int i = 0; i < 600 && result == code::kServerBusy; ++i) {
    result = api().AdsConnect101(cs.c_str(), nullptr, &second);
    if (result == code::kServerBusy) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(result, 0u) << api().LastText();
}

// A stream that never sends its hello is closed after HELLO_TIMEOUT and gives its client slot
// back: with room for one client, a silent connection does not lock the others out.
TEST_F(RemoteServerTest, SilentConnectionsAreClosedAfterTheHelloTimeOut) {
  const std::string work = folder_.Path("hello");
  std::filesystem::create_directories(work);
  testing::ServerProcess limited(folder_.Data(), work, "MAX_CLIENTS=1\nHELLO_TIMEOUT=1");
  const std::string cs = "Data Source=" + folder_.Data() +
                         ";ServerType=REMOTE;ServerAddress=127.0.0.1:" +
                         std::to_string(limited.port()) + ";";
  const auto start = std::chrono::steady_clock::now();
  std::unique_ptr<platform::Socket> silent = RawClient(limited.port(), false);
  ASSERT_TRUE(silent);
  // A server without the time-out would leave the read blocked: a guard ends it after 20 s.
  std::atomic<bool> closed{false};
  std::thread guard([&] {
    for (int i = 0; i < 200 && !closed.load(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!closed.load()) silent->Shutdown();
  });
  char byte;
  EXPECT_FALSE(silent->ReceiveAll(&byte, 1).ok()) << "the silent stream stayed open";
  const auto waited = std::chrono::steady_clock::now() - start;
  closed.store(true);
  guard.join();
  EXPECT_GE(waited, std::chrono::milliseconds(900));
  EXPECT_LT(waited, std::chrono::seconds(15)) << "the server did not close the silent stream";
  IxHandle client = 0;
  IxResult result = code::kServerBusy;
  for (int i = 0; i < 600 && result == code::kServerBusy; ++i) {
    result = api().AdsConnect101(cs.c_str(), nullptr, &client);
    if (result == code::kServerBusy) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_EQ(result, 0u) << api().LastText();
  // A client that said hello is not subject to the time-out.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  IxHandle t = 0;
  EXPECT_EQ(Open(client, "Items", false, &t), 0u) << api().LastText();
  EXPECT_EQ(api().AdsDisconnect(client), 0u);
  std::ifstream log_file(work + "/server.log");
  const std::string log((std::istreambuf_iterator<char>(log_file)), std::istreambuf_iterator<char>());
  EXPECT_NE(log.find("no hello within 1 s; closed"), std::string::npos) << log;
}

// The real dbtool through the server prints what it prints locally; without a server it fails
// with the server error.
TEST_F(RemoteServerTest, DbtoolRunsItsCommandsThroughTheServer) {
  const std::string table = folder_.Path("Items.ADT");
  const std::string server = "127.0.0.1:" + std::to_string(port());
  const std::vector<std::vector<std::string>> commands = {
      {"rows", table},
      {"info", table, "--json"},
      {"verify", table},
      {"sql", folder_.Data(), "SELECT ID FROM Items WHERE ID >= 2 ORDER BY ID DESC"},
  };
  auto run = [&](std::vector<std::string> args, std::string* out) {
    args.insert(args.begin(), Bin("dbtool"));
    ChildProcess tool(args);
    for (std::string line = tool.ReadLine(); !line.empty(); line = tool.ReadLine())
      *out += line + "\n";
    return tool.Wait();
  };
  for (const auto& command : commands) {
    std::string local, remote;
    EXPECT_EQ(run(command, &local), 0) << command[0];
    std::vector<std::string> via = command;
    via.insert(via.begin(), {"--server", server});
    EXPECT_EQ(run(via, &remote), 0) << command[0];
    EXPECT_EQ(remote, local) << command[0];
    EXPECT_FALSE(remote.empty()) << command[0];
  }
  // --server naming a port nobody listens on: the server error, exit 2.
  std::unique_ptr<platform::Listener> probe;
  ASSERT_TRUE(platform::Env::Default()->ListenLoopback(0, &probe).ok());
  const std::string closed = "127.0.0.1:" + std::to_string(probe->Port());
  probe.reset();
  std::string out;
  const int status = run({"--server", closed, "rows", table}, &out);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
}

TEST_F(RemoteServerTest, ServerGoneGivesItsOwnErrorsAndLeavesTheTablesFree) {
  IxHandle t = 0;
  ASSERT_EQ(Open(remote_, "Items", true, &t), 0u);
  ASSERT_EQ(folder_.server()->Stop(), 0) << "dbserver did not exit 0 on SIGTERM";
  uint32_t n = 0;
  EXPECT_EQ(api().AdsGetRecordCount(t, 0, &n), code::kServerConnectionLost);
  EXPECT_NE(api().LastText().find("was lost"), std::string::npos) << api().LastText();
  EXPECT_EQ(api().AdsDisconnect(remote_), 0u);
  remote_ = 0;
  ConnectAs("REMOTE", code::kServerNotFound);
  EXPECT_NE(api().LastText().find("No database server answers"), std::string::npos);
  // LOCAL|REMOTE falls back to the local engine when no server answers.
  IxHandle both = ConnectAs("LOCAL|REMOTE");
  uint16_t type = 0;
  ASSERT_EQ(api().AdsGetConnectionType(both, &type), 0u);
  EXPECT_EQ(type, IX_CONNECTION_LOCAL);
  // The server closed the exclusive table on its way out.
  EXPECT_EQ(Open(both, "Items", true, &t), 0u) << api().LastText();
}

// Expressions built to exhaust a thread's stack are refused with an error on the client that
// sent them; the server's other clients never notice.
TEST_F(RemoteServerTest, HostileExpressionsFailOnlyTheirOwnCall) {
  IxHandle mine = 0, theirs = 0;
  ASSERT_EQ(Open(remote_, "Items", true, &mine), 0u) << api().LastText();
  IxHandle other = ConnectAs("REMOTE");
  // Each under the 64 KiB an index file stores, so that the parser itself meets them.
  const std::string deep = std::string(30000, '(') + "ID" + std::string(30000, ')');
  std::string chain = "ID";
  for (int i = 0; i < 20000; ++i) chain += "+ID";
  for (const std::string& expression : {deep, chain, std::string(60000, '-') + "ID"}) {
    IxHandle order = 0;
    EXPECT_EQ(api().AdsCreateIndex90(mine, nullptr, "BAD", expression.c_str(), nullptr, nullptr,
                                     0, 0, nullptr, &order),
              code::kInvalidExpression);
    // The server is still there for this client and for the other one.
    EXPECT_EQ(Count(mine), 3u);
    IxHandle fresh = ConnectAs("REMOTE");
    EXPECT_NE(fresh, 0u);
    if (fresh) {
      EXPECT_EQ(api().AdsDisconnect(fresh), 0u);
    }
  }
  ASSERT_EQ(api().AdsCloseTable(mine), 0u);
  ASSERT_EQ(Open(other, "Items", false, &theirs), 0u) << api().LastText();
  EXPECT_EQ(Count(theirs), 3u);
}

}  // namespace
}  // namespace inxbld::dbengine
