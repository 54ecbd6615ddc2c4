// A table folder with records and two orders (one unique), the ways to stop an operation at
// its Nth step (the process ends at its Nth write, or the machine loses power before its Nth
// disk-changing step), and the checks that every stopping point must pass.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dbengine/common/error_codes.h"
#include "dbengine/table/field_spec.h"
#include "dbengine/table/table.h"
#include "support/power_loss_run.h"
#include "support/stop_at_write_env.h"
#include "support/temp_dir.h"

namespace inxbld::dbengine {

// How a sweep stops the operation at its step n.
enum class Stop {
  kProcess,          // the process ends at its Nth write; the operating system keeps it all
  kPowerDropsUnsynced,  // power is lost before the Nth disk step: nothing unsynced survives
  kPowerTearsPages,  // the same, but unsynced pages survive or not, each one whole
};

inline const char* StopName(Stop stop) {
  switch (stop) {
    case Stop::kProcess: return "ProcessStops";
    case Stop::kPowerDropsUnsynced: return "PowerLossDropsUnsynced";
    case Stop::kPowerTearsPages: return "PowerLossTearsPages";
  }
  return "?";
}

inline void PrintTo(Stop stop, std::ostream* os) { *os << StopName(stop); }

inline const auto kAllStops =
    ::testing::Values(Stop::kProcess, Stop::kPowerDropsUnsynced, Stop::kPowerTearsPages);

class DurabilityTest : public ::testing::Test {
 public:
  static constexpr int kBaseRecords = 150;

  // RECID unique (page 512, so the trees have branch levels), NAME not unique.
  void SetUp() override { MakeTable(/*with_orders=*/true); }

  void MakeTable(bool with_orders) {
    std::filesystem::remove_all(golden_.path());
    std::filesystem::create_directories(golden_.path());
    std::vector<FieldDef> fields;
    ASSERT_TRUE(ParseFieldSpec("RECID:C:10,NAME:C:20,N:I", &fields).ok());
    ASSERT_TRUE(TableFile::Create(env(), golden_.path() + "/Items.ADT", fields).ok());
    std::unique_ptr<Table> t = OpenTable(golden_.path(), env());
    ASSERT_TRUE(t);
    uint32_t recno = 0;
    ASSERT_TRUE(t->BeginBatch().ok());
    for (int i = 1; i <= kBaseRecords; ++i)
      ASSERT_TRUE(t->Append(Row(Id(i), i), &recno).ok());
    ASSERT_TRUE(t->CommitBatch().ok());
    if (!with_orders) return;
    ASSERT_TRUE(t->CreateOrder("RECID", "RECID", index::kOptionUnique, 512).ok());
    ASSERT_TRUE(t->CreateOrder("NAME", "NAME", 0, 512).ok());
  }

  static std::string Id(int i) {
    char b[16];
    std::snprintf(b, sizeof b, "R%04d", i);
    return b;
  }
  // Names repeat (so the NAME order has equal keys) and one in seven is "blue".
  static std::vector<Value> Row(const std::string& id, int n) {
    static const char* kNames[] = {"red", "green", "amber", "blue", "white", "grey", "black"};
    return {Value::Text(id), Value::Text(kNames[(n * 3) % 7]), Value::Number(n)};
  }

  static std::vector<std::string> Ids(int from, int to) {
    std::vector<std::string> ids;
    for (int i = from; i <= to; ++i) ids.push_back(Id(i));
    return ids;
  }

 protected:
  static platform::Env* env() { return platform::Env::Default(); }

  static std::unique_ptr<Table> OpenTable(const std::string& folder, platform::Env* env,
                                          EngineStatus* status = nullptr) {
    Table::Options o;
    o.collation = collation::Collation::Binary();
    o.sort_budget = 2000;  // builds spill sorted runs to temporary files
    std::unique_ptr<Table> t;
    EngineStatus s = Table::Open(env, folder + "/Items.ADT", o, &t);
    if (status) *status = s;
    return s.ok() ? std::move(t) : nullptr;
  }

