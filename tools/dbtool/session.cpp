/*
 * Wraps the engine's C API for the dbtool commands. Check turns any nonzero result into a
 * ToolError carrying the engine's last error text. main sets the process-wide connect mode and
 * table password through SetConnectMode and SetTablePassword before any Session exists;
 * ConnectString and Open read them. A Session owns one connection and the table handle that Create
 * or Open sets, and its destructor releases both. Fields, Orders, Records and RecordCount all read
 * through that table handle.
 */
#include "session.h"

#include <cstdio>

namespace inxbld::tools {

// code starts as result, so if AdsGetLastError reports code 0, the original result is thrown. The
// text is left empty if the engine writes none.
void Check(IxResult result) {
  if (result == 0) return;
  uint32_t code = result;
  char text[600] = "";
  uint16_t length = sizeof text;
  AdsGetLastError(&code, text, &length);
  throw ToolError(code ? code : result, text);
}

// Unknown type numbers print as "?" and do not throw.
std::string TypeLetter(uint16_t type) {
  switch (type) {
    case 4: return "C";
    case 23: return "V";
    case 11: return "I";
    case 2: return "N";
    case 3: return "D";
    case 1: return "L";
  }
  return "?";
}

namespace {

// A function-local static gives one instance per process, created on first use.
ConnectMode& TheConnectMode() {
  static ConnectMode mode;
  return mode;
}

// The connect string for folder: locally, or through the database server with --remote.
std::string ConnectString(const std::string& folder) {
  const ConnectMode& mode = TheConnectMode();
  // For folder "data/" locally this gives "Data Source=data/;FIPS=False;ServerType=LOCAL;". With
  // --server, REMOTE is used and ServerAddress=HOST:PORT; is appended.
  std::string connect = "Data Source=" + folder + ";FIPS=False;ServerType=";
  connect += mode.remote ? "REMOTE;" : "LOCAL;";
  if (mode.remote && !mode.server.empty()) connect += "ServerAddress=" + mode.server + ";";
  return connect;
}

}  // namespace

void SetConnectMode(const ConnectMode& mode) { TheConnectMode() = mode; }

namespace {
// nullopt means no --password-stdin. An empty line read from input is still a set password.
std::optional<std::string>& ThePassword() {
  static std::optional<std::string> password;
  return password;
}
}  // namespace

void SetTablePassword(std::string password) { ThePassword() = std::move(password); }

// Reads bytes up to LF. End of input with nothing read is an error, but a bare LF returns empty
// text. "secret\r\n" yields "secret".
std::string ReadPassword() {
  std::string line;
  int c;
  while ((c = std::getchar()) != EOF && c != '\n') line.push_back(char(c));
  if (c == EOF && line.empty())
    throw ToolError(0, "no password on standard input (one line expected)");
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// "data/items.adt" gives folder "data/" and name "items.adt". "items.adt" gives folder ".".
// "data/" leaves an empty name and is refused.
Session::Session(const std::string& table_path) {
  const size_t slash = table_path.find_last_of("/\\");
  const std::string folder = slash == std::string::npos ? "." : table_path.substr(0, slash + 1);
  name_ = slash == std::string::npos ? table_path : table_path.substr(slash + 1);
  if (name_.empty()) throw ToolError(0, "TABLE names a folder, not a table file: " + table_path);
  const std::string connect = ConnectString(folder);
  Check(AdsConnect101(connect.c_str(), nullptr, &connection_));
}

// An empty path becomes "./". A trailing separator is added so the data source names a folder.
Session::Session(const Folder& folder) {
  std::string path = folder.path.empty() ? "." : folder.path;
  if (path.back() != '/' && path.back() != '\\') path += '/';
  const std::string connect = ConnectString(path);
  Check(AdsConnect101(connect.c_str(), nullptr, &connection_));
}

// The table is closed before its connection. A handle of 0 was never set and is skipped.
Session::~Session() {
  if (table_) AdsCloseTable(table_);
  if (connection_) AdsDisconnect(connection_);
}

// On success table_ holds the new table, already open.
void Session::Create(const std::string& fields) {
  Check(IxCreateTable(connection_, name_.c_str(), fields.c_str(), &table_));
}

void Session::Open(bool exclusive) {
  Check(AdsOpenTable90(connection_, name_.c_str(), nullptr, IX_TABLE_TYPE_FREE,
                       IX_CHARACTER_ANSI, IX_LOCKING_PROPRIETARY, 2,
                       exclusive ? IX_OPEN_EXCLUSIVE : 0u, nullptr, &table_));
  uint16_t encrypted = 0;
  // Encryption is enabled only when a password was given and the table reports itself encrypted. A
  // failing encryption check is ignored rather than thrown.
  if (ThePassword() && AdsIsTableEncrypted(table_, &encrypted) == 0 && encrypted)
    Check(AdsEnableEncryption(table_, ThePassword()->c_str()));
}

std::vector<FieldInfo> Session::Fields() const {
  uint16_t count = 0;
  Check(AdsGetNumFields(table_, &count));
  std::vector<FieldInfo> fields;
  // Field numbers are 1-based, up to count inclusive.
  for (uint16_t i = 1; i <= count; ++i) {
    char name[64];
    uint16_t length = sizeof name;
    Check(AdsGetFieldName(table_, i, name, &length));
    FieldInfo f;
    f.name = name;
    Check(AdsGetFieldType(table_, name, &f.type));
    Check(AdsGetFieldLength(table_, name, &f.length));
    Check(AdsGetFieldDecimals(table_, name, &f.decimals));
    fields.push_back(f);
  }
  return fields;
}

std::vector<OrderDescription> Session::Orders() const {
  uint16_t count = 0;
  // The first call passes no buffer to learn the count. An error with a nonzero count is taken as
  // that size answer; an error with count 0 is thrown.
  IxResult r = AdsGetAllIndexes(table_, nullptr, &count);
  if (r != 0 && count == 0) Check(r);
  std::vector<IxHandle> handles(count);
  if (count > 0) Check(AdsGetAllIndexes(table_, handles.data(), &count));
  std::vector<OrderDescription> orders;
  for (IxHandle h : handles) {
    OrderDescription o;
    char text[1100];
    // length is reset before each call because the engine writes the text's length back into it.
    uint16_t length = sizeof text;
    Check(AdsGetIndexName(h, text, &length));
    o.name = text;
    length = sizeof text;
    Check(AdsGetIndexExpr(h, text, &length));
    o.expression = text;
    Check(AdsGetIndexOptions(h, &o.options));
    Check(AdsGetIndexPageSize(h, &o.page_size));
    Check(AdsGetKeyCount(h, 0, &o.keys));
    orders.push_back(o);
  }
  // Full-text indexes: expression = their column, keys = their indexed words, no pages.
  uint32_t length = 0;
  // Same size probe as above: 5005 from the probe call is expected, and the buffer gets one byte
  // more than the reported length.
  IxResult r2 = IxGetFullTextIndexes(table_, nullptr, &length);
  if (r2 != 0 && r2 != 5005) Check(r2);
  std::string list(length + 1, '\0');
  length = uint32_t(list.size());
  Check(IxGetFullTextIndexes(table_, list.data(), &length));
  list.resize(length);
  // Each line is NAME\tCOLUMN\tKEYS, e.g. "body_ft\tBODY\t120" gives name body_ft, expression BODY
  // and 120 keys. Lines without two tabs, such as an empty last line, are skipped.
  for (size_t at = 0; at < list.size();) {
    size_t end = list.find('\n', at);
    if (end == std::string::npos) end = list.size();
    const std::string line = list.substr(at, end - at);
    at = end + 1;
    const size_t t1 = line.find('\t'), t2 = line.find('\t', t1 + 1);
    if (t1 == std::string::npos || t2 == std::string::npos) continue;
    OrderDescription o;
    o.name = line.substr(0, t1);
    o.expression = line.substr(t1 + 1, t2 - t1 - 1);
    o.options = IX_INDEX_FULL_TEXT;
    o.keys = uint32_t(std::stoul(line.substr(t2 + 1)));
    orders.push_back(o);
  }
  return orders;
}

uint32_t Session::RecordCount() const {
  uint32_t n = 0;
  Check(AdsGetRecordCount(table_, 0, &n));
  return n;
}

std::string Session::Field(const std::string& name) const {
  // A 256-byte first try. On 5005 the engine has reported the needed length, and the read is
  // retried with one byte more.
  std::string text(256, '\0');
  uint32_t length = uint32_t(text.size());
  IxResult r = AdsGetField(table_, name.c_str(), text.data(), &length, 0);
  if (r == 5005) {
    text.assign(length + 1, '\0');
    length = uint32_t(text.size());
    r = AdsGetField(table_, name.c_str(), text.data(), &length, 0);
  }
  Check(r);
  text.resize(length);
  return text;
}

}  // namespace inxbld::tools

namespace inxbld::tools {

// Walks the table from the top with AdsSkip until AtEOF, reading each field as null or as its
// text. The order is that of the table handle's current order.
std::vector<std::vector<std::optional<std::string>>> Session::Records() const {
  const std::vector<FieldInfo> fields = Fields();
  std::vector<std::vector<std::optional<std::string>>> records;
  Check(AdsGotoBOF(table_));
  for (;;) {
    uint16_t eof = 0;
    Check(AdsAtEOF(table_, &eof));
    // An empty table, or a locked (encrypted) one, whose count tells which.
    if (eof && records.empty()) RecordCount();
    if (eof) break;
    std::vector<std::optional<std::string>> record;
    for (const FieldInfo& f : fields) {
      uint16_t is_null = 0;
      Check(IxIsFieldNull(table_, f.name.c_str(), &is_null));
      // Null fields stay nullopt, so the CSV writer leaves those cells empty.
      if (is_null) record.push_back(std::nullopt);
      else record.push_back(Field(f.name));
    }
    records.push_back(std::move(record));
    // Each step moves one record forward; reaching the end sets the EOF flag tested at the loop's
    // top.
    Check(AdsSkip(table_, 1));
  }
  return records;
}

}  // namespace inxbld::tools
