/*
 * Turns the argument vector into either a run request with options or an immediate answer with its
 * exit code and texts. Options and their mutual exclusions are declared on a CLI11 app, then the
 * arguments are parsed. Help goes to out_text with exit code 0, and a parse error goes to err_text
 * with kExitUsage. Only a clean parse without --version sets run.
 */
#include "shell/command_line_parse.h"

#include <algorithm>

#include <CLI/CLI.hpp>

namespace inxbld::shell {

CommandLineParse ParseCommandLine(const std::vector<std::string>& args,
                                  const std::string& version) {
  CommandLineParse parse;
  CLI::App app{
      "Rebuilds every index of the installation whose program folder holds this program.\n"
      "Exit codes: 0 completed (or: the plan would start, all orders are sound), 1 failed\n"
      "(or: the plan would stop, an order is damaged), 2 a start-up check failed, 64 usage."};
  std::string name = args.empty() ? std::string("VlrBldInxCli") : args[0];
  // For example, C:\Tools\VlrBldInxCli.exe becomes VlrBldInxCli.exe.
  name = name.substr(name.find_last_of("/\\") + 1);  // npos + 1 keeps the whole name
  app.name(name);
  bool plan = false, verify = false, json = false, show_version = false;
  std::string report;
  CLI::Option* plan_opt =
      app.add_flag("--plan", plan, "Print the run the definition files describe; no database");
  CLI::Option* verify_opt = app.add_flag(
      "--verify", verify, "Check every index order read-only; tables are opened shared");
  CLI::Option* json_opt =
      app.add_flag("--json", json, "With --plan or --verify: write a JSON document");
  CLI::Option* report_opt =
      app.add_option("--report", report, "Run, and write the run's report to this JSON file");
  report_opt->type_name("FILE.json");
  app.add_flag("--version", show_version, "Print the program's version");
  plan_opt->excludes(verify_opt)->excludes(report_opt);
  verify_opt->excludes(report_opt);
  json_opt->excludes(report_opt);

  // args[0], the program name, is dropped; with no arguments at all both iterators are end and the
  // list is empty.
  std::vector<std::string> rest(args.size() > 1 ? args.begin() + 1 : args.end(), args.end());
  std::reverse(rest.begin(), rest.end());  // CLI11 takes the arguments last first
  try {
    app.parse(rest);
    // CLI11 is given no rule for needing one of two options, so --json alone is rejected here and
    // reported like any other parse error.
    if (json && !plan && !verify) throw CLI::RequiresError("--json", "--plan or --verify");
  } catch (const CLI::CallForHelp&) {
    parse.out_text = app.help();
    return parse;
  } catch (const CLI::ParseError& e) {
    parse.exit_code = kExitUsage;
    parse.err_text = std::string(e.what()) + "\n\n" + app.help();
    return parse;
  }
  // After a successful parse, --version answers at once whatever else was given; run stays false
  // and the exit code 0.
  if (show_version) {
    parse.out_text = app.get_name() + " " + version + "\n";
    return parse;
  }
  parse.run = true;
  parse.options.mode = plan ? RunnerMode::kPlan : verify ? RunnerMode::kVerify : RunnerMode::kRun;
  parse.options.json = json;
  parse.options.report_file = report;
  return parse;
}

}  // namespace inxbld::shell
