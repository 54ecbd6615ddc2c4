// The power-loss Env: what survives a simulated power loss (synced bytes, names made durable
// by a folder sync), torn pages in whole pages only, and the loss armed at a chosen step.
#include "platform/power_loss_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "support/temp_dir.h"

namespace inxbld::platform {
namespace {

using testing::ReadWholeFile;

class PowerLossEnvTest : public ::testing::Test {
 protected:
  std::unique_ptr<File> Open(PowerLossEnv& env, const std::string& name, Disposition d) {
    std::unique_ptr<File> f;
    EXPECT_TRUE(env.OpenFile(dir_.Path(name), AccessMode::kReadWrite, ShareMode::kShared, d, &f)
                    .ok());
    return f;
  }
  bool Exists(const std::string& name) { return std::filesystem::exists(dir_.Path(name)); }
  std::string Content(const std::string& name) { return ReadWholeFile(dir_.Path(name)); }

  testing::TempDir dir_;
};

TEST_F(PowerLossEnvTest, KeepsWhatWasSyncedAndDropsTheRest) {
  dir_.WriteFile("old.bin", "before");  // there before the Env: durable
  PowerLossEnv env;
  {
    std::unique_ptr<File> f = Open(env, "old.bin", Disposition::kOpenExisting);
    ASSERT_TRUE(f->Write(0, "synced", 6).ok());
    ASSERT_TRUE(f->Sync().ok());
    ASSERT_TRUE(f->Append(" and more", 9).ok());
    ASSERT_TRUE(f->Write(0, "SY", 2).ok());
  }
  {
    std::unique_ptr<File> f = Open(env, "cut.bin", Disposition::kCreateNew);
    ASSERT_TRUE(f->Write(0, "0123456789", 10).ok());
    ASSERT_TRUE(f->Sync().ok());
    ASSERT_TRUE(f->Truncate(3).ok());
  }
  ASSERT_TRUE(env.SyncFolder(dir_.path()).ok());
  EXPECT_EQ(Content("old.bin"), "SYnced and more");
  env.LosePower();
  EXPECT_EQ(Content("old.bin"), "synced");
  EXPECT_EQ(Content("cut.bin"), "0123456789");
  // What the loss left is the durable state now: a second loss changes nothing.
  env.LosePower();
  EXPECT_EQ(Content("old.bin"), "synced");
}

// A name counts once its folder is synced: new, deleted and renamed files alike.
TEST_F(PowerLossEnvTest, NamesSurviveOnlyOnceTheirFolderIsSynced) {
  const struct {
    const char* name;
    bool sync_file, sync_folder;
    bool new_exists;
    const char* new_content;
  } cases[] = {
      {"file and folder synced", true, true, true, "data"},
      {"folder synced, bytes not", false, true, true, ""},
      {"file synced, folder not", true, false, false, ""},
      {"nothing synced", false, false, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir_.path());
    std::filesystem::create_directories(dir_.path());
    dir_.WriteFile("gone.bin", "deleted");
    dir_.WriteFile("from.bin", "moved");
    PowerLossEnv env;
    {
      std::unique_ptr<File> f = Open(env, "new.bin", Disposition::kCreateAlways);
      ASSERT_TRUE(f->Write(0, "data", 4).ok());
      if (c.sync_file) {
        ASSERT_TRUE(f->Sync().ok());
      }
    }
    ASSERT_TRUE(env.DeleteFile(dir_.Path("gone.bin")).ok());
    ASSERT_TRUE(env.MoveFile(dir_.Path("from.bin"), dir_.Path("to.bin")).ok());
    if (c.sync_folder) {
      ASSERT_TRUE(env.SyncFolder(dir_.path()).ok());
    }
    env.LosePower();
    EXPECT_EQ(Exists("new.bin"), c.new_exists);
    EXPECT_EQ(Content("new.bin"), c.new_content);
    EXPECT_EQ(Exists("gone.bin"), !c.sync_folder);
    EXPECT_EQ(Exists("from.bin"), !c.sync_folder);
    EXPECT_EQ(Exists("to.bin"), c.sync_folder);
    EXPECT_EQ(Content(c.sync_folder ? "to.bin" : "from.bin"), "moved");
    if (!c.sync_folder) {
      EXPECT_EQ(Content("gone.bin"), "deleted");
    }
  }
}

// Syncing another folder makes nothing of this one durable.
TEST_F(PowerLossEnvTest, FolderSyncCoversOnlyItsOwnEntries) {
  std::filesystem::create_directories(dir_.Path("sub"));
  PowerLossEnv env;
  Open(env, "sub/a.bin", Disposition::kCreateNew);
  Open(env, "b.bin", Disposition::kCreateNew);
  ASSERT_TRUE(env.SyncFolder(dir_.Path("sub")).ok());
  env.LosePower();
  EXPECT_TRUE(Exists("sub/a.bin"));
  EXPECT_FALSE(Exists("b.bin"));
}

// Torn pages: each changed page is wholly old or wholly new, never a mix, and over a file of
// many pages some of each survive; the choice follows the seed.
TEST_F(PowerLossEnvTest, TornPagesKeepWholePagesOldOrNew) {
  constexpr size_t kPage = 64, kPages = 32;
  const std::string old_bytes(kPage * kPages, 'o');
  std::string results[2];
  for (uint32_t seed : {1u, 2u}) {
    dir_.WriteFile("t.bin", old_bytes);
    PowerLossEnv env(PowerLossEnv::Mode::kTornPages, seed, kPage);
    {
      std::unique_ptr<File> f = Open(env, "t.bin", Disposition::kOpenExisting);
      ASSERT_TRUE(f->Write(0, std::string(old_bytes.size(), 'n').data(), old_bytes.size()).ok());
      ASSERT_TRUE(f->Append(std::string(kPage * 2, 'a').data(), kPage * 2).ok());
    }
    env.LosePower();
    const std::string after = Content("t.bin");
    ASSERT_GE(after.size(), old_bytes.size());
    ASSERT_EQ(after.size() % kPage, 0u);
    size_t old_pages = 0, new_pages = 0;
    for (size_t at = 0; at < after.size(); at += kPage) {
      const std::string page = after.substr(at, kPage);
      const char first = page[0];
      EXPECT_EQ(page, std::string(kPage, first)) << "page " << at / kPage << " is torn";
      if (at < old_bytes.size()) (first == 'o' ? old_pages : new_pages)++;
    }
    EXPECT_GT(old_pages, 0u);
    EXPECT_GT(new_pages, 0u);
    results[seed - 1] = after;
  }
  EXPECT_NE(results[0], results[1]);
}

TEST_F(PowerLossEnvTest, LossAtAStepHappensBeforeThatStepAndNeverReturns) {
  struct Lost {};
  dir_.WriteFile("f.bin", "old");
  PowerLossEnv env;
  std::unique_ptr<File> f = Open(env, "f.bin", Disposition::kOpenExisting);
  ASSERT_TRUE(f->Write(0, "one", 3).ok());  // step 1
  ASSERT_TRUE(f->Sync().ok());              // step 2
  EXPECT_EQ(env.Steps(), 2);
  env.LoseAtStep(2, [] { throw Lost{}; });
  ASSERT_TRUE(f->Write(0, "two", 3).ok());  // step 3
  EXPECT_THROW(f->Sync(), Lost);            // step 4: the loss comes first
  f.reset();
  EXPECT_EQ(Content("f.bin"), "one");
}

}  // namespace
}  // namespace inxbld::platform
