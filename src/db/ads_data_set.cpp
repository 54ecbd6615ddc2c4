/*
 * Gives tables and queries a shared base that owns an engine table handle, reads the table's
 * description when taking over a freshly opened handle, keeps an optional filter and navigates
 * over the visible records. The extended data set adds where the handle comes from: a bound
 * connection found by DatabaseName in the registry or set directly, or else a connection of its
 * own made from the kept path or alias. The bound connection calls back into ConnectionClosing
 * before it disconnects and ConnectionGone when it is destroyed, and the data set detaches itself
 * when it is destroyed, so neither side keeps a dangling pointer.
 */
#include "db/ads_data_set.h"

#include <vector>

#include "db/ads_errors.h"
#include "db/ads_ini.h"

namespace inxbld::db {

// --- TAdsDataSet ------------------------------------------------------------------------------

TAdsDataSet::TAdsDataSet(const AdsContext& ads, std::string class_name, uiport::Component* owner,
                         std::string name)
    : uiport::Component(std::move(class_name), "AdsDataSet", std::move(name), owner), ads_(ads) {}

// The base version is called by name; at this point of destruction derived overrides no longer run
// anyway.
TAdsDataSet::~TAdsDataSet() { TAdsDataSet::Close(); }

void TAdsDataSet::SetActive(bool active) {
  if (active)
    Open();
  else
    Close();
}

void TAdsDataSet::Close() {
  if (handle_ == 0) return;
  // Closing cannot be refused in a way the caller could act on: the handle is given up.
  (void)ads_.api.AdsCloseTable(handle_);
  handle_ = 0;
}

void TAdsDataSet::CheckInactive() const {
  if (Active()) RaiseInternalError(ads_text::kOpenDataSet, this);
}

void TAdsDataSet::CheckActive() const {
  if (!Active()) RaiseInternalError(ads_text::kTableClosed, this);
}

void TAdsDataSet::TakeOpenedHandle(IxHandle handle) {
  // handle_ is stored first so Active() is true for ApplyFilter and First, which check it.
  handle_ = handle;
  try {
    const dbengine::EngineApi& api = ads_.api;
    uint16_t table_type = 0;
    uint32_t record_length = 0, open_options = 0, bookmark_length = 0;
    // Each of these reads must succeed for the open to stand; a failure goes to the catch below,
    // which closes the handle again.
    CheckEngineResult(ads_, api.AdsGetTableType(handle, &table_type), this);
    CheckEngineResult(ads_, api.AdsGetRecordLength(handle, &record_length), this);
    CheckEngineResult(ads_, api.AdsGetTableOpenOptions(handle, &open_options), this);
    CheckEngineResult(ads_, api.AdsCacheRecords(handle, 1), this);
    // The first index's page size; no index, or any failure here, means none is known.
    options_.AdsIndexPageSize = 0;
    IxHandle first_index = 0;
    // Only one index is asked for, so a buffer-too-small answer still means the first index was
    // returned.
    uint16_t count = 1;
    const uint32_t listed = api.AdsGetAllIndexes(handle, &first_index, &count);
    if ((listed == 0 || listed == kAdsBufferTooSmall) && count > 0 && first_index != 0) {
      uint32_t page_size = 0;
      // A page size above 0xFFFF does not fit the 16-bit option and leaves it at 0.
      if (api.AdsGetIndexPageSize(first_index, &page_size) == 0 && page_size <= 0xFFFF)
        options_.AdsIndexPageSize = uint16_t(page_size);
    }
    CheckEngineResult(ads_, api.AdsGetBookmarkLength(handle, &bookmark_length), this);
    uint16_t fields = 0;
    CheckEngineResult(ads_, api.AdsGetNumFields(handle, &fields), this);
    for (uint16_t i = 1; i <= fields; ++i) {
      char name[256] = {};
      uint16_t length = sizeof name;
      CheckEngineResult(ads_, api.AdsGetFieldName(handle, i, name, &length), this);
      uint16_t type = 0;
      uint32_t field_length = 0;
      CheckEngineResult(ads_, api.AdsGetFieldType(handle, name, &type), this);
      CheckEngineResult(ads_, api.AdsGetFieldLength(handle, name, &field_length), this);
    }
    if (filtered_) ApplyFilter();
    First();
  } catch (...) {
    (void)ads_.api.AdsCloseTable(handle);
    // Cleared before rethrowing so the data set stays closed rather than holding a handle the
    // engine has closed.
    handle_ = 0;
    throw;
  }
}

void TAdsDataSet::ApplyFilter() {
  if (!Active()) return;
  // Filtered with an empty expression takes the clearing branch, so no empty filter is ever sent
  // to the engine.
  if (filtered_ && !filter_.empty()) {
    CheckEngineResult(ads_, ads_.api.AdsSetExact22(handle_, 0), this);
    CheckEngineResult(ads_, ads_.api.AdsSetAOF(handle_, filter_.c_str(), 0), this);
  } else {
    const uint32_t result = ads_.api.AdsClearAOF(handle_);
    // kAdsNoFilter only means nothing was set, so it is not raised.
    if (result != kAdsNoFilter) CheckEngineResult(ads_, result, this);
    First();
  }
}

void TAdsDataSet::SetFilter(const std::string& filter) {
  filter_ = filter;
  // While closed or unfiltered the expression is only stored; TakeOpenedHandle applies it on the
  // next open.
  if (Active() && filtered_) ApplyFilter();
}

void TAdsDataSet::SetFiltered(bool filtered) {
  if (filtered == filtered_) return;
  filtered_ = filtered;
  if (Active()) ApplyFilter();
}

namespace {

// Moves forward over records the engine reports as not visible.
void SkipInvisible(const AdsContext& ads, IxHandle handle, const TAdsDataSet* data_set) {
  for (;;) {
    // visible starts at 1 so an engine answer of kAdsNothingToDo leaves the current record as it
    // is.
    uint16_t eof = 0, visible = 1;
    CheckEngineResult(ads, ads.api.AdsAtEOF(handle, &eof), data_set);
    if (eof) return;
    const uint32_t result = ads.api.AdsIsRecordVisible(handle, &visible);
    if (result == kAdsNothingToDo) return;
    CheckEngineResult(ads, result, data_set);
    if (visible) return;
    // Skips one record and checks again; the loop ends at the first visible record or at end of
    // file.
    CheckEngineResult(ads, ads.api.AdsSkip(handle, 1), data_set);
  }
}

}  // namespace

void TAdsDataSet::First() {
  CheckActive();
  CheckEngineResult(ads_, ads_.api.AdsGotoBOF(handle_), this);
  SkipInvisible(ads_, handle_, this);
}

void TAdsDataSet::Next() {
  CheckActive();
  CheckEngineResult(ads_, ads_.api.AdsSkip(handle_, 1), this);
  SkipInvisible(ads_, handle_, this);
}

bool TAdsDataSet::Eof() {
  CheckActive();
  uint16_t eof = 0;
  CheckEngineResult(ads_, ads_.api.AdsAtEOF(handle_, &eof), this);
  return eof != 0;
}

std::string TAdsDataSet::FieldByName(const std::string& field) {
  CheckActive();
  std::vector<char> buffer(256);
  for (;;) {
    uint32_t length = uint32_t(buffer.size());
    const uint32_t result = ads_.api.AdsGetField(handle_, field.c_str(), buffer.data(), &length, 0);
    // Example: a 300-character field fails with the 256-byte buffer and reports 300, the buffer
    // grows to 301 and the call is repeated. The size check stops endless retries when the
    // reported length already fits.
    if (result == kAdsBufferTooSmall && length + 1 > buffer.size()) {
      buffer.resize(length + 1);
      continue;
    }
    CheckEngineResult(ads_, result, this);
    // The length is capped at one less than the buffer size, so the copy never reads past the
    // buffer.
    return std::string(buffer.data(), std::min<size_t>(length, buffer.size() - 1));
  }
}

// --- TAdsExtendedDataSet ----------------------------------------------------------------------

TAdsExtendedDataSet::TAdsExtendedDataSet(const AdsContext& ads, std::string class_name,
                                         uiport::Component* owner, std::string name)
    : TAdsDataSet(ads, std::move(class_name), owner, std::move(name)) {}

TAdsExtendedDataSet::~TAdsExtendedDataSet() {
  // The table is closed before its own connection is disconnected, and the set detaches so the
  // connection's list no longer points at it.
  TAdsDataSet::Close();
  if (own_connection_ != 0) (void)ads_.api.AdsDisconnect(own_connection_);
  own_connection_ = 0;
  if (connection_) connection_->Detach(this);
  connection_ = nullptr;
}

void TAdsExtendedDataSet::SetDatabaseName(const std::string& name) {
  CheckInactive();
  database_name_ = name;
  TAdsConnection* found =
      name.empty() ? nullptr : FindConnection(name, Owner(), ads_.env.CurrentThreadId());
  if (found) {
    Bind(found);
    kept_path_.clear();
    DropOwnConnection();
    return;
  }
  // No connection claims the name: it is a data path, or an alias of ads.ini.
  kept_path_ = name;
  // Only a name without a slash or backslash is looked up as an alias: "Data" may become the
  // alias's path, "C:\Data" is kept as given. On this branch connection_ is left unchanged, so
  // DataPath and ConnectionHandle keep using a previously bound connection.
  if (name.find('/') == std::string::npos && name.find('\\') == std::string::npos) {
    if (std::optional<std::string> alias = AdsIniAliasPath(ads_.env, name)) kept_path_ = *alias;
  }
  DropOwnConnection();
}

void TAdsExtendedDataSet::SetAdsConnection(TAdsConnection* connection) {
  // Setting the same connection is accepted even while open.
  if (connection == connection_) return;
  if (Active()) RaiseInternalError(ads_text::kTableActive, this);
  Bind(connection);
}

void TAdsExtendedDataSet::Bind(TAdsConnection* connection) {
  if (connection_ == connection) return;
  if (connection_) connection_->Detach(this);
  connection_ = connection;
  if (connection_) connection_->Attach(this);
}

std::string TAdsExtendedDataSet::DataPath() const {
  if (connection_) return connection_->EffectiveDataPath();
  return kept_path_;
}

bool TAdsExtendedDataSet::OnDictionary() const {
  return connection_ && connection_->IsDictionaryConnection();
}

IxHandle TAdsExtendedDataSet::ConnectionHandle() {
  if (connection_) {
    // Connecting through the bound connection may raise its connection errors, such as a missing
    // or too long path.
    if (!connection_->IsConnected()) connection_->Connect();
    if (connection_->Handle() == 0) RaiseInternalError(ads_text::kInvalidConnectionHandle, this);
    return connection_->Handle();
  }
  if (kept_path_.empty()) RaiseInternalError(ads_text::kNoDatabase, this);
  // The own connection is made once and reused until the data set is destroyed or
  // DropOwnConnection runs.
  if (own_connection_ == 0) {
    // A connection of this data set's own, made as a connection object would make it.
    if (kept_path_.size() > kMaxDataPathLength)
      throw AdsConnectionError(ads_text::kDataPathTooLong + kept_path_);
    const std::string text =
        BuildConnectionString(kept_path_, stADS_LOCAL, TAdsConnectionSettings(), false);
    IxHandle handle = 0;
    CheckEngineResult(ads_, ads_.api.AdsConnect101(text.c_str(), nullptr, &handle), this);
    own_connection_ = handle;
  }
  if (own_connection_ == 0) RaiseInternalError(ads_text::kInvalidConnectionHandle, this);
  return own_connection_;
}

void TAdsExtendedDataSet::DropOwnConnection() {
  if (own_connection_ == 0) return;
  // The data set is closed first because its table was opened on the handle about to be
  // disconnected.
  ConnectionClosing();
  (void)ads_.api.AdsDisconnect(own_connection_);
  own_connection_ = 0;
}

void TAdsExtendedDataSet::ConnectionClosing() { Close(); }

void TAdsExtendedDataSet::ConnectionGone() {
  try {
    ConnectionClosing();
  } catch (const std::exception&) {
    // The connection is going away: the data set ends closed and unbound whatever happens.
  }
  // Closed again in the base class in case an override of ConnectionClosing raised before closing;
  // connection_ is cleared without Detach because the connection clears its own list.
  TAdsDataSet::Close();
  connection_ = nullptr;
}

}  // namespace inxbld::db
