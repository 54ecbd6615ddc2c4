/*
 * Gives statements access to the table files of one folder. FolderTarget matches a table name to a
 * file path without regard to letter case. It opens the file through the table layer with share
 * and read-only flags chosen by the TableUse, loads the full-text store, and wraps both in a
 * FolderTableAccess. That wrapper keeps the in-memory full-text indexes in step with appends and
 * deletions and saves the store after each change. Inside a BeginChange/EndChange pair, deletions
 * are saved once, after the table batch commits. VerifyFullText reads the same store and checks
 * each index against the records.
 */
#include "dbengine/sql/folder_target.h"

#include <algorithm>

#include "dbengine/common/error_codes.h"
#include "dbengine/common/text_case.h"
#include "dbengine/fulltext/fulltext_store.h"
#include "dbengine/fulltext/noise_words.h"
#include "dbengine/table/table.h"

namespace inxbld::dbengine::sql {
namespace {

// Any value that is not text contributes an empty string to full-text indexing.
std::string TextOf(const Value& v) { return v.kind == Value::Kind::kText ? v.text : ""; }

int ColumnOf(const std::vector<FieldDef>& fields, const std::string& name) {
  for (size_t i = 0; i < fields.size(); ++i) {
    if (EqualsNoCase(fields[i].name, name)) return static_cast<int>(i);
  }
  return -1;
}

class FolderTableAccess : public TableAccess {
 public:
  FolderTableAccess(platform::Env* env, std::string path, Table::Options options,
                    std::unique_ptr<Table> table, std::vector<fulltext::NamedIndex> fulltext)
      : env_(env), path_(std::move(path)), options_(std::move(options)),
        table_(std::move(table)), fulltext_(std::move(fulltext)) {}

  const std::vector<FieldDef>& Fields() const override { return table_->Fields(); }
  const collation::Collation& Collation() const override { return *options_.collation; }

  EngineStatus ForEach(
      const std::function<EngineStatus(uint32_t, const RecordView&)>& visit) override {
    return table_->File().ForEach(visit);
  }

  EngineStatus DeleteRecord(uint32_t recno) override {
    std::vector<Value> values;
    bool deleted = false;
    // The record is read before it is deleted, so its old column text is at hand for removal from
    // the full-text indexes. A record already marked deleted returns with nothing done.
    EngineStatus s = table_->File().Read(recno, &values, &deleted);
    if (!s.ok() || deleted) return s;
    // Table::Delete runs first, and full-text entries are removed only after it succeeds. With no
    // full-text indexes nothing more happens.
    if (!(s = table_->Delete(recno)).ok()) return s;
    if (fulltext_.empty()) return s;
    for (auto& n : fulltext_) {
      n.index->RemoveRecord(recno, TextOf(values[static_cast<size_t>(ColumnOf(Fields(), n.index->Column()))]));
    }
    // Inside a change, the store save waits for EndChange. Outside one, each delete saves the
    // store at once.
    if (in_change_) {
      fulltext_changed_ = true;  // saved once the change is made durable
      return s;
    }
    return fulltext::SaveStore(env_, path_, fulltext_);
  }

  EngineStatus BeginChange() override {
    // When the table already has a batch open, this returns at once without touching in_change_ or
    // fulltext_changed_.
    if (table_->InBatch()) return EngineStatus::Ok();
    EngineStatus s = table_->BeginBatch();
    in_change_ = s.ok();
    fulltext_changed_ = false;
    return s;
  }

  // This does nothing unless BeginChange opened the batch. The store is saved only after the batch
  // commits, and only if deletes inside it touched the full-text indexes.
  EngineStatus EndChange() override {
    if (!in_change_) return EngineStatus::Ok();
    in_change_ = false;
    EngineStatus s = table_->CommitBatch();
    if (s.ok() && fulltext_changed_) s = fulltext::SaveStore(env_, path_, fulltext_);
    return s;
  }

  // The full-text indexes in memory went ahead of the table; they are not saved, and this
  // access object is dropped with the failed statement.
  void AbandonChange() override {
    if (!in_change_) return;
    in_change_ = false;
    table_->AbandonBatch();
  }

  EngineStatus Append(const std::vector<Value>& values, uint32_t* recno) override {
    EngineStatus s = table_->Append(values, recno);
    // Full-text entries are added only after the table append succeeds, using the record number it
    // assigned. The store is then saved at once, whether or not a change is open.
    if (!s.ok() || fulltext_.empty()) return s;
    for (auto& n : fulltext_) {
      n.index->AddRecord(*recno, TextOf(values[static_cast<size_t>(ColumnOf(Fields(), n.index->Column()))]));
    }
    return fulltext::SaveStore(env_, path_, fulltext_);
  }

