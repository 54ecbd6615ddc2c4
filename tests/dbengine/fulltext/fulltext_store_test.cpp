#include "dbengine/fulltext/fulltext_store.h"

#include <gtest/gtest.h>

#include "dbengine/engine_codes.h"
#include "dbengine/fulltext/noise_words.h"
#include "platform/test_env.h"
#include "support/temp_dir.h"

namespace inxbld::dbengine::fulltext {
namespace {

class FullTextStoreTest : public ::testing::Test {
 protected:
  std::vector<NamedIndex> Two() {
    std::vector<NamedIndex> v;
    for (auto [name, text] : {std::pair<const char*, const char*>{"A", "alpha"}, {"B", "beta"}}) {
      auto index = std::make_unique<FullTextIndex>("BODY", Options{}, NoiseWords(Options{}, ""), coll_);
      index->AddRecord(1, text);
      v.push_back({name, std::move(index)});
    }
    return v;
  }
  std::vector<NamedIndex> Load(EngineStatus* s) {
    std::vector<NamedIndex> out;
    *s = LoadStore(env_, table_, coll_, &out);
    return out;
  }

  testing::TempDir dir_;
  platform::Env* env_ = platform::Env::Default();
  std::shared_ptr<const collation::Collation> coll_ = collation::Collation::Binary();
  std::string table_ = dir_.path() + "/Docs.ADT";
  std::string store_ = dir_.path() + "/Docs.Ftx";
};

TEST(StorePathTest, ReplacesTheExtension) {
  EXPECT_EQ(StorePathFor("/d/Items.ADT"), "/d/Items.Ftx");
  EXPECT_EQ(StorePathFor("/d.x/Items"), "/d.x/Items.Ftx");
}

TEST_F(FullTextStoreTest, SavesLoadsAndDeletesWhenEmpty) {
  EngineStatus s;
  EXPECT_TRUE(Load(&s).empty());
  EXPECT_TRUE(s.ok());
  ASSERT_TRUE(SaveStore(env_, table_, Two()).ok());
  std::vector<NamedIndex> back = Load(&s);
  ASSERT_TRUE(s.ok()) << s.text();
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[1].name, "B");
  EXPECT_EQ(back[1].index->Search("beta"), (std::vector<uint32_t>{1}));
  EXPECT_TRUE(back[1].index->Search("alpha").empty());
  ASSERT_TRUE(SaveStore(env_, table_, {}).ok());
  EXPECT_FALSE(env_->FileExists(store_));
}

TEST_F(FullTextStoreTest, ReplacementInterruptedAtEachStepIsRecovered) {
  ASSERT_TRUE(SaveStore(env_, table_, Two()).ok());
  // Stopped after step 1 and 2: only the complete new file is there; it is moved into place.
  ASSERT_TRUE(env_->MoveFile(store_, store_ + ".new").ok());
  EngineStatus s;
  EXPECT_EQ(Load(&s).size(), 2u);
  EXPECT_TRUE(s.ok()) << s.text();
  EXPECT_TRUE(env_->FileExists(store_));
  EXPECT_FALSE(env_->FileExists(store_ + ".new"));
  // Stopped inside step 1: a partial new file beside the old one is dropped.
  {
    std::unique_ptr<platform::File> f;
    ASSERT_TRUE(env_->OpenFile(store_ + ".new", platform::AccessMode::kReadWrite,
                               platform::ShareMode::kExclusive, platform::Disposition::kCreateAlways, &f).ok());
    ASSERT_TRUE(f->Write(0, "FTS1", 4).ok());
  }
  EXPECT_EQ(Load(&s).size(), 2u);
  EXPECT_TRUE(s.ok());
  EXPECT_FALSE(env_->FileExists(store_ + ".new"));
}

TEST_F(FullTextStoreTest, AFailedSaveKeepsTheOldStore) {
  ASSERT_TRUE(SaveStore(env_, table_, Two()).ok());
  for (auto op : {platform::TestEnv::Op::kWrite, platform::TestEnv::Op::kSync,
                  platform::TestEnv::Op::kDeleteFile}) {
    platform::TestEnv faulty;
    faulty.InjectFault({op, 1, platform::kErrorAccessDenied, false, ""});
    std::vector<NamedIndex> one;
    one.push_back(std::move(Two()[0]));
    EXPECT_EQ(SaveStore(&faulty, table_, one).code(), code::kIoError);
    EngineStatus s;
    EXPECT_EQ(Load(&s).size(), 2u) << static_cast<int>(op);
    EXPECT_TRUE(s.ok()) << s.text();
  }
}

TEST_F(FullTextStoreTest, DamageIsCorruptionNamingTheFile) {
  ASSERT_TRUE(SaveStore(env_, table_, Two()).ok());
  std::unique_ptr<platform::File> f;
  ASSERT_TRUE(env_->OpenFile(store_, platform::AccessMode::kReadWrite, platform::ShareMode::kExclusive,
                             platform::Disposition::kOpenExisting, &f).ok());
  ASSERT_TRUE(f->Write(9, "\x7f", 1).ok());
  f.reset();
  EngineStatus s;
  Load(&s);
  EXPECT_EQ(s.code(), code::kCorruptFile);
  EXPECT_NE(s.text().find("Docs.Ftx"), std::string::npos) << s.text();
}

}  // namespace
}  // namespace inxbld::dbengine::fulltext
