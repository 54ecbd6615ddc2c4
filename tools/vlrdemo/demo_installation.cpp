/*
 * Builds the demo installation. DemoDescription assembles an instgen description of a lock table,
 * a dictionary, user, business, keyless, encrypted and full-text tables, plus three definition
 * files. CreateDemo generates that description into a root that has no program settings file yet,
 * then copies the executables and engine client files into Program. PointAtServer later takes an
 * existing demo and points its client settings at a server on the local machine, adding the
 * marker. The record count passed in sets the size of every numbered table.
 */
#include "demo_installation.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "db/table_password.h"
#include "dbengine/client_file_names.h"
#include "installation_generator.h"
#include "platform/env.h"

namespace inxbld::tools::vlrdemo {
namespace {

namespace fs = std::filesystem;
using instgen::IndexDescription;
using instgen::InstallationDescription;
using instgen::RowBlock;
using instgen::TableDescription;

// The columns of every business table; RECID is the key the rebuild cares about.
constexpr char kBusinessFields[] = "RECID:C:12,NAME:C:40,CITY:C:20,CODE:C:10";

// Built at the first run of the demo so that the rebuild has something to replace.
const IndexDescription kOldIndex{"OLDNAME", "NAME", false, false, 0};

// Each table gets one block numbered from 1 plus the old NAME index; with prefix "R" for
// "Leads.ADT", record 1 is R1, "Leads 1", City1, C1, and CITY cycles through seven values while
// CODE cycles through thirteen.
TableDescription BusinessTable(const std::string& name, uint32_t records,
                               const std::string& prefix) {
  TableDescription t{name, kBusinessFields, {}, {kOldIndex}, ""};
  t.rows.push_back({records, {prefix + "{n}", name.substr(0, name.find('.')) + " {n}",
                              "City{n%7}", "C{n%13}"}});
  return t;
}

// One record without a key: null RECID, or empty when empty_key.
RowBlock Keyless(const std::string& name, bool empty_key) {
  // A single record in the four business columns whose RECID is null, or the empty string when
  // empty_key is set.
  return {1, {empty_key ? std::optional<std::string>("") : std::nullopt, name, "Nowhere", "X"}};
}

// Passed as file text directly, not through the file statement, so the text carries its own CR LF
// breaks.
const char kDefinitions[] =
    "[*Not4Rmv]\r\n"
    "Activities.ADT=Y\r\n"
    "AuditTrail.ADT=N\r\n"
    "[DicTables.ADT]\r\n"
    "VLR_PRIMARY_KEY=RECID*ixUnique\r\n"
    "BYNAME=Table_Name\r\n"
    "[VlrInxVxx!!!###_1800_Accounts.ADT]\r\n"
    "VLR_PRIMARY_KEY=RECID*ixUnique\r\n"
    "NAME=NAME\r\n"
    "[Contacts.ADT]\r\n"
    "VLR_PRIMARY_KEY=RECID*ixUnique\r\n"
    "NAME=NAME\r\n"
    "CITY=CITY;NAME\r\n"
    "[Leads.ADT]\r\n"
    "VLR_PRIMARY_KEY=RECID*ixUnique\r\n"
    "CODE=CODE*ixDescending\r\n"
    "[Opportunities.ADT]\r\n"
    "VLR_PRIMARY_KEY=RECID*ixUnique\r\n"
    "NAME=NAME\r\n"
    "[Activities.ADT]\r\n"
    "VLR_PRIMARY_KEY=RECID\r\n"
    "CODE=CODE\r\n"
    "[Products.ADT]\r\n"
    "VLR_PRIMARY_KEY=RECID*ixUnique\r\n"
    "NAME=NAME\r\n"
    "[VlrInxVxx!!!###_5601_Orders.ADT]\r\n"
    "VLR_PRIMARY_KEY=RECID*ixUnique\r\n"
    "CODE=CODE;RECID\r\n"
    "[OrderLines.ADT]\r\n"
    "VLR_PRIMARY_KEY=RECID*ixUnique\r\n"
    "[Invoices.ADT]\r\n"
    "VLR_PRIMARY_KEY=RECID*ixUnique\r\n"
    "CITY=CITY\r\n"
    "[Campaigns.ADT]\r\n"
    "VLR_PRIMARY_KEY=RECID*ixUnique\r\n"
    "[Tasks.ADT]\r\n"
    "VLR_PRIMARY_KEY=RECID*ixUnique\r\n"
    "NAME=NAME\r\n"
    "[AuditTrail.ADT]\r\n"
    "VLR_PRIMARY_KEY=RECID\r\n"
    "[CWorkers.ADT]\r\n"
    "VLR_PRIMARY_KEY=RECID*ixUnique\r\n"
    "NAME=NAME\r\n"
    "[SysPMSettings.ADT]\r\n"
    "VLR_PRIMARY_KEY=RECID*ixUnique\r\n"
    "[*OP_FtsNoise_Notes_TextIdx]\r\n"
    "1=the\r\n"
    "2=and\r\n"
    "[Notes.ADT*VlrFts]\r\n"
    "TextIdx=TEXT*MIN_WORD_LENGTH=2\r\n";

// The second and third definition files, written beside the main one.
const char kSupplementary[] =
    "[VlrInxVxx!!!###_1800_Accounts.ADT]\r\n"
    "CITY=CITY;NAME\r\n"
    "[Products.ADT]\r\n"
    "CODE=CODE\r\n";

const char kPageSizes[] =
    "[Orders.ADT]\r\n"
    "InxPageSize=4096\r\n"
    "[Contacts.ADT]\r\n"
    "InxPageSize=2048\r\n";

// A file that cannot be opened reads as empty text.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const fs::path& path, const std::string& text) {
  // Truncates any existing file; a failure to open or write is reported as not written.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) throw std::runtime_error(path.string() + ": not written");
}

}  // namespace

