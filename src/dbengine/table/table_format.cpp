/*
 * Turns table headers and records into bytes and back, following the layout in table_format.h.
 * LayOut derives every field's slot offset and the record and header lengths from the field list
 * alone. EncodeHeader and EncodeRecord write those bytes with their CRC-32. On reading,
 * PeekHeaderLength validates the fixed 64 bytes and announces the full header length. DecodeHeader
 * then rebuilds the layout from the field descriptors and requires the stored offsets and record
 * length to match it. CheckRecord validates one record's bytes, and DecodeField or DecodeRecord
 * turns those checked bytes into Values.
 */
#include "dbengine/table/table_format.h"

#include <algorithm>
#include <cstring>

#include "dbengine/collation/crc32.h"
#include "dbengine/common/byte_coding.h"
#include "dbengine/table/field_spec.h"

namespace inxbld::dbengine {
namespace {

constexpr char kMagic[8] = {'I', 'N', 'X', 'T', 'A', 'B', 'L', 'E'};
// Byte position of the header CRC; the checksum is computed with these four bytes taken as zero.
constexpr size_t kCrcOffset = 60;

// Every decoding failure becomes kCorruptFile, and the message names the file and the place, for
// example "record 7".
EngineStatus Corrupt(const std::string& file, const std::string& where, const std::string& what) {
  return EngineStatus::Error(code::kCorruptFile,
                             "Table file " + file + " is corrupt at " + where + ": " + what + ".");
}

// Size of a field's data within its slot, not counting the null byte in front of it. An enum value
// not listed here gets 0.
uint32_t DataSize(const FieldDef& f) {
  switch (f.type) {
    case FieldType::kCharacter:
    case FieldType::kCiCharacter: return f.length;
    case FieldType::kInteger: return 4;
    case FieldType::kNumeric: return 8;
    case FieldType::kDate: return 4;
    case FieldType::kLogical: return 1;
  }
  return 0;
}

// Accepts only the six engine field type numbers the layout lists; any other stored type makes the
// header corrupt.
bool KnownType(uint16_t t) {
  return t == 1 || t == 2 || t == 3 || t == 4 || t == 11 || t == 23;
}

// Takes a copy and zeroes the CRC field, so encoding (where that field is still 0) and decoding
// (where it holds the stored CRC) checksum the same bytes.
uint32_t HeaderCrc(std::string bytes) {
  PutLe32(&bytes, kCrcOffset, 0);
  return Crc32(bytes.data(), bytes.size());
}

}  // namespace

// Each slot is one null byte plus its data, and the first slot starts after the one-byte mark.
// Example: a character field of length 10 and an integer field give offsets 1 and 12, and `at`
// ends at 17. Adding the 4-byte CRC makes the record length 21, and the header length is 64 + 48 *
// 2 = 160.
TableHeader LayOut(const std::vector<FieldDef>& fields) {
  TableHeader h;
  h.fields = fields;
  uint32_t at = 1;
  for (const FieldDef& f : fields) {
    h.offsets.push_back(at);
    at += 1 + DataSize(f);
  }
  h.record_length = at + 4;
  h.header_length = kTableHeaderFixed + kFieldDescriptorSize * uint32_t(fields.size());
  return h;
}

std::string EncodeHeader(const TableHeader& h) {
  std::string s(h.header_length, '\0');
  std::memcpy(s.data(), kMagic, sizeof kMagic);
  PutLe32(&s, 8, kTableFormatVersion);
  PutLe32(&s, 12, h.header_length);
  PutLe32(&s, 16, h.record_length);
  PutLe32(&s, 20, h.record_count);
  PutLe16(&s, 24, uint16_t(h.fields.size()));
  PutLe16(&s, 26, h.flags);
  for (size_t i = 0; i < h.fields.size(); ++i) {
    const size_t at = kTableHeaderFixed + kFieldDescriptorSize * i;
    const FieldDef& f = h.fields[i];
    // Names are copied up to kMaxFieldName bytes; the rest of the 32-byte area stays NUL.
    std::memcpy(s.data() + at, f.name.data(), std::min<size_t>(f.name.size(), kMaxFieldName));
    PutLe16(&s, at + 32, uint16_t(f.type));
    PutLe16(&s, at + 34, f.length);
    PutLe16(&s, at + 36, f.decimals);
    PutLe32(&s, at + 40, h.offsets[i]);
  }
  PutLe32(&s, kCrcOffset, HeaderCrc(s));
  return s;
}

EngineStatus PeekHeaderLength(const std::string& file, const std::string& bytes,
                              uint32_t* length) {
  // Checks run in order: length, magic, version, then field count against announced length. For 3
  // fields the length must be exactly 64 + 48 * 3 = 208, so the caller can read that many bytes
  // next.
  if (bytes.size() < kTableHeaderFixed) return Corrupt(file, "the header", "file too short");
  if (std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
    return Corrupt(file, "the header", "not a table file");
  const uint32_t version = GetLe32(bytes, 8);
  if (version != kTableFormatVersion)
    return Corrupt(file, "the header", "unknown format version " + std::to_string(version));
  const uint32_t n = GetLe16(bytes, 24);
  const uint32_t len = GetLe32(bytes, 12);
  if (n < 1 || n > kMaxFields || len != kTableHeaderFixed + kFieldDescriptorSize * n)
    return Corrupt(file, "the header", "field count and header length disagree");
  *length = len;
  return EngineStatus::Ok();
}

EngineStatus DecodeHeader(const std::string& file, const std::string& bytes, TableHeader* out) {
  uint32_t len = 0;
  EngineStatus s = PeekHeaderLength(file, bytes, &len);
  if (!s.ok()) return s;
  // The caller must pass exactly the announced length; any other size is refused.
  if (bytes.size() != len) return Corrupt(file, "the header", "file too short");
  if (kChecksumsEnforced && HeaderCrc(bytes) != GetLe32(bytes, kCrcOffset))
    return Corrupt(file, "the header", "checksum mismatch");
  std::vector<FieldDef> fields;
  const uint32_t n = GetLe16(bytes, 24);
  for (uint32_t i = 0; i < n; ++i) {
    const size_t at = kTableHeaderFixed + kFieldDescriptorSize * i;
    FieldDef f;
    // The name ends at the first NUL, reading at most kMaxFieldName + 1 bytes, so a name with no
    // terminator stays inside its area.
    f.name.assign(bytes.data() + at, strnlen(bytes.data() + at, kMaxFieldName + 1));
    const uint16_t type = GetLe16(bytes, at + 32);
    if (!KnownType(type))
      return Corrupt(file, "field " + std::to_string(i + 1), "unknown type " + std::to_string(type));
    f.type = FieldType(type);
    f.length = GetLe16(bytes, at + 34);
    f.decimals = GetLe16(bytes, at + 36);
    fields.push_back(f);
  }
  if (!ValidateFields(fields).ok())
    return Corrupt(file, "the field descriptors", "invalid field definitions");
  // Stored offsets and record length are never used directly. The layout is recomputed from the
  // fields, and a disagreeing descriptor means corruption.
  TableHeader h = LayOut(fields);
  for (uint32_t i = 0; i < n; ++i)
    if (GetLe32(bytes, kTableHeaderFixed + kFieldDescriptorSize * i + 40) != h.offsets[i])
      return Corrupt(file, "field " + std::to_string(i + 1), "slot offset disagrees");
  if (GetLe32(bytes, 16) != h.record_length)
    return Corrupt(file, "the header", "record length disagrees with the fields");
  // The record count is taken as stored and is not compared here with the file size.
  h.record_count = GetLe32(bytes, 20);
  h.flags = GetLe16(bytes, 26);
  *out = std::move(h);
  return EngineStatus::Ok();
}

std::string EncodeRecord(const TableHeader& h, bool deleted, const std::vector<Value>& values) {
  std::string r(h.record_length, '\0');
  // The CRC covers the mark, so a record whose mark alone is changed fails the check; setting the
  // deleted mark needs a fresh encoding.
  r[0] = deleted ? kDeletedMark : kLiveMark;
  for (size_t i = 0; i < h.fields.size(); ++i) {
    const FieldDef& f = h.fields[i];
    const Value& v = values[i];
    const size_t at = h.offsets[i];
    char* data = r.data() + at + 1;
    if (v.IsNull()) {
      // The string starts zero-filled, so a non-null value keeps null flag 0. A null character
      // slot is blanked, and other null slots keep zero data.
      r[at] = 1;
      if (IsCharacterType(f.type)) std::memset(data, ' ', f.length);
      continue;
    }
    switch (f.type) {
      case FieldType::kCharacter:
      case FieldType::kCiCharacter:
        std::memset(data, ' ', f.length);
        // Texts longer than the field are cut to its length; shorter ones are blank-padded.
        std::memcpy(data, v.text.data(), std::min<size_t>(v.text.size(), f.length));
        break;
      case FieldType::kInteger:
        PutLe32(&r, at + 1, uint32_t(int32_t(v.number)));
        break;
      case FieldType::kNumeric: {
        uint64_t bits;
        std::memcpy(&bits, &v.number, 8);
        // The double's bit pattern is written as two little-endian halves, low word first.
        PutLe32(&r, at + 1, uint32_t(bits));
        PutLe32(&r, at + 5, uint32_t(bits >> 32));
        break;
      }
      case FieldType::kDate:
        PutLe32(&r, at + 1, uint32_t(v.julian));
        break;
      case FieldType::kLogical:
        *data = v.logical ? 'T' : 'F';
        break;
    }
  }
  PutLe32(&r, h.record_length - 4, Crc32(r.data(), h.record_length - 4));
  return r;
}

EngineStatus CheckRecord(const std::string& file, const TableHeader& h, uint32_t recno,
                         const char* r, size_t size, bool* deleted) {
  auto corrupt = [&](const std::string& what) {
    return Corrupt(file, "record " + std::to_string(recno), what);
  };
  // The size is checked first, so the CRC read at record_length - 4 stays inside the buffer.
  if (size != h.record_length) return corrupt("file too short");
  if (kChecksumsEnforced) {
    const uint32_t stored = GetLe32(r + h.record_length - 4);
    if (Crc32(r, h.record_length - 4) != stored) return corrupt("checksum mismatch");
  }
  // Only the bytes that have a fixed set of legal values are checked: the mark, each null flag (0
  // or 1) and logical data ('T' or 'F'). Other data bytes are accepted as they are.
  if (r[0] != kLiveMark && r[0] != kDeletedMark) return corrupt("bad record mark");
  *deleted = r[0] == kDeletedMark;
  for (size_t i = 0; i < h.fields.size(); ++i) {
    const char flag = r[h.offsets[i]];
    if (flag == 1) continue;
    if (flag != 0) return corrupt("bad null flag of field " + h.fields[i].name);
    if (h.fields[i].type == FieldType::kLogical) {
      const char c = r[h.offsets[i] + 1];
      if (c != 'T' && c != 'F') return corrupt("bad logical in " + h.fields[i].name);
    }
  }
  return EngineStatus::Ok();
}

void DecodeField(const TableHeader& h, size_t field, const char* r, Value* out) {
  const FieldDef& f = h.fields[field];
  const size_t at = h.offsets[field];
  if (r[at] == 1) {
    out->kind = Value::Kind::kNull;
    out->text.clear();
    return;
  }
  const char* data = r + at + 1;
  switch (f.type) {
    case FieldType::kCharacter:
    case FieldType::kCiCharacter: {
      size_t n = f.length;
      while (n > 0 && data[n - 1] == ' ') --n;
      out->kind = Value::Kind::kText;
      out->text.assign(data, n);
      return;
    }
    case FieldType::kInteger:
      out->kind = Value::Kind::kNumber;
      out->number = double(int32_t(GetLe32(data)));
      break;
    case FieldType::kNumeric: {
      const uint64_t bits = GetLe64(data);
      out->kind = Value::Kind::kNumber;
      std::memcpy(&out->number, &bits, 8);
      break;
    }
    case FieldType::kDate:
      out->kind = Value::Kind::kDate;
      out->julian = int32_t(GetLe32(data));
      break;
    case FieldType::kLogical:
      out->kind = Value::Kind::kLogical;
      out->logical = *data == 'T';
      break;
  }
  // Non-text kinds clear text, so a reused Value does not carry a previous field's string.
  out->text.clear();
}

EngineStatus DecodeRecord(const std::string& file, const TableHeader& h, uint32_t recno,
                          const std::string& r, bool* deleted, std::vector<Value>* values) {
  EngineStatus s = CheckRecord(file, h, recno, r.data(), r.size(), deleted);
  if (!s.ok()) return s;
  values->resize(h.fields.size());
  for (size_t i = 0; i < h.fields.size(); ++i) {
    (*values)[i] = Value();
    DecodeField(h, i, r.data(), &(*values)[i]);
  }
  return EngineStatus::Ok();
}

}  // namespace inxbld::dbengine
