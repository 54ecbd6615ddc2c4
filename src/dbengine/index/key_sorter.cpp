#include "dbengine/index/key_sorter.h"

#include <algorithm>
#include <cstring>

#include "dbengine/engine_codes.h"

namespace inxbld::dbengine::index {
namespace {

constexpr size_t kFanIn = 32;                // runs merged at once
constexpr size_t kMaxIoChunk = 1u << 20;     // largest read or write buffer

uint64_t Prefix(const char* p, size_t n) {
  uint64_t v = 0;
  for (size_t i = 0; i < 8; ++i) v = v << 8 | (i < n ? uint8_t(p[i]) : 0);
  return v;
}

EngineStatus IoError(const platform::Status& s) {
  return EngineStatus::Error(code::kIoError, "Sorting index keys failed: " + s.message());
}

}  // namespace

struct KeySorter::Temp {
  std::string path;
  std::unique_ptr<platform::File> file;
  uint64_t size = 0;
};

KeySorter::KeySorter(platform::Env* env, std::string temp_prefix, size_t entry_size,
                     size_t budget)
    : env_(env), prefix_(std::move(temp_prefix)), entry_size_(entry_size), budget_(budget) {
  capacity_ = std::max<size_t>(16, budget / (entry_size + sizeof(Slot)));
}

KeySorter::~KeySorter() {
  for (auto& t : temp_) {
    if (!t) continue;
    t->file.reset();
    env_->DeleteFile(t->path);
  }
}

EngineStatus KeySorter::Add(const char* entry) {
  if (used_ == capacity_) {
    EngineStatus s = Spill();
    if (!s.ok()) return s;
  }
  if (buffer_.empty()) buffer_.resize(capacity_ * entry_size_);
  std::memcpy(buffer_.data() + used_ * entry_size_, entry, entry_size_);
  ++used_;
  ++total_;
  return EngineStatus::Ok();
}

void KeySorter::SortBuffer() {
  slots_.resize(used_);
  const char* base = buffer_.data();
  const size_t e = entry_size_;
  for (size_t i = 0; i < used_; ++i)
    slots_[i] = Slot{Prefix(base + i * e, e), static_cast<uint32_t>(i)};
  std::sort(slots_.begin(), slots_.end(), [base, e](const Slot& a, const Slot& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    return e > 8 && std::memcmp(base + a.index * e + 8, base + b.index * e + 8, e - 8) < 0;
  });
}

EngineStatus KeySorter::OpenTemp(int which) {
  if (temp_[which]) {
    temp_[which]->size = 0;
    platform::Status s = temp_[which]->file->Truncate(0);
    return s.ok() ? EngineStatus::Ok() : IoError(s);
  }
  auto t = std::make_unique<Temp>();
  t->path = prefix_ + ".s" + std::to_string(which);
  platform::Status s = env_->OpenFile(t->path, platform::AccessMode::kReadWrite,
                                      platform::ShareMode::kExclusive,
                                      platform::Disposition::kCreateAlways, &t->file);
  if (!s.ok()) return IoError(s);
  temp_[which] = std::move(t);
  return EngineStatus::Ok();
}

EngineStatus KeySorter::Spill() {
  if (!temp_[0]) {
    EngineStatus s = OpenTemp(0);
    if (!s.ok()) return s;
  }
  SortBuffer();
  Temp& t = *temp_[0];
  const size_t per_chunk = std::max<size_t>(1, kMaxIoChunk / entry_size_);
  std::string chunk;
  chunk.reserve(std::min(used_, per_chunk) * entry_size_);
  runs_.push_back(Run{t.size, used_});
  for (size_t i = 0; i < used_; ++i) {
    chunk.append(buffer_.data() + slots_[i].index * entry_size_, entry_size_);
    if (chunk.size() >= per_chunk * entry_size_ || i + 1 == used_) {
      platform::Status s = t.file->Write(t.size, chunk.data(), chunk.size());
      if (!s.ok()) return IoError(s);
      t.size += chunk.size();
      chunk.clear();
    }
  }
  used_ = 0;
  ++runs_written_;
  return EngineStatus::Ok();
}

EngineStatus KeySorter::MergeRuns(Temp& from, const std::vector<Run>& runs,
                                  const std::function<EngineStatus(const char*)>& out) {
  const size_t e = entry_size_;
  const size_t per_reader =
      std::clamp<size_t>(budget_ / (runs.size() + 1) / e, 1, std::max<size_t>(1, kMaxIoChunk / e));
  struct Reader {
    uint64_t offset, remaining;  // entries not yet loaded into buf
    std::vector<char> buf;
    size_t pos = 0, have = 0;  // entries in buf
  };
  std::vector<Reader> readers(runs.size());
  auto refill = [&](Reader& r) -> EngineStatus {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(r.remaining, per_reader));
    r.buf.resize(n * e);
    size_t got = 0;
    platform::Status s = from.file->Read(r.offset, n * e, r.buf.data(), &got);
    if (!s.ok()) return IoError(s);
    if (got != n * e)
      return EngineStatus::Error(code::kCorruptFile, "Sort file " + from.path + " is short.");
    r.offset += n * e;
    r.remaining -= n;
    r.pos = 0;
    r.have = n;
    return EngineStatus::Ok();
  };
  std::vector<size_t> heap;  // reader indices, min-heap by current entry
  auto current = [&](size_t i) { return readers[i].buf.data() + readers[i].pos * e; };
  auto greater = [&](size_t a, size_t b) { return std::memcmp(current(a), current(b), e) > 0; };
  for (size_t i = 0; i < runs.size(); ++i) {
    readers[i].offset = runs[i].offset;
    readers[i].remaining = runs[i].count;
    if (runs[i].count == 0) continue;
    EngineStatus s = refill(readers[i]);
    if (!s.ok()) return s;
    heap.push_back(i);
  }
  std::make_heap(heap.begin(), heap.end(), greater);
  while (!heap.empty()) {
    std::pop_heap(heap.begin(), heap.end(), greater);
    const size_t i = heap.back();
    EngineStatus s = out(current(i));
    if (!s.ok()) return s;
    Reader& r = readers[i];
    if (++r.pos == r.have) {
      if (r.remaining == 0) {
        heap.pop_back();
        continue;
      }
      s = refill(r);
      if (!s.ok()) return s;
    }
    std::push_heap(heap.begin(), heap.end(), greater);
  }
  return EngineStatus::Ok();
}

