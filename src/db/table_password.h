// Passwords of the encrypted tables, chosen by the table's name, and encrypted access on an open
// table with them.
//
// The system holds no password as a whole: each is built at every call from key material kept
// in pieces, and every buffer that held key material or a password is overwritten with 0xFF
// bytes before it is released. No password is ever logged or shown.
//
// Thread safety: TablePassword may be called from any thread after start-up.
#pragma once

#include <string>

namespace inxbld::db {

class TAdsExtendedTable;
class TAdsTable;

// The first table-name prefix (password A).
inline constexpr const char* kFirstPasswordPrefix = "CWorkers";
// The second table-name prefix (password B).
inline constexpr const char* kSecondPasswordPrefix = "SysPM";

// Upper-cased name starting with "CWORKERS": password A; with "SYSPM": password B; else "".
std::string TablePassword(const std::string& table_name);

// EnableEncryption(table, TablePassword(its TableName)), also with an empty password; engine
// errors raise EADSDatabaseError.
void EnableTableEncryption(TAdsTable& table);
// DisableEncryption(table).
void DisableTableEncryption(TAdsExtendedTable& table);

// The two password builders on their own (for tests of their form; never logged).
std::string PasswordA();
// Password B from its key text and data text (each 128 characters): Blowfish keyed with the
// SHA-1 of the key text, chaining vector of eight 0xFF bytes encrypted once, CFB with 8-bit
// feedback over the data text, Base64, Base64 again, the 20 characters at positions 70 to 89
// (from 1). Empty when a step fails.
std::string PasswordBFrom(const std::string& key_text, const std::string& data_text);
std::string PasswordB();

// Test hooks: the key and data texts of password B as built for it (128 characters each), so
// that a test can compute the password on its own from the steps.
std::string TEST_PasswordBKeyText();
std::string TEST_PasswordBDataText();

// Overwrites every byte of text with 0xFF, then empties it.
void WipeText(std::string* text);

}  // namespace inxbld::db
