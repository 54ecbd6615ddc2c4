// dbtool encrypt / decrypt and --password-stdin, run from the build folder with the password
// on standard input: the converted files hold no plain value, reading needs the password,
// a wrong password changes nothing on disk, and decrypting gives the original bytes back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

extern char** environ;

namespace inxbld::testing {
namespace {

struct Result {
  int exit_code = -1;
  std::string out, err;
};

class DbtoolEncryptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table_ = dir_.Path("Payroll.ADT");
    index_ = dir_.Path("Payroll.Adi");
    dir_.WriteFile("rows.csv", "NAME,SALARY\nOrmondroyd,51000\nFitzwarren,62000\nBlennerhassett,47000\n");
    ASSERT_EQ(Run({"create", table_, "--fields", "NAME:C:20,SALARY:I"}).exit_code, 0);
    ASSERT_EQ(Run({"import", table_, dir_.Path("rows.csv")}).exit_code, 0);
    ASSERT_EQ(Run({"index", table_, "BYNAME", "NAME"}).exit_code, 0);
  }

  // Runs dbtool with args and input on its standard input.
  Result Run(const std::vector<std::string>& args, const std::string& input = "") {
    return Wait(Start(args, input, "run"));
  }

  // A dbtool process started with its input and output in files named after tag.
  struct Started {
    pid_t pid = 0;
    std::string out, err;
  };
  Started Start(const std::vector<std::string>& args, const std::string& input,
                const std::string& tag) {
    const std::string in = dir_.WriteFile(tag + ".in", input);
    Started p;
    p.out = dir_.Path(tag + ".out");
    p.err = dir_.Path(tag + ".err");
    const std::string& out = p.out;
    const std::string& err = p.err;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> all = {DBTOOL};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&p.pid, DBTOOL, &actions, nullptr, argv.data(), environ) != 0) p.pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    return p;
  }
  Result Wait(const Started& p) {
    Result r;
    int status = 0;
    if (p.pid > 0 && waitpid(p.pid, &status, 0) == p.pid)
      r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = ReadWholeFile(p.out);
    r.err = ReadWholeFile(p.err);
    return r;
  }

  bool PlainOnDisk() {
    for (const std::string& file : {table_, index_}) {
      const std::string bytes = ReadWholeFile(file);
      for (const char* v : {"Ormondroyd", "Fitzwarren", "Blennerhassett"})
        if (bytes.find(v) != std::string::npos) return true;
    }
    return false;
  }

  TempDir dir_;
  std::string table_, index_;
};

