#include "dbengine/table/table_file.h"

#include <algorithm>
#include <cctype>

#include "dbengine/table/change_journal.h"
#include "dbengine/table/folder_sync.h"
#include "dbengine/index/sort_worker.h"
#include "dbengine/table/field_spec.h"

namespace inxbld::dbengine {

EngineStatus FromPlatform(const platform::Status& s, const std::string& what) {
  switch (s.code()) {
    case platform::kErrorFileNotFound:
    case platform::kErrorPathNotFound:
      return EngineStatus::Error(code::kFileNotFound, what + ": file not found. " + s.message());
    case platform::kErrorSharingViolation:
    case platform::kErrorLockViolation:
      return EngineStatus::Error(code::kTableInUse,
                                 what + ": the file is in use by another user or program. " +
                                     s.message());
    case platform::kErrorCrc:  // damaged data: an encrypted block failing its tag
      return EngineStatus::Error(code::kCorruptFile, what + ": " + s.message());
    default:
      return EngineStatus::Error(code::kIoError, what + ": " + s.ToString());
  }
}

namespace {

EngineStatus ReadExactly(platform::File* f, uint64_t at, size_t n, std::string* out,
                         size_t* got) {
  out->assign(n, '\0');
  platform::Status s = f->Read(at, n, out->data(), got);
  if (!s.ok()) return FromPlatform(s, "Reading " + f->Path());
  out->resize(*got);
  return EngineStatus::Ok();
}

}  // namespace

bool HasTableExtension(const std::string& path) {
  static constexpr char kExtension[] = ".ADT";
  constexpr size_t n = sizeof kExtension - 1;
  if (path.size() <= n) return false;
  const size_t name_start = path.find_last_of("/\\");
  if (name_start != std::string::npos && path.size() - name_start - 1 <= n) return false;
  for (size_t i = 0; i < n; ++i) {
    const char c = path[path.size() - n + i];
    if (std::toupper(static_cast<unsigned char>(c)) != kExtension[i]) return false;
  }
  return true;
}

namespace {

EngineStatus NotATableName(const std::string& path) {
  return EngineStatus::Error(code::kInvalidArgument,
                             "Table file " + path + " does not have the extension .ADT.");
}

}  // namespace

EngineStatus TableFile::Create(platform::Env* env, const std::string& path,
                               const std::vector<FieldDef>& fields) {
  if (!HasTableExtension(path)) return NotATableName(path);
  EngineStatus v = ValidateFields(fields);
  if (!v.ok()) return v;
  std::unique_ptr<platform::File> file;
  platform::Status s = env->OpenFile(path, platform::AccessMode::kReadWrite,
                                     platform::ShareMode::kExclusive,
                                     platform::Disposition::kCreateNew, &file);
  if (s.code() == platform::kErrorFileExists || s.code() == platform::kErrorAlreadyExists)
    return EngineStatus::Error(code::kTableExists, "Creating table " + path + ": the file exists.");
  if (!s.ok()) return FromPlatform(s, "Creating table " + path);
  const std::string header = EncodeHeader(LayOut(fields));
  s = file->Write(0, header.data(), header.size());
  if (s.ok()) s = file->Sync();
  if (s.ok()) {
    // A journal left beside a table of this name that is gone belongs to nothing now.
    const std::string journal = JournalPathFor(path);
    if (env->FileExists(journal)) env->DeleteFile(journal);
    // One folder sync keeps both the new table's name and the journal's removal.
    s = SyncFolderOf(env, path);
  }
  if (!s.ok()) {
    file.reset();
    env->DeleteFile(path);
    return FromPlatform(s, "Creating table " + path);
  }
  return EngineStatus::Ok();
}

EngineStatus TableFile::Open(platform::Env* env, const std::string& path,
                             platform::ShareMode share, bool read_only,
                             std::unique_ptr<TableFile>* out) {
  if (!HasTableExtension(path)) return NotATableName(path);
  std::unique_ptr<TableFile> t(new TableFile());
  t->path_ = path;
  t->read_only_ = read_only;
  platform::Status s = env->OpenFile(
      path, read_only ? platform::AccessMode::kRead : platform::AccessMode::kReadWrite, share,
      platform::Disposition::kOpenExisting, &t->file_);
  if (!s.ok()) return FromPlatform(s, "Opening table " + path);
  std::string fixed;
  size_t got = 0;
  EngineStatus e = ReadExactly(t->file_.get(), 0, kTableHeaderFixed, &fixed, &got);
  uint32_t length = 0;
  if (e.ok()) e = PeekHeaderLength(path, fixed, &length);
  std::string header;
  if (e.ok()) e = ReadExactly(t->file_.get(), 0, length, &header, &got);
  if (e.ok()) e = DecodeHeader(path, header, &t->header_);
  if (e.ok()) e = t->CheckSize();
  if (!e.ok()) return e;
  *out = std::move(t);
  return EngineStatus::Ok();
}

EngineStatus TableFile::CheckSize() {
  uint64_t size = 0;
  platform::Status s = file_->Size(&size);
  if (!s.ok()) return FromPlatform(s, "Reading " + path_);
  const uint64_t needed =
      uint64_t(header_.header_length) + uint64_t(header_.record_count) * header_.record_length;
  if (size < needed) {
    const uint64_t whole = size < header_.header_length
                               ? 0 : (size - header_.header_length) / header_.record_length;
    return EngineStatus::Error(code::kCorruptFile,
                               "Table file " + path_ + " is corrupt at record " +
                                   std::to_string(whole + 1) + ": file too short for " +
                                   std::to_string(header_.record_count) + " records.");
  }
  return EngineStatus::Ok();
}

EngineStatus TableFile::Refresh() {
  // Under an open change the update lock is held: the disk holds nothing newer.
  if (change_) return EngineStatus::Ok();
  std::string header;
  size_t got = 0;
  EngineStatus e = ReadExactly(file_.get(), 0, header_.header_length, &header, &got);
  TableHeader fresh;
  if (e.ok()) e = DecodeHeader(path_, header, &fresh);
  if (!e.ok()) return e;
  if (fresh.record_length != header_.record_length || fresh.fields.size() != header_.fields.size())
    return EngineStatus::Error(code::kCorruptFile,
                               "Table file " + path_ + " is corrupt at the header: it changed shape.");
  header_.record_count = fresh.record_count;
  return CheckSize();
}

EngineStatus TableFile::Read(uint32_t recno, std::vector<Value>* values, bool* deleted) {
  if (recno > header_.record_count) {
    // Another handle may have appended since the count was last read.
    EngineStatus e = Refresh();
    if (!e.ok()) return e;
  }
  if (recno < 1 || recno > header_.record_count)
    return EngineStatus::Error(code::kInvalidArgument,
                               "Record " + std::to_string(recno) + " is not in " + path_ + ".");
  std::string bytes;
  size_t got = 0;
  const auto marked = change_ ? change_->marks.find(recno) : std::map<uint32_t, std::string>::iterator();
  if (change_ && marked != change_->marks.end()) {
    bytes = marked->second;
    got = bytes.size();
  } else {
    EngineStatus e = ReadExactly(file_.get(), RecordOffset(recno), header_.record_length, &bytes, &got);
    if (!e.ok()) return e;
  }
  return DecodeRecord(path_, header_, recno, bytes, deleted, values);
}

EngineStatus TableFile::WriteCount(uint32_t count) {
  TableHeader h = header_;
  h.record_count = count;
  const std::string bytes = EncodeHeader(h);
  platform::Status s = file_->Write(0, bytes.data(), bytes.size());
  if (!s.ok()) return FromPlatform(s, "Writing " + path_);
  header_.record_count = count;
  return EngineStatus::Ok();
}

EngineStatus TableFile::Append(const std::vector<Value>& values, uint32_t* recno) {
  UpdateLock lock(this);  // refuses a read-only handle
  if (!lock.status().ok()) return lock.status();
  // The count on disk, not the one this handle last saw: another handle may have appended.
  // (Within a change this keeps the change's count.)
  EngineStatus e = Refresh();
  if (!e.ok()) return e;
  const uint32_t n = header_.record_count + 1;
  const std::string bytes = EncodeRecord(header_, false, values);
  platform::Status s = file_->Write(RecordOffset(n), bytes.data(), bytes.size());
  if (s.ok() && !change_) s = file_->Sync();  // the record is there before the count names it
  if (!s.ok()) return FromPlatform(s, "Writing " + path_);
  if (change_) {
    header_.record_count = n;
  } else {
    e = WriteCount(n);
    if (!e.ok()) return e;
  }
  *recno = n;
  return EngineStatus::Ok();
}

EngineStatus TableFile::MarkDeleted(uint32_t recno) {
  std::vector<Value> values;
  bool deleted = false;
  EngineStatus e = Read(recno, &values, &deleted);
  if (!e.ok() || deleted) return e;
  const std::string bytes = EncodeRecord(header_, true, values);
  if (change_ && recno <= change_->committed_count) {
    change_->marks[recno] = bytes;
    return EngineStatus::Ok();
  }
  // Past the count on disk (or without a change): nothing a reader relies on is overwritten.
  platform::Status s = file_->Write(RecordOffset(recno), bytes.data(), bytes.size());
  return s.ok() ? EngineStatus::Ok() : FromPlatform(s, "Writing " + path_);
}

void TableFile::BeginChange() {
  change_.emplace(Change{header_.record_count, {}});
}

bool TableFile::ChangeRewritesRecords() const { return change_ && !change_->marks.empty(); }

EngineStatus TableFile::ChangeOriginals(std::vector<index::SavedBytes>* out) {
  out->clear();
  std::string bytes;
  size_t got = 0;
  EngineStatus e = ReadExactly(file_.get(), 0, header_.header_length, &bytes, &got);
  if (!e.ok()) return e;
  out->push_back({0, bytes});
  if (!change_) return EngineStatus::Ok();
  for (const auto& [recno, marked] : change_->marks) {
    e = ReadExactly(file_.get(), RecordOffset(recno), header_.record_length, &bytes, &got);
    if (!e.ok()) return e;
    out->push_back({RecordOffset(recno), bytes});
  }
  return EngineStatus::Ok();
}

EngineStatus TableFile::WriteChange() {
  if (!change_) return EngineStatus::Ok();
  const Change change = std::move(*change_);
  change_.reset();
  const uint32_t count = header_.record_count;
  platform::Status s;
  for (const auto& [recno, marked] : change.marks) {
    s = file_->Write(RecordOffset(recno), marked.data(), marked.size());
    if (!s.ok()) break;
  }
  EngineStatus e = s.ok() ? EngineStatus::Ok() : FromPlatform(s, "Writing " + path_);
  if (e.ok() && count != change.committed_count) e = WriteCount(count);
  if (e.ok()) e = Sync();
  if (!e.ok()) header_.record_count = change.committed_count;
  return e;
}

void TableFile::DropChange() {
  if (!change_) return;
  header_.record_count = change_->committed_count;
  change_.reset();
}

EngineStatus TableFile::Restore(const std::vector<index::SavedBytes>& saved) {
  DropChange();
  for (const index::SavedBytes& b : saved) {
    platform::Status s = file_->Write(b.offset, b.bytes.data(), b.bytes.size());
    if (!s.ok()) return FromPlatform(s, "Writing " + path_);
  }
  EngineStatus e = Sync();
  return e.ok() ? Refresh() : e;
}

EngineStatus TableFile::LockUpdates() {
  if (read_only_)
    return EngineStatus::Error(code::kInvalidArgument, "Table " + path_ + " is open read-only.");
  if (update_depth_ == 0) {
    platform::Status s = file_->LockRange(kUpdateLockOffset, 1, /*wait=*/true);
    if (!s.ok()) return FromPlatform(s, "Locking " + path_ + " for an update");
  }
  ++update_depth_;
  return EngineStatus::Ok();
}

void TableFile::UnlockUpdates() {
  if (update_depth_ > 0 && --update_depth_ == 0) file_->UnlockRange(kUpdateLockOffset, 1);
}

EngineStatus TableFile::Sync() {
  if (read_only_) return EngineStatus::Ok();
  platform::Status s = file_->Sync();
  return s.ok() ? EngineStatus::Ok() : FromPlatform(s, "Syncing " + path_);
}

namespace {

// One record of a scan, straight from the scan's read buffer: fields are decoded when asked
// for. Valid during one visit.
class ScannedRecord : public RecordView {
 public:
  explicit ScannedRecord(const TableHeader* header) : header_(header) {}
  void Point(const char* bytes) { bytes_ = bytes; }
  const std::vector<FieldDef>& Fields() const override { return header_->fields; }
  Value Get(size_t field) const override {
    Value v;
    DecodeField(*header_, field, bytes_, &v);
    return v;
  }
  void GetInto(size_t field, Value* out) const override {
    DecodeField(*header_, field, bytes_, out);
  }

