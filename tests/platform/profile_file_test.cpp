// ProfileFile against Windows: every corpus file in tests/data/profile is dumped by our reader
// in the format of the Windows-side dump tools and compared byte for byte with the dumps they
// produced (scripts/regen-profile-dumps.sh). Then the look-ups the dumps cannot show, and the
// loader through a fake Env.
#include "platform/profile_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/env_wrapper.h"

namespace inxbld::platform {
namespace {

namespace fs = std::filesystem;

const fs::path kCorpus = fs::path(INXBLD_SOURCE_DIR) / "tests" / "data" / "profile";

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// As the dump tools print text: bytes outside printable ASCII, '<', '>' and '\' as \xHH.
std::string Escape(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c < 0x20 || c > 0x7e || c == '<' || c == '>' || c == '\\') {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

// The shared oracle's dump: section names, and under each its key names with their values.
std::string DumpKeys(const ProfileFile& file) {
  std::string out;
  for (const std::string& section : file.SectionNames()) {
    out += "section <" + Escape(section) + ">\n";
    for (const std::string& key : file.KeyNames(section)) {
      out += "  key <" + Escape(key) + "> = <" + Escape(file.ReadString(section, key, "")) + ">\n";
    }
  }
  return out;
}

// scripts/dev/profile-oracle-ext's dump: the raw lines before the first section and of each
// section, and a default's blanks.
std::string DumpLines(const ProfileFile& file) {
  std::string out = "top\n";
  for (const std::string& line : file.SectionLines("")) out += "  line <" + Escape(line) + ">\n";
  for (const std::string& section : file.SectionNames()) {
    out += "section <" + Escape(section) + ">\n";
    for (const std::string& line : file.SectionLines(section)) {
      out += "  line <" + Escape(line) + ">\n";
    }
    out += "  default <" + Escape(file.ReadString(section, "no such key \x01", "  dflt  ")) +
           ">\n";
  }
  return out;
}

// Names the first differing line, so that a failure over a 16 KB dump stays readable.
std::string FirstDifference(const std::string& want, const std::string& got) {
  std::istringstream w(want), g(got);
  std::string wl, gl;
  for (int line = 1;; ++line) {
    const bool has_w = static_cast<bool>(std::getline(w, wl));
    const bool has_g = static_cast<bool>(std::getline(g, gl));
    if (!has_w && !has_g) return "same lines (line ends differ)";
    if (!has_w || !has_g || wl != gl) {
      return "line " + std::to_string(line) + ":\n  want " + (has_w ? wl : "<end>") +
             "\n  got  " + (has_g ? gl : "<end>");
    }
  }
}

std::vector<std::string> CorpusFiles() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(kCorpus, ec)) {
    if (entry.path().extension() == ".ini") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ProfileCorpusListTest, CorpusIsThere) {
  // Guards the table below: an empty or misplaced corpus would otherwise pass silently.
  EXPECT_GE(CorpusFiles().size(), 20u) << kCorpus;
}

class ProfileCorpusTest : public ::testing::TestWithParam<std::string> {};

TEST_P(ProfileCorpusTest, MatchesWindowsDumps) {
  const fs::path base = kCorpus / GetParam();
  const ProfileFile file = ProfileFile::Parse(ReadAll(base.string() + ".ini"));
  for (const auto& [suffix, dump] :
       {std::pair{".expected", DumpKeys(file)}, std::pair{".lines.expected", DumpLines(file)}}) {
    const fs::path expected_path = base.string() + suffix;
    ASSERT_TRUE(fs::exists(expected_path)) << expected_path;
    const std::string expected = ReadAll(expected_path);
    EXPECT_EQ(expected, dump) << expected_path << "\n" << FirstDifference(expected, dump);
  }
}

INSTANTIATE_TEST_SUITE_P(Corpus, ProfileCorpusTest, ::testing::ValuesIn(CorpusFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           std::replace_if(name.begin(), name.end(),
                                           [](char c) { return !std::isalnum(
                                                            static_cast<unsigned char>(c)); },
                                           '_');
                           return name;
                         });

// ---- look-ups -------------------------------------------------------------------------------
// The expected results are those the Windows profile functions return for the same file.

const char kLookupFile[] =
    "top=before any section\n"
    "[Tables]\n"
    "Items.ADT=RECID*ixUnique\n"
    ";Commented=c\n"
    "NoValue\n"
    "NoValue=hidden\n"
    "items.adt=second\n"
    "\xE9=lower\n"
    "Quoted=\"x\"\n"
    "[tables]\n"
    "Only=in the duplicate\n"
    "[Empty]\n";

TEST(ProfileLookupTest, ReadString) {
  const ProfileFile file = ProfileFile::Parse(kLookupFile);
  struct Case {
    const char* section;
    const char* key;
    std::optional<std::string> want;
  } cases[] = {
      {"Tables", "Items.ADT", "RECID*ixUnique"},
      {"TABLES", "ITEMS.adt", "RECID*ixUnique"},     // letter case ignored, first key wins
      {"  Tables\t", " Items.ADT ", "RECID*ixUnique"},  // blanks around the names asked for
      {"Tables", ";Commented", "c"},                 // comments are found by name
      {"Tables", "NoValue", std::nullopt},           // the line without '=' hides the key
      {"Tables", "\xE9", "lower"},
      {"Tables", "\xC9", std::nullopt},              // no letter case above ASCII
      {"Tables", "Quoted", "x"},
      {"Tables", "Only", std::nullopt},              // the duplicate section is never seen
      {"Tables", "", std::nullopt},
      {"Tables", "Missing", std::nullopt},
      {"Empty", "Items.ADT", std::nullopt},
      {"Missing", "Items.ADT", std::nullopt},
      {"", "top", "before any section"},             // the lines before any section
      {" ", "top", "before any section"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.want, file.ReadString(c.section, c.key)) << c.section << " / " << c.key;
  }
}

TEST(ProfileLookupTest, SectionsAndKeys) {
  const ProfileFile file = ProfileFile::Parse(kLookupFile);
  EXPECT_EQ((std::vector<std::string>{"Tables", "tables", "Empty"}), file.SectionNames());
  EXPECT_EQ((std::vector<std::string>{"Items.ADT", "NoValue", "items.adt", "\xE9", "Quoted"}),
            file.KeyNames("tables"));
  EXPECT_TRUE(file.KeyNames("Empty").empty());
  EXPECT_TRUE(file.KeyNames("Missing").empty());
  EXPECT_TRUE(file.KeyNames(" Tables ").empty());  // only a value read drops the blanks
  EXPECT_TRUE(file.SectionLines(" Tables ").empty());
  EXPECT_EQ((std::vector<std::string>{"top"}), file.KeyNames(""));
  EXPECT_TRUE(file.HasSection("EMPTY"));
  EXPECT_FALSE(file.HasSection(" Empty "));
  EXPECT_FALSE(file.HasSection("Missing"));
  EXPECT_FALSE(file.HasSection(""));
  EXPECT_EQ((std::vector<std::string>{"Items.ADT=RECID*ixUnique", "NoValue", "NoValue=hidden",
                                      "items.adt=second", "\xE9=lower", "Quoted=\"x\""}),
            file.SectionLines("Tables"));
}

// The defaults' results are those Windows returns.
TEST(ProfileLookupTest, DefaultValue) {
  const ProfileFile file = ProfileFile::Parse("[S]\nk=v\nempty=\n");
  EXPECT_EQ("v", file.ReadString("S", "k", "d"));
  EXPECT_EQ("", file.ReadString("S", "empty", "d"));  // present but empty is not missing
  struct Case {
    std::string default_value, want;
  } cases[] = {
      {"  d  ", "  d"},
      {"v \t ", "v \t"},  // spaces only
      {"   ", " "},         // never the first character
      {"", ""},
      {"\"q\"", "q"},
      {"'q'", "q"},
      {" \"q\" ", " \"q\""},
      {std::string(3000, 'd'), std::string(ProfileFile::kMaxValueLength, 'd')},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.want, file.ReadString("S", "none", c.default_value)) << c.default_value;
    EXPECT_EQ(c.want, file.ReadString("S", "", c.default_value)) << c.default_value;
  }
}

// A quoted value whose inner text exactly fills the 2047 characters comes back whole. (Wine's
// emulation of the Windows call drops its last character; the corpus leaves that case out.)
TEST(ProfileLookupTest, QuotedValueThatExactlyFills) {
  const std::string inner(ProfileFile::kMaxValueLength - 1, 'x');
  const ProfileFile file = ProfileFile::Parse("[S]\nk=\"" + inner + "E\"\n");
  EXPECT_EQ(inner + "E", file.ReadString("S", "k"));
}

TEST(ProfileLookupTest, EmptyProfile) {
  const ProfileFile file;
  EXPECT_TRUE(file.SectionNames().empty());
  EXPECT_EQ("d", file.ReadString("S", "k", "d"));
}

// ---- loading through Env --------------------------------------------------------------------

class MemFile : public File {
 public:
  MemFile(std::string path, std::string data, size_t chunk, int fail_read_at)
      : path_(std::move(path)), data_(std::move(data)), chunk_(chunk),
        fail_read_at_(fail_read_at) {}
  Status Read(uint64_t offset, size_t n, char* buf, size_t* read) override {
    if (++reads_ == fail_read_at_) return Status::Error(kErrorLockViolation, "locked " + path_);
    const size_t from = std::min<uint64_t>(offset, data_.size());
    *read = std::min({n, chunk_, data_.size() - from});
    std::memcpy(buf, data_.data() + from, *read);
    return Status::Ok();
  }
  Status Write(uint64_t, const char*, size_t) override { return Unexpected(); }
  Status Append(const char*, size_t) override { return Unexpected(); }
  Status Sync() override { return Unexpected(); }
  Status Truncate(uint64_t) override { return Unexpected(); }
  Status Size(uint64_t* size) override {
    *size = data_.size();
    return Status::Ok();
  }
  const std::string& Path() const override { return path_; }

