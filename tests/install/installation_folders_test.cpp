/*
 * Tests for InstallationFolders, which works out the program, module, DB, DBSys, Server and Logs
 * folders from the executable's location and an optional settings file beside it. Each fixture
 * test builds a real folder tree under a temporary root with TempTree and points the test Env's
 * executable and module names at a tool inside Tools. A settings file may then move the DB folder.
 * The sibling folders always follow the parent of the DB folder. Later tests cover the values that
 * are cached on first use, the process-wide instance behind the free functions, and defaults
 * worked out from path names alone.
 */
#include "install/installation_folders.h"

#include <algorithm>
#include <stdexcept>

#include <gtest/gtest.h>

#include "install/temp_tree.h"
#include "platform/env_wrapper.h"
#include "support/test_env.h"

namespace inxbld::install {
namespace {

// An installation under a temporary folder: <root>/Velora/Tools/VlrBldInx is the tool.
class InstallationFoldersTest : public ::testing::Test {
 protected:
  // Tools, DB and DBSys are made as siblings and the tool is placed in Tools, so without settings
  // every default resolves one level above Tools.
  void SetUp() override {
    tree_.MakeFolder("Velora/Tools");
    tree_.MakeFolder("Velora/DB");
    tree_.MakeFolder("Velora/DBSys");
    env_.SetExecutableFileName(tree_.Path("Velora/Tools/VlrBldInx"));
    env_.SetModuleFileName(tree_.Path("Velora/Tools/VlrBldInx"));
  }
  // P gives a path with no trailing separator and F gives one with it, because GetDBFolder returns
  // its folder bare while the other getters end with the separator.
  std::string P(const std::string& relative) { return tree_.Path(relative); }
  std::string F(const std::string& relative) { return tree_.Path(relative) + sep_; }
  // The settings file sits in the same folder as the tool, so the object finds it next to the
  // executable.
  void WriteSettings(const std::string& content, const std::string& name = "VeloraCRM.ini") {
    tree_.WriteFile("Velora/Tools/" + name, content);
  }