EngineStatus KeySorter::Drain(const std::function<EngineStatus(const char* entry)>& fn) {
  if (runs_.empty()) {
    SortBuffer();
    for (size_t i = 0; i < used_; ++i) {
      EngineStatus s = fn(buffer_.data() + slots_[i].index * entry_size_);
      if (!s.ok()) return s;
    }
    return EngineStatus::Ok();
  }
  if (used_ > 0) {
    EngineStatus s = Spill();
    if (!s.ok()) return s;
  }
  buffer_.clear();
  buffer_.shrink_to_fit();
  slots_.clear();
  slots_.shrink_to_fit();
  // Merge passes until at most kFanIn runs remain, alternating between the two files.
  int from = 0;
  std::vector<Run> runs = runs_;
  while (runs.size() > kFanIn) {
    const int to = 1 - from;
    EngineStatus s = OpenTemp(to);
    if (!s.ok()) return s;
    Temp& dst = *temp_[to];
    std::vector<Run> next;
    std::string chunk;
    const size_t chunk_bytes = std::max(entry_size_, kMaxIoChunk / entry_size_ * entry_size_);
    auto flush = [&]() -> EngineStatus {
      platform::Status w = dst.file->Write(dst.size, chunk.data(), chunk.size());
      if (!w.ok()) return IoError(w);
      dst.size += chunk.size();
      chunk.clear();
      return EngineStatus::Ok();
    };
    for (size_t g = 0; g < runs.size(); g += kFanIn) {
      std::vector<Run> group(runs.begin() + g, runs.begin() + std::min(runs.size(), g + kFanIn));
      Run merged{dst.size, 0};
      for (const Run& r : group) merged.count += r.count;
      s = MergeRuns(*temp_[from], group, [&](const char* p) -> EngineStatus {
        chunk.append(p, entry_size_);
        return chunk.size() >= chunk_bytes ? flush() : EngineStatus::Ok();
      });
      if (s.ok() && !chunk.empty()) s = flush();
      if (!s.ok()) return s;
      next.push_back(merged);
    }
    runs = std::move(next);
    from = to;
  }
  return MergeRuns(*temp_[from], runs, fn);
}

}  // namespace inxbld::dbengine::index