TEST_F(DbtoolEncryptTest, EncryptReadWithPasswordDecrypt) {
  const std::string plain_table = ReadWholeFile(table_), plain_index = ReadWholeFile(index_);
  const std::string rows = Run({"rows", table_}).out;
  ASSERT_TRUE(PlainOnDisk());

  Result r = Run({"encrypt", table_}, "open sesame\n");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_FALSE(PlainOnDisk());

  // Without the password, and with a wrong one: the engine's errors, nothing printed.
  r = Run({"rows", table_});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("error 5210"), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("Ormondroyd"), std::string::npos);
  r = Run({"--password-stdin", "rows", table_}, "open sesamE\n");
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("error 5211"), std::string::npos) << r.err;
  r = Run({"sql", dir_.path(), "SELECT * FROM Payroll"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("encrypted"), std::string::npos) << r.err;
  // info describes the locked table by what is stored in clear: the fields, no count or keys.
  r = Run({"info", table_, "--json"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("\"locked\": true"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"records\": null"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("SALARY"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("BYNAME"), std::string::npos) << r.out;

  // With it (flag before or after the command; a CR LF line ending is fine).
  r = Run({"--password-stdin", "rows", table_}, "open sesame\n");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, rows);
  r = Run({"index", table_, "BYSALARY", "SALARY", "--password-stdin"}, "open sesame\r\n");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  r = Run({"verify", table_, "--password-stdin"}, "open sesame\n");
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  dir_.WriteFile("more.csv", "NAME,SALARY\nVavasour,39000\n");
  r = Run({"--password-stdin", "import", table_, dir_.Path("more.csv")}, "open sesame\n");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  r = Run({"--password-stdin", "info", table_}, "open sesame\n");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("BYSALARY"), std::string::npos) << r.out;
  EXPECT_FALSE(PlainOnDisk());
  EXPECT_EQ(ReadWholeFile(table_).find("Vavasour"), std::string::npos);

  // A wrong password leaves both files byte for byte as they were.
  const std::string enc_table = ReadWholeFile(table_), enc_index = ReadWholeFile(index_);
  r = Run({"decrypt", table_}, "wrong\n");
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("error 5211"), std::string::npos) << r.err;
  EXPECT_EQ(ReadWholeFile(table_), enc_table);
  EXPECT_EQ(ReadWholeFile(index_), enc_index);
  r = Run({"encrypt", table_}, "open sesame\n");
  EXPECT_EQ(r.exit_code, 2) << "encrypted twice";
  EXPECT_EQ(ReadWholeFile(table_), enc_table);

  r = Run({"decrypt", table_}, "open sesame\n");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  r = Run({"rows", table_});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("Vavasour,39000"), std::string::npos) << r.out;
  EXPECT_EQ(Run({"verify", table_}).exit_code, 0);
  EXPECT_NE(ReadWholeFile(table_), plain_table);  // one more record than at the start
  (void)plain_index;
}

TEST_F(DbtoolEncryptTest, EncryptThenDecryptGivesTheSameBytes) {
  const std::string plain_table = ReadWholeFile(table_), plain_index = ReadWholeFile(index_);
  ASSERT_EQ(Run({"encrypt", table_}, "pw\n").exit_code, 0);
  ASSERT_EQ(Run({"decrypt", table_}, "pw\n").exit_code, 0);
  EXPECT_EQ(ReadWholeFile(table_), plain_table);
  EXPECT_EQ(ReadWholeFile(index_), plain_index);
  // An empty password, or none at all, is refused for encrypting.
  EXPECT_EQ(Run({"encrypt", table_}, "\n").exit_code, 2);
  EXPECT_EQ(Run({"encrypt", table_}, "").exit_code, 2);
  EXPECT_EQ(ReadWholeFile(table_), plain_table);
}

// Two processes append to one shared encrypted table at once: the update lock orders them, and
// every record and key is there and authenticates afterwards.
TEST_F(DbtoolEncryptTest, TwoProcessesImportIntoOneEncryptedTable) {
  ASSERT_EQ(Run({"encrypt", table_}, "pw\n").exit_code, 0);
  for (const char* prefix : {"A", "B"}) {
    std::string csv = "NAME,SALARY\n";
    for (int i = 0; i < 300; ++i) csv += prefix + std::to_string(i) + "," + std::to_string(i) + "\n";
    dir_.WriteFile(std::string(prefix) + ".csv", csv);
  }
  const Started a = Start({"--password-stdin", "import", table_, dir_.Path("A.csv")}, "pw\n", "a");
  const Started b = Start({"--password-stdin", "import", table_, dir_.Path("B.csv")}, "pw\n", "b");
  for (const Started* p : {&a, &b}) {
    const Result r = Wait(*p);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  }
  Result r = Run({"--password-stdin", "verify", table_}, "pw\n");
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  r = Run({"--password-stdin", "rows", table_}, "pw\n");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  size_t lines = 0;
  for (char c : r.out) lines += c == '\n';
  EXPECT_EQ(lines, 1u + 3u + 600u);
  for (const char* row : {"A0,0\n", "A299,299\n", "B0,0\n", "B299,299\n"})
    EXPECT_NE(r.out.find(row), std::string::npos) << row;
  EXPECT_FALSE(PlainOnDisk());
  EXPECT_EQ(ReadWholeFile(table_).find("A299"), std::string::npos);
}

}  // namespace
}  // namespace inxbld::testing
