#include "dbengine/index/key_sorter.h"

#include <algorithm>

#include "dbengine/common/error_codes.h"
#include "dbengine/index/entry_sort.h"

namespace inxbld::dbengine::index {
namespace {

constexpr size_t kFanIn = 32;                // runs merged at once
constexpr size_t kMaxIoChunk = 1u << 20;     // largest read or write of the temporary files
constexpr size_t kMinReadBuffer = 64u << 10; // read buffer a run needs to merge well
constexpr size_t kSplitAt = 4096;            // entries from which the last buffer is sorted
                                             // on both threads

// The first eight bytes of an entry as a big-endian number (zero-padded when shorter), so
// that comparing prefixes agrees with memcmp.
inline uint64_t Prefix(const char* p, size_t n) {
  if (n >= 8) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return __builtin_bswap64(v);
  }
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
                     size_t budget, SortWorker* worker)
    : env_(env),
      prefix_(std::move(temp_prefix)),
      entry_size_(entry_size),
      budget_(budget),
      worker_(worker) {
  capacity_ = std::max<size_t>(16, budget / 2 / entry_size);
}

KeySorter::~KeySorter() {
  // A sort still running on the worker owns its buffer until it ends.
  if (worker_)
    for (Buffer& b : buffers_) worker_->Wait(b.ticket);
  for (auto& t : temp_) {
    if (!t) continue;
    t->file.reset();
    env_->DeleteFile(t->path);
  }
}

void KeySorter::Allocate(Buffer& b) {
  // Pages straight from the system: they become resident as entries reach them, so a small
  // sort holds little memory, and nothing is copied as the buffer fills.
  b.memory = platform::PageBuffer(capacity_ * entry_size_);
  b.data = b.memory.data();
  b.allocated = capacity_;
}

void KeySorter::Release(Buffer& b) {
  b.memory = platform::PageBuffer();
  b.data = nullptr;
  b.allocated = b.used = b.touched = 0;
}

uint64_t KeySorter::SortAsync(char* data, size_t count) {
  if (!worker_) {
    SortEntries(data, count, entry_size_);
    return 0;
  }
  const size_t e = entry_size_;
  return worker_->Submit([data, count, e] { SortEntries(data, count, e); });
}

EngineStatus KeySorter::MakeRoom() {
  Buffer& full = buffers_[filling_];
  if (full.allocated == 0) {
    Allocate(full);
    return EngineStatus::Ok();
  }
  full.touched = full.used;
  // Full: sorted beside us while the other buffer takes the next entries. What the other
  // buffer holds (sorted by now) becomes a run on disk first.
  full.ticket = SortAsync(full.data, full.used);
  Buffer& other = buffers_[1 - filling_];
  if (other.used > 0) {
    if (worker_) worker_->Wait(other.ticket);
    other.ticket = 0;
    EngineStatus s = WriteRun(other.data, other.used);
    if (!s.ok()) return s;
    other.used = 0;
  }
  filling_ = 1 - filling_;
  if (other.allocated == 0) return MakeRoom();
  return EngineStatus::Ok();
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

EngineStatus KeySorter::WriteRun(const char* data, size_t count) {
  if (!temp_[0]) {
    EngineStatus s = OpenTemp(0);
    if (!s.ok()) return s;
  }
  Temp& t = *temp_[0];
  const size_t bytes = count * entry_size_;
  const uint64_t start = t.size;
  for (size_t done = 0; done < bytes;) {
    const size_t n = std::min(kMaxIoChunk, bytes - done);
    platform::Status s = t.file->Write(t.size, data + done, n);
    if (!s.ok()) return IoError(s);
    t.size += n;
    done += n;
  }
  runs_.push_back(Run{start, count});
  ++runs_written_;
  return EngineStatus::Ok();
}

EngineStatus KeySorter::Merge(Temp* from, const std::vector<Run>& runs,
                              const std::vector<Range>& ranges, size_t read_budget,
                              const std::function<EngineStatus(const char*)>& out) {
  const size_t e = entry_size_;
  if (runs.empty() && ranges.size() == 1) {
    const char* p = ranges[0].data;
    for (size_t i = 0; i < ranges[0].count; ++i, p += e) {
      EngineStatus s = out(p);
      if (!s.ok()) return s;
    }
    return EngineStatus::Ok();
  }
  const size_t per_reader = std::clamp<size_t>(read_budget / std::max<size_t>(1, runs.size()) / e,
                                               1, std::max<size_t>(1, kMaxIoChunk / e));
  struct Source {
    const char* cur = nullptr;
    const char* end = nullptr;
    uint64_t offset = 0, remaining = 0;  // a run: entries not yet read into buf
    platform::PageBuffer buf;
  };
  std::vector<Source> sources;
  sources.reserve(runs.size() + ranges.size());
  auto refill = [&](Source& r) -> EngineStatus {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(r.remaining, per_reader));
    size_t got = 0;
    platform::Status s = from->file->Read(r.offset, n * e, r.buf.data(), &got);
    if (!s.ok()) return IoError(s);
    if (got != n * e)
      return EngineStatus::Error(code::kCorruptFile, "Sort file " + from->path + " is short.");
    r.offset += n * e;
    r.remaining -= n;
    r.cur = r.buf.data();
    r.end = r.cur + n * e;
    return EngineStatus::Ok();
  };
  for (const Run& run : runs) {
    if (run.count == 0) continue;
    Source r;
    r.offset = run.offset;
    r.remaining = run.count;
    r.buf = platform::PageBuffer(static_cast<size_t>(std::min<uint64_t>(run.count, per_reader)) * e);
    EngineStatus s = refill(r);
    if (!s.ok()) return s;
    sources.push_back(std::move(r));
  }
  for (const Range& m : ranges) {
    if (m.count == 0) continue;
    Source r;
    r.cur = m.data;
    r.end = m.data + m.count * e;
    sources.push_back(std::move(r));
  }
  // A binary min-heap of sources by their current entry; the prefix saves most memcmps.
  struct Node {
    uint64_t prefix;
    uint32_t source;
  };
  std::vector<Node> heap;
  for (size_t i = 0; i < sources.size(); ++i)
    heap.push_back(Node{Prefix(sources[i].cur, e), static_cast<uint32_t>(i)});
  auto less = [&](const Node& a, const Node& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    return e > 8 && std::memcmp(sources[a.source].cur + 8, sources[b.source].cur + 8, e - 8) < 0;
  };
  auto sift_down = [&](size_t i) {
    const size_t n = heap.size();
    const Node moving = heap[i];
    while (true) {
      size_t child = 2 * i + 1;
      if (child >= n) break;
      if (child + 1 < n && less(heap[child + 1], heap[child])) ++child;
      if (!less(heap[child], moving)) break;
      heap[i] = heap[child];
      i = child;
    }
    heap[i] = moving;
  };
  for (size_t i = heap.size() / 2; i-- > 0;) sift_down(i);
  while (!heap.empty()) {
    Source& src = sources[heap[0].source];
    EngineStatus s = out(src.cur);
    if (!s.ok()) return s;
    src.cur += e;
    if (src.cur == src.end) {
      if (src.remaining > 0) {
        s = refill(src);
        if (!s.ok()) return s;
      } else {
        heap[0] = heap.back();
        heap.pop_back();
        if (!heap.empty()) sift_down(0);
        continue;
      }
    }
    heap[0].prefix = Prefix(src.cur, e);
    sift_down(0);
  }
  return EngineStatus::Ok();
}

EngineStatus KeySorter::MergePasses(int* from, std::vector<Run>* runs) {
  while (runs->size() > kFanIn) {
    const int to = 1 - *from;
    EngineStatus s = OpenTemp(to);
    if (!s.ok()) return s;
    Temp& dst = *temp_[to];
    std::vector<Run> next;
    const size_t chunk_bytes = std::max(entry_size_, kMaxIoChunk / entry_size_ * entry_size_);
    platform::PageBuffer chunk(chunk_bytes);
    size_t filled = 0;
    auto flush = [&]() -> EngineStatus {
      platform::Status w = dst.file->Write(dst.size, chunk.data(), filled);
      if (!w.ok()) return IoError(w);
      dst.size += filled;
      filled = 0;
      return EngineStatus::Ok();
    };
    const size_t read_budget = budget_ > chunk_bytes ? budget_ - chunk_bytes : budget_ / 2;
    for (size_t g = 0; g < runs->size(); g += kFanIn) {
      std::vector<Run> group(runs->begin() + g, runs->begin() + std::min(runs->size(), g + kFanIn));
      Run merged{dst.size, 0};
      for (const Run& r : group) merged.count += r.count;
      s = Merge(temp_[*from].get(), group, {}, read_budget, [&](const char* p) -> EngineStatus {
        std::memcpy(chunk.data() + filled, p, entry_size_);
        filled += entry_size_;
        return filled >= chunk_bytes ? flush() : EngineStatus::Ok();
      });
      if (s.ok() && filled > 0) s = flush();
      if (!s.ok()) return s;
      next.push_back(merged);
    }
    *runs = std::move(next);
    *from = to;
  }
  return EngineStatus::Ok();
}

EngineStatus KeySorter::Drain(const std::function<EngineStatus(const char* entry)>& fn) {
  const size_t e = entry_size_;
  Buffer& last = buffers_[filling_];
  Buffer& other = buffers_[1 - filling_];
  // 1. The buffer being filled is sorted now, half of it on the worker when it is large.
  size_t split = 0;
  uint64_t half = 0;
  if (worker_ && last.used >= kSplitAt) {
    split = last.used / 2;
    half = SortAsync(last.data, split);
  }
  if (last.used > split) SortEntries(last.data + split * e, last.used - split, e);
  if (worker_) {
    worker_->Wait(half);
    worker_->Wait(other.ticket);
  }
  other.ticket = 0;
  std::vector<Range> ranges;
  if (other.used > 0) ranges.push_back(Range{other.data, other.used});
  if (split > 0) ranges.push_back(Range{last.data, split});
  if (last.used > split) ranges.push_back(Range{last.data + split * e, last.used - split});
  if (runs_.empty()) return Merge(nullptr, {}, ranges, 0, fn);

  // 2. With runs on disk the sorted buffers join the final merge only while the memory they
  //    hold leaves each run a fair read buffer; otherwise they become runs too and their
  //    memory goes to the read buffers.
  const size_t held = (std::max(last.touched, last.used) + std::max(other.touched, other.used)) * e;
  const size_t free = budget_ > held ? budget_ - held : 0;
  const size_t sources = runs_.size() + ranges.size();
  if (sources > kFanIn || free < runs_.size() * std::min(kMinReadBuffer, budget_ / sources)) {
    for (const Range& r : ranges) {
      EngineStatus s = WriteRun(r.data, r.count);
      if (!s.ok()) return s;
    }
    ranges.clear();
    Release(last);
    Release(other);
  }
  // 3. Merge passes until one merge takes the rest, then the final merge.
  int from = 0;
  std::vector<Run> runs = runs_;
  EngineStatus s = MergePasses(&from, &runs);
  if (!s.ok()) return s;
  const size_t read_budget = ranges.empty() ? budget_ : free;
  return Merge(temp_[from].get(), runs, ranges, read_budget, fn);
}

}  // namespace inxbld::dbengine::index
