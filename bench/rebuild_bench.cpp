// Rebuild benchmark (outside ctest; driven by bench/rebuild.sh).
//
//   rebuild_bench generate ROOT N    lays out an installation of N records in four tables (the
//                                    installation generator), with the definition files
//   rebuild_bench run ROOT           one rebuild run of ROOT as the tool makes it, the engine
//                                    loaded from ROOT/Program; prints the run's wall time, the
//                                    fixed pauses (recorded, not slept), the time inside the
//                                    engine's index builds, inside statements, and the rest
//
// The run's peak memory is measured from outside (/usr/bin/time -v in the script).
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "db/connection_module.h"
#include "dbengine/loader/engine_library.h"
#include "engine/ads_database.h"
#include "engine/build_index_dm.h"
#include "install/installation_folders.h"
#include "install/path_text.h"
#include "installation_generator.h"
#include "log/event_service.h"
#include "support/test_env.h"
#include "uiport/form_registry.h"
#include "uiport/recording_user_interface.h"

namespace {

using namespace inxbld;
using Clock = std::chrono::steady_clock;

// Converts a clock duration to fractional seconds; for example, 1500 ms becomes 1.5.
double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Adds the time of every call it wraps to a counter.
class Stopwatch {
 public:
  // Records the start time at construction, so the measured span is the rest of the enclosing
  // scope.
  explicit Stopwatch(Clock::duration* total) : total_(total), start_(Clock::now()) {}
  // Adds the elapsed time when the scope ends, even if the wrapped call throws, because
  // destructors run during unwinding. Several stopwatches can feed the same counter and their
  // times add up.
  ~Stopwatch() { *total_ += Clock::now() - start_; }

 private:
  // Not owned; the counter must outlive the stopwatch.
  Clock::duration* total_;
  Clock::time_point start_;
};

// The database port with the engine's index builds and statements timed.
class TimedTable : public engine::RebuildTable {
 public:
  // Holds a reference to the real table, which must outlive this wrapper. Every call is forwarded
  // unchanged, and only the two index-building calls are timed, into builds_.
  TimedTable(engine::RebuildTable& t, Clock::duration* builds) : t_(t), builds_(builds) {}
  const uiport::Describable* Describable() const override { return t_.Describable(); }
  const std::string& TableName() const override { return t_.TableName(); }
  void SetTableName(const std::string& n) override { t_.SetTableName(n); }
  void SetExclusive(bool e) override { t_.SetExclusive(e); }
  void SetDatabaseName(const std::string& n) override { t_.SetDatabaseName(n); }
  bool Active() const override { return t_.Active(); }
  void Open() override { t_.Open(); }
  void Close() override { t_.Close(); }
  bool IsEncrypted() override { return t_.IsEncrypted(); }
  void EnableTableEncryption() override { t_.EnableTableEncryption(); }
  void DisableTableEncryption() override { t_.DisableTableEncryption(); }
  uint16_t IndexPageSize() const override { return t_.IndexPageSize(); }
  void SetIndexPageSize(uint16_t s) override { t_.SetIndexPageSize(s); }
  // The whole reindex, including the engine work, counts as index build time.
  void ReindexWithPageSize() override {
    Stopwatch w(builds_);
    t_.ReindexWithPageSize();
  }
  void CreateIndex(const std::string& n, const std::string& e,
                   const engine::IndexOptionSet& o) override {
    Stopwatch w(builds_);
    t_.CreateIndex(n, e, o);
  }
  uint32_t CurrentIndexPageSize() override { return t_.CurrentIndexPageSize(); }
  void SetFilter(const std::string& e) override { t_.SetFilter(e); }
  void SetFiltered(bool f) override { t_.SetFiltered(f); }
  void First() override { t_.First(); }
  void Next() override { t_.Next(); }
  bool Eof() override { return t_.Eof(); }
  std::string FieldText(const std::string& f) override { return t_.FieldText(f); }

