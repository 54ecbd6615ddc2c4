// The report of one rebuild run (the runner's --report): a RunObserver that records, per table
// and per index, what was done, the status, keys, duration and engine error, and per run the
// start, end, result, pauses taken and the records the cleanup and the key repair deleted.
// Json gives the document whose shape docs/runner-modes.md fixes ("format" names the shape;
// fields are only ever added).
//
// Thread safety: the run's thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/run_observer.h"
#include "platform/env.h"

namespace inxbld::engine {

inline constexpr char kReportJsonFormat[] = "VlrBldInx-report-1";

struct ReportError {
  std::optional<uint32_t> engine_code;  // an engine error's code
  std::string text;
};

struct ReportIndex {
  std::string name, expression;
  std::string status;  // "built", "repaired" (built after the key repair) or "failed"
  std::optional<uint32_t> keys;
  uint32_t duration_ms = 0;
  std::optional<ReportError> error;  // the failure (for "repaired": the first attempt's)
  // The key repair: the records it deleted (-1 when not known), and its own failure.
  bool repair_tried = false;
  int64_t repair_deleted = 0;
  std::optional<ReportError> repair_error;
};

struct ReportTable {
  std::string pass, entry, table;
  bool full_text = false;
  std::string status = "rebuilt";  // "rebuilt" or "failed"
  std::vector<std::string> done;   // the steps taken, in order
  uint32_t duration_ms = 0;
  std::optional<ReportError> error;  // what failed the table as a whole
  std::vector<ReportIndex> indexes;
};

struct ReportCleanupEntry {
  std::string table;
  std::string status;  // "deleted", "failed" or "not run" (flag N)
  int64_t records_deleted = 0;
  std::optional<ReportError> error;
};

struct ReportPauses {
  uint32_t count = 0;
  uint64_t total_ms = 0;
};

class RunReport : public RunObserver {
 public:
  // env gives the clock; it must outlive the object.
  explicit RunReport(platform::Env& env);

  // The run begins now (the time is taken at construction too).
  void Start();
  // result: "completed", "failed" or "not started" (a start-up check failed).
  void Finish(const std::string& result);

  const std::vector<ReportTable>& Tables() const { return tables_; }
  const std::vector<ReportCleanupEntry>& Cleanup() const { return cleanup_; }
  const ReportPauses& Pauses() const { return pauses_; }
  int64_t CleanupDeleted() const;
  int64_t RepairDeleted() const;
  std::string Json() const;

  // RunObserver.
  void TableStarted(std::string_view pass, const std::string& entry,
                    const std::string& table) override;
  void TableIsFullText() override;
  void IndexFileRemoved(const std::string& path, bool removed) override;
  void TableOpened(bool encrypted) override;
  void PageSizeAsked(uint32_t size) override;
  void PageSizeChecked(uint32_t size, bool as_asked) override;
  void TableFailed(const std::exception& e) override;
  void TableFinished() override;
  void IndexStarted(const std::string& name, const std::string& expression) override;
  void KeyRepair(int64_t records_deleted, const std::exception* error) override;
  void IndexFinished(bool built, const std::exception* error,
                     std::optional<uint32_t> keys) override;
  void PauseTaken(uint32_t ms, std::string_view reason) override;
  void CleanupDelete(const std::string& table, bool run, bool done, int64_t records_deleted,
                     const std::exception* error) override;

 private:
  std::string NowText();
  ReportTable* CurrentTable();

  platform::Env& env_;
  std::string start_, end_, result_ = "not finished";
  uint32_t start_tick_ = 0, table_tick_ = 0, index_tick_ = 0, duration_ms_ = 0;
  bool in_table_ = false;
  std::vector<ReportTable> tables_;
  std::vector<ReportCleanupEntry> cleanup_;
  ReportPauses pauses_;
  std::vector<std::pair<std::string, ReportPauses>> pauses_by_reason_;
};

}  // namespace inxbld::engine
