/*
 * Tests locating the engine's ini file and resolving database aliases from its [Databases]
 * section. The adsini_path variable is tried first, and it may name either the folder or the file
 * itself; otherwise the executable's folder is searched, then the PATH entries in order.
 * VariablesEnv wraps the fixture's environment so each test controls the variables it sees.
 */
#include "db/ads_ini.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "db/ads_table.h"
#include "db/db_fixture.h"

namespace inxbld::db {
namespace {

using testing::DbInstallation;

// An Env whose environment variables are the test's.
class VariablesEnv : public platform::EnvWrapper {
 public:
  explicit VariablesEnv(platform::Env* target) : EnvWrapper(target) {}
  // A name the test never set reads as empty, like an unset variable.
  std::string EnvironmentVariable(const std::string& name) override {
    auto it = variables.find(name);
    return it == variables.end() ? std::string() : it->second;
  }
  std::map<std::string, std::string> variables;
};

// Creates the parent folders first, so a file can be written under a folder that doesn't exist
// yet.
void Write(const std::string& path, const std::string& content) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

TEST(AdsIniTest, AliasPathFromTheFileNamedByTheEnvironment) {
  DbInstallation inst;
  inst.CreateTable("Items", "RECID:C:10,NAME:C:10", {{"1", "one"}});
  VariablesEnv env(&inst.env_);
  // Only the part of "path;F" before the semicolon is the alias path; an empty value counts as no
  // alias.
  Write(inst.dir_.Path("ini/ADS.INI"), "[Databases]\nCrm=" + inst.DbFolder() + ";F\nEmpty=\n");
  env.variables["adsini_path"] = inst.dir_.Path("ini");
  EXPECT_EQ(FindAdsIniFile(env), inst.dir_.Path("ini/ADS.INI"));
  // Alias names match regardless of case: "crm", "Crm" and "CRM" find the same entry.
  EXPECT_EQ(AdsIniAliasPath(env, "crm"), inst.DbFolder());
  EXPECT_EQ(AdsIniAliasPath(env, "Empty"), std::nullopt);
  EXPECT_EQ(AdsIniAliasPath(env, "Other"), std::nullopt);
  env.variables["adsini_path"] = inst.dir_.Path("ini/ADS.INI");  // the file itself
  EXPECT_EQ(AdsIniAliasPath(env, "CRM"), inst.DbFolder());

  // A DatabaseName without a separator that no connection claims stands for the alias's path.
  AdsContext ads{env, inst.api()};
  TAdsTable table(ads, nullptr, "T");
  table.SetDatabaseName("Crm");
  EXPECT_EQ(table.DataPath(), inst.DbFolder());
  table.SetTableName("Items");
  table.Open();
  EXPECT_EQ(table.FieldByName("NAME"), "one");
}

TEST(AdsIniTest, OtherwiseFoundOnTheSearchPath) {
  DbInstallation inst;
  VariablesEnv env(&inst.env_);
  // With no variable set and no file found, the result is an empty path.
  EXPECT_EQ(FindAdsIniFile(env), "");
  Write(inst.dir_.Path("bin2/ads.ini"), "[Databases]\nA=/x/y\n");
  // Entries are separated by ':'. bin1 holds no ini file, so the search goes on to bin2.
  env.variables["PATH"] = inst.dir_.Path("bin1") + ":" + inst.dir_.Path("bin2");
  EXPECT_EQ(AdsIniAliasPath(env, "a"), "/x/y");
  // The executable's folder comes first.
  Write(inst.dir_.Path("Prog/ads.ini"), "[Databases]\nA=/from/prog\n");
  EXPECT_EQ(AdsIniAliasPath(env, "A"), "/from/prog");
}

}  // namespace
}  // namespace inxbld::db
