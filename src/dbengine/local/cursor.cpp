/*
 * Moves a position over a table file's records by record number, and over the stored rows of a
 * SELECT result. TableCursor refreshes the table before it positions. It tests each record through
 * Visible: the deleted mark first, then the filter against the record's values. recno_ is 0 when
 * parked on a locked table and RecordCount()+1 at EOF, and Skip and Find rely on those two values.
 * ResultCursor works the same way on an in-memory row vector, with no table access.
 */
#include "dbengine/local/cursor.h"

#include "dbengine/common/error_codes.h"

namespace inxbld::dbengine {

// filter_ is replaced only after a successful parse, so a bad expression keeps the old filter and
// position. A good one always resets the position to the top.
EngineStatus TableCursor::SetFilter(const std::string& text) {
  std::unique_ptr<expr::FilterExpression> parsed;
  EngineStatus s = expr::FilterExpression::Parse(text, table_->Fields(),
                                                 table_->options().collation, &parsed);
  if (!s.ok()) return s;
  filter_ = std::move(parsed);
  return GotoTop();
}

EngineStatus TableCursor::ClearFilter() {
  if (!filter_) return EngineStatus::Error(code::kNoFilter, "No record filter is set.");
  filter_.reset();
  return EngineStatus::Ok();
}

// Every record is read into values, even when deleted. The filter is evaluated only for records
// without the deleted mark.
EngineStatus TableCursor::Visible(uint32_t recno, bool* visible, std::vector<Value>* values) {
  bool deleted = false;
  EngineStatus s = table_->File().Read(recno, values, &deleted);
  if (!s.ok()) return s;
  *visible = !deleted;
  if (*visible && filter_)
    *visible = filter_->Matches(RecordValues(&table_->Fields(), *values));
  return EngineStatus::Ok();
}

// n is 64-bit, so stepping down to 0 or up to count+1 ends the loop without uint32 wraparound.
// Example: from = count+1 with step +1 never runs the body, so found stays 0.
EngineStatus TableCursor::Find(uint32_t from, int step, uint32_t* found) {
  const uint32_t count = table_->File().RecordCount();
  std::vector<Value> values;
  *found = 0;
  for (int64_t n = from; n >= 1 && n <= int64_t(count); n += step) {
    bool visible = false;
    EngineStatus s = Visible(uint32_t(n), &visible, &values);
    if (!s.ok()) return s;
    if (visible) {
      *found = uint32_t(n);
      break;
    }
  }
  return EngineStatus::Ok();
}

EngineStatus TableCursor::GotoTop() {
  // A locked (encrypted) table can be positioned, with no record to be on; reading says why.
  if (table_->Locked()) return Park();
  EngineStatus s = table_->Refresh();
  uint32_t first = 0;
  if (s.ok()) s = Find(1, +1, &first);
  if (!s.ok()) return s;
  // Example: 10 records, all deleted or filtered out, give recno_ 11 with BOF and EOF both set.
  recno_ = first ? first : table_->File().RecordCount() + 1;
  bof_ = eof_ = first == 0;
  return EngineStatus::Ok();
}

EngineStatus TableCursor::Skip(int32_t rows) {
  if (table_->Locked()) return Park();
  EngineStatus s = table_->Refresh();
  if (!s.ok()) return s;
  // With zero rows the table is only refreshed, and the position and flags stay.
  if (rows == 0) return EngineStatus::Ok();
  if (rows > 0) {
    bof_ = false;
    // Each step scans forward from the record after the current one. Reaching the end sets EOF and
    // stops the remaining steps.
    for (int32_t i = 0; i < rows && !eof_; ++i) {
      uint32_t next = 0;
      s = Find(recno_ + 1, +1, &next);
      if (!s.ok()) return s;
      if (next) {
        recno_ = next;
      } else {
        recno_ = table_->File().RecordCount() + 1;
        eof_ = true;
      }
    }
    return EngineStatus::Ok();
  }
  for (int64_t i = 0; i > int64_t(rows); --i) {
    uint32_t prev = 0;
    // Clamping keeps a stale recno_ in range after the table shrinks. Example: recno_ 11 at EOF
    // with 5 records now scans back from 5.
    const uint32_t from = std::min<uint32_t>(recno_, table_->File().RecordCount() + 1);
    s = from > 1 ? Find(from - 1, -1, &prev) : EngineStatus::Ok();
    if (!s.ok()) return s;
    if (!prev) {
      // Before the first visible record: stay on it, with BOF set.
      s = GotoTop();
      bof_ = true;
      return s;
    }
    recno_ = prev;
    eof_ = false;
  }
  return EngineStatus::Ok();
}

EngineStatus TableCursor::IsVisible(bool* visible) {
  // On a locked table the status of Refresh is returned and visible is not written.
  if (table_->Locked()) return table_->Refresh();
  if (eof_ || recno_ == 0 || recno_ > table_->File().RecordCount())
    return EngineStatus::Error(code::kNothingToDo, "There is no current record.");
  std::vector<Value> values;
  return Visible(recno_, visible, &values);
}

EngineStatus TableCursor::Current(std::vector<Value>* values) {
  if (table_->Locked()) return table_->Refresh();
  if (eof_ || recno_ == 0 || recno_ > table_->File().RecordCount())
    return EngineStatus::Error(code::kNoCurrentRecord, "There is no current record (end of table).");
  bool deleted = false;
  // The deleted mark is not checked here, so a record deleted after the cursor reached it still
  // reads.
  return table_->File().Read(recno_, values, &deleted);
}

EngineStatus TableCursor::Park() {
  recno_ = 0;
  bof_ = eof_ = true;
  return EngineStatus::Ok();
}

EngineStatus TableCursor::CountVisible(uint32_t* count) {
  EngineStatus s = table_->Refresh();
  if (!s.ok()) return s;
  uint32_t n = 0;
  std::vector<Value> values;
  // Scans every record without moving the position.
  for (uint32_t r = 1; r <= table_->File().RecordCount(); ++r) {
    bool visible = false;
    s = Visible(r, &visible, &values);
    if (!s.ok()) return s;
    n += visible;
  }
  *count = n;
  return EngineStatus::Ok();
}

ResultCursor::ResultCursor(std::vector<FieldDef> columns, std::vector<std::vector<Value>> rows)
    : columns_(std::move(columns)), rows_(std::move(rows)) {
  GotoTop();
}

void ResultCursor::GotoTop() {
  at_ = 0;
  bof_ = eof_ = rows_.empty();
}

// Example: 5 rows at index 3, skip 2: left is 2 and 2 >= 2, so at_ becomes 5 with EOF. Skipping
// back -3 from index 2 goes to the first row with BOF set. At EOF, skip -1 lands on the last row.
void ResultCursor::Skip(int32_t rows) {
  if (rows > 0) {
    bof_ = false;
    const size_t left = rows_.size() - at_;
    if (size_t(rows) >= left) {
      at_ = rows_.size();
      eof_ = true;
    } else {
      at_ += size_t(rows);
    }
    return;
  }
  if (rows == 0) return;
  // Negating through int64 keeps INT32_MIN from overflowing.
  const size_t back = size_t(-int64_t(rows));
  if (rows_.empty() || back > at_) {
    GotoTop();
    bof_ = true;
    return;
  }
  at_ -= back;
  eof_ = false;
}

EngineStatus ResultCursor::Current(const std::vector<Value>** values) const {
  if (eof_ || at_ >= rows_.size())
    return EngineStatus::Error(code::kNoCurrentRecord, "There is no current row (end of result).");
  *values = &rows_[at_];
  return EngineStatus::Ok();
}

}  // namespace inxbld::dbengine