  EngineStatus CreateOrder(const std::string& name, const std::string& expression,
                           uint32_t options) override {
    return table_->CreateOrder(name, expression, options, 0);
  }

  EngineStatus CreateFullTextIndex(const FullTextDefinition& d) override {
    const int col = ColumnOf(Fields(), d.column);
    if (col < 0) return EngineStatus::Error(code::kFieldNotFound, "column \"" + d.column + "\" is not in the table");
    // The new index is filled by a full scan before it joins the list, so a failing scan leaves
    // the existing indexes as they were.
    auto index = std::make_unique<fulltext::FullTextIndex>(
        d.column, d.options, fulltext::NoiseWords(d.options, d.noise_words), options_.collation);
    EngineStatus s = ForEach([&](uint32_t recno, const RecordView& r) {
      index->AddRecord(recno, TextOf(r.Get(static_cast<size_t>(col))));
      return EngineStatus::Ok();
    });
    if (!s.ok()) return s;
    std::vector<fulltext::NamedIndex> next;
    bool replaced = false;
    // An index with the same name (letter case ignored) is replaced in place and keeps its old
    // spelling; otherwise the new one goes last. The list is rebuilt by moving every index out of
    // fulltext_.
    for (auto& n : fulltext_) {
      if (EqualsNoCase(n.name, d.name)) {
        next.push_back({n.name, std::move(index)});
        replaced = true;
      } else {
        next.push_back({n.name, std::move(n.index)});
      }
    }
    if (!replaced) next.push_back({d.name, std::move(index)});
    fulltext_ = std::move(next);
    return fulltext::SaveStore(env_, path_, fulltext_);
  }

  EngineStatus DropOrder(const std::string& name, bool* found) override {
    *found = false;
    // Full-text names are searched first, so when a full-text index and an order share a name,
    // only the full-text index is dropped.
    for (size_t k = 0; k < fulltext_.size(); ++k) {
      if (EqualsNoCase(fulltext_[k].name, name)) {
        *found = true;
        fulltext_.erase(fulltext_.begin() + static_cast<long>(k));
        return fulltext::SaveStore(env_, path_, fulltext_);
      }
    }
    std::vector<index::OrderInfo> keep = table_->Orders();
    auto it = std::find_if(keep.begin(), keep.end(),
                           [&](const index::OrderInfo& o) { return EqualsNoCase(o.name, name); });
    if (it == keep.end()) return EngineStatus::Ok();
    *found = true;
    keep.erase(it);
    // Rebuild the index file without the order: close, delete it, reopen, create the rest.
    table_.reset();
    const std::string index_path = env_->FindCaseInsensitive(IndexPathFor(path_));
    platform::Status ps = env_->DeleteFile(index_path);
    EngineStatus s = ps.ok() ? EngineStatus::Ok() : FromPlatform(ps, "deleting " + index_path);
    // The reopen happens before the deletion status is checked, so table_ holds an open table
    // again even when the deletion failed. A reopen error is reported only when the deletion
    // succeeded.
    EngineStatus reopened = Table::Open(env_, path_, options_, &table_);
    if (!s.ok()) return s;
    if (!reopened.ok()) return reopened;
    // Each remaining order is recreated from its name, expression, options and page size. The
    // first failure stops the loop and is returned.
    for (const index::OrderInfo& o : keep) {
      if (!(s = table_->CreateOrder(o.name, o.expression, o.options, o.page_size)).ok()) return s;
    }
    return EngineStatus::Ok();
  }

  EngineStatus FullTextSearch(const std::string& column, const std::string& words,
                              bool* has_index, std::vector<uint32_t>* recnos) override {
    *has_index = false;
    recnos->clear();
    for (const auto& n : fulltext_) {
      // Only the first full-text index on the column (letter case ignored) is searched.
      if (UpperAscii(n.index->Column()) != UpperAscii(column)) continue;
      *has_index = true;
      for (uint32_t r : n.index->Search(words)) {
        if (r > table_->File().RecordCount()) continue;
        std::vector<Value> values;
        bool deleted = true;
        EngineStatus s = table_->File().Read(r, &values, &deleted);
        if (!s.ok()) return s;
        if (!deleted) recnos->push_back(r);  // entries left by an interrupted delete
      }
      return EngineStatus::Ok();
    }
    return EngineStatus::Ok();
  }