  // The RECIDs of the live records, in record order.
  static std::vector<std::string> LiveIds(Table& t) {
    std::vector<std::string> ids;
    EXPECT_TRUE(t.Refresh().ok());
    EngineStatus s = t.File().ForEach([&](uint32_t, const RecordView& r) {
      ids.push_back(r.Get(0).text);
      return EngineStatus::Ok();
    });
    EXPECT_TRUE(s.ok()) << s.text();
    return ids;
  }

  static std::vector<std::string> Problems(Table& t) {
    std::vector<std::string> problems;
    EngineStatus s = t.Verify(&problems);
    EXPECT_TRUE(s.ok()) << s.text();
    return problems;
  }

  // What every stopping point must leave: the table opens (an index file cut short is
  // rejected with 5050 naming it, and then removed as the rebuild removes it), its orders
  // verify, and a rebuild of every order succeeds and verifies. Returns the open table.
  std::unique_ptr<Table> OpenChecked(const std::string& folder, int n, bool* index_rejected) {
    *index_rejected = false;
    EngineStatus s;
    std::unique_ptr<Table> t = OpenTable(folder, env(), &s);
    if (!t) {
      EXPECT_EQ(s.code(), code::kCorruptFile) << "stop " << n << ": " << s.text();
      EXPECT_NE(s.text().find(folder + "/Items.Adi"), std::string::npos) << s.text();
      *index_rejected = true;
      std::filesystem::remove(folder + "/Items.Adi");
      t = OpenTable(folder, env(), &s);
      EXPECT_TRUE(t) << "stop " << n << ": " << s.text();
      if (!t) return nullptr;
    }
    EXPECT_EQ(Problems(*t), std::vector<std::string>{}) << "stop " << n;
    EXPECT_FALSE(std::filesystem::exists(folder + "/Items.jnl")) << "stop " << n;
    return t;
  }

  static void ExpectRebuildSucceeds(Table& t, int n) {
    EngineStatus s = t.Reindex(0);
    EXPECT_TRUE(s.ok()) << "stop " << n << ": " << s.text();
    if (t.Orders().size() < 2) {
      EXPECT_TRUE(t.CreateOrder("RECID", "RECID", index::kOptionUnique, 512).ok());
      EXPECT_TRUE(t.CreateOrder("NAME", "NAME", 0, 512).ok());
    }
    EXPECT_EQ(Problems(t), std::vector<std::string>{}) << "after the rebuild, stop " << n;
  }

  // Runs op on a fresh copy of the golden folder in a child stopped at step n (as stop_ says),
  // for n = 1, 2, ... until op completes without reaching step n; check(n, folder) after each
  // stop and check(0, folder) after the completed run (under a power loss: the loss right
  // after it). Returns the number of stops.
  int SweepStops(const std::function<bool(platform::Env*, const std::string& folder)>& op,
                 const std::function<void(int n, const std::string& folder)>& check) {
    for (int n = 1; n < 5000; ++n) {
      std::filesystem::remove_all(scratch_.path());
      std::filesystem::copy(golden_.path(), scratch_.path(),
                            std::filesystem::copy_options::recursive);
      const std::string folder = scratch_.path();
      const auto body = [&](platform::Env* e) { return op(e, folder); };
      const testing::ChildEnd end =
          stop_ == Stop::kProcess ? testing::RunStopped(n, body)
          : testing::RunWithPowerLoss(n,
                                      stop_ == Stop::kPowerDropsUnsynced
                                          ? platform::PowerLossEnv::Mode::kDropUnsynced
                                          : platform::PowerLossEnv::Mode::kTornPages,
                                      body);
      if (end == testing::ChildEnd::kFailed) {
        ADD_FAILURE() << "the operation failed in the child at stop " << n;
        return n - 1;
      }
      check(end == testing::ChildEnd::kStopped ? n : 0, folder);
      if (::testing::Test::HasFatalFailure()) return n;
      if (end == testing::ChildEnd::kCompleted) return n - 1;
    }
    ADD_FAILURE() << "the operation never completed";
    return 0;
  }

  Stop stop_ = Stop::kProcess;
  testing::TempDir golden_;
  testing::TempDir scratch_;
};

}  // namespace inxbld::dbengine