 private:
  Status Unexpected() { return Status::Error(kErrorAccessDenied, "profile files are read-only"); }
  std::string path_, data_;
  size_t chunk_;
  int fail_read_at_;
  int reads_ = 0;
};

// Files live in a map; OpenFile records how it was asked and can be told to fail.
class MemEnv : public EnvWrapper {
 public:
  MemEnv() : EnvWrapper(nullptr) {}
  Status OpenFile(const std::string& path, AccessMode access, ShareMode share,
                  Disposition disposition, std::unique_ptr<File>* out) override {
    access_ = access;
    share_ = share;
    disposition_ = disposition;
    if (open_error != kErrorSuccess) return Status::Error(open_error, "cannot open " + path);
    auto it = files.find(path);
    if (it == files.end()) return Status::Error(kErrorFileNotFound, "not found: " + path);
    *out = std::make_unique<MemFile>(path, it->second, chunk, fail_read_at);
    return Status::Ok();
  }

  std::map<std::string, std::string> files;
  uint32_t open_error = kErrorSuccess;
  size_t chunk = 1 << 20;
  int fail_read_at = 0;
  AccessMode access_ = AccessMode::kReadWrite;
  ShareMode share_ = ShareMode::kExclusive;
  Disposition disposition_ = Disposition::kCreateAlways;
};

const ProfileFile kSentinel = ProfileFile::Parse("[Untouched]\n");

TEST(ProfileLoadTest, ReadsInPiecesWithoutClaimingTheFile) {
  MemEnv env;
  env.files["C:\\DBSys\\VeloraInx.ini"] = "[A]\r\nk=" + std::string(5000, 'v') + "\r\n[B]\r\n";
  env.chunk = 7;  // every Read returns a few bytes only
  ProfileFile file = kSentinel;
  ASSERT_TRUE(ProfileFile::Load(env, "C:\\DBSys\\VeloraInx.ini", &file).ok());
  EXPECT_EQ((std::vector<std::string>{"A", "B"}), file.SectionNames());
  EXPECT_EQ(std::string(ProfileFile::kMaxValueLength, 'v'), file.ReadString("A", "k"));
  EXPECT_EQ(AccessMode::kRead, env.access_);
  EXPECT_EQ(ShareMode::kShared, env.share_);  // other programs may go on using the file
  EXPECT_EQ(Disposition::kOpenExisting, env.disposition_);  // never creates it
}

TEST(ProfileLoadTest, MissingFileReadsAsEmpty) {
  for (uint32_t code : {kErrorFileNotFound, kErrorPathNotFound}) {
    MemEnv env;
    env.open_error = code;
    ProfileFile file = kSentinel;
    EXPECT_TRUE(ProfileFile::Load(env, "C:\\x.ini", &file).ok()) << code;
    EXPECT_TRUE(file.SectionNames().empty()) << code;
  }
}

TEST(ProfileLoadTest, FailuresAreReportedAndLeaveTheResultAlone) {
  struct Case {
    const char* what;
    uint32_t open_error;
    int fail_read_at;
    uint32_t want;
  } cases[] = {
      {"open refused", kErrorAccessDenied, 0, kErrorAccessDenied},
      {"open while locked", kErrorSharingViolation, 0, kErrorSharingViolation},
      {"first read fails", kErrorSuccess, 1, kErrorLockViolation},
      {"a later read fails", kErrorSuccess, 3, kErrorLockViolation},
  };
  for (const Case& c : cases) {
    MemEnv env;
    env.files["C:\\x.ini"] = "[A]\nk=v\n[B]\n";
    env.chunk = 4;
    env.open_error = c.open_error;
    env.fail_read_at = c.fail_read_at;
    ProfileFile file = kSentinel;
    const Status s = ProfileFile::Load(env, "C:\\x.ini", &file);
    EXPECT_EQ(c.want, s.code()) << c.what;
    EXPECT_EQ((std::vector<std::string>{"Untouched"}), file.SectionNames()) << c.what;
  }
}

}  // namespace
}  // namespace inxbld::platform
