/*
 * Simulates power loss on top of a real Env. It keeps a table of normalized paths, each recording
 * which file node the name points to now and as of its folder's last sync, and per node the bytes
 * of that node's last successful sync. File wrappers count each disk change as a step and report
 * synced contents. OpenFile, DeleteFile, MoveFile and SyncFolder forward to the target, then
 * update the table under mu_. LosePowerLocked reads the disk, works out each durable name's
 * surviving bytes through Survivor, deletes every tracked regular file and writes back only the
 * survivors.
 */
#include "platform/power_loss_env.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

namespace inxbld::platform {
namespace {

namespace fs = std::filesystem;

// Table key: lexical normalisation only, without touching the file system, so two different
// spellings that reach one file through a symlink give different keys.
std::string Normal(const std::string& path) {
  return fs::path(path).lexically_normal().generic_string();
}

// Matched in SyncFolder against the normalised folder path.
std::string FolderOf(const std::string& normal_path) {
  return fs::path(normal_path).parent_path().generic_string();
}

// The whole file at path as the disk holds it now; empty when it cannot be read.
std::string ReadDisk(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives an empty stream and therefore an empty string.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes the file at path straight to the disk, past any share mode a handle of the process
// may still claim. Aborts when it cannot: a loss that cannot be made would make every check
// after it meaningless.
void WriteDisk(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // The stream is checked after close, so a failure while flushing also aborts.
  if (!out) std::abort();
}

// Reads all of an open file.
Status ReadWhole(File* file, std::string* out) {
  uint64_t size = 0;
  Status s = file->Size(&size);
  if (!s.ok()) return s;
  out->assign(size, '\0');
  size_t got = 0;
  s = file->Read(0, out->size(), out->data(), &got);
  // If the file shrank after Size was taken, the text is cut to the bytes actually read.
  out->resize(got);
  return s;
}

class PowerLossFile : public File {
 public:
  PowerLossFile(PowerLossEnv* env, int node, std::unique_ptr<File> base)
      : env_(env), node_(node), base_(std::move(base)) {}

  Status Read(uint64_t offset, size_t n, char* buf, size_t* read) override {
    return base_->Read(offset, n, buf, read);
  }
  Status Write(uint64_t offset, const char* data, size_t n) override {
    // The step is counted before the write is forwarded, so a loss armed for this step happens
    // before the write reaches the disk.
    env_->TEST_Step();
    return base_->Write(offset, data, n);
  }
  Status Append(const char* data, size_t n) override {
    env_->TEST_Step();
    return base_->Append(data, n);
  }
  Status Sync() override {
    env_->TEST_Step();
    Status s = base_->Sync();
    std::string bytes;
    // After a successful sync, the whole file is read back and recorded as this node's durable
    // bytes. If that read fails, the previous synced bytes stay, but Sync still returns the base's
    // success.
    if (s.ok() && ReadWhole(base_.get(), &bytes).ok()) env_->TEST_Synced(node_, std::move(bytes));
    return s;
  }
  Status Size(uint64_t* size) override { return base_->Size(size); }
  Status Truncate(uint64_t size) override {
    env_->TEST_Step();
    return base_->Truncate(size);
  }
  const std::string& Path() const override { return base_->Path(); }
  Status LockRange(uint64_t offset, uint64_t length, bool wait) override {
    return base_->LockRange(offset, length, wait);
  }
  Status UnlockRange(uint64_t offset, uint64_t length) override {
    return base_->UnlockRange(offset, length);
  }

 private:
  PowerLossEnv* env_;
  const int node_;
  std::unique_ptr<File> base_;
};

}  // namespace

// A page size of 0 becomes 1. The random state is derived from seed, so equal seeds repeat the
// same torn-page choices.
PowerLossEnv::PowerLossEnv(Mode mode, uint32_t seed, uint32_t page_size, Env* target)
    : EnvWrapper(target),
      mode_(mode),
      page_size_(std::max<uint32_t>(page_size, 1)),
      random_state_(seed * 0x9E3779B97F4A7C15ull + 1) {}

PowerLossEnv::~PowerLossEnv() = default;

void PowerLossEnv::LoseAtStep(int n, std::function<void()> then) {
  std::lock_guard<std::mutex> lock(mu_);
  // n counts from the current step: with steps_ at 7, n 1 arms step 8. A value of 0 is never
  // matched, because steps_ is incremented before each comparison.
  lose_at_ = n == 0 ? 0 : steps_ + n;
  then_ = std::move(then);
}

int PowerLossEnv::Steps() const {
  std::lock_guard<std::mutex> lock(mu_);
  return steps_;
}

void PowerLossEnv::LosePower() {
  std::lock_guard<std::mutex> lock(mu_);
  LosePowerLocked();
}

void PowerLossEnv::TEST_Step() {
  std::lock_guard<std::mutex> lock(mu_);
  StepLocked();
}

void PowerLossEnv::TEST_Synced(int node, std::string bytes) {
  std::lock_guard<std::mutex> lock(mu_);
  synced_[node] = std::move(bytes);
}

void PowerLossEnv::StepLocked() {
  // Every step is counted, even when no loss is armed.
  if (++steps_ != lose_at_) return;
  LosePowerLocked();
  // then_ runs while mu_ is held, so it cannot call back into this Env without deadlocking on the
  // non-recursive mutex.
  if (then_) then_();
  std::abort();  // `then` must end the process: the step after a power loss never happens
}

// The first time a path is seen, an existing regular file gets a new node that is both current and
// durable, with its present bytes as its synced bytes; otherwise both stay -1. The returned
// reference stays valid across later insertions into the std::map, which MoveFile depends on.
PowerLossEnv::Name& PowerLossEnv::MeetLocked(const std::string& path) {
  const std::string key = Normal(path);
  auto it = names_.find(key);
  if (it != names_.end()) return it->second;
  Name name;
  name.folder = FolderOf(key);
  std::error_code ec;
  // The error_code overload keeps a missing or unreadable path from throwing.
  if (fs::is_regular_file(key, ec)) {
    name.current = name.durable = next_node_++;
    synced_[name.current] = ReadDisk(key);
  }
  return names_.emplace(key, name).first->second;
}

Status PowerLossEnv::OpenFile(const std::string& path, AccessMode access, ShareMode share,
                              Disposition disposition, std::unique_ptr<File>* out) {
  std::lock_guard<std::mutex> lock(mu_);
  Name& name = MeetLocked(path);
  // kOpenAlways counts as creating only when the name currently points to no file.
  const bool creates = disposition == Disposition::kCreateAlways ||
                       disposition == Disposition::kCreateNew ||
                       (disposition == Disposition::kOpenAlways && name.current < 0);
  // The step comes before the target opens the file, so a loss armed here leaves it uncreated.
  if (creates) StepLocked();
  std::unique_ptr<File> base;
  Status s = target()->OpenFile(path, access, share, disposition, &base);
  if (!s.ok()) return s;
  // A node is assigned only after the open succeeds. Its synced bytes start empty, so if the
  // folder was synced, a loss before the file's first sync leaves it empty.
  if (name.current < 0) {
    name.current = next_node_++;
    synced_[name.current] = std::string();  // a new file's bytes are durable once synced
  }
  *out = std::make_unique<PowerLossFile>(this, name.current, std::move(base));
  return s;
}

Status PowerLossEnv::DeleteFile(const std::string& path) {
  std::lock_guard<std::mutex> lock(mu_);
  Name& name = MeetLocked(path);
  StepLocked();
  Status s = target()->DeleteFile(path);
  // Only the current pointer is cleared; the durable one stays, so a loss brings the file back.
  if (s.ok()) name.current = -1;
  return s;
}

Status PowerLossEnv::MoveFile(const std::string& from, const std::string& to) {
  std::lock_guard<std::mutex> lock(mu_);
  Name& source = MeetLocked(from);
  Name& target_name = MeetLocked(to);
  StepLocked();
  Status s = target()->MoveFile(from, to);
  if (s.ok()) {
    // The node moves with the rename, so its synced bytes follow it to the new name.
    target_name.current = source.current;
    source.current = -1;
  }
  return s;
}

Status PowerLossEnv::SyncFolder(const std::string& path) {
  std::lock_guard<std::mutex> lock(mu_);
  StepLocked();
  Status s = target()->SyncFolder(path);
  if (!s.ok()) return s;
  const std::string folder = Normal(path);
  // Only names whose recorded folder is exactly this normalised path become durable; names in
  // subfolders are unaffected.
  for (auto& [key, name] : names_)
    if (name.folder == folder) name.durable = name.current;
  return s;
}

std::string PowerLossEnv::Survivor(int node, const std::string& now) {
  // operator[] treats a node with no recorded sync as having empty synced bytes.
  const std::string& synced = synced_[node];
  if (mode_ == Mode::kDropUnsynced) return synced;
  auto coin = [this] {
    // Advances the 64-bit state by multiply-and-add and takes bit 33 as the coin.
    random_state_ = random_state_ * 6364136223846793005ull + 1442695040888963407ull;
    return (random_state_ >> 33) & 1;
  };
  std::string out = synced;
  const size_t end = std::max(synced.size(), now.size());
  // Worked case with page size 4, synced "AAAA" and now "AAAABBBBCC": page 0 matches and is
  // skipped. If page 4 is dropped and page 8 kept, out is zero-filled to 10 bytes, giving AAAA,
  // four zero bytes, then CC.
  for (size_t at = 0; at < end; at += page_size_) {
    const size_t n_old = at < synced.size() ? std::min<size_t>(page_size_, synced.size() - at) : 0;
    const size_t n_new = at < now.size() ? std::min<size_t>(page_size_, now.size() - at) : 0;
    // Pages with no new bytes lie past the current end; a shortening is handled once, by the coin
    // below.
    if (n_new == 0 || (n_old == n_new && synced.compare(at, n_old, now, at, n_new) == 0)) continue;
    if (!coin()) continue;
    if (out.size() < at + n_new) out.resize(at + n_new, '\0');
    out.replace(at, n_new, now, at, n_new);
  }
  // A second coin decides whether a shortening survives; if it does not, out keeps at least the
  // synced length.
  if (now.size() < synced.size() && coin()) out.resize(now.size());
  return out;
}

void PowerLossEnv::LosePowerLocked() {
  // What each file holds now, read before anything is rewound.
  std::map<int, std::string> now;
  // All current contents are read before anything is removed, because after a rename one name's
  // current node may be another name's durable node.
  for (const auto& [key, name] : names_)
    if (name.current >= 0) now[name.current] = ReadDisk(key);
  std::map<std::string, std::string> survivors;
  for (const auto& [key, name] : names_) {
    // A name with no durable file gets no survivor, so after the removals below it stays absent.
    if (name.durable < 0) continue;
    auto it = now.find(name.durable);
    // A file deleted since its last sync lost nothing but its name.
    survivors[key] = Survivor(name.durable, it != now.end() ? it->second : synced_[name.durable]);
  }
  for (auto& [key, name] : names_) {
    std::error_code ec;
    // Every tracked regular file is removed, including those about to be rewritten, so names
    // created or renamed to since the last folder sync disappear.
    if (fs::is_regular_file(key, ec)) fs::remove(key, ec);
    name.current = name.durable;
  }
  for (const auto& [key, bytes] : survivors) {
    WriteDisk(key, bytes);
    // The surviving bytes become the synced state, so a later loss starts from this state.
    synced_[names_[key].durable] = bytes;
  }
}

}  // namespace inxbld::platform