  platform::TestEnv env_;
  // This relies on declaration order: env_ is declared before sep_ and tree_, so it is built
  // before either of them reads from it.
  char sep_ = env_.PathSeparator();
  testing::TempTree tree_{env_};
};

TEST_F(InstallationFoldersTest, WithoutSettingsTheDatabaseIsBesideTheToolsFolder) {
  InstallationFolders folders(env_);
  EXPECT_EQ(folders.GetProgramFolder(), F("Velora/Tools"));
  EXPECT_EQ(folders.GetModuleFolder(), F("Velora/Tools"));
  // The default DB folder has no trailing separator, unlike DBSys on the next line.
  EXPECT_EQ(folders.GetDBFolder(), P("Velora/DB"));
  EXPECT_EQ(folders.GetDBSysFolder(), F("Velora/DBSys"));
  // Server is never created in SetUp, so this path is worked out and not checked against the disk.
  EXPECT_EQ(folders.GetServerFolder(), F("Velora/Server"));
  EXPECT_EQ(folders.Defaults().general.log_folder, F("Velora/Tools/LOG"));
  EXPECT_EQ(folders.Defaults().general.log_file_name, "VELORA.LOG");
  // The expected default is written with backslashes and then converted, so it can be compared on
  // either separator.
  std::string network = "\\PROGRAM FILES\\VELORA\\NETDIR\\";
  std::replace(network.begin(), network.end(), '\\', sep_);
  EXPECT_EQ(folders.Defaults().database.network_folder, network);
}

TEST_F(InstallationFoldersTest, DatabaseFolderFromSettingsWithOrWithoutTrailingSeparator) {
  tree_.MakeFolder("Data/DB");
  // The stored DB path is tried both bare and with a separator. The siblings come out the same
  // both times because the parent of "Data/DB" and of "Data/DB/" is "Data".
  for (const std::string& db : {P("Data/DB"), F("Data/DB")}) {
    WriteSettings("[DATABASE]\r\nPath=" + db + "\r\n");
    InstallationFolders folders(env_);
    // Even so, the DB path is returned with or without its separator, exactly as the settings file
    // stored it.
    EXPECT_EQ(folders.GetDBFolder(), db);  // exactly as stored
    EXPECT_EQ(folders.GetDBSysFolder(), F("Data/DBSys"));
    EXPECT_EQ(folders.GetServerFolder(), F("Data/Server"));
    // Logs is also a sibling of the DB folder, here under Data instead of beside Tools.
    EXPECT_EQ(folders.GetLogsFolder(), F("Data/Logs"));
  }
}

TEST_F(InstallationFoldersTest, SettingsFileNameIsFoundWhateverItsLetterCase) {
  // The file is written under a name in different letter case. The lookup must still find it next
  // to the tool.
  WriteSettings("[DATABASE]\nPath=" + P("Elsewhere/DB") + "\n", "veloracrm.INI");
  InstallationFolders folders(env_);
  EXPECT_EQ(folders.GetDBFolder(), P("Elsewhere/DB"));
}

TEST_F(InstallationFoldersTest, MissingOrEmptyPathFallsBackToTheDefault) {
  // The four contents are: an empty value, a value of blanks only, Path in another section, and a
  // section without Path. ReadSettingsString returns "" for a present but empty value, so the
  // fallback for empty or blank values happens in InstallationFolders.
  for (const char* content : {"[DATABASE]\r\nPath=\r\n", "[DATABASE]\r\nPath=   \r\n",
                              "[OTHER]\r\nPath=x\r\n", "[DATABASE]\r\n"}) {
    WriteSettings(content);
    InstallationFolders folders(env_);
    EXPECT_EQ(folders.GetDBFolder(), P("Velora/DB")) << content;
  }
}

TEST_F(InstallationFoldersTest, ARelativeDatabaseFolderGetsItsSiblingsInsideIt) {
  // A relative value such as "DB" has no parent of its own: GetParentFolder("DB") returns "DB". So
  // DBSys is placed inside it as "DB/DBSys/".
  WriteSettings("[DATABASE]\r\nPath=DB\r\n");
  InstallationFolders folders(env_);
  EXPECT_EQ(folders.GetDBFolder(), "DB");
  EXPECT_EQ(folders.GetDBSysFolder(), std::string("DB") + sep_ + "DBSys" + sep_);
}

TEST_F(InstallationFoldersTest, LogsFolderIsCreatedOnceAndNeverTestedAgain) {
  // The first GetLogsFolder call creates the folder. The test deletes it afterwards to show that
  // the second call only returns the cached path.
  InstallationFolders folders(env_);
  EXPECT_FALSE(env_.FolderExists(P("Velora/Logs")));
  EXPECT_EQ(folders.GetLogsFolder(), F("Velora/Logs"));
  EXPECT_TRUE(env_.FolderExists(P("Velora/Logs")));
  ASSERT_TRUE(env_.DeleteFolder(P("Velora/Logs")).ok());
  EXPECT_EQ(folders.GetLogsFolder(), F("Velora/Logs"));
  EXPECT_FALSE(env_.FolderExists(P("Velora/Logs")));  // cached: not created again
}

TEST_F(InstallationFoldersTest, LogsFolderPathComesBackEvenWhenItCannotBeCreated) {
  // A file named Blocked stands where the parent of the DB folder should be, so Blocked/Logs can
  // never be created.
  tree_.WriteFile("Blocked", "a file where the installation folder should be");
  WriteSettings("[DATABASE]\r\nPath=" + P("Blocked/DB") + "\r\n");
  InstallationFolders folders(env_);
  EXPECT_EQ(folders.GetLogsFolder(), F("Blocked/Logs"));
  EXPECT_FALSE(env_.FolderExists(P("Blocked/Logs")));
}

TEST_F(InstallationFoldersTest, ServerInstallationIsDecidedOnTheFirstCall) {
  {
    // The marker file sits in DBSys. Its name is written in letter case that differs from the one
    // used in the second block.
    tree_.WriteFile("Velora/DBSys/veloraserver.SR1", "");  // any letter case
    InstallationFolders folders(env_);
    EXPECT_TRUE(folders.IsServerInstallation());
    ASSERT_TRUE(env_.DeleteFile(P("Velora/DBSys/veloraserver.SR1")).ok());
    // The answer was taken on the first call, so deleting the marker does not change it.
    EXPECT_TRUE(folders.IsServerInstallation());
  }
  {
    InstallationFolders folders(env_);
    EXPECT_FALSE(folders.IsServerInstallation());
    // The reverse case: false was cached before the marker existed.
    tree_.WriteFile("Velora/DBSys/VeloraServer.sr1", "");
    EXPECT_FALSE(folders.IsServerInstallation());
  }
  {
    ASSERT_TRUE(env_.DeleteFile(P("Velora/DBSys/VeloraServer.sr1")).ok());
    // A folder with the marker's name must not count, so the check has to look at files only.
    tree_.MakeFolder("Velora/DBSys/VeloraServer.sr1");  // a folder is no marker
    InstallationFolders folders(env_);
    EXPECT_FALSE(folders.IsServerInstallation());
  }
}

TEST_F(InstallationFoldersTest, WellKnownFiles) {
  InstallationFolders folders(env_);
  // MakeUserLogFileName wraps the name as "UserLog_" + name + ".TXT".
  EXPECT_EQ(MakeUserLogFileName("VlrBldInx"), "UserLog_VlrBldInx.TXT");
  // Names are matched without regard to letter case, but the returned path keeps the name as the
  // caller passed it.
  EXPECT_EQ(folders.GetWellKnownFilePath("userlog_velorasystem3.txt"),
            F("Velora/DBSys") + "userlog_velorasystem3.txt");  // the name as passed
  EXPECT_EQ(folders.GetWellKnownFilePath(MakeUserLogFileName("VeloraSystem2")),
            F("Velora/DBSys") + "UserLog_VeloraSystem2.TXT");
  // An unknown system number, a name without the UserLog_ wrapping, and the empty name all give
  // "".
  EXPECT_EQ(folders.GetWellKnownFilePath("UserLog_VeloraSystem4.TXT"), "");
  EXPECT_EQ(folders.GetWellKnownFilePath("VeloraSystem3"), "");
  EXPECT_EQ(folders.GetWellKnownFilePath(""), "");
}

TEST_F(InstallationFoldersTest, ProcessInstanceServesTheFreeFunctions) {
  // The free functions share one instance for the whole process. It is stopped first so state left
  // by another test cannot leak in, and using it before StartInstallation throws std::logic_error.
  StopInstallation();
  EXPECT_FALSE(InstallationStarted());
  EXPECT_THROW(GetDBFolder(), std::logic_error);
  StartInstallation(env_);
  EXPECT_TRUE(InstallationStarted());
  EXPECT_EQ(GetDBFolder(), P("Velora/DB"));
  EXPECT_EQ(GetDBSysFolder(), F("Velora/DBSys"));
  EXPECT_EQ(GetModuleFolder(), F("Velora/Tools"));
  EXPECT_EQ(GetModuleFilePath(), P("Velora/Tools/VlrBldInx"));
  EXPECT_FALSE(IsModuleDLL());
  // For an executable, an empty prefix and suffix leave just the module's base name, without
  // folder or extension.
  EXPECT_EQ(MakeModuleLogName("", ""), "VlrBldInx");
  EXPECT_EQ(GetWellKnownFilePath("UserLog_VeloraSystem2.TXT"),
            F("Velora/DBSys") + "UserLog_VeloraSystem2.TXT");
  EXPECT_FALSE(IsServerInstallation());
  StopInstallation();
  EXPECT_FALSE(InstallationStarted());
}

// A Windows-style installation that exists only in names: no settings file anywhere.
class WindowsNamesEnv : public platform::EnvWrapper {
 public:
  explicit WindowsNamesEnv(std::string exe) : EnvWrapper(nullptr), exe_(std::move(exe)) {}
  std::string ExecutableFileName() override { return exe_; }
  std::string ModuleFileName() override { return exe_; }
  char PathSeparator() const override { return '\\'; }
  std::string FindCaseInsensitive(const std::string& path) override { return path; }
  bool FileExists(const std::string&) override { return false; }
  bool FolderExists(const std::string&) override { return false; }
  platform::Status OpenFile(const std::string& path, platform::AccessMode, platform::ShareMode,
                            platform::Disposition, std::unique_ptr<platform::File>*) override {
    return platform::Status::Error(platform::kErrorFileNotFound, path);
  }
  platform::Status GetAttributes(const std::string& path, platform::FileAttributes*) override {
    return platform::Status::Error(platform::kErrorFileNotFound, path);
  }

