// Every engine error number, local and remote, in one table sorted by number.
// docs/dbengine-errors.md gives the meaning of each and when it arises, in the same order.
// Numbers marked "no-op" mean only that nothing needed doing; callers may ignore them.
// "remote": raised only by the communication module (libaxcws32.so) or the database server.
#pragma once

#include <cstdint>

namespace inxbld::dbengine::code {

inline constexpr uint32_t kSuccess = 0;
inline constexpr uint32_t kInternal = 5000;             // out of memory or an unexpected failure
inline constexpr uint32_t kInsufficientBuffer = 5005;   // caller's array too small; first entry filled
inline constexpr uint32_t kInvalidHandle = 5018;        // not a handle of the expected kind
inline constexpr uint32_t kNoCurrentRecord = 5022;      // at BOF/EOF: no record to read
inline constexpr uint32_t kAlreadyDisconnected = 5024;  // no-op: connection already closed
inline constexpr uint32_t kTableInUse = 5035;           // share-mode conflict on open/delete
inline constexpr uint32_t kNoFilter = 5037;             // no-op: no filter to clear
inline constexpr uint32_t kInvalidPath = 5040;          // data path is not an existing folder
inline constexpr uint32_t kCancelled = 5041;            // reserved: never raised by this engine
inline constexpr uint32_t kIoError = 5045;              // the operating system refused I/O
inline constexpr uint32_t kCorruptFile = 5050;          // a table or index file failed its checks
inline constexpr uint32_t kInvalidExpression = 5051;    // a key or filter expression does not parse
inline constexpr uint32_t kInvalidArgument = 5059;      // a null pointer or bad option
inline constexpr uint32_t kNothingToDo = 5068;          // no-op: already in the asked state
inline constexpr uint32_t kTableExists = 5096;          // create: the file is already there
inline constexpr uint32_t kStatementClosed = 5106;      // no-op: statement already closed
inline constexpr uint32_t kNoRecordCount = 5117;        // no-op: statement affected no count
inline constexpr uint32_t kOwnDetected = 5121;          // reserved for errors the access objects raise
inline constexpr uint32_t kUnknownIndex = 5132;         // no order of that name or number
inline constexpr uint32_t kFieldNotFound = 5147;        // column "NAME" is not in the table
inline constexpr uint32_t kFieldValue = 5148;           // column "NAME": value does not fit
inline constexpr uint32_t kInvalidFieldSpec = 5149;     // column "NAME": bad definition
inline constexpr uint32_t kNoLocalEngine = 5156;        // the local engine module is missing
inline constexpr uint32_t kFileNotFound = 5174;         // a table or its folder is missing
inline constexpr uint32_t kRemoteSessionRefused = 5185;  // test setting only (see errors doc)
inline constexpr uint32_t kEncryptionNotEnabled = 5210;  // encrypted table, no password given
inline constexpr uint32_t kWrongPassword = 5211;         // the password does not open the table
inline constexpr uint32_t kEngineVersion6316 = 6316;     // test setting only (see errors doc)
inline constexpr uint32_t kServerNotFound = 6420;        // no database server answers (remote connect)
inline constexpr uint32_t kServerProtocol = 6421;        // remote: the server speaks another protocol
inline constexpr uint32_t kServerConnectionLost = 6422;  // remote: the server stopped answering
inline constexpr uint32_t kOutsideServedFolder = 6423;   // remote: a path outside the served folder
inline constexpr uint32_t kServerBusy = 6424;            // remote: the server's client limit is reached
inline constexpr uint32_t kEngineVersion6633 = 6633;     // test setting only (see errors doc)
inline constexpr uint32_t kUniqueKeyViolation = 7059;    // a unique order met a duplicate key
inline constexpr uint32_t kSqlError = 7200;              // a statement failed; text holds NativeError
inline constexpr uint32_t kNoPreparedStatement = 7209;   // execute: the statement has no prepared text

}  // namespace inxbld::dbengine::code