 private:
  engine::RebuildTable& t_;
  Clock::duration* builds_;
};

// Forwards every call to the wrapped query, and times only ExecuteSql, into statements_.
class TimedQuery : public engine::RebuildQuery {
 public:
  TimedQuery(engine::RebuildQuery& q, Clock::duration* statements) : q_(q), statements_(statements) {}
  const uiport::Describable* Describable() const override { return q_.Describable(); }
  void SetSql(const std::string& t) override { q_.SetSql(t); }
  std::vector<std::string> SqlLines() const override { return q_.SqlLines(); }
  std::string SqlText() const override { return q_.SqlText(); }
  void ExecuteSql() override {
    Stopwatch w(statements_);
    q_.ExecuteSql();
  }
  void ReleaseStatement() override { q_.ReleaseStatement(); }
  bool Active() const override { return q_.Active(); }
  void Close() override { q_.Close(); }

 private:
  engine::RebuildQuery& q_;
  Clock::duration* statements_;
};

// Hands out the timing wrappers in place of the real table and queries, so everything the rebuild
// does through MainTbl, AdsQuery1 and AdsQuery2 passes through the stopwatches. The connection
// calls are forwarded untimed.
class TimedDatabase : public engine::DatabasePort {
 public:
  // Fetches the real table and both queries once and keeps references to them, so the wrapped port
  // must outlive this object. Both queries add to the same statements total.
  explicit TimedDatabase(engine::DatabasePort& db)
      : db_(db), table_(db.MainTbl(), &builds), q1_(db.AdsQuery1(), &statements),
        q2_(db.AdsQuery2(), &statements) {}
  engine::RebuildTable& MainTbl() override { return table_; }
  engine::RebuildQuery& AdsQuery1() override { return q1_; }
  engine::RebuildQuery& AdsQuery2() override { return q2_; }
  bool EnsureConnectionModule() override { return db_.EnsureConnectionModule(); }
  std::string MainConnectionInfo() override { return db_.MainConnectionInfo(); }
  std::string MainConnectPath() override { return db_.MainConnectPath(); }
  void SetMainConnected(bool c) override { db_.SetMainConnected(c); }
  bool CreateExclusiveConnection(const std::string& p, std::string* n) override {
    return db_.CreateExclusiveConnection(p, n);
  }
  void FreeExclusiveConnection() override { db_.FreeExclusiveConnection(); }

  // Declared before table_, q1_ and q2_, so the counters are zeroed before the wrappers that hold
  // their addresses are built. Run reads them after AddIndexes.
  Clock::duration builds{}, statements{};

