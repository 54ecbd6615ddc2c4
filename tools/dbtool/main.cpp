// dbtool: the engine's administration tool. TABLE is the path of a table file.
//   create TABLE --fields SPEC          SPEC: NAME:TYPE[:LENGTH],...  TYPE C V I N D L
//   import TABLE FILE.csv               header row of field names; empty cell null, "" empty
//   rows TABLE                          the records, in the import format
//   info TABLE [--json]
//   index TABLE NAME EXPRESSION [--unique] [--descending] [--page-size N]
//   verify TABLE                        exit 1 and one line per problem
//   hold TABLE [--exclusive] SECONDS    prints "holding" once open
//   sql FOLDER "STATEMENT" [--json]     result set as CSV (or JSON), else "N rows affected"
//                                       or "done" for a statement without a count
// --remote (before or after the command) runs it through the database server; --server
// HOST:PORT names the server instead of the client's settings (and implies --remote).
//   encrypt TABLE / decrypt TABLE       converts table and index file in place; password on
//                                       standard input (one line)
// --password-stdin (before or after the command) reads the password of an encrypted table
// from standard input and enables encryption on the opened table.
// Engine errors print "error CODE: text" and exit 2; usage errors exit 2 as well.
#include <CLI/CLI.hpp>

#include <cstdio>

#include "commands.h"
#include "session.h"

int main(int argc, char** argv) {
  using namespace inxbld::tools;
  CLI::App app{"dbtool: create, fill, inspect, index, check and hold engine tables"};
  app.require_subcommand(1);
  app.fallthrough();
  ConnectMode connect_mode;
  app.add_flag("--remote", connect_mode.remote,
               "Run the command through the database server (server type REMOTE)");
  app.add_option("--server", connect_mode.server,
                 "HOST:PORT of the database server (default: the client's settings)");
  bool password_stdin = false;
  app.add_flag("--password-stdin", password_stdin,
               "Read the password of an encrypted table from standard input (one line)");
  std::string table, fields, csv, name, expression, folder, statement;
  bool json = false, unique = false, descending = false, exclusive = false;
  uint32_t page_size = 0, seconds = 0;

  CLI::App* create = app.add_subcommand("create", "Create a new, empty table");
  create->add_option("TABLE", table)->required();
  create->add_option("--fields", fields, "NAME:TYPE[:LENGTH],...")->required();
  CLI::App* import = app.add_subcommand("import", "Append the rows of a CSV file");
  import->add_option("TABLE", table)->required();
  import->add_option("FILE", csv)->required();
  CLI::App* rows = app.add_subcommand("rows", "Print the records as CSV");
  rows->add_option("TABLE", table)->required();
  CLI::App* info = app.add_subcommand("info", "Describe the table and its indexes");
  info->add_option("TABLE", table)->required();
  info->add_flag("--json", json);
  CLI::App* index = app.add_subcommand("index", "Create or rebuild an index order");
  index->add_option("TABLE", table)->required();
  index->add_option("NAME", name)->required();
  index->add_option("EXPRESSION", expression)->required();
  index->add_flag("--unique", unique);
  index->add_flag("--descending", descending);
  index->add_option("--page-size", page_size)->check(CLI::IsMember({512, 1024, 2048, 4096, 8192}));
  CLI::App* verify = app.add_subcommand("verify", "Check every index order against the records");
  verify->add_option("TABLE", table)->required();
  CLI::App* hold = app.add_subcommand("hold", "Keep the table open for SECONDS");
  hold->add_option("TABLE", table)->required();
  hold->add_flag("--exclusive", exclusive);
  hold->add_option("SECONDS", seconds)->required();
  CLI::App* sql = app.add_subcommand("sql", "Run one SQL statement on the tables of a folder");
  sql->add_option("FOLDER", folder)->required();
  sql->add_option("STATEMENT", statement)->required();
  sql->add_flag("--json", json);
  CLI::App* encrypt = app.add_subcommand("encrypt", "Encrypt a table and its index file in place");
  encrypt->add_option("TABLE", table)->required();
  CLI::App* decrypt = app.add_subcommand("decrypt", "Decrypt a table and its index file in place");
  decrypt->add_option("TABLE", table)->required();

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int rc = app.exit(e);
    return rc == 0 ? 0 : 2;
  }
  inxbld::platform::Env& env = *inxbld::platform::Env::Default();
  if (!connect_mode.server.empty()) connect_mode.remote = true;
  SetConnectMode(connect_mode);
  try {
    if (*encrypt || *decrypt) return ConvertCommand(env, table, bool(*encrypt), ReadPassword());
    if (password_stdin) SetTablePassword(ReadPassword());
    if (*create) return CreateCommand(table, fields);
    if (*import) return ImportCommand(env, table, csv);
    if (*rows) return RowsCommand(table);
    if (*info) return InfoCommand(table, json);
    if (*index) return IndexCommand(table, name, expression, unique, descending, page_size);
    if (*verify) return VerifyCommand(table);
    if (*hold) return HoldCommand(env, table, exclusive, seconds);
    if (*sql) return SqlCommand(folder, statement, json);
  } catch (const ToolError& e) {
    if (e.code() != 0) std::fprintf(stderr, "error %u: %s\n", e.code(), e.what());
    else std::fprintf(stderr, "error: %s\n", e.what());
    return 2;
  }
  return 2;
}
