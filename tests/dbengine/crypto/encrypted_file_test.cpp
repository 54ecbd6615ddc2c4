// The encrypted file: what is written reads back through any sequence of writes, appends and
// truncations; nothing plain reaches the inner file; damage, swapped or cut-off blocks and a
// foreign key are refused; every write uses a fresh nonce.
#include "dbengine/crypto/encrypted_file.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/temp_dir.h"

namespace inxbld::dbengine::crypto {
namespace {

constexpr KdfParams kFast{10, 1};

// The first key of the test binary, made once (key derivation is the slow part).
std::shared_ptr<const MasterKey> TestKey(const std::string& password = "correct horse") {
  std::shared_ptr<const MasterKey> key;
  EXPECT_TRUE(MasterKey::Create(password, kFast, &key).ok());
  return key;
}

class EncryptedFileTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) { return dir_.path() + "/" + name; }

  std::unique_ptr<platform::File> Raw(const std::string& name, platform::Disposition d) {
    std::unique_ptr<platform::File> f;
    EXPECT_TRUE(env_->OpenFile(Path(name), platform::AccessMode::kReadWrite,
                               platform::ShareMode::kShared, d, &f).ok());
    return f;
  }
  std::unique_ptr<EncryptedFile> Create(const std::string& name, const std::string& meta = "") {
    std::unique_ptr<EncryptedFile> f;
    platform::Status s = EncryptedFile::Create(Raw(name, platform::Disposition::kCreateAlways),
                                               key_, meta, &f);
    EXPECT_TRUE(s.ok()) << s.ToString();
    return f;
  }
  platform::Status Reopen(const std::string& name, std::unique_ptr<EncryptedFile>* f,
                          std::shared_ptr<const MasterKey> key = nullptr) {
    return EncryptedFile::Open(Raw(name, platform::Disposition::kOpenExisting),
                               key ? key : key_, f);
  }
  std::string Stored(const std::string& name) {
    return testing::ReadWholeFile(Path(name));
  }
  void Store(const std::string& name, const std::string& bytes) {
    dir_.WriteFile(name, bytes);
  }
  static std::string ReadAll(platform::File* f) {
    uint64_t size = 0;
    EXPECT_TRUE(f->Size(&size).ok());
    std::string out(size_t(size), '\0');
    size_t got = 0;
    platform::Status s = f->Read(0, out.size(), out.data(), &got);
    EXPECT_TRUE(s.ok()) << s.ToString();
    out.resize(got);
    return out;
  }

  testing::TempDir dir_;
  platform::Env* env_ = platform::Env::Default();
  std::shared_ptr<const MasterKey> key_ = TestKey();
};

// A write, append or truncation, applied both to the encrypted file and to a plain model.
struct Op {
  enum Kind { kWrite, kAppend, kTruncate } kind;
  uint64_t offset;  // kWrite: where; kTruncate: the new size
  size_t length;    // bytes written
};

struct Script {
  const char* name;
  std::vector<Op> ops;
};

class EncryptedFileScriptTest : public EncryptedFileTest,
                                public ::testing::WithParamInterface<Script> {};

