// What a run tells an observer while it goes, for a report of the run (the runner's --report).
// The engine calls these on its own thread, in the order the run does the work; an observer
// must not raise. Every method does nothing by default.
//
// Per table: TableStarted, then (any of) TableIsFullText, IndexFileRemoved, TableOpened,
// PageSizeAsked, the indexes (IndexStarted, KeyRepair, IndexFinished), PageSizeChecked,
// TableFailed, and always TableFinished. Outside tables: PauseTaken, CleanupDelete.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace inxbld::engine {

class RunObserver {
 public:
  virtual ~RunObserver() = default;

  // pass: "definition" or "dictionary"; entry: the list entry's name (the section name in the
  // definition pass); table: the file name the table object gets.
  virtual void TableStarted(std::string_view /*pass*/, const std::string& /*entry*/,
                            const std::string& /*table*/) {}
  virtual void TableIsFullText() {}
  // The index file before the table is opened: removed (or was not there), or still present.
  virtual void IndexFileRemoved(const std::string& /*path*/, bool /*removed*/) {}
  virtual void TableOpened(bool /*encrypted*/) {}
  // The page-size file asked for size; the table's indexes were rebuilt at it.
  virtual void PageSizeAsked(uint32_t /*size*/) {}
  // After the indexes: the first index's page size, and whether it is the size asked for.
  virtual void PageSizeChecked(uint32_t /*size*/, bool /*as_asked*/) {}
  virtual void TableFailed(const std::exception& /*e*/) {}
  virtual void TableFinished() {}

  // One index of the table (a full-text index: its statement).
  virtual void IndexStarted(const std::string& /*name*/, const std::string& /*expression*/) {}
  // The records without a key deleted to repair a failed primary key (-1: not known).
  virtual void KeyRepair(int64_t /*records_deleted*/, const std::exception* /*error*/) {}
  // built: the index exists now (after a repair, too); keys: its key count when known.
  virtual void IndexFinished(bool /*built*/, const std::exception* /*error*/,
                             std::optional<uint32_t> /*keys*/) {}

  // reason: "index file", "key repair" or "cleanup".
  virtual void PauseTaken(uint32_t /*ms*/, std::string_view /*reason*/) {}
  // One entry of the null-key cleanup: flag N (not run), or its delete and what it removed.
  virtual void CleanupDelete(const std::string& /*table*/, bool /*run*/, bool /*done*/,
                             int64_t /*records_deleted*/, const std::exception* /*error*/) {}
};

}  // namespace inxbld::engine
