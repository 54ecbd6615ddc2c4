// dbtool info TABLE [--json]: record count, encryption, fields and index orders. Of an
// encrypted table opened without its password, only the encryption and the fields.
#include <cstdio>

#include "commands.h"
#include "json.h"
#include "session.h"

namespace inxbld::tools {
namespace {

// Option bits are passed in masked, e.g. options & IX_INDEX_UNIQUE. Any nonzero value converts to
// true.
const char* Bool(bool b) { return b ? "true" : "false"; }

}  // namespace

// The whole report is built in one string and written at the end, so an engine error thrown midway
// prints nothing.
int InfoCommand(const std::string& table, bool json) {
  Session session(table);
  session.Open(false);
  // enabled is asked only of an encrypted table. For a plain table both stay 0, and locked is
  // false.
  uint16_t encrypted = 0, enabled = 0;
  Check(AdsIsTableEncrypted(session.table(), &encrypted));
  if (encrypted) Check(AdsIsEncryptionEnabled(session.table(), &enabled));
  // An encrypted table without its password shows only what is stored in clear: its fields.
  const bool locked = encrypted && !enabled;
  // A locked table reports 0 here, but the JSON writes null and the text names neither count.
  const uint32_t records = locked ? 0 : session.RecordCount();
  const std::vector<FieldInfo> fields = session.Fields();
  // Left empty when locked, so both index loops below emit nothing.
  const std::vector<OrderDescription> orders =
      locked ? std::vector<OrderDescription>() : session.Orders();
  std::string out;
  if (json) {
    out = "{\"records\": " + (locked ? std::string("null") : std::to_string(records)) +
          ", \"encrypted\": " + Bool(encrypted) + ", \"locked\": " + Bool(locked) +
          ", \"fields\": [";
    for (size_t i = 0; i < fields.size(); ++i) {
      out += std::string(i ? ", " : "") + "{\"name\": " + JsonText(fields[i].name) +
             ", \"type\": " + JsonText(TypeLetter(fields[i].type)) +
             ", \"length\": " + std::to_string(fields[i].length) +
             (TypeLetter(fields[i].type) == "N"
                  ? ", \"decimals\": " + std::to_string(fields[i].decimals)
                  : std::string()) +
             "}";
    }
    // When locked, "indexes" is null. The object then closes with "}" alone, as in {"records":
    // null, ..., "indexes": null}.
    out += std::string("], \"indexes\": ") + (locked ? "null" : "[");
    for (size_t i = 0; i < orders.size(); ++i) {
      const OrderDescription& o = orders[i];
      out += std::string(i ? ", " : "") + "{\"name\": " + JsonText(o.name) +
             ", \"expression\": " + JsonText(o.expression) +
             ", \"unique\": " + Bool(o.options & IX_INDEX_UNIQUE) +
             ", \"descending\": " + Bool(o.options & IX_INDEX_DESCENDING) +
             ", \"full_text\": " + Bool(o.options & IX_INDEX_FULL_TEXT) +
             ", \"page_size\": " + std::to_string(o.page_size) +
             ", \"keys\": " + std::to_string(o.keys) + "}";
    }
    // Closes the index array and the object, or only the object when the array was never opened.
    out += locked ? "}\n" : "]}\n";
  } else {
    out = table + ": " +
          (locked ? std::string("encrypted, records and indexes not shown without the password "
                                "(--password-stdin)")
                  : std::to_string(records) + " records" + (encrypted ? ", encrypted" : "")) +
          "\nfields:\n";
    for (const FieldInfo& f : fields)
      out += "  " + f.name + " " + TypeLetter(f.type) + " " + std::to_string(f.length) +
             (f.decimals > 0 ? "." + std::to_string(f.decimals) : "") + "\n";
    // The indexes heading is left out when locked. orders is empty then, so nothing follows it.
    if (!locked) out += "indexes:" + std::string(orders.empty() ? " none\n" : "\n");
    for (const OrderDescription& o : orders)
      out += "  " + o.name + " = " + o.expression + (o.options & IX_INDEX_UNIQUE ? " unique" : "") +
             (o.options & IX_INDEX_DESCENDING ? " descending" : "") +
             (o.options & IX_INDEX_FULL_TEXT ? " full-text" : "") + ", page size " +
             std::to_string(o.page_size) + ", " + std::to_string(o.keys) + " keys\n";
  }
  // Written with its byte count, so the text goes out exactly as built, without printf formatting.
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

}  // namespace inxbld::tools
