/* The C interface of the database engine client library (libace32.so; ace32.dll on Windows).
 *
 * Conventions:
 *  - Every function returns an unsigned 32-bit result: 0 on success, else an engine error
 *    number (docs/dbengine-errors.md lists them all). No function throws or aborts.
 *  - Connections, tables, index orders, statements and statement cursors are 32-bit handles
 *    (IxHandle); 0 is never a valid handle. Handles are never reused within a process.
 *    Closing a table invalidates its index handles; disconnecting closes the connection's
 *    tables and statements.
 *  - The error of the last failing call is kept per thread: AdsGetLastError reports its number
 *    and text (callers use a buffer of 600 characters). A successful call clears it.
 *  - Text out-parameters take a buffer and a length: on entry *length is the buffer's size in
 *    bytes including room for the terminating NUL; on return it is the text's length without
 *    the NUL. A buffer too small gets the text cut (still NUL-terminated), *length the full
 *    length, and the result 5005.
 *  - Array out-parameters (AdsGetAllIndexes) work the same way with element counts: entries
 *    that fit are filled, *count is the number available, and 5005 says that some did not fit.
 *  - The library itself never shows anything: AdsShowError hands the last error to the
 *    callback registered with IxSetShowErrorCallback (nothing happens without one).
 *  - The client library holds no engine code: it loads the local engine module
 *    (libadsloc32.so) from its own folder on first use; without it every engine call fails with
 *    5156. AdsGetVersion, AdsGetLastError and AdsShowError work without it. Remote connections
 *    go through the communication module (libaxcws32.so), loaded the same way.
 *  - All functions may be called from any thread; one handle is used by one thread at a time.
 */
#ifndef INXBLD_DBENGINE_CLIENT_ENGINE_API_H_
#define INXBLD_DBENGINE_CLIENT_ENGINE_API_H_

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t IxHandle;
typedef uint32_t IxResult;

/* Handle kinds reported by AdsGetHandleType. */
#define IX_HANDLE_CONNECTION 1
#define IX_HANDLE_TABLE 3
#define IX_HANDLE_STATEMENT 4
#define IX_HANDLE_CURSOR 5
#define IX_HANDLE_INDEX 6

/* Connection kinds reported by AdsGetConnectionType. */
#define IX_CONNECTION_LOCAL 1
#define IX_CONNECTION_REMOTE 2
#define IX_CONNECTION_INTERNET 4

/* Table type, character type and locking accepted by AdsOpenTable90. */
#define IX_TABLE_TYPE_FREE 3
#define IX_CHARACTER_ANSI 1
#define IX_LOCKING_PROPRIETARY 1

/* Open options (bits). */
#define IX_OPEN_EXCLUSIVE 1u
#define IX_OPEN_READ_ONLY 2u

/* Index options (bits) of AdsCreateIndex90 and AdsGetIndexOptions. */
#define IX_INDEX_UNIQUE 1u
#define IX_INDEX_COMPOUND 2u
#define IX_INDEX_DESCENDING 8u
#define IX_INDEX_FULL_TEXT 0x100u /* reported only */

/* The show-error callback: the error number, its text and the title given to AdsShowError. */
typedef void (*IxShowErrorCallback)(void* context, uint32_t code, const char* text,
                                    const char* title);

/* --- connections ------------------------------------------------------------------------ */

/* Connects to a folder of free tables. connect_string: "Key=Value;" pairs; "Data Source" is the
 * folder (required, must exist: else 5040), "ServerType" a "|"-joined list of LOCAL, REMOTE,
 * INTERNET (default LOCAL). With REMOTE the connect goes to a database server through the
 * communication module (REMOTE alone: 6420 when no server answers; LOCAL|REMOTE: the local
 * engine then); the server is named by adslocal.cfg [SERVER] or "ServerAddress" HOST:PORT
 * (docs/dbengine-server.md). Without LOCAL or REMOTE: 6420. "FIPS" True or False; other keys
 * are ignored. options must be NULL. */
IxResult AdsConnect101(const char* connect_string, const void* options, IxHandle* connection);
/* Closes the connection with its tables and statements. 5024: already disconnected. */
IxResult AdsDisconnect(IxHandle connection);
IxResult AdsGetConnectionType(IxHandle connection, uint16_t* type);

/* --- tables -------------------------------------------------------------------------------- */

/* Opens a table file. name: a path, or a file name in the connection's folder (".ADT" added
 * when it has no extension; letter case ignored). alias may be NULL. table_type 3, char_type 1,
 * lock_type 1; rights 1 (check) or 2 (skip); options IX_OPEN_* bits; collation NULL, "" or
 * "ANSI". Exclusive opens fail with 5035 while anyone has the table open; shared opens fail
 * with 5035 while someone holds it exclusively. The cursor starts on the first record. */
IxResult AdsOpenTable90(IxHandle connection, const char* name, const char* alias,
                        uint16_t table_type, uint16_t char_type, uint16_t lock_type,
                        uint16_t rights, uint32_t options, const char* collation,
                        IxHandle* table);