TEST_P(EncryptedFileScriptTest, ReadsBackWhatAPlainFileWouldHold) {
  auto f = Create("f.bin");
  std::string model;
  char fill = 'a';
  for (const Op& op : GetParam().ops) {
    std::string data(op.length, '\0');
    for (char& c : data) c = fill = char(fill == 'z' ? 'a' : fill + 1);
    switch (op.kind) {
      case Op::kWrite:
        ASSERT_TRUE(f->Write(op.offset, data.data(), data.size()).ok());
        if (model.size() < op.offset + data.size()) model.resize(op.offset + data.size(), '\0');
        std::memcpy(model.data() + op.offset, data.data(), data.size());
        break;
      case Op::kAppend:
        ASSERT_TRUE(f->Append(data.data(), data.size()).ok());
        model += data;
        break;
      case Op::kTruncate:
        ASSERT_TRUE(f->Truncate(op.offset).ok());
        model.resize(op.offset, '\0');
        break;
    }
    uint64_t size = 0;
    ASSERT_TRUE(f->Size(&size).ok());
    ASSERT_EQ(size, model.size());
  }
  EXPECT_EQ(ReadAll(f.get()), model);
  // A read in the middle that crosses a block boundary.
  if (model.size() > kBlockBytes + 10) {
    std::string part(20, '\0');
    size_t got = 0;
    ASSERT_TRUE(f->Read(kBlockBytes - 10, 20, part.data(), &got).ok());
    EXPECT_EQ(part, model.substr(kBlockBytes - 10, 20));
  }
  f.reset();
  std::unique_ptr<EncryptedFile> again;
  ASSERT_TRUE(Reopen("f.bin", &again).ok());
  EXPECT_EQ(ReadAll(again.get()), model);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, EncryptedFileScriptTest,
    ::testing::Values(
        Script{"Empty", {}},
        Script{"SmallWrite", {{Op::kWrite, 0, 100}}},
        Script{"ExactBlock", {{Op::kWrite, 0, kBlockBytes}}},
        Script{"AcrossBlocks", {{Op::kWrite, 0, 3 * kBlockBytes + 17}}},
        Script{"OverwriteInMiddle", {{Op::kWrite, 0, 3 * kBlockBytes}, {Op::kWrite, kBlockBytes - 5, 10}}},
        Script{"GapFilledWithZeros", {{Op::kWrite, 10, 5}, {Op::kWrite, 2 * kBlockBytes + 3, 7}}},
        Script{"GrowFromFullBlock", {{Op::kWrite, 0, kBlockBytes}, {Op::kAppend, 0, 1}}},
        Script{"ManyAppends", {{Op::kAppend, 0, 1000}, {Op::kAppend, 0, 5000}, {Op::kAppend, 0, 3}}},
        Script{"ShrinkInsideBlock", {{Op::kWrite, 0, 2 * kBlockBytes + 100}, {Op::kTruncate, kBlockBytes + 1, 0}}},
        Script{"ShrinkToBoundary", {{Op::kWrite, 0, 2 * kBlockBytes + 100}, {Op::kTruncate, kBlockBytes, 0}}},
        Script{"ShrinkToNothingThenWrite", {{Op::kWrite, 0, 500}, {Op::kTruncate, 0, 0}, {Op::kWrite, 0, 9}}},
        Script{"GrowByTruncate", {{Op::kWrite, 0, 10}, {Op::kTruncate, kBlockBytes + 50, 0}, {Op::kAppend, 0, 4}}}),
    [](const ::testing::TestParamInfo<Script>& i) { return std::string(i.param.name); });

TEST_F(EncryptedFileTest, NothingPlainReachesTheInnerFile) {
  auto f = Create("f.bin", "clear metadata");
  const std::string secret = "Customer-7731-Hamburg";
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(f->Append(secret.data(), secret.size()).ok());
  f.reset();
  const std::string stored = Stored("f.bin");
  EXPECT_EQ(stored.find(secret), std::string::npos);
  EXPECT_EQ(stored.find("Customer"), std::string::npos);
  EXPECT_NE(stored.find("clear metadata"), std::string::npos);  // the header is meant plain
}

TEST_F(EncryptedFileTest, SameBytesWrittenTwiceGiveDifferentCiphertext) {
  auto f = Create("f.bin");
  const std::string data(300, 'x');
  ASSERT_TRUE(f->Write(0, data.data(), data.size()).ok());
  const std::string first = Stored("f.bin");
  ASSERT_TRUE(f->Write(0, data.data(), data.size()).ok());
  const std::string second = Stored("f.bin");
  ASSERT_EQ(first.size(), second.size());
  const size_t body = f->Header().Length();
  EXPECT_EQ(first.substr(0, body), second.substr(0, body));
  EXPECT_NE(first.substr(body, kNonceBytes), second.substr(body, kNonceBytes));
  EXPECT_NE(first.substr(body + kNonceBytes), second.substr(body + kNonceBytes));
  // Two files of the same content differ too (own file id, own block key).
  auto g = Create("g.bin");
  ASSERT_TRUE(g->Write(0, data.data(), data.size()).ok());
  EXPECT_NE(Stored("g.bin").substr(body + kNonceBytes), second.substr(body + kNonceBytes));
}

