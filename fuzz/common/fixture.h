// The fixed table the fuzz targets work against: its field list (the same fields as the seed
// tables made by fuzz/make_seeds.sh) and a handful of records covering nulls, empty texts,
// extreme numbers and dates, so expressions and orders are evaluated on awkward values.
#pragma once

#include <vector>

#include "dbengine/common/value.h"

namespace inxbld::fuzz {

// CODE C12, NAME C30, CITY V20 (case-insensitive character), BORN D, QTY I, PRICE N10.2,
// ACTIVE L.
const std::vector<dbengine::FieldDef>& FixtureFields();

// A record of FixtureFields() held as values.
class FixtureRecord : public dbengine::RecordView {
 public:
  explicit FixtureRecord(std::vector<dbengine::Value> values) : values_(std::move(values)) {}
  const std::vector<dbengine::FieldDef>& Fields() const override { return FixtureFields(); }
  dbengine::Value Get(size_t field) const override { return values_[field]; }

 private:
  std::vector<dbengine::Value> values_;
};

const std::vector<FixtureRecord>& FixtureRecords();

}  // namespace inxbld::fuzz