/* Closes a table or a statement cursor. */
IxResult AdsCloseTable(IxHandle table);
IxResult AdsGetTableType(IxHandle table, uint16_t* type);
IxResult AdsGetRecordLength(IxHandle table, uint32_t* length);
IxResult AdsGetTableOpenOptions(IxHandle table, uint32_t* options);
/* Accepted and ignored (records are read when needed). */
IxResult AdsCacheRecords(IxHandle table, uint16_t records);
IxResult AdsGetBookmarkLength(IxHandle table, uint32_t* length);
IxResult AdsGetNumFields(IxHandle table, uint16_t* count);
/* field: 1-based position. */
IxResult AdsGetFieldName(IxHandle table, uint16_t field, char* name, uint16_t* length);
IxResult AdsGetFieldType(IxHandle table, const char* field, uint16_t* type);
IxResult AdsGetFieldLength(IxHandle table, const char* field, uint32_t* length);
/* Digits after the decimal point of a numeric field; 0 for every other type. */
IxResult AdsGetFieldDecimals(IxHandle table, const char* field, uint16_t* decimals);
/* A table: its visible records (filter applied). A statement: the rows its last execution
 * affected (5117 when it counts none). filter_option is ignored. */
IxResult AdsGetRecordCount(IxHandle handle, uint16_t filter_option, uint32_t* count);

/* --- index orders -------------------------------------------------------------------------- */

IxResult AdsGetAllIndexes(IxHandle table, IxHandle* indexes, uint16_t* count);
/* order: 1-based. 5132 when the table has no such order. */
IxResult AdsGetIndexHandleByOrder(IxHandle table, uint16_t order, IxHandle* index);
IxResult AdsGetIndexPageSize(IxHandle index, uint32_t* page_size);
IxResult AdsGetIndexName(IxHandle index, char* name, uint16_t* length);
IxResult AdsGetIndexExpr(IxHandle index, char* expression, uint16_t* length);
IxResult AdsGetIndexOptions(IxHandle index, uint32_t* options);
IxResult AdsGetKeyCount(IxHandle index, uint16_t filter_option, uint32_t* count);
/* Creates order tag in the table's structural index file (file must be NULL or empty), or
 * rebuilds it under the new definition when the tag exists. options: IX_INDEX_* bits.
 * page_size: 0 (default 1024) or 512, 1024, 2048, 4096, 8192. condition and while_expr must be
 * NULL or empty. Errors: 5051 bad expression, 7059 duplicate key in a unique order; a failed
 * creation leaves the index file as it was. */
IxResult AdsCreateIndex90(IxHandle table, const char* file, const char* tag,
                          const char* expression, const char* condition,
                          const char* while_expr, uint32_t options, uint32_t page_size,
                          const char* collation, IxHandle* index);
/* The table's full-text indexes (made by CREATE INDEX ... CONTENT statements), one line each:
 * name, TAB, column, TAB, number of indexed words, LF. A text out-parameter. */
IxResult IxGetFullTextIndexes(IxHandle table, char* list, uint32_t* length);
/* Rebuilds every order; page_size 0 keeps each order's own. No orders: success. */
IxResult AdsReindex61(IxHandle table, uint32_t page_size);

/* --- filter, navigation, reading ----------------------------------------------------------- */

IxResult AdsSetExact22(IxHandle table, uint16_t exact);
/* Sets a record filter ("Type = 'U' "); moves to the first visible record. */
IxResult AdsSetAOF(IxHandle table, const char* filter, uint16_t options);
/* 5037: no filter was set. */
IxResult AdsClearAOF(IxHandle table);
IxResult AdsGotoBOF(IxHandle table);
IxResult AdsSkip(IxHandle table, int32_t rows);
IxResult AdsAtBOF(IxHandle table, uint16_t* at_bof);
IxResult AdsAtEOF(IxHandle table, uint16_t* at_eof);
/* 5068: no current record (nothing to tell). */
IxResult AdsIsRecordVisible(IxHandle table, uint16_t* visible);
/* The current record's bytes as stored (length as AdsGetRecordLength). */
IxResult AdsGetRecord(IxHandle table, uint8_t* buffer, uint32_t* length);
/* The named field of the current record as text (see docs/dbengine-api.md for the forms). */
IxResult AdsGetField(IxHandle table, const char* field, char* buffer, uint32_t* length,
                     uint16_t options);
/* Whether the named field of the current record is null (AdsGetField shows null and the empty
 * text alike, as ""). */
IxResult IxIsFieldNull(IxHandle table, const char* field, uint16_t* is_null);

/* --- encryption (docs/dbengine-encryption.md) --------------------------------------------- */

/* An encrypted table opens locked: its fields are known, but records, orders and changes are
 * 5210 until AdsEnableEncryption is given its password on that handle. */