// Flipping one stored byte anywhere in a block: the read that covers it fails, naming the file.
TEST_F(EncryptedFileTest, FlippedByteIsAnAuthenticationFailure) {
  auto f = Create("f.bin");
  const std::string data(2 * kBlockBytes + 40, 'q');
  ASSERT_TRUE(f->Write(0, data.data(), data.size()).ok());
  const size_t h = f->Header().Length();
  f.reset();
  const std::string good = Stored("f.bin");
  const size_t stored_block = kBlockBytes + kSealOverhead;
  for (size_t at : {h, h + 5, h + kNonceBytes + 100, h + stored_block - 1, h + stored_block + 7,
                    good.size() - 1}) {
    SCOPED_TRACE(at);
    std::string bad = good;
    bad[at] ^= 0x01;
    Store("f.bin", bad);
    std::unique_ptr<EncryptedFile> r;
    ASSERT_TRUE(Reopen("f.bin", &r).ok());
    std::string out(data.size(), '\0');
    size_t got = 0;
    platform::Status s = r->Read(0, out.size(), out.data(), &got);
    EXPECT_EQ(s.code(), kErrorDataAuthentication);
    EXPECT_NE(s.message().find(Path("f.bin")), std::string::npos) << s.message();
    EXPECT_EQ(got, 0u);
  }
}

TEST_F(EncryptedFileTest, ChangedHeaderIsRefusedAtOpen) {
  Create("f.bin", "meta");
  const std::string good = Stored("f.bin");
  struct Case { size_t at; uint32_t code; } cases[] = {
      {0, kErrorInvalidData},              // magic
      {14, kErrorInvalidData},             // a cost beyond the limit
      {30, kErrorInvalidPassword},         // salt: another key
      {60, kErrorDataAuthentication},      // file id
      {kFixedHeaderBytes + 1, kErrorDataAuthentication},  // metadata
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    std::string bad = good;
    bad[c.at] ^= 0x01;
    if (c.at == 14) bad[14] = char(kMaxLog2N + 1);
    Store("f.bin", bad);
    std::unique_ptr<EncryptedFile> r;
    EXPECT_EQ(Reopen("f.bin", &r).code(), c.code);
  }
}

TEST_F(EncryptedFileTest, CutOffOrSwappedBlocksAreRefused) {
  auto f = Create("f.bin");
  std::string data(3 * kBlockBytes, 'a');
  for (size_t i = 0; i < data.size(); ++i) data[i] = char('a' + i / kBlockBytes);
  ASSERT_TRUE(f->Write(0, data.data(), data.size()).ok());
  const size_t h = f->Header().Length();
  f.reset();
  const std::string good = Stored("f.bin");
  const size_t sb = kBlockBytes + kSealOverhead;

  // The last whole block cut away: the new last block was not sealed as the last.
  Store("f.bin", good.substr(0, h + 2 * sb));
  std::unique_ptr<EncryptedFile> r;
  ASSERT_TRUE(Reopen("f.bin", &r).ok());
  std::string out(kBlockBytes, '\0');
  size_t got = 0;
  EXPECT_EQ(r->Read(kBlockBytes, kBlockBytes, out.data(), &got).code(), kErrorDataAuthentication);
  r.reset();

  // Blocks 0 and 1 exchanged: each is bound to its place.
  std::string swapped = good;
  swapped.replace(h, sb, good.substr(h + sb, sb));
  swapped.replace(h + sb, sb, good.substr(h, sb));
  Store("f.bin", swapped);
  ASSERT_TRUE(Reopen("f.bin", &r).ok());
  EXPECT_EQ(r->Read(0, 10, out.data(), &got).code(), kErrorDataAuthentication);
  r.reset();

  // A stored size that no sequence of blocks can have.
  Store("f.bin", good.substr(0, h + sb + 5));
  EXPECT_EQ(Reopen("f.bin", &r).code(), kErrorDataAuthentication);
}

// Each file remembers the block it decrypted last; another handle's write, or damage done
// since, must still be seen.
TEST_F(EncryptedFileTest, RepeatedReadsSeeOtherWritersAndLaterDamage) {
  auto writer = Create("f.bin");
  const std::string first(100, 'a'), second(100, 'b');
  ASSERT_TRUE(writer->Write(0, first.data(), first.size()).ok());
  std::unique_ptr<EncryptedFile> reader;
  ASSERT_TRUE(Reopen("f.bin", &reader).ok());
  std::string out(100, '\0');
  size_t got = 0;
  ASSERT_TRUE(reader->Read(0, 100, out.data(), &got).ok());
  EXPECT_EQ(out, first);
  ASSERT_TRUE(writer->Write(0, second.data(), second.size()).ok());
  ASSERT_TRUE(reader->Read(0, 100, out.data(), &got).ok());
  EXPECT_EQ(out, second);
  // The same bytes read again come from memory; flipped stored bytes do not.
  ASSERT_TRUE(reader->Read(0, 100, out.data(), &got).ok());
  std::string stored = Stored("f.bin");
  stored[writer->Header().Length() + kNonceBytes + 3] ^= 0x04;
  Store("f.bin", stored);
  EXPECT_EQ(reader->Read(0, 100, out.data(), &got).code(), kErrorDataAuthentication);
}