 private:
  const TableHeader* header_;
  const char* bytes_ = nullptr;
};

constexpr size_t kScanChunk = 128u << 10;  // bytes of records read at once by a scan

// One chunk of a large scan: its records as read, and what their checks found (made on the
// helper thread while the chunk before is visited).
struct CheckedChunk {
  uint64_t first = 0;  // record number of its first record
  size_t count = 0;    // records
  size_t got = 0;      // bytes read
  platform::Status read;
  std::unique_ptr<char[]> bytes;
  std::vector<char> deleted;  // per record
  size_t first_bad = 0;       // the first record failing its checks; count when none
  EngineStatus bad;           // its error
};

void CheckChunk(const std::string& path, const TableHeader& h, CheckedChunk* c) {
  const size_t length = h.record_length;
  c->deleted.assign(c->count, 0);
  c->first_bad = c->count;
  for (size_t i = 0; i < c->count; ++i) {
    const size_t size = std::min(length, c->got > i * length ? c->got - i * length : 0);
    bool deleted = false;
    EngineStatus e = CheckRecord(path, h, static_cast<uint32_t>(c->first + i),
                                 c->bytes.get() + i * length, size, &deleted);
    if (!e.ok()) {
      c->first_bad = i;
      c->bad = std::move(e);
      return;
    }
    c->deleted[i] = deleted;
  }
}

}  // namespace

EngineStatus TableFile::ScanWithHelper(
    const std::function<EngineStatus(uint32_t, const RecordView&)>& visit) {
  // Two chunks in turn: while one is visited here, the next has been read (here, so that
  // file access keeps its order) and is checked on the helper thread.
  const uint32_t count = header_.record_count;
  const size_t length = header_.record_length;
  const size_t per_chunk = std::max<size_t>(1, kScanChunk / length);
  CheckedChunk chunks[2];
  // The thread comes from the process's Env: the Env a table was opened through need not
  // outlive the open (encrypted tables reopen through one of their own).
  index::SortWorker helper(platform::Env::Default());  // after the chunks: joined before they go
  uint64_t tickets[2] = {0, 0};
  auto start = [&](int which, uint64_t first) {
    CheckedChunk& c = chunks[which];
    c.first = first;
    c.count = static_cast<size_t>(std::min<uint64_t>(per_chunk, count - first + 1));
    if (!c.bytes) c.bytes.reset(new char[per_chunk * length]);
    c.got = 0;
    c.read = file_->Read(RecordOffset(static_cast<uint32_t>(first)), c.count * length,
                         c.bytes.get(), &c.got);
    tickets[which] =
        c.read.ok() ? helper.Submit([this, &c] { CheckChunk(path_, header_, &c); }) : 0;
  };
  ScannedRecord view(&header_);
  start(0, 1);
  for (int k = 0;; k = 1 - k) {
    CheckedChunk& cur = chunks[k];
    const uint64_t after = cur.first + cur.count;
    if (after <= count) start(1 - k, after);
    if (!cur.read.ok()) return FromPlatform(cur.read, "Reading " + path_);
    helper.Wait(tickets[k]);
    for (size_t i = 0; i < cur.count; ++i) {
      if (i == cur.first_bad) return cur.bad;
      if (cur.deleted[i]) continue;
      view.Point(cur.bytes.get() + i * length);
      EngineStatus e = visit(static_cast<uint32_t>(cur.first + i), view);
      if (!e.ok()) return e;
    }
    if (after > count) return EngineStatus::Ok();
  }
}

EngineStatus TableFile::ForEach(
    const std::function<EngineStatus(uint32_t, const RecordView&)>& visit) {
  // Records are read a large chunk at a time and checked one by one (as Read checks them);
  // a record marked deleted within an open change is taken from the change.
  const uint32_t count = header_.record_count;
  const size_t length = header_.record_length;
  const size_t per_chunk = std::max<size_t>(1, kScanChunk / length);
  // Large scans check records on a helper thread; deleted marks of an open change are only
  // known here, so such scans check as they go.
  if (count > per_chunk && !(change_ && !change_->marks.empty()))
    return ScanWithHelper(visit);
  std::unique_ptr<char[]> chunk(new char[std::min<size_t>(per_chunk, count) * length + 1]);
  ScannedRecord view(&header_);
  for (uint64_t first = 1; first <= count;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(per_chunk, count - first + 1));
    size_t got = 0;
    platform::Status ps =
        file_->Read(RecordOffset(static_cast<uint32_t>(first)), n * length, chunk.get(), &got);
    if (!ps.ok()) return FromPlatform(ps, "Reading " + path_);
    for (size_t i = 0; i < n; ++i) {
      const uint32_t recno = static_cast<uint32_t>(first + i);
      const char* bytes = chunk.get() + i * length;
      size_t size = std::min(length, got > i * length ? got - i * length : 0);
      if (change_ && !change_->marks.empty()) {
        const auto marked = change_->marks.find(recno);
        if (marked != change_->marks.end()) {
          bytes = marked->second.data();
          size = marked->second.size();
        }
      }
      bool deleted = false;
      EngineStatus e = CheckRecord(path_, header_, recno, bytes, size, &deleted);
      if (!e.ok()) return e;
      if (deleted) continue;
      view.Point(bytes);
      e = visit(recno, view);
      if (!e.ok()) return e;
    }
    first += n;
  }
  return EngineStatus::Ok();
}

}  // namespace inxbld::dbengine
