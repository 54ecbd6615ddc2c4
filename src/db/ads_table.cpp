/*
 * Implements table operations on top of the engine. TAdsExtendedTable wraps engine calls on an
 * open table (reindex, index verification, index lookup, encryption) and re-reads the cursor
 * position after operations that change the table. TAdsTable stores its name, exclusive and
 * read-only settings while closed and builds the engine handle from them in OpenHandle. Open
 * enables encryption when a password is set, and CreateIndex opens a temporary handle when the
 * table is closed. Engine results pass through CheckExtendedResult or CheckEngineResult, naming
 * this data set in any error.
 */
#include "db/ads_table.h"

#include <algorithm>

#include "db/ads_errors.h"
#include "util/text.h"

namespace inxbld::db {

// --- TAdsExtendedTable ------------------------------------------------------------------------

void TAdsExtendedTable::ReindexWithPageSize() {
  // Requires an open table. A 5068 result counts as success, and the cursor position is re-read
  // afterwards.
  CheckActive();
  CheckExtendedResult(ads_, ads_.api.AdsReindex61(Handle(), AdsIndexPageSize()), this);
  ResyncCursor();
}

std::vector<std::string> TAdsExtendedTable::VerifyIndexes() {
  CheckActive();
  constexpr uint32_t kInsufficientBuffer = 5005;
  uint32_t problems = 0, length = 0;
  // The first call passes no buffer and only asks for the length. 5005 is the expected answer; any
  // other failure raises.
  const uint32_t sized = ads_.api.IxVerifyTable(Handle(), nullptr, &length, &problems);
  if (sized != kInsufficientBuffer) CheckExtendedResult(ads_, sized, this);
  // One extra byte is allocated. The second call may report a shorter length, and the text is cut
  // to it but never grown past the buffer: length 20 gives a 21-byte buffer, and a reported 18
  // leaves 18.
  std::string text(length + 1, '\0');
  length = static_cast<uint32_t>(text.size());
  CheckExtendedResult(ads_, ads_.api.IxVerifyTable(Handle(), text.data(), &length, &problems),
                      this);
  text.resize(std::min<size_t>(length, text.size()));
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    // Empty lines and lines starting with NUL are dropped. Example: "idx1 bad\n\nidx2 bad" gives
    // two entries.
    if (end > start && text[start] != '\0') lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

IxHandle TAdsExtendedTable::IndexHandleByOrder(uint16_t order) {
  CheckActive();
  IxHandle index = 0;
  // order is passed to the engine unchecked.
  CheckExtendedResult(ads_, ads_.api.AdsGetIndexHandleByOrder(Handle(), order, &index), this);
  return index;
}

void TAdsExtendedTable::EnableEncryption(const std::string& password) {
  CheckActive();
  CheckExtendedResult(ads_, ads_.api.AdsEnableEncryption(Handle(), password.c_str()), this);
  // The cursor is re-read after the change; ResyncCursor skips that while the table stays locked.
  ResyncCursor();
}

void TAdsExtendedTable::DisableEncryption() {
  CheckActive();
  CheckExtendedResult(ads_, ads_.api.AdsDisableEncryption(Handle()), this);
  ResyncCursor();
}

bool TAdsExtendedTable::IsEncrypted() {
  CheckActive();
  uint16_t encrypted = 0;
  CheckExtendedResult(ads_, ads_.api.AdsIsTableEncrypted(Handle(), &encrypted), this);
  return encrypted != 0;
}

void TAdsExtendedTable::ResyncCursor() {
  // A locked table (encrypted, encryption not enabled) has no cursor position to re-read.
  uint16_t encrypted = 0, enabled = 0;
  // Failures of the two probes are ignored, and control falls through to the position check.
  if (ads_.api.AdsIsTableEncrypted(Handle(), &encrypted) == 0 && encrypted &&
      ads_.api.AdsIsEncryptionEnabled(Handle(), &enabled) == 0 && !enabled)
    return;
  uint16_t at_eof = 0, at_bof = 0;
  CheckExtendedResult(ads_, ads_.api.AdsAtEOF(Handle(), &at_eof), this);
  CheckExtendedResult(ads_, ads_.api.AdsAtBOF(Handle(), &at_bof), this);
  // At BOF the cursor moves to the first record. At EOF it steps back one record. Anywhere else
  // nothing moves.
  if (at_bof) {
    First();
  } else if (at_eof) {
    // The last record: the engine moves backwards over visible records.
    CheckExtendedResult(ads_, ads_.api.AdsSkip(Handle(), -1), this);
  }
  // Otherwise the current record stays; its fields are read afresh at every FieldByName.
}

// --- TAdsTable --------------------------------------------------------------------------------

TAdsTable::TAdsTable(const AdsContext& ads, uiport::Component* owner, std::string name)
    : TAdsExtendedTable(ads, "TAdsTable", owner, std::move(name)) {}

// This setter and the two below refuse to run while the table is open. The stored values take
// effect only at the next OpenHandle.
void TAdsTable::SetTableName(const std::string& name) {
  CheckInactive();
  table_name_ = name;
}

void TAdsTable::SetExclusive(bool exclusive) {
  CheckInactive();
  exclusive_ = exclusive;
}

void TAdsTable::SetReadOnly(bool read_only) {
  CheckInactive();
  read_only_ = read_only;
}

IxHandle TAdsTable::OpenHandle() {
  // The checks run in this order, so an already open table reports that before a missing name.
  if (Active()) RaiseInternalError(ads_text::kTableAlreadyOpen, this);
  if (table_name_.empty()) RaiseInternalError(ads_text::kMissingTableName, this);
  if (!AdsConnection() && DataPath().empty()) RaiseInternalError(ads_text::kNoDatabase, this);
  const IxHandle connection = ConnectionHandle();
  // Example: DataPath "/data" with separator '/' and table "items.adt" gives "/data/items.adt". On
  // a dictionary connection, the table name is passed alone.
  const std::string path =
      OnDictionary() ? table_name_
                     : DataPath() + std::string(1, ads_.env.PathSeparator()) + table_name_;
  // Both flags set give IX_OPEN_EXCLUSIVE | IX_OPEN_READ_ONLY; neither set gives 0.
  const uint32_t options = (exclusive_ ? IX_OPEN_EXCLUSIVE : 0) | (read_only_ ? IX_OPEN_READ_ONLY : 0);
  const std::string& collation = AdsTableOptions().AdsCollation;
  IxHandle table = 0;
  // An empty collation is passed as nullptr. The returned handle is not yet owned by the data set;
  // the caller must take or close it.
  CheckEngineResult(ads_,
                    ads_.api.AdsOpenTable90(connection, path.c_str(), nullptr, kAdsTableTypeAdt,
                                            IX_CHARACTER_ANSI, IX_LOCKING_PROPRIETARY,
                                            AdsRightsCheck() ? 1 : 2, options,
                                            collation.empty() ? nullptr : collation.c_str(),
                                            &table),
                    this);
  return table;
}

void TAdsTable::Open() {
  const IxHandle table = OpenHandle();
  // With a password set, an encrypted table whose encryption is not enabled gets it enabled.
  // Unencrypted or already enabled tables are left as they are.
  if (!encryption_password_.empty()) {
    uint16_t encrypted = 0, enabled = 0;
    uint32_t result = ads_.api.AdsIsTableEncrypted(table, &encrypted);
    if (result == 0 && encrypted) result = ads_.api.AdsIsEncryptionEnabled(table, &enabled);
    if (result == 0 && encrypted && !enabled)
      result = ads_.api.AdsEnableEncryption(table, encryption_password_.c_str());
    // On any failure, the fresh handle is closed before the error propagates, because nothing else
    // holds it yet.
    if (result != 0) {
      try {
        CheckEngineResult(ads_, result, this);
      } catch (...) {
        (void)ads_.api.AdsCloseTable(table);
        throw;
      }
    }
  }
  TakeOpenedHandle(table);
}

// Example: ixUnique | ixDescending gives IX_INDEX_COMPOUND | IX_INDEX_UNIQUE |
// IX_INDEX_DESCENDING. Other options are not mapped here.
uint32_t TAdsTable::EngineIndexOptions(TIndexOptions options) {
  uint32_t engine = IX_INDEX_COMPOUND;  // an ADT table's orders are compound
  if (options & ixUnique) engine |= IX_INDEX_UNIQUE;
  if (options & ixDescending) engine |= IX_INDEX_DESCENDING;
  return engine;
}

// Each ';'-separated field is looked up in the table, so an unknown field raises. Fields of types
// 4 and 23 are wrapped in UPPER: "NAME;ID" with NAME of type 4 gives "UPPER(NAME);ID".
std::string TAdsTable::CaseInsensitiveExpression(IxHandle table, const std::string& expression) {
  std::string result;
  size_t start = 0;
  for (;;) {
    const size_t end = expression.find(';', start);
    const std::string field =
        expression.substr(start, end == std::string::npos ? std::string::npos : end - start);
    uint16_t type = 0;
    CheckEngineResult(ads_, ads_.api.AdsGetFieldType(table, field.c_str(), &type), this);
    // A separator goes before every field after the first, even when an earlier field was empty.
    if (!result.empty() || start > 0) result += ";";
    result += (type == 4 || type == 23) ? "UPPER(" + field + ")" : field;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return result;
}

void TAdsTable::CreateIndex(const std::string& name, const std::string& expression,
                            TIndexOptions options) {
  // This combination is rejected before any handle is opened.
  if ((options & ixCaseInsensitive) && (options & ixExpression))
    RaiseInternalError(ads_text::kCaseInsensitiveExpression, this);
  // A closed table is opened just for this call through OpenHandle, so the name, path and option
  // checks apply.
  const bool temporary = !Active();
  const IxHandle table = temporary ? OpenHandle() : Handle();
  try {
    const std::string key = (options & ixCaseInsensitive)
                                ? CaseInsensitiveExpression(table, expression)
                                : expression;
    const std::string& collation = AdsTableOptions().AdsCollation;
    IxHandle index = 0;
    CheckEngineResult(
        ads_,
        ads_.api.AdsCreateIndex90(table, nullptr, name.c_str(), key.c_str(), nullptr, nullptr,
                                  EngineIndexOptions(options), AdsIndexPageSize(),
                                  collation.empty() ? nullptr : collation.c_str(), &index),
        this);
  } catch (...) {
    // The temporary handle is closed on failure and on success alike. The created index handle is
    // not kept.
    if (temporary) (void)ads_.api.AdsCloseTable(table);
    throw;
  }
  if (temporary) (void)ads_.api.AdsCloseTable(table);
}

}  // namespace inxbld::db