 private:
  engine::DatabasePort& db_;
  TimedTable table_;
  TimedQuery q1_, q2_;
};

// Four tables of N/4 records, and 1,000 keyless records more in Contacts. Contacts gets no
// primary key (its keyless records would make the key repair run); the cleanup removes them.
int Generate(const std::string& root, uint32_t n) {
  tools::instgen::InstallationDescription d;
  d.program = true;
  // Integer division drops the remainder; for n = 10 each table gets 2 records, 8 in all, plus the
  // 1,000 keyless contacts.
  const uint32_t each = n / 4;
  const std::string fields = "RECID:C:12,NAME:C:30,CITY:C:20,BORN:D,AMOUNT:I";
  for (const char* table : {"Items.ADT", "Orders.ADT", "Contacts.ADT", "Notes.ADT"}) {
    d.tables.push_back({table, fields, {{each, {"R{n}", "Name {n%99991}", "City {n%100}",
                                                "2020-01-1{n%9}", "{n%100000}"}}}, {}, ""});
  }
  // Some keyless contacts for the cleanup.
  d.tables[2].rows.push_back({1000, {"", "Keyless {n}", "City", "2020-01-01", "1"}});
  // Written with CRLF line ends. The Contacts section names no VLR_PRIMARY_KEY, matching the
  // comment above Generate.
  d.files.push_back({"DBSys/VeloraInx.ini",
                     "[*Not4Rmv]\r\nContacts.ADT=Y\r\n"
                     "[VlrInxVxx!!!###_1800_Items.ADT]\r\nVLR_PRIMARY_KEY=RECID*ixUnique\r\n"
                     "NAME=NAME*ixCaseInsensitive\r\nCITYNAME=CITY;NAME\r\n"
                     "[Orders.ADT]\r\nVLR_PRIMARY_KEY=RECID*ixUnique\r\nBORN=BORN*ixDescending\r\n"
                     "AMOUNT=AMOUNT\r\n"
                     "[Contacts.ADT]\r\nNAME=NAME\r\nCITY=CITY\r\n"
                     "[Notes.ADT]\r\nVLR_PRIMARY_KEY=RECID*ixUnique\r\nNAME=NAME\r\n"});
  tools::instgen::GeneratorOptions options;
  platform::Env& env = *platform::Env::Default();
  // Passes the folder of this executable to the generator as its build bin folder.
  options.build_bin_folder = install::ExtractFilePath(env.ExecutableFileName(), env.PathSeparator());
  tools::instgen::GenerateInstallation(env, d, root, options);
  return 0;
}

// The order matters: the log and the connection services start before the port exists, and the
// inner block destroys the rebuild module, the timing wrappers and the port before the services
// and the log are stopped.
int Run(const std::string& root) {
  const std::string program = root + "/Program";
  platform::TestEnv env;  // pauses recorded, not slept
  // Both names are set before InstallationFolders is built from env, so it sees ROOT/Program as
  // the program's location.
  env.SetExecutableFileName(program + "/VlrBldInx");
  env.SetModuleFileName(program + "/VlrBldInx");
  install::InstallationFolders folders(env);
  uiport::FormRegistry screen;
  uiport::RecordingUserInterface ui;
  log::StartActivityLog("VlrBldInx", folders, screen);
  // Returns 2 before any service is started if the engine cannot be loaded from ROOT/Program.
  const dbengine::EngineApi* api = dbengine::LoadedEngine(env, program);
  if (api == nullptr) return 2;
  const db::AdsContext ads{env, *api};
  db::StartConnectionServices(db::DbServices{ads, folders, ui});
  db::EnsureConnectionModule();
  bool result = false;
  Clock::duration wall{};
  double builds = 0, statements = 0;
  {
    engine::AdsDatabase port(ads, nullptr);
    TimedDatabase timed(port);
    engine::TDatProgBuildIndex_DataModule rebuild(engine::RebuildServices{env, folders, ui, timed});
    // Only AddIndexes falls inside the wall time; setup and teardown are excluded.
    const auto start = Clock::now();
    result = rebuild.AddIndexes();
    wall = Clock::now() - start;
    // The totals are copied out while timed still exists, since it is destroyed at the end of the
    // block.
    builds = Seconds(timed.builds);
    statements = Seconds(timed.statements);
  }
  db::StopConnectionServices();
  log::StopActivityLog();
  // Converts the recorded pauses from milliseconds; 2500 becomes 2.5.
  const double pauses = env.TotalSleptMs() / 1000.0;
  const double run = Seconds(wall);
  // rest is derived as run minus builds minus statements; for example, run 10.0, builds 6.5 and
  // statements 2.0 give rest 1.5.
  std::printf("result %s\nrun_seconds %.3f\npauses_seconds %.3f\nindex_build_seconds %.3f\n"
              "statement_seconds %.3f\nrest_seconds %.3f\n",
              result ? "Y" : "N", run, pauses, builds, statements, run - builds - statements);
  // Exit code 1 means the rebuild itself failed; 2 is kept for usage and setup errors.
  return result ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 4 && std::string(argv[1]) == "generate") {
      // std::stoul throws on text that is not a number, and the handler below turns that into exit
      // code 2.
      return Generate(argv[2], uint32_t(std::stoul(argv[3])));
    }
    if (argc == 3 && std::string(argv[1]) == "run") return Run(argv[2]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "rebuild_bench: %s\n", e.what());
    return 2;
  }
  // Every other argument count or verb falls through to the usage message.
  std::fprintf(stderr, "usage: rebuild_bench generate ROOT N | run ROOT\n");
  return 2;
}
