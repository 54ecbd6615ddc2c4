// The exceptions of the database access objects and the one place where engine results become
// exceptions.
//
// EADSDatabaseError carries the engine's error number and text and the data set involved;
// AdsError (a failed disconnect or connection-kind query) and AdsConnectionError (invalid
// connection settings) are plain exceptions with a message.
//
// CheckEngineResult is called after every engine call of the access objects: 0 is success;
// otherwise AdsGetLastError gives the current error number and text, which are raised as an
// EADSDatabaseError. While an EADSDatabaseError is being built on a thread (a per-thread flag),
// further failures on that thread are not raised, so that a failing engine call made while the
// error's fields are gathered cannot recurse.
//
// Thread safety: the flag is per thread; the functions may be called from any thread.
#pragma once

#include <cstdint>
#include <string>

#include "db/ads_context.h"
#include "uiport/exception.h"

namespace inxbld::db {

class TAdsDataSet;

// The number of failures the access objects detect themselves.
inline constexpr uint32_t kAdsInternalError = 5121;
// Engine numbers the access objects treat specially.
inline constexpr uint32_t kAdsBufferTooSmall = 5005;
inline constexpr uint32_t kAdsAlreadyDisconnected = 5024;
inline constexpr uint32_t kAdsNoFilter = 5037;
inline constexpr uint32_t kAdsNothingToDo = 5068;
inline constexpr uint32_t kAdsStatementClosed = 5106;
inline constexpr uint32_t kAdsNoRowCount = 5117;
inline constexpr uint32_t kAdsRemoteSession = 5185;
inline constexpr uint32_t kAdsOldServer6316 = 6316;
inline constexpr uint32_t kAdsOldServer6633 = 6633;
// The size of the buffer given to AdsGetLastError.
inline constexpr uint16_t kAdsErrorTextSize = 600;

// The engine error. Its message is the data set's Name + ": " + text when a data set with a
// name is involved, else the text alone. Fields (see DescribeExtra):
//   1 engine code, 2 SQL code (the integer after "NATIVEERROR = " up to the next ";" in a text
//   holding "ERROR 7200:", compared in upper case; else 0), 3 data set name, 4 its owner's name,
//   5 its DatabaseName, 6 its resolved data path, 7 its TableName, 8 the column (for 5147, 5148
//   and 5149 only: the text after `column "` up to the next double quote, at most 900
//   characters).
class EADSDatabaseError : public uiport::Exception {
 public:
  // Builds the error for data_set (nullptr: none, as for connection operations). The per-thread
  // flag is set while the fields are gathered.
  EADSDatabaseError(uint32_t engine_code, const std::string& text,
                    const TAdsDataSet* data_set = nullptr);
  EADSDatabaseError(const EADSDatabaseError&) = default;
  ~EADSDatabaseError() override;

  uint32_t EngineErrorCode() const { return fields_.engine_code; }
  uint32_t SqlErrorCode() const { return fields_.sql_code; }
  const uiport::DatabaseErrorFields& Fields() const { return fields_; }
  void DescribeExtra(uiport::ExceptionExtra* extra) const override;

  // The SQL code and column rules on their own (pure).
  static uint32_t SqlErrorCodeOf(const std::string& text);
  static std::string ColumnNameOf(uint32_t engine_code, const std::string& text);

 private:
  uiport::DatabaseErrorFields fields_;
};

// A failed disconnect or connection-kind query; the message comes from AdsGetLastError.
class AdsError : public uiport::Exception {
 public:
  explicit AdsError(std::string message) : uiport::Exception(std::move(message), "AdsError") {}
};

// Invalid connection settings, with a fixed message.
class AdsConnectionError : public uiport::Exception {
 public:
  explicit AdsConnectionError(std::string message)
      : uiport::Exception(std::move(message), "AdsConnectionError") {}
};

// The messages of the failures the objects detect themselves (code 5121).
namespace ads_text {
inline constexpr const char* kTableAlreadyOpen = "Table is already open.";
inline constexpr const char* kMissingTableName = "Missing TableName property";
inline constexpr const char* kNoDatabase =
    "One of the DatabaseName property or the AdsConnection property must have a value.";
inline constexpr const char* kInvalidConnectionHandle = "Internal Error: invalid connection handle.";
inline constexpr const char* kOpenDataSet = "Cannot perform this operation on an open dataset";
inline constexpr const char* kTableActive = "Table must not be Active.";
inline constexpr const char* kCaseInsensitiveExpression =
    "ixCaseInsensitive is not supported with ixExpression indexes";
inline constexpr const char* kNoDatabaseName =
    "The DatabaseName property has not been assigned a value.";
inline constexpr const char* kNoConnectString =
    "Must specify connection string before getting a server connection.";
inline constexpr const char* kConnectPathWhileConnected =
    "The TAdsConnection.ConnectPath may not be changed when IsConnected is TRUE";
inline constexpr const char* kTableClosed = "Cannot perform this operation on a closed dataset";
inline constexpr const char* kDataPathTooLong =
    "The data path is longer than 255 characters and cannot be given to the engine: ";
// The caption of the engine's own error box.
inline constexpr const char* kAdsExceptionCaption = "Ads Exception Error";
}  // namespace ads_text

// Whether an EADSDatabaseError is being built on the calling thread.
bool DatabaseErrorUnderConstruction();

// result 0: returns. Error under construction on this thread: returns. Otherwise raises an
// EADSDatabaseError with AdsGetLastError's number and text (the number replaces result) naming
// data_set (nullptr for connection operations).
void CheckEngineResult(const AdsContext& ads, uint32_t result,
                       const TAdsDataSet* data_set = nullptr);
// As CheckEngineResult, with 5068 treated as success (the extended table operations).
void CheckExtendedResult(const AdsContext& ads, uint32_t result,
                         const TAdsDataSet* data_set = nullptr);
// Raises an EADSDatabaseError with code 5121 and message text for data_set.
[[noreturn]] void RaiseInternalError(const std::string& text, const TAdsDataSet* data_set);

// AdsGetLastError's text for an AdsError. When AdsGetLastError itself fails, the engine's own
// error box is shown (AdsShowError titled "Ads Exception Error") and the text is empty.
std::string AdsErrorText(const AdsContext& ads);

}  // namespace inxbld::db
