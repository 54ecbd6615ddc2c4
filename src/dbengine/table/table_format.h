// The byte layout of a table file, and the encoding of its header and records. Reading and
// writing the file is table_file.h's business; this unit only turns bytes into values and back.
//
// Table file, all integers little-endian (also in docs/dbengine-table-format.md):
//
//   Header, 64 + 48 * field count bytes:
//   offset size field
//   0      8    magic "INXTABLE"
//   8      4    format version, 1
//   12     4    header length in bytes (64 + 48 * field count)
//   16     4    record length in bytes
//   20     4    record count (records written, deleted ones included)
//   24     2    field count, 1..255
//   26     2    flags; bit 0: encrypted (never set by this version)
//   28     32   reserved, 0
//   60     4    CRC-32 of the whole header with these four bytes read as 0
//   64     48*n field descriptors:
//              0  32  name, ASCII, NUL-padded (1..31 characters)
//              32 2   engine field type (4, 23, 11, 2, 3, 1)
//              34 2   length (character: bytes; numeric: width; others: display length)
//              36 2   decimals (numeric), else 0
//              38 2   reserved, 0
//              40 4   offset of the field's slot within the record
//              44 4   reserved, 0
//
//   Records, one after another right after the header; record n (from 1) at
//   header length + (n - 1) * record length:
//   0      1    mark: ' ' (0x20) live, '*' (0x2A) deleted
//   1      ...  one slot per field, in field order: a null byte (0 value, 1 null) and the data:
//                 character  length bytes, blank-padded
//                 integer    4 bytes, signed
//                 numeric    8 bytes, IEEE-754 double
//                 date       4 bytes, signed Julian day number (0: the empty date)
//                 logical    1 byte, 'T' or 'F'
//   len-4  4    CRC-32 of the record's preceding bytes
//
// Thread safety: pure functions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dbengine/common/engine_status.h"
#include "dbengine/common/value.h"

namespace inxbld::dbengine {

inline constexpr uint32_t kTableFormatVersion = 1;
inline constexpr uint32_t kTableHeaderFixed = 64;
inline constexpr uint32_t kFieldDescriptorSize = 48;
inline constexpr char kLiveMark = ' ';
inline constexpr char kDeletedMark = '*';

struct TableHeader {
  uint32_t header_length = 0;
  uint32_t record_length = 0;
  uint32_t record_count = 0;
  uint16_t flags = 0;
  std::vector<FieldDef> fields;
  std::vector<uint32_t> offsets;  // slot offset of each field within a record
};

// Lays out fields (already validated): offsets, record and header lengths; record_count 0.
TableHeader LayOut(const std::vector<FieldDef>& fields);

// The header's bytes, checksum included.
std::string EncodeHeader(const TableHeader& header);

// The fixed part only: the header length it announces, or an error (5050 naming file) when the
// bytes are not a table header of a known version. bytes holds at least kTableHeaderFixed.
EngineStatus PeekHeaderLength(const std::string& file, const std::string& bytes, uint32_t* length);

// Decodes a whole header (bytes of exactly the announced length). Errors: 5050 naming file.
EngineStatus DecodeHeader(const std::string& file, const std::string& bytes, TableHeader* out);

// The bytes of one record (mark, slots, checksum). values has one entry per field and each
// value has the kind its field's type calls for, or is null.
std::string EncodeRecord(const TableHeader& header, bool deleted, const std::vector<Value>& values);

// Decodes record recno's bytes; checks the checksum and the mark. Errors: 5050 naming file and
// the record.
EngineStatus DecodeRecord(const std::string& file, const TableHeader& header, uint32_t recno,
                          const std::string& bytes, bool* deleted, std::vector<Value>* values);

// Checks record recno's size bytes without decoding them: length, checksum, mark, every null
// flag and logical value; the same checks and errors as DecodeRecord. *deleted tells the mark.
EngineStatus CheckRecord(const std::string& file, const TableHeader& header, uint32_t recno,
                         const char* bytes, size_t size, bool* deleted);

// The value of field of a record that passed CheckRecord, written into *out (whose text
// buffer is reused, so decoding field after field allocates nothing once it is large enough).
void DecodeField(const TableHeader& header, size_t field, const char* record, Value* out);

}  // namespace inxbld::dbengine
