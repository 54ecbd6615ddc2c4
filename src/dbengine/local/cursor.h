// The record position of one open table handle (TableCursor) or of one result set
// (ResultCursor): moving over the visible records in record
// number order, an optional record filter, BOF/EOF flags, reading the current record.
//
// Visible: not carrying the deleted mark and matching the filter (when one is set).
// States: on a record (neither flag set, or BOF after skipping back past the first record),
// or past the last record (EOF; then there is no current record). An empty or fully filtered
// table is at BOF and EOF at once.
//
// Thread safety: none; used under the engine's lock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dbengine/common/engine_status.h"
#include "dbengine/expr/filter_expression.h"
#include "dbengine/table/table.h"
#include "dbengine/common/value.h"

namespace inxbld::dbengine {

class TableCursor {
 public:
  explicit TableCursor(Table* table) : table_(table) {}

  // Parses and sets the filter (5051 for a bad expression; the old filter then stays), then
  // moves to the first visible record.
  EngineStatus SetFilter(const std::string& text);
  // Removes the filter; 5037 when there was none.
  EngineStatus ClearFilter();
  bool HasFilter() const { return filter_ != nullptr; }

  EngineStatus GotoTop();
  // rows > 0 forward, < 0 backward, 0 re-reads the current record.
  EngineStatus Skip(int32_t rows);
  bool AtBof() const { return bof_; }
  bool AtEof() const { return eof_; }
  uint32_t Recno() const { return recno_; }

  // Whether the current record is (still) visible. 5068 when there is no current record.
  EngineStatus IsVisible(bool* visible);
  // The current record's values. 5022 when there is none (EOF).
  EngineStatus Current(std::vector<Value>* values);
  // Visible records in the table now.
  EngineStatus CountVisible(uint32_t* count);

 private:
  // Finds the nearest visible record from `from` in direction step (+1/-1); 0 when none.
  EngineStatus Find(uint32_t from, int step, uint32_t* found);
  EngineStatus Visible(uint32_t recno, bool* visible, std::vector<Value>* values);
  // At BOF and EOF with no current record (a locked table's only position).
  EngineStatus Park();

  Table* table_;
  std::unique_ptr<expr::FilterExpression> filter_;
  uint32_t recno_ = 0;
  bool bof_ = true;
  bool eof_ = true;
};

// The rows of one executed SELECT, read through the same table calls: a static copy of the
// result (columns and values) and a position in it, moving like a table cursor. An empty
// result is at BOF and EOF at once; a new cursor is on its first row.
class ResultCursor {
 public:
  ResultCursor(std::vector<FieldDef> columns, std::vector<std::vector<Value>> rows);

  const std::vector<FieldDef>& Fields() const { return columns_; }
  size_t RowCount() const { return rows_.size(); }

  void GotoTop();
  // rows > 0 forward (stopping at EOF), < 0 backward (stopping on the first row with BOF
  // set), 0 stays.
  void Skip(int32_t rows);
  bool AtBof() const { return bof_; }
  bool AtEof() const { return eof_; }

  // The current row's values. 5022 when there is none (EOF).
  EngineStatus Current(const std::vector<Value>** values) const;

 private:
  std::vector<FieldDef> columns_;
  std::vector<std::vector<Value>> rows_;
  size_t at_ = 0;  // rows_.size() at EOF
  bool bof_ = true;
  bool eof_ = true;
};

}  // namespace inxbld::dbengine