InstallationDescription DemoDescription(uint32_t records) {
  InstallationDescription d;
  d.tables.push_back({"SysLock.adt", "LOCKNAME:C:20,RECID:C:12", {{1, {"SYSTEM", "1"}}}, {}, ""});

  // The dictionary lists the three user tables as type U with RECID 1 to 3, then three business
  // tables as type S with 4 to 6.
  TableDescription dictionary{"DicTables.ADT", "Table_Name:C:40,Type:C:1,RECID:C:10", {}, {}, ""};
  const char* user_tables[] = {"UsrProjects.ADT", "UsrSurveys.ADT", "UsrVisits.ADT"};
  int recid = 1;
  for (const char* name : user_tables) {
    dictionary.rows.push_back({1, {name, "U", std::to_string(recid++)}});
  }
  for (const char* name : {"Accounts.ADT", "Contacts.ADT", "Orders.ADT"}) {
    dictionary.rows.push_back({1, {name, "S", std::to_string(recid++)}});
  }
  d.tables.push_back(dictionary);
  for (const char* name : user_tables) {
    TableDescription t = BusinessTable(name, records, "U");
    // This record follows the numbered block, so each user table holds records + 1 records.
    t.rows.push_back(Keyless("Not yet numbered", false));  // removed after PRIMARY is built
    d.tables.push_back(t);
  }

  const char* business[] = {"Accounts.ADT", "Contacts.ADT",  "Leads.ADT",   "Opportunities.ADT",
                            "Products.ADT", "Orders.ADT",    "OrderLines.ADT", "Invoices.ADT",
                            "Campaigns.ADT", "Tasks.ADT"};
  for (const char* name : business) d.tables.push_back(BusinessTable(name, records, "R"));

  // Keyless records: removed from Activities (flagged Y), kept in AuditTrail (flagged N).
  for (const char* name : {"Activities.ADT", "AuditTrail.ADT"}) {
    TableDescription t = BusinessTable(name, records, "A");
    t.rows.push_back(Keyless("Null key", false));
    t.rows.push_back(Keyless("Empty key", true));
    d.tables.push_back(t);
  }

  for (const char* name : {"CWorkers.ADT", "SysPMSettings.ADT"}) {
    TableDescription t = BusinessTable(name, records, "E");
    // The password is derived from the table's own name, so the generator encrypts these two
    // tables after filling them.
    t.password = db::TablePassword(name);
    d.tables.push_back(t);
  }

  // Notes has its own two fields and no index.
  TableDescription notes{"Notes.ADT", "RECID:C:12,TEXT:C:80", {}, {}, ""};
  notes.rows.push_back({records, {"N{n}", "call {n} about the renewal and the quick quote"}});
  d.tables.push_back(notes);

  d.files.push_back({"DBSys/VeloraInx.ini", kDefinitions});
  d.files.push_back({"DBSys/VeloraInx2.ini", kSupplementary});
  d.files.push_back({"DBSys/VeloraInx3.ini", kPageSizes});
  return d;
}

