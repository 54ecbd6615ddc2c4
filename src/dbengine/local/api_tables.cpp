// Tables, fields, record filters, navigation and reading.

#include "dbengine/local/api_impl.h"
#include "dbengine/common/text_case.h"
#include "dbengine/local/api_support.h"
#include "dbengine/fulltext/fulltext_store.h"
#include "dbengine/table/field_spec.h"
#include "dbengine/table/value_text.h"

namespace inxbld::dbengine::api {
namespace {

EngineStatus WithTable(LocalEngine& e, IxHandle h, TableObject** t) { return e.GetTable(h, t); }

// What the reading calls work on: an open table or the result cursor of a SELECT.
struct Rows {
  TableObject* table = nullptr;
  ResultCursor* result = nullptr;
  // Requires one of the two pointers to be set; the column list of a result cursor takes
  // precedence over the table's fields.
  const std::vector<FieldDef>& Fields() const {
    return result ? result->Fields() : table->table->Fields();
  }
};

// Tries the handle as a result cursor first and falls back to a table lookup. A handle that is
// neither therefore fails with the error that names a table.
EngineStatus WithRows(LocalEngine& e, IxHandle h, Rows* rows) {
  ResultCursorObject* c;
  if (e.GetResultCursor(h, &c).ok()) {
    rows->result = &c->cursor;
    return EngineStatus::Ok();
  }
  return e.GetTable(h, &rows->table);
}

// FindField reports a missing name with a negative position. position may be null when the caller
// needs only the definition. The returned pointer points into the field list of rows.
EngineStatus FieldOf(const Rows& rows, const char* name, const FieldDef** out, size_t* position) {
  if (name == nullptr) return NullArgument("field");
  const int at = FindField(rows.Fields(), name);
  if (at < 0)
    return EngineStatus::Error(code::kFieldNotFound,
                               std::string("Column not found: column \"") + name + "\".");
  *out = &rows.Fields()[size_t(at)];
  if (position) *position = size_t(at);
  return EngineStatus::Ok();
}

// The named field of a table handle or result cursor and its value in the current row.
EngineStatus CurrentFieldValue(LocalEngine& e, IxHandle handle, const char* name,
                               const FieldDef** field, Value* value) {
  // The returned position indexes both the field list and the row's value vector, so values are
  // taken in field order.
  Rows rows;
  size_t at = 0;
  EngineStatus s = WithRows(e, handle, &rows);
  if (s.ok()) s = FieldOf(rows, name, field, &at);
  if (!s.ok()) return s;
  // A result cursor hands out a pointer to its stored row, so the value is copied out of it. A
  // table read fills a local vector, so the value can be moved out instead.
  if (rows.result) {
    const std::vector<Value>* current = nullptr;
    s = rows.result->Current(&current);
    if (s.ok()) *value = (*current)[at];
    return s;
  }
  std::vector<Value> values;
  s = rows.table->cursor->Current(&values);
  if (s.ok()) *value = std::move(values[at]);
  return s;
}

// Brings the table's full-text indexes up to date with one record: its words join them
// (added) or leave them. Nothing to do for a table without full-text indexes. A stop between
// the record's change and this save leaves indexes that verification reports and that
// creating them again repairs.
EngineStatus KeepFullTextCurrent(LocalEngine& e, TableObject* t, uint32_t recno,
                                 const std::vector<Value>& values, bool added) {
  // Every call loads the whole store from disk, changes each index for this one record, and saves
  // the whole store again.
  std::vector<fulltext::NamedIndex> indexes;
  EngineStatus s = fulltext::LoadStore(e.env(), t->table->File().Path(),
                                       t->table->options().collation, &indexes);
  // With no indexes, s is the Ok status of the load, so nothing is saved.
  if (!s.ok() || indexes.empty()) return s;
  for (fulltext::NamedIndex& n : indexes) {
    const int at = FindField(t->table->Fields(), n.index->Column());
    // An index whose column is not one of the table's fields is left untouched.
    if (at < 0) continue;
    const Value& v = values[size_t(at)];
    // A null or non-text value, such as a number, is indexed as empty text on both the add and the
    // remove path.
    const std::string text = v.kind == Value::Kind::kText ? v.text : std::string();
    if (added) n.index->AddRecord(recno, text);
    else n.index->RemoveRecord(recno, text);
  }
  return fulltext::SaveStore(e.env(), t->table->File().Path(), indexes);
}

}  // namespace

IxResult Impl_AdsOpenTable90(IxHandle connection, const char* name, const char* alias,
                             uint16_t table_type, uint16_t char_type, uint16_t lock_type,
                             uint16_t rights, uint32_t options, const char* collation,
                             IxHandle* table) {
  (void)alias;
  return Call([&](LocalEngine& e) {
    // The output pointer is checked before the name, so a call missing both reports "table".
    if (table == nullptr) return NullArgument("table");
    if (name == nullptr) return NullArgument("name");
    if (table_type != IX_TABLE_TYPE_FREE)
      return EngineStatus::Error(code::kInvalidArgument,
                                 "Table type " + std::to_string(table_type) +
                                     " is not supported; only 3 (free tables).");
    if (char_type != IX_CHARACTER_ANSI || lock_type != IX_LOCKING_PROPRIETARY)
      return EngineStatus::Error(code::kInvalidArgument,
                                 "Only the ANSI character type (1) and proprietary locking (1) "
                                 "are supported.");
    if (rights != 1 && rights != 2)
      return EngineStatus::Error(code::kInvalidArgument, "The rights option is 1 or 2.");
    // The collation is compared after upper-casing, so "ansi" passes as well as "ANSI"; an empty
    // result also passes.
    const std::string c = UpperAscii(Str(collation));
    if (!c.empty() && c != "ANSI")
      return EngineStatus::Error(code::kInvalidArgument,
                                 "Collation \"" + Str(collation) + "\" is not available.");
    return e.OpenTable(connection, name, options, table);
  });
}

IxResult Impl_AdsCloseTable(IxHandle table) {
  // Result cursor handles returned by ExecuteStatement are closed here too. Every other kind,
  // including an unknown handle, goes to CloseTable, which reports it as not an open table.
  return Call([&](LocalEngine& e) {
    HandleKind kind;
    if (e.Kind(table, &kind).ok() && kind == HandleKind::kCursor)
      return e.CloseResultCursor(table);
    return e.CloseTable(table);
  });
}

IxResult Impl_AdsGetTableType(IxHandle table, uint16_t* type) {
  return Call([&](LocalEngine& e) {
    TableObject* t;
    EngineStatus s = WithTable(e, table, &t);
    // Always answers free table; the lookup only proves the handle is an open table.
    return s.ok() ? Put<uint16_t>(IX_TABLE_TYPE_FREE, type, "type") : s;
  });
}

IxResult Impl_AdsGetRecordLength(IxHandle table, uint32_t* length) {
  return Call([&](LocalEngine& e) {
    TableObject* t;
    EngineStatus s = WithTable(e, table, &t);
    return s.ok() ? Put(t->table->File().Header().record_length, length, "length") : s;
  });
}

IxResult Impl_AdsGetTableOpenOptions(IxHandle table, uint32_t* options) {
  return Call([&](LocalEngine& e) {
    TableObject* t;
    EngineStatus s = WithTable(e, table, &t);
    return s.ok() ? Put(t->open_options, options, "options") : s;
  });
}

IxResult Impl_AdsCacheRecords(IxHandle table, uint16_t records) {
  (void)records;
  // Succeeds for any open table handle and fails for every other handle.
  return Call([&](LocalEngine& e) {
    TableObject* t;
    return WithTable(e, table, &t);
  });
}

IxResult Impl_AdsGetBookmarkLength(IxHandle table, uint32_t* length) {
  return Call([&](LocalEngine& e) {
    TableObject* t;
    EngineStatus s = WithTable(e, table, &t);
    return s.ok() ? Put<uint32_t>(4, length, "length") : s;  // a record number
  });
}

// Works on table handles and on result cursors alike.
IxResult Impl_AdsGetNumFields(IxHandle table, uint16_t* count) {
  return Call([&](LocalEngine& e) {
    Rows rows;
    EngineStatus s = WithRows(e, table, &rows);
    return s.ok() ? Put(uint16_t(rows.Fields().size()), count, "count") : s;
  });
}

// field counts from 1. With 3 fields, field 3 reads Fields()[2], and field 0 or 4 fails with
// field-not-found.
IxResult Impl_AdsGetFieldName(IxHandle table, uint16_t field, char* name, uint16_t* length) {
  return Call([&](LocalEngine& e) {
    Rows rows;
    EngineStatus s = WithRows(e, table, &rows);
    if (!s.ok()) return s;
    if (field < 1 || field > rows.Fields().size())
      return EngineStatus::Error(code::kFieldNotFound, "The table has no field number " +
                                                           std::to_string(field) + ".");
    return PutText(rows.Fields()[field - 1].name, name, length);
  });
}

// Works for both table handles and result cursors; the field is looked up by name.
IxResult Impl_AdsGetFieldType(IxHandle table, const char* field, uint16_t* type) {
  return Call([&](LocalEngine& e) {
    Rows rows;
    const FieldDef* f;
    EngineStatus s = WithRows(e, table, &rows);
    if (s.ok()) s = FieldOf(rows, field, &f, nullptr);
    return s.ok() ? Put(uint16_t(f->type), type, "type") : s;
  });
}

IxResult Impl_AdsGetFieldLength(IxHandle table, const char* field, uint32_t* length) {
  return Call([&](LocalEngine& e) {
    Rows rows;
    const FieldDef* f;
    EngineStatus s = WithRows(e, table, &rows);
    if (s.ok()) s = FieldOf(rows, field, &f, nullptr);
    return s.ok() ? Put(uint32_t(f->length), length, "length") : s;
  });
}

IxResult Impl_AdsGetFieldDecimals(IxHandle table, const char* field, uint16_t* decimals) {
  return Call([&](LocalEngine& e) {
    Rows rows;
    const FieldDef* f;
    EngineStatus s = WithRows(e, table, &rows);
    if (s.ok()) s = FieldOf(rows, field, &f, nullptr);
    return s.ok() ? Put(uint16_t(f->decimals), decimals, "decimals") : s;
  });
}

IxResult Impl_AdsSetExact22(IxHandle table, uint16_t exact) {
  (void)exact;  // filters always compare exactly
  return Call([&](LocalEngine& e) {
    TableObject* t;
    return WithTable(e, table, &t);
  });
}

IxResult Impl_AdsSetAOF(IxHandle table, const char* filter, uint16_t options) {
  (void)options;
  // Only table handles are accepted. A null filter is checked after the handle, so a bad handle is
  // reported first. On success SetFilter also moves the cursor to the first visible record.
  return Call([&](LocalEngine& e) {
    TableObject* t;
    EngineStatus s = WithTable(e, table, &t);
    if (!s.ok()) return s;
    if (filter == nullptr) return NullArgument("filter");
    return t->cursor->SetFilter(filter);
  });
}

IxResult Impl_AdsClearAOF(IxHandle table) {
  // The position is not moved. Calling this with no filter set fails with the no-filter error.
  return Call([&](LocalEngine& e) {
    TableObject* t;
    EngineStatus s = WithTable(e, table, &t);
    return s.ok() ? t->cursor->ClearFilter() : s;
  });
}

IxResult Impl_AdsGotoBOF(IxHandle table) {
  // ResultCursor::GotoTop returns nothing, so for a cursor the lookup status is returned. For a
  // table, the status of the table cursor's GotoTop is returned.
  return Call([&](LocalEngine& e) {
    Rows rows;
    EngineStatus s = WithRows(e, table, &rows);
    if (s.ok() && rows.result) rows.result->GotoTop();
    return s.ok() && rows.table ? rows.table->cursor->GotoTop() : s;
  });
}

IxResult Impl_AdsSkip(IxHandle table, int32_t rows) {
  // The local is named "on" because the parameter already holds the step count. The dispatch is
  // the same as in AdsGotoBOF.
  return Call([&](LocalEngine& e) {
    Rows on;
    EngineStatus s = WithRows(e, table, &on);
    if (s.ok() && on.result) on.result->Skip(rows);
    return s.ok() && on.table ? on.table->cursor->Skip(rows) : s;
  });
}

IxResult Impl_AdsAtBOF(IxHandle table, uint16_t* at_bof) {
  return Call([&](LocalEngine& e) {
    Rows rows;
    EngineStatus s = WithRows(e, table, &rows);
    if (!s.ok()) return s;
    const bool at = rows.result ? rows.result->AtBof() : rows.table->cursor->AtBof();
    return Put(uint16_t(at), at_bof, "at_bof");
  });
}

IxResult Impl_AdsAtEOF(IxHandle table, uint16_t* at_eof) {
  return Call([&](LocalEngine& e) {
    Rows rows;
    EngineStatus s = WithRows(e, table, &rows);
    if (!s.ok()) return s;
    const bool at = rows.result ? rows.result->AtEof() : rows.table->cursor->AtEof();
    return Put(uint16_t(at), at_eof, "at_eof");
  });
}

IxResult Impl_AdsIsRecordVisible(IxHandle table, uint16_t* visible) {
  // Table handles only. With no current record, IsVisible fails and nothing is written to visible.
  return Call([&](LocalEngine& e) {
    TableObject* t;
    EngineStatus s = WithTable(e, table, &t);
    bool v = false;
    if (s.ok()) s = t->cursor->IsVisible(&v);
    return s.ok() ? Put(uint16_t(v), visible, "visible") : s;
  });
}

IxResult Impl_AdsGetRecord(IxHandle table, uint8_t* buffer, uint32_t* length) {
  // Uses a two-call size protocol. Example: a 120-byte record with *length 100 sets *length to 120
  // and returns insufficient buffer. A null buffer also gets the needed size. length is checked
  // only after the record has been read.
  return Call([&](LocalEngine& e) {
    TableObject* t;
    EngineStatus s = WithTable(e, table, &t);
    std::vector<Value> values;
    if (s.ok()) s = t->cursor->Current(&values);
    if (!s.ok()) return s;
    if (length == nullptr) return NullArgument("length");
    const std::string bytes = EncodeRecord(t->table->File().Header(), false, values);
    const uint32_t capacity = *length;
    *length = uint32_t(bytes.size());
    if (buffer == nullptr || capacity < bytes.size())
      return EngineStatus::Error(code::kInsufficientBuffer,
                                 "The buffer is too small: " + std::to_string(bytes.size()) +
                                     " bytes are needed.");
    std::memcpy(buffer, bytes.data(), bytes.size());
    return EngineStatus::Ok();
  });
}

IxResult Impl_AdsGetField(IxHandle table, const char* field, char* buffer, uint32_t* length,
                          uint16_t options) {
  (void)options;
  // The value is formatted as text for its field definition, so the same call serves result
  // cursors and tables.
  return Call([&](LocalEngine& e) {
    const FieldDef* f;
    Value value;
    EngineStatus s = CurrentFieldValue(e, table, field, &f, &value);
    return s.ok() ? PutText(FormatValue(*f, value), buffer, length) : s;
  });
}

IxResult Impl_IxIsFieldNull(IxHandle table, const char* field, uint16_t* is_null) {
  // Tests the stored value itself rather than its formatted text.
  return Call([&](LocalEngine& e) {
    const FieldDef* f;
    Value value;
    EngineStatus s = CurrentFieldValue(e, table, field, &f, &value);
    return s.ok() ? Put(uint16_t(value.IsNull()), is_null, "is_null") : s;
  });
}

IxResult Impl_AdsGetRecordCount(IxHandle handle, uint16_t filter_option, uint32_t* count) {
  (void)filter_option;
  return Call([&](LocalEngine& e) {
    // The kind picks the meaning of the count. For a statement it is the affected rows of its last
    // result, where a negative count means there is none. For a cursor it is every row of the
    // result, whatever the position. For anything else it is the visible records of a table.
    HandleKind kind;
    EngineStatus s = e.Kind(handle, &kind);
    if (!s.ok()) return s;
    if (kind == HandleKind::kStatement) {
      StatementObject* st;
      s = e.GetStatement(handle, &st);
      if (!s.ok()) return s;
      const int64_t affected = st->statement->LastResult().affected;
      if (affected < 0)
        return EngineStatus::Error(code::kNoRecordCount,
                                   "The statement has no count of affected rows.");
      return Put(uint32_t(affected), count, "count");
    }
    if (kind == HandleKind::kCursor) {
      ResultCursorObject* c;
      s = e.GetResultCursor(handle, &c);
      return s.ok() ? Put(uint32_t(c->cursor.RowCount()), count, "count") : s;
    }
    // A connection or index handle reaches this lookup and fails as not an open table.
    TableObject* t;
    s = WithTable(e, handle, &t);
    uint32_t n = 0;
    // Scans every record, so the count respects the deleted mark and the current filter.
    if (s.ok()) s = t->cursor->CountVisible(&n);
    return s.ok() ? Put(n, count, "count") : s;
  });
}

IxResult Impl_IxAppendRecord(IxHandle table, uint16_t count, const char* const* values,
                             const uint8_t* nulls) {
  // Takes one string per field. A null entry, or a nonzero nulls flag, leaves that field a
  // default-constructed Value.
  return Call([&](LocalEngine& e) {
    TableObject* t;
    EngineStatus s = WithTable(e, table, &t);
    if (!s.ok()) return s;
    const std::vector<FieldDef>& fields = t->table->Fields();
    if (count != fields.size())
      return EngineStatus::Error(code::kInvalidArgument,
                                 "The table has " + std::to_string(fields.size()) +
                                     " fields; " + std::to_string(count) + " values given.");
    // A null values array is accepted only for a table with no fields.
    if (count > 0 && values == nullptr) return NullArgument("values");
    std::vector<Value> record(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
      if (values[i] == nullptr || (nulls != nullptr && nulls[i] != 0)) continue;
      // A parse failure returns before anything is written to the table.
      s = ParseValue(fields[i], values[i], &record[i]);
      if (!s.ok()) return s;
    }
    uint32_t recno = 0;
    s = t->table->Append(record, &recno);
    // The full-text step runs after the record is already appended, so an error from it comes back
    // with the record in the table.
    return s.ok() ? KeepFullTextCurrent(e, t, recno, record, true) : s;
  });
}

IxResult Impl_IxAppendRecords(IxHandle table, uint16_t fields, uint16_t count,
                              const char* const* values, const uint8_t* nulls,
                              uint32_t* appended) {
  // values is flat and row-major, with fields entries per record and count entries in all.
  // Example: 3 fields and count 6 make 2 records, and record 1, field 2 sits at 1*3+2 = 5.
  return Call([&](LocalEngine& e) {
    if (appended == nullptr) return NullArgument("appended");
    *appended = 0;
    TableObject* t;
    EngineStatus s = WithTable(e, table, &t);
    if (!s.ok()) return s;
    const std::vector<FieldDef>& defs = t->table->Fields();
    if (fields != defs.size() || count % fields != 0)
      return EngineStatus::Error(code::kInvalidArgument,
                                 "The table has " + std::to_string(defs.size()) + " fields; " +
                                     std::to_string(count) + " values in records of " +
                                     std::to_string(fields) + " given.");
    if (count > 0 && values == nullptr) return NullArgument("values");
    // Full-text indexes are kept current record by record, each record a change of its own.
    std::vector<fulltext::NamedIndex> fulltext;
    s = fulltext::LoadStore(e.env(), t->table->File().Path(), t->table->options().collation,
                            &fulltext);
    if (!s.ok()) return s;
    // A single batch is used only when the table has no full-text index. Otherwise each record is
    // appended and indexed as a change of its own.
    const bool batch = fulltext.empty();
    if (batch && !(s = t->table->BeginBatch()).ok()) return s;
    uint32_t done = 0;
    // The loop stops at the first failure, and done counts the records appended before it.
    for (uint32_t row = 0; row < count / fields && s.ok(); ++row) {
      std::vector<Value> record(defs.size());
      for (size_t i = 0; i < defs.size() && s.ok(); ++i) {
        const size_t at = size_t(row) * fields + i;
        if (values[at] == nullptr || (nulls != nullptr && nulls[at] != 0)) continue;
        s = ParseValue(defs[i], values[at], &record[i]);
      }
      uint32_t recno = 0;
      if (s.ok()) s = t->table->Append(record, &recno);
      if (s.ok() && !batch) s = KeepFullTextCurrent(e, t, recno, record, true);
      if (s.ok()) ++done;
    }
    // A refused record leaves the batch with the records before it; other failures end it.
    if (batch && t->table->InBatch()) {
      // Example: of 5 records, the 3rd fails to parse, which leaves the table untouched. The batch
      // is still open, the first 2 are committed, appended is 2, and the parse error is returned.
      // If the commit itself fails, its error is returned with appended still 0.
      EngineStatus c = t->table->CommitBatch();
      if (!c.ok()) return c;
    } else if (batch && !s.ok()) {
      // Without a batch, records written before a failure stay written, and done reports them.
      done = 0;
    }
    *appended = done;
    return s;
  });
}

IxResult Impl_AdsDeleteRecord(IxHandle table) {
  return Call([&](LocalEngine& e) {
    TableObject* t;
    EngineStatus s = WithTable(e, table, &t);
    std::vector<Value> values;
    // Current fails when there is no current record, such as at EOF.
    if (s.ok()) s = t->cursor->Current(&values);
    if (!s.ok()) return s;
    const uint32_t recno = t->cursor->Recno();
    bool deleted = false;
    // Reading again yields the deleted mark, which Current does not give. A record already marked
    // deleted returns success with nothing changed, so its words are never removed twice.
    if (!(s = t->table->File().Read(recno, &values, &deleted)).ok() || deleted) return s;
    if (!(s = t->table->Delete(recno)).ok()) return s;
    // The values read before the delete tell the full-text indexes which words leave.
    return KeepFullTextCurrent(e, t, recno, values, false);
  });
}

}  // namespace inxbld::dbengine::api