 private:
  platform::Env* env_;
  std::string path_;
  Table::Options options_;
  std::unique_ptr<Table> table_;
  std::vector<fulltext::NamedIndex> fulltext_;
  bool in_change_ = false;         // a statement's change is open on the table
  bool fulltext_changed_ = false;  // full-text entries removed within it, not saved yet
};

}  // namespace

FolderTarget::FolderTarget(platform::Env* env, std::string folder,
                           std::shared_ptr<const collation::Collation> collation)
    : env_(env), folder_(std::move(folder)), collation_(std::move(collation)) {}

// ".ADT" is added only when the name has no dot. A separator is added only when the folder is not
// empty and does not already end with one. With folder "data", name "items" and separator '/', the
// result is "data/items.ADT".
std::string FolderTarget::PathOf(const std::string& name) const {
  std::string file = name;
  if (file.find('.') == std::string::npos) file += ".ADT";
  std::string path = folder_;
  if (!path.empty() && path.back() != env_->PathSeparator()) path += env_->PathSeparator();
  return path + file;
}

std::string FolderTarget::FindTable(const std::string& name) const {
  if (name.find_first_of("/\\") != std::string::npos) return "";  // names, not paths
  const std::string path = env_->FindCaseInsensitive(PathOf(name));
  // The case-insensitive match must be an existing file, not a folder; otherwise the result is
  // empty.
  return env_->FileExists(path) && !env_->FolderExists(path) ? path : "";
}

EngineStatus FolderTarget::OpenTable(const std::string& name, TableUse use, bool* not_found,
                                     std::unique_ptr<TableAccess>* out) {
  const std::string path = FindTable(name);
  *not_found = path.empty();
  if (*not_found) return EngineStatus::Ok();
  Table::Options options;
  // kStructure opens the table exclusively, kRead opens it read-only, and kWrite opens it as
  // neither.
  options.exclusive = use == TableUse::kStructure;
  options.read_only = use == TableUse::kRead;
  options.collation = collation_;
  std::unique_ptr<Table> table;
  EngineStatus s = Table::Open(env_, path, options, &table);
  if (!s.ok()) return s;
  if (table->Encrypted())  // a statement has no password to give
    return EngineStatus::Error(code::kEncryptionNotEnabled,
                               "Table " + path + " is encrypted; statements cannot open it.");
  std::vector<fulltext::NamedIndex> fulltext;
  if (!(s = fulltext::LoadStore(env_, path, collation_, &fulltext)).ok()) return s;
  *out = std::make_unique<FolderTableAccess>(env_, path, options, std::move(table), std::move(fulltext));
  return EngineStatus::Ok();
}

EngineStatus FolderTarget::CreateTable(const std::string& name, const std::vector<FieldDef>& fields,
                                       bool* exists) {
  *exists = !FindTable(name).empty();
  if (*exists) return EngineStatus::Ok();
  if (name.find_first_of("/\\") != std::string::npos) {
    return EngineStatus::Error(code::kInvalidArgument, "table name " + name + " holds a path");
  }
  return TableFile::Create(env_, PathOf(name), fields);
}

EngineStatus VerifyFullText(platform::Env* env, const std::string& table_path,
                            std::shared_ptr<const collation::Collation> collation,
                            std::vector<std::string>* problems) {
  std::unique_ptr<TableFile> file;
  EngineStatus s = TableFile::Open(env, table_path, platform::ShareMode::kShared, true, &file);
  if (!s.ok()) return s;
  std::vector<fulltext::NamedIndex> indexes;
  if (!(s = fulltext::LoadStore(env, table_path, collation, &indexes)).ok()) return s;
  for (const auto& n : indexes) {
    const int col = ColumnOf(file->Fields(), n.index->Column());
    // An index whose column is gone is reported as a problem and skipped, and the check goes on
    // with the next index.
    if (col < 0) {
      problems->push_back("full-text index " + n.name + ": column " + n.index->Column() + " is gone");
      continue;
    }
    EngineStatus scan;
    // Verify receives a function that feeds it every record number with its column text. The scan
    // status is kept and checked after Verify returns, so a failed scan ends the check with that
    // error.
    n.index->Verify(
        [&](const std::function<void(uint32_t, const std::string&)>& each) {
          scan = file->ForEach([&](uint32_t recno, const RecordView& r) {
            each(recno, TextOf(r.Get(static_cast<size_t>(col))));
            return EngineStatus::Ok();
          });
        },
        problems);
    if (!scan.ok()) return scan;
  }
  return EngineStatus::Ok();
}

}  // namespace inxbld::dbengine::sql