 private:
  std::string exe_;
};

TEST(InstallationDefaultsTest, DefaultDatabaseFolderOnWindowsPaths) {
  struct Case {
    const char* exe;
    const char* db;
    const char* dbsys;
  };
  // Worked case: program folder "D:\...\Tools\" has the parent "D:\...", which gives the DB folder
  // "D:\...\DB". For "C:\" the parent is "C:", which gives "C:\DB".
  const Case cases[] = {
      {"D:\\Velora\\Tools\\VlrBldInx.exe", "D:\\Velora\\DB", "D:\\Velora\\DBSys\\"},
      {"C:\\VlrBldInx.exe", "C:\\DB", "C:\\DBSys\\"},  // a tool in the drive root
  };
  for (const Case& c : cases) {
    WindowsNamesEnv env(c.exe);
    InstallationFolders folders(env);
    EXPECT_EQ(folders.GetDBFolder(), c.db) << c.exe;
    EXPECT_EQ(folders.GetDBSysFolder(), c.dbsys) << c.exe;
  }
  // BuiltInDefaults are fixed strings built with the given separator. They do not depend on any
  // installation.
  EXPECT_EQ(BuiltInDefaults('\\').general.program_folder, "\\PROGRAM FILES\\VELORA\\");
  EXPECT_EQ(BuiltInDefaults('\\').database.database_folder, "\\PROGRAM FILES\\VELORA\\DB\\");
}

#ifndef _WIN32
// POSIX only: a program in the root folder "/".
TEST(InstallationDefaultsTest, AToolInThePosixRootKeepsAnAbsoluteDatabaseFolder) {
  // With the tool in "/", the parent of the program folder leaves no folder text. The expectation
  // requires the absolute "/DB" rather than a relative "DB".
  platform::TestEnv env;
  env.SetExecutableFileName("/VlrBldInx");
  env.SetModuleFileName("/VlrBldInx");
  InstallationFolders folders(env);
  EXPECT_EQ(folders.GetProgramFolder(), "/");
  EXPECT_EQ(folders.GetDBFolder(), "/DB");
}
#endif

}  // namespace
}  // namespace inxbld::install
