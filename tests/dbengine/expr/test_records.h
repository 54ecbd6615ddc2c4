// In-memory records for the expression and index tests: a table of Values with field
// definitions, usable as RecordView rows and as a RecordSource (deleted rows skipped).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "dbengine/common/record_source.h"
#include "dbengine/common/value.h"

namespace inxbld::dbengine::testing {

// A record held as a vector of Values; fields points to a schema that must outlive the row.
class Row : public RecordView {
 public:
  Row(const std::vector<FieldDef>* fields, std::vector<Value> values)
      : fields_(fields), values_(std::move(values)) {}
  const std::vector<FieldDef>& Fields() const override { return *fields_; }
  // at() throws std::out_of_range for a field index past the end instead of reading beyond the
  // vector.
  Value Get(size_t field) const override { return values_.at(field); }
  // Lets tests change a record in place.
  std::vector<Value>& values() { return values_; }

 private:
  const std::vector<FieldDef>* fields_;
  std::vector<Value> values_;
};

// Each row stores a pointer to this table's fields_, so rows stay valid only while the table lives
// and stays in place.
class MemoryTable : public RecordSource {
 public:
  explicit MemoryTable(std::vector<FieldDef> fields) : fields_(std::move(fields)) {}
  const std::vector<FieldDef>& Fields() const override { return fields_; }

  // Appends a record; returns its record number (from 1).
  uint32_t Add(std::vector<Value> values) {
    rows_.emplace_back(&fields_, std::move(values));
    deleted_.push_back(false);
    return static_cast<uint32_t>(rows_.size());
  }
  // Record numbers start at 1; recno 0 wraps to a huge index and at() throws.
  Row& At(uint32_t recno) { return rows_.at(recno - 1); }
  // Deletion only marks the row, so later rows keep their numbers.
  void Delete(uint32_t recno) { deleted_.at(recno - 1) = true; }
  size_t Size() const { return rows_.size(); }

  // Visits the live rows in record order, stops at the first status that is not ok and returns it.
  EngineStatus ForEach(const std::function<EngineStatus(uint32_t, const RecordView&)>& visit)
      override {
    for (size_t i = 0; i < rows_.size(); ++i) {
      if (deleted_[i]) continue;
      EngineStatus s = visit(static_cast<uint32_t>(i + 1), rows_[i]);
      if (!s.ok()) return s;
    }
    return EngineStatus::Ok();
  }

 private:
  std::vector<FieldDef> fields_;
  std::vector<Row> rows_;
  std::vector<bool> deleted_;
};

inline Value T(const char* s) { return Value::Text(s); }
inline Value N(double n) { return Value::Number(n); }
inline Value Null() { return Value::Null(); }

}  // namespace inxbld::dbengine::testing