IxResult AdsIsTableEncrypted(IxHandle table, uint16_t* encrypted);
IxResult AdsIsEncryptionEnabled(IxHandle table, uint16_t* enabled);
/* 5211 when the password does not open the table (it stays locked); 5068 on a table that is
 * not encrypted or already enabled: nothing to do. */
IxResult AdsEnableEncryption(IxHandle table, const char* password);
/* Locks the handle again; 5068 where encryption is not enabled. */
IxResult AdsDisableEncryption(IxHandle table);

/* --- statements ---------------------------------------------------------------------------- */

IxResult AdsCreateSQLStatement(IxHandle connection, IxHandle* statement);
IxResult AdsStmtSetTableLockType(IxHandle statement, uint16_t lock_type);
IxResult AdsStmtSetTableCollation(IxHandle statement, const char* collation);
IxResult AdsStmtSetTableRights(IxHandle statement, uint16_t rights);
IxResult AdsStmtSetTableReadOnly(IxHandle statement, uint16_t read_only);
IxResult AdsStmtSetTableType(IxHandle statement, uint16_t table_type);
IxResult AdsStmtConstrainUpdates(IxHandle statement, uint16_t constrain);
IxResult AdsStmtReadAllColumns(IxHandle statement, uint16_t read_all);
IxResult AdsPrepareSQL(IxHandle statement, const char* sql);
/* The parameter names (":name") of sql, separated by ";", in order of first appearance.
 * A text that does not parse is 7200, as AdsPrepareSQL would answer. */
IxResult AdsGetSQLStmtParams(const char* sql, char* names, uint32_t* length);
/* Runs the prepared statement (7209 when none is prepared) on the tables of the statement's
 * connection folder; *cursor receives a result cursor handle for a statement with rows (close
 * it with AdsCloseTable), else 0. */
IxResult AdsExecuteSQL(IxHandle statement, IxHandle* cursor);
IxResult AdsSqlPeekStatement(IxHandle cursor, uint16_t* is_live);
/* 5106: the statement was already closed. */
IxResult AdsCloseSQLStatement(IxHandle statement);
/* On a prepared statement: binds parameter field (name without ":") to the empty value;
 * 5059 when the text has no such parameter. */
IxResult AdsSetEmpty(IxHandle handle, const char* field);

/* --- handles, tables and records for tools and tests --------------------------------------- */

IxResult AdsGetHandleType(IxHandle handle, uint16_t* type);
/* Creates a new, empty table file (5096 when it exists). fields: "NAME:TYPE[:LENGTH],..." with
 * TYPE C, V, I, N (LENGTH width.decimals), D or L; errors 5149 name the column. When table is
 * not NULL the new table is opened shared into it. */
IxResult IxCreateTable(IxHandle connection, const char* name, const char* fields,
                       IxHandle* table);
/* Appends one record: count texts in field order (NULL or nulls[i] != 0: null). Every order
 * and full-text index gets the record's keys; a duplicate in a unique order is 7059 and nothing is written. */
IxResult IxAppendRecord(IxHandle table, uint16_t count, const char* const* values,
                        const uint8_t* nulls);
/* Appends count / fields records in one change: values (and nulls, may be NULL) hold fields
 * texts per record, record after record; fields must be the table's field count and divide
 * count. The records are written together, with one sync, and are all there or (after a stop
 * of the process at any point) none of them. The first record refused (a value that does not
 * fit, 7059 for a duplicate) ends the call with its error: the records before it are kept.
 * Any other failure keeps none of them. *appended: the records this call added. Tables with
 * full-text indexes take the records one change at a time. */
IxResult IxAppendRecords(IxHandle table, uint16_t fields, uint16_t count,
                         const char* const* values, const uint8_t* nulls, uint32_t* appended);
/* Deletes the current record: it leaves every order and full-text index and is no longer
 * visible (the handle stays on it until it moves). 5022 when there is no current record;
 * nothing happens to a record that is already deleted. */
IxResult AdsDeleteRecord(IxHandle table);
/* Checks every order against the records. *problems: how many problems; report: one line per
 * problem, as a text out-parameter. */
IxResult IxVerifyTable(IxHandle table, char* report, uint32_t* length, uint32_t* problems);

/* Functions answered by the client library itself. */

/* Number and text of this thread's last error (code 0 and "" when the last call succeeded). */
IxResult AdsGetLastError(uint32_t* code, char* text, uint16_t* length);

/* Hands the last error to the registered callback; title may be NULL. */
IxResult AdsShowError(const char* title);

/* Registers (or, with NULL, removes) the callback of AdsShowError. */
IxResult IxSetShowErrorCallback(IxShowErrorCallback callback, void* context);

/* The engine version: major 11, minor 10, letter ' ', and a description. Any of the pointers
 * may be NULL; description needs *length as for text out-parameters. */
IxResult AdsGetVersion(uint32_t* major, uint32_t* minor, char* letter, char* description,
                       uint16_t* length);

#ifdef __cplusplus
}
#endif

#endif /* INXBLD_DBENGINE_CLIENT_ENGINE_API_H_ */