// A file another writer is rewriting: its first torn_reads reads return the stored bytes
// with one byte changed (a different one each time), as a read racing a write would.
class TornReadsFile : public platform::File {
 public:
  TornReadsFile(std::unique_ptr<platform::File> base, int torn_reads)
      : base_(std::move(base)), torn_left_(torn_reads) {}
  platform::Status Read(uint64_t offset, size_t n, char* buf, size_t* read) override {
    platform::Status s = base_->Read(offset, n, buf, read);
    if (s.ok() && *read > 0 && torn_left_ > 0) {
      --torn_left_;
      buf[size_t(++reads_torn_) % *read] ^= 0x10;
    }
    return s;
  }
  platform::Status Write(uint64_t o, const char* d, size_t n) override { return base_->Write(o, d, n); }
  platform::Status Append(const char* d, size_t n) override { return base_->Append(d, n); }
  platform::Status Sync() override { return base_->Sync(); }
  platform::Status Size(uint64_t* size) override { return base_->Size(size); }
  platform::Status Truncate(uint64_t size) override { return base_->Truncate(size); }
  const std::string& Path() const override { return base_->Path(); }
  platform::Status LockRange(uint64_t o, uint64_t n, bool wait) override {
    return base_->LockRange(o, n, wait);
  }
  platform::Status UnlockRange(uint64_t o, uint64_t n) override { return base_->UnlockRange(o, n); }
  void TearNextReads(int n) { torn_left_ = n; }

 private:
  std::unique_ptr<platform::File> base_;
  int torn_left_;
  int reads_torn_ = 0;
};

TEST_F(EncryptedFileTest, ReadRacingAnotherWriterIsReadAgainNotCalledDamage) {
  const std::string data(kBlockBytes + 300, 'w');
  auto writer = Create("f.bin");
  ASSERT_TRUE(writer->Write(0, data.data(), data.size()).ok());
  auto torn = std::make_unique<TornReadsFile>(Raw("f.bin", platform::Disposition::kOpenExisting), 0);
  TornReadsFile* tear = torn.get();
  std::unique_ptr<EncryptedFile> reader;
  ASSERT_TRUE(EncryptedFile::Open(std::move(torn), key_, &reader).ok());
  std::string out(data.size(), '\0');
  size_t got = 0;
  // A few reads catch the write half done: the read is made again and succeeds.
  tear->TearNextReads(3);
  platform::Status s = reader->Read(0, out.size(), out.data(), &got);
  ASSERT_TRUE(s.ok()) << s.ToString();
  EXPECT_EQ(out, data);
  // Bytes that never settle: the read gives up with the authentication failure, not a hang.
  tear->TearNextReads(1000);
  s = reader->Read(0, out.size(), out.data(), &got);
  EXPECT_EQ(s.code(), kErrorDataAuthentication);
}

TEST_F(EncryptedFileTest, KeyIsCheckedByPassword) {
  Create("f.bin");
  crypto::KeyHeader header;
  auto raw = Raw("f.bin", platform::Disposition::kOpenExisting);
  ASSERT_TRUE(ReadKeyHeader(raw.get(), &header).ok());
  std::shared_ptr<const MasterKey> key;
  EXPECT_EQ(MasterKey::Unlock(header, "Correct horse", &key).code(), kErrorInvalidPassword);
  EXPECT_EQ(MasterKey::Unlock(header, "", &key).code(), kErrorInvalidPassword);
  ASSERT_TRUE(MasterKey::Unlock(header, "correct horse", &key).ok());
  EXPECT_TRUE(key->Verify(header, "f.bin").ok());
  // A key of the same password but another salt is another key.
  std::unique_ptr<EncryptedFile> r;
  EXPECT_EQ(Reopen("f.bin", &r, TestKey("correct horse")).code(), kErrorInvalidPassword);
  // The password never appears in the header.
  EXPECT_EQ(Stored("f.bin").find("correct horse"), std::string::npos);
}

}  // namespace
}  // namespace inxbld::dbengine::crypto
