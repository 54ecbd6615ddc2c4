// A scan over the visible records of a table, as index builds and checks consume it.
// Records carrying the deleted mark are never passed. Record numbers start at 1 and are stable
// for the life of the record.
#pragma once

#include <cstdint>
#include <functional>

#include "dbengine/common/engine_status.h"
#include "dbengine/common/value.h"

namespace inxbld::dbengine {

class RecordSource {
 public:
  virtual ~RecordSource() = default;
  virtual const std::vector<FieldDef>& Fields() const = 0;
  // Calls visit for every visible record in record-number order; stops at the first visit that
  // returns an error and returns that error.
  virtual EngineStatus ForEach(
      const std::function<EngineStatus(uint32_t recno, const RecordView& record)>& visit) = 0;
};

}  // namespace inxbld::dbengine
