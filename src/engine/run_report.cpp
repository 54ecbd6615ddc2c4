/*
 * Records one rebuild run as observer callbacks arrive and renders it as a JSON document.
 * TableStarted appends a ReportTable and marks it open. The table and index callbacks then write
 * into the last table and its last index through CurrentTable, and TableFinished closes it, so
 * callbacks that arrive outside a Started/Finished pair are dropped. Durations are differences of
 * Env tick counts taken at the start of the run, of each table and of each index. Json walks the
 * recorded state once and adds two deleted-record totals computed from it.
 */
#include "engine/run_report.h"

#include "engine/database_port.h"
#include "engine/definition_file.h"
#include "util/date_time.h"
#include "util/json_writer.h"

namespace inxbld::engine {

namespace {

// The engine code comes from EngineErrorCode and the text from what().
ReportError ErrorOf(const std::exception& e) { return {EngineErrorCode(e), e.what()}; }

// Writes null when there is no error; otherwise an object whose engine_code is null when no code
// is known, so that both keys are always present.
void WriteError(util::JsonWriter& w, std::string_view key, const std::optional<ReportError>& e) {
  w.Key(key);
  if (!e) {
    w.Null();
    return;
  }
  w.BeginObject();
  w.Key("engine_code");
  if (e->engine_code) {
    w.Int(*e->engine_code);
  } else {
    w.Null();
  }
  w.Member("text", e->text);
  w.EndObject();
}

void WritePauses(util::JsonWriter& w, const ReportPauses& p) {
  w.BeginObject();
  w.Member("count", p.count);
  // total_ms is written as int64_t, the same way Json writes the run-wide total.
  w.Member("total_ms", static_cast<int64_t>(p.total_ms));
  w.EndObject();
}

}  // namespace

// Start runs here, so a report always has a start time; a later Start call resets both start_ and
// start_tick_.
RunReport::RunReport(platform::Env& env) : env_(env) { Start(); }

std::string RunReport::NowText() {
  // Local time as year-month-day, a literal T, then hour:minute:second.milliseconds, with "-" and
  // ":" as fixed separators rather than the locale's.
  return util::FormatDateTime("yyyy-mm-dd\"T\"hh:nn:ss.zzz", env_.Now(), "-", ":");
}

void RunReport::Start() {
  start_ = NowText();
  start_tick_ = env_.TickCount();
}

// Until this is called, result_ keeps "not finished" and end_ stays empty.
void RunReport::Finish(const std::string& result) {
  end_ = NowText();
  duration_ms_ = env_.TickCount() - start_tick_;
  result_ = result;
}

// Null unless the run is between TableStarted and TableFinished, so a stray callback cannot touch
// a finished table.
ReportTable* RunReport::CurrentTable() {
  return in_table_ && !tables_.empty() ? &tables_.back() : nullptr;
}

int64_t RunReport::CleanupDeleted() const {
  int64_t n = 0;
  // Negative counts (-1 means not known) are skipped: entries 5, -1 and 3 give 8.
  for (const auto& c : cleanup_) n += c.records_deleted > 0 ? c.records_deleted : 0;
  return n;
}

int64_t RunReport::RepairDeleted() const {
  int64_t n = 0;
  for (const auto& t : tables_) {
    // Same rule as CleanupDeleted, over every index of every table.
    for (const auto& i : t.indexes) n += i.repair_deleted > 0 ? i.repair_deleted : 0;
  }
  return n;
}

void RunReport::TableStarted(std::string_view pass, const std::string& entry,
                             const std::string& table) {
  ReportTable t;
  t.pass = std::string(pass);
  t.entry = entry;
  t.table = table;
  tables_.push_back(std::move(t));
  in_table_ = true;
  // Each table's duration is measured from here to TableFinished.
  table_tick_ = env_.TickCount();
}

void RunReport::TableIsFullText() {
  if (ReportTable* t = CurrentTable()) {
    t->full_text = true;
    // The full-text marker is not part of the table's name.
    const size_t mark = t->table.find('*');
    // A name such as Orders*VlrFts becomes Orders; a name without '*' is unchanged.
    if (mark != std::string::npos) t->table.resize(mark);
  }
}

void RunReport::IndexFileRemoved(const std::string& path, bool removed) {
  if (ReportTable* t = CurrentTable()) {
    t->done.push_back(removed ? "index file removed: " + path : "index file not removed: " + path);
    // A file that was not removed fails the table, but later steps are still recorded.
    if (!removed) t->status = "failed";
  }
}

void RunReport::TableOpened(bool encrypted) {
  if (ReportTable* t = CurrentTable()) {
    t->done.push_back("opened exclusively");
    if (encrypted) t->done.push_back("encrypted access enabled");
  }
}

void RunReport::PageSizeAsked(uint32_t size) {
  if (ReportTable* t = CurrentTable()) {
    t->done.push_back("index page size " + std::to_string(size) + " asked");
  }
}

void RunReport::PageSizeChecked(uint32_t size, bool as_asked) {
  if (ReportTable* t = CurrentTable()) {
    t->done.push_back("index page size " + std::to_string(size) +
                      (as_asked ? " checked" : " differs from the size asked"));
    // A page size that differs from the one asked fails the table, even when every index built.
    if (!as_asked) t->status = "failed";
  }
}

// The table stays open here; the pass calls TableFinished right after, which sets the duration and
// closes it.
void RunReport::TableFailed(const std::exception& e) {
  if (ReportTable* t = CurrentTable()) {
    t->status = "failed";
    t->error = ErrorOf(e);
  }
}

void RunReport::TableFinished() {
  if (ReportTable* t = CurrentTable()) {
    t->duration_ms = env_.TickCount() - table_tick_;
    for (const auto& i : t->indexes) {
      // Any failed index fails the whole table.
      if (i.status == "failed") t->status = "failed";
    }
    // Added only while the status is still "rebuilt", so that step is the last entry of done.
    if (t->status == "rebuilt") t->done.push_back(t->full_text ? "full-text indexes created"
                                                               : "indexes created");
  }
  // Cleared even when no table was current, so the next TableStarted starts clean.
  in_table_ = false;
}

void RunReport::IndexStarted(const std::string& name, const std::string& expression) {
  if (ReportTable* t = CurrentTable()) {
    ReportIndex i;
    i.name = name;
    i.expression = expression;
    t->indexes.push_back(std::move(i));
    // Not reset when no table is open, because the whole body is skipped.
    index_tick_ = env_.TickCount();
  }
}

void RunReport::KeyRepair(int64_t records_deleted, const std::exception* error) {
  ReportTable* t = CurrentTable();
  // The repair belongs to the most recently started index.
  if (t == nullptr || t->indexes.empty()) return;
  ReportIndex& i = t->indexes.back();
  i.repair_tried = true;
  i.repair_deleted = records_deleted;
  if (error != nullptr) i.repair_error = ErrorOf(*error);
}

void RunReport::IndexFinished(bool built, const std::exception* error,
                              std::optional<uint32_t> keys) {
  ReportTable* t = CurrentTable();
  if (t == nullptr || t->indexes.empty()) return;
  ReportIndex& i = t->indexes.back();
  i.duration_ms = env_.TickCount() - index_tick_;
  i.keys = keys;
  if (error != nullptr) i.error = ErrorOf(*error);
  // Not built gives "failed"; built with an error gives "repaired", keeping the first attempt's
  // error; built without an error gives "built".
  i.status = !built ? "failed" : error != nullptr ? "repaired" : "built";
}

void RunReport::PauseTaken(uint32_t ms, std::string_view reason) {
  ++pauses_.count;
  pauses_.total_ms += ms;
  // A linear search keeps the reasons in first-seen order for Json. Pauses of 100 and 250 ms with
  // one reason give count 2 and total 350, both here and in the run totals.
  for (auto& [name, p] : pauses_by_reason_) {
    if (name == reason) {
      ++p.count;
      p.total_ms += ms;
      return;
    }
  }
  pauses_by_reason_.push_back({std::string(reason), {1, ms}});
}

void RunReport::CleanupDelete(const std::string& table, bool run, bool done,
                              int64_t records_deleted, const std::exception* error) {
  // The list's end marker is no table.
  if (table == kNot4RmvSection && !run) return;
  ReportCleanupEntry c;
  c.table = table;
  // Not run gives "not run"; run and done gives "deleted"; run and not done gives "failed".
  c.status = !run ? "not run" : done ? "deleted" : "failed";
  c.records_deleted = records_deleted;
  if (error != nullptr) c.error = ErrorOf(*error);
  cleanup_.push_back(std::move(c));
}

std::string RunReport::Json() const {
  util::JsonWriter w;
  w.BeginObject();
  w.Member("format", kReportJsonFormat);
  w.Member("start", start_);
  w.Member("end", end_);
  w.Member("result", result_);
  w.Member("duration_ms", duration_ms_);
  w.Key("pauses");
  w.BeginObject();
  w.Member("count", pauses_.count);
  w.Member("total_ms", static_cast<int64_t>(pauses_.total_ms));
  w.Key("by_reason");
  w.BeginObject();
  for (const auto& [reason, p] : pauses_by_reason_) {
    w.Key(reason);
    WritePauses(w, p);
  }
  w.EndObject();
  w.EndObject();
  w.Key("records_deleted");
  w.BeginObject();
  w.Member("cleanup", CleanupDeleted());
  w.Member("key_repair", RepairDeleted());
  w.EndObject();

  w.Key("tables");
  w.BeginArray();
  for (const auto& t : tables_) {
    w.BeginObject();
    w.Member("pass", t.pass);
    w.Member("entry", t.entry);
    w.Member("table", t.table);
    w.Member("full_text", t.full_text);
    w.Member("status", t.status);
    w.Key("done");
    w.BeginArray();
    for (const auto& d : t.done) w.String(d);
    w.EndArray();
    w.Member("duration_ms", t.duration_ms);
    WriteError(w, "error", t.error);
    w.Key("indexes");
    w.BeginArray();
    for (const auto& i : t.indexes) {
      w.BeginObject();
      w.Member("name", i.name);
      w.Member("expression", i.expression);
      w.Member("status", i.status);
      w.Key("keys");
      // keys is null when IndexFinished got none.
      if (i.keys) {
        w.Int(*i.keys);
      } else {
        w.Null();
      }
      w.Member("duration_ms", i.duration_ms);
      WriteError(w, "error", i.error);
      w.Key("key_repair");
      // key_repair is null when no repair was tried for this index.
      if (!i.repair_tried) {
        w.Null();
      } else {
        w.BeginObject();
        w.Member("records_deleted", i.repair_deleted);
        WriteError(w, "error", i.repair_error);
        w.EndObject();
      }
      w.EndObject();
    }
    w.EndArray();
    w.EndObject();
  }
  w.EndArray();

  w.Key("cleanup");
  w.BeginArray();
  for (const auto& c : cleanup_) {
    w.BeginObject();
    w.Member("table", c.table);
    w.Member("status", c.status);
    w.Member("records_deleted", c.records_deleted);
    WriteError(w, "error", c.error);
    w.EndObject();
  }
  w.EndArray();
  w.EndObject();
  return w.Text();
}

}  // namespace inxbld::engine
