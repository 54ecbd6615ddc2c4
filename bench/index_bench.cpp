// index_bench: times the builds of the five benchmark orders through the engine's C interface.
// The client library is loaded from ENGINE_DIR (with the local engine, Ansi.chr and the
// adslocal.cfg whose sort budget the run uses), so one binary can run against copies of the
// engine files with different settings.
//
//   index_bench ENGINE_DIR TABLE create    creates the five orders one after the other
//   index_bench ENGINE_DIR TABLE reindex   rebuilds every order of TABLE in one call
//
// Prints one line per timed step ("create CODE 1.234") and "total SECONDS"; exit 2 on an
// engine error (its number and text on stderr). The table is opened exclusively.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "dbengine/client/engine_api.h"
#include "platform/env.h"

namespace {

struct Api {
  decltype(&AdsConnect101) connect;
  decltype(&AdsDisconnect) disconnect;
  decltype(&AdsOpenTable90) open_table;
  decltype(&AdsCloseTable) close_table;
  decltype(&AdsCreateIndex90) create_index;
  decltype(&AdsReindex61) reindex;
  decltype(&AdsGetLastError) last_error;
};

struct Order {
  const char* tag;
  const char* expression;
  uint32_t options;
};

// The five orders of the benchmark: a 12-character key, a two-field compound, UPPER of a
// name, a descending date and an integer.
constexpr Order kOrders[] = {
    {"CODE", "CODE", IX_INDEX_UNIQUE},
    {"CITYNAME", "CITY;NAME", IX_INDEX_COMPOUND},
    {"UNAME", "UPPER(NAME)", 0},
    {"BORN", "BORN", IX_INDEX_DESCENDING},
    {"AMOUNT", "AMOUNT", 0},
};

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

bool Ok(const Api& api, IxResult r, const char* what) {
  if (r == 0) return true;
  uint32_t code = r;
  char text[600] = "";
  uint16_t length = sizeof text;
  api.last_error(&code, text, &length);
  std::fprintf(stderr, "%s: error %u: %s\n", what, code, text);
  return false;
}

template <typename F>
bool Bind(inxbld::platform::SharedLibrary& lib, const char* name, F* out) {
  *out = reinterpret_cast<F>(lib.Symbol(name));
  if (!*out) std::fprintf(stderr, "the client library lacks %s\n", name);
  return *out != nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || (std::string(argv[3]) != "create" && std::string(argv[3]) != "reindex")) {
    std::fprintf(stderr, "usage: index_bench ENGINE_DIR TABLE create|reindex\n");
    return 2;
  }
  const std::string engine_dir = argv[1], table_path = argv[2], mode = argv[3];
  inxbld::platform::Env* env = inxbld::platform::Env::Default();
  std::unique_ptr<inxbld::platform::SharedLibrary> lib;
  inxbld::platform::Status s = env->LoadLibrary(engine_dir + "/libace32.so", &lib);
  if (!s.ok()) {
    std::fprintf(stderr, "cannot load the client library: %s\n", s.ToString().c_str());
    return 2;
  }
  Api api{};
  if (!Bind(*lib, "AdsConnect101", &api.connect) || !Bind(*lib, "AdsDisconnect", &api.disconnect) ||
      !Bind(*lib, "AdsOpenTable90", &api.open_table) ||
      !Bind(*lib, "AdsCloseTable", &api.close_table) ||
      !Bind(*lib, "AdsCreateIndex90", &api.create_index) ||
      !Bind(*lib, "AdsReindex61", &api.reindex) || !Bind(*lib, "AdsGetLastError", &api.last_error))
    return 2;

  const size_t slash = table_path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : table_path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? table_path : table_path.substr(slash + 1);
  const std::string connect = "Data Source=" + folder + ";ServerType=LOCAL;";
  IxHandle connection = 0, table = 0;
  if (!Ok(api, api.connect(connect.c_str(), nullptr, &connection), "connect")) return 2;
  if (!Ok(api, api.open_table(connection, name.c_str(), nullptr, IX_TABLE_TYPE_FREE,
                              IX_CHARACTER_ANSI, IX_LOCKING_PROPRIETARY, 1, IX_OPEN_EXCLUSIVE,
                              nullptr, &table),
          "open")) {
    api.disconnect(connection);
    return 2;
  }
  bool ok = true;
  const auto start = std::chrono::steady_clock::now();
  if (mode == "create") {
    for (const Order& o : kOrders) {
      const auto t = std::chrono::steady_clock::now();
      IxHandle index = 0;
      ok = Ok(api, api.create_index(table, nullptr, o.tag, o.expression, "", "", o.options, 0,
                                    nullptr, &index),
              o.tag);
      if (!ok) break;
      std::printf("create %s %.3f\n", o.tag, Seconds(t));
      std::fflush(stdout);
    }
  } else {
    ok = Ok(api, api.reindex(table, 0), "reindex");
  }
  if (ok) std::printf("total %.3f\n", Seconds(start));
  api.close_table(table);
  api.disconnect(connection);
  return ok ? 0 : 2;
}