void CreateDemo(const std::string& root, const std::string& bin_folder, uint32_t records) {
  const fs::path base(root);
  // A present program settings file marks an earlier run, which is then left untouched.
  if (fs::exists(base / "Program" / "VeloraCRM.ini")) {
    throw std::runtime_error(root + " already holds an installation");
  }
  platform::Env& env = *platform::Env::Default();
  instgen::GeneratorOptions options;
  options.build_bin_folder = bin_folder;
  // The description leaves program false, so the generator copies nothing; the fixed list below
  // decides what Program holds.
  instgen::GenerateInstallation(env, DemoDescription(records), root, options);

  // The program folder: both executables and the engine client files, nothing else.
  const fs::path bin(bin_folder);
  const fs::path program = base / "Program";
  std::vector<std::string> names = {"VlrBldInx", "VlrBldInxCli"};
  // The engine client files are taken by their posix names.
  for (const auto& entry : dbengine::kClientFiles) names.emplace_back(entry.posix_name);
  for (const std::string& name : names) {
    if (!fs::exists(bin / name)) {
      // ads.ini is optional; the window is missing from a build without Qt.
      if (name == "ads.ini" || name == "VlrBldInx") continue;
      throw std::runtime_error((bin / name).string() + ": missing from the build");
    }
    // Copies already in Program are overwritten.
    fs::copy_file(bin / name, program / name, fs::copy_options::overwrite_existing);
  }
  fs::create_directories(base / "Logs");
}

void PointAtServer(const std::string& root, uint16_t port) {
  const fs::path base(root);
  // The client settings file in Program, named by the engine's client file list.
  const fs::path settings =
      base / "Program" / std::string(dbengine::ClientFileName(dbengine::ClientFile::settings));
  if (!fs::exists(base / "Program" / "VeloraCRM.ini") || !fs::exists(settings)) {
    throw std::runtime_error(root + " holds no installation");
  }
  WriteFile(base / "DBSys" / "VeloraServer.sr1", "");

  // Every line of the settings except an earlier [SERVER] section, then the new one.
  std::istringstream in(ReadFile(settings));
  std::string kept, line;
  bool in_server = false;
  while (std::getline(in, line)) {
    std::string bare = line;
    if (!bare.empty() && bare.back() == '\r') bare.pop_back();
    // A section header switches skipping on only for [SERVER] (compared without CR), so every such
    // section is dropped and kept lines keep their CR.
    if (!bare.empty() && bare.front() == '[') in_server = bare == "[SERVER]";
    if (!in_server) kept += line + "\n";
  }
  kept += "[SERVER]\nADDRESS=127.0.0.1\nPORT=" + std::to_string(port) + "\n";
  WriteFile(settings, kept);
}

}  // namespace inxbld::tools::vlrdemo
