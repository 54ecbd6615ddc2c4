// PowerLossEnv: an Env for tests that simulates the machine losing power. It forwards every
// call to a real Env (files stay real) and remembers what a power loss would keep:
//  * per file, followed across renames: its bytes as of its last File::Sync;
//  * per folder: which of its file names exist as of its last SyncFolder. A file created,
//    renamed or deleted since then is a change of the folder that is not durable yet.
// Files and folders the Env finds already there when it first meets a path count as durable.
//
// LosePower() puts the disk into the state a power loss leaves: every name the folders did not
// make durable is gone again (a deleted or renamed file comes back under its durable name),
// and every file holds what it held at its last sync:
//  * Mode::kDropUnsynced: unsynced writes, appends and truncations are all dropped;
//  * Mode::kTornPages: each page (page_size bytes from offset 0) that differs from its synced
//    bytes keeps its new bytes or its old ones, chosen by a generator seeded with seed; an
//    unsynced truncation is kept or dropped the same way. A kept page past the synced end of
//    a file leaves zeros in the pages before it that were dropped.
//
// Steps: every call that changes the disk is a step (File::Write, Append, Truncate, Sync;
// OpenFile when it creates or truncates a file; DeleteFile; MoveFile; SyncFolder). LoseAtStep
// arms a power loss just before step n: the loss is made, then `then` runs; it must end the
// process (a test runs the change in a child it forks for this), so step n never happens.
//
// Files opened through the Env must not outlive it. After an in-process LosePower, files still
// open hold the state before the loss: close them first. Only regular files are tracked;
// folders created or deleted through the Env are taken as durable at once.
//
// Thread safety: all methods may be called from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/env_wrapper.h"

namespace inxbld::platform {

class PowerLossEnv : public EnvWrapper {
 public:
  enum class Mode { kDropUnsynced, kTornPages };

  // target must outlive the PowerLossEnv; the process's real Env by default.
  explicit PowerLossEnv(Mode mode = Mode::kDropUnsynced, uint32_t seed = 1,
                        uint32_t page_size = 512, Env* target = Env::Default());
  ~PowerLossEnv() override;

  // Arms a power loss just before disk-changing step n (1: the next one); then must not
  // return. n 0 disarms.
  void LoseAtStep(int n, std::function<void()> then);
  // Disk-changing steps seen so far.
  int Steps() const;

  // Rewinds every file and folder the Env has met to its durable state (see above). Afterwards
  // that state is the durable one, and the Env may be used on.
  void LosePower();

  // --- overrides -----------------------------------------------------------------------------
  Status OpenFile(const std::string& path, AccessMode access, ShareMode share,
                  Disposition disposition, std::unique_ptr<File>* out) override;
  Status DeleteFile(const std::string& path) override;
  Status MoveFile(const std::string& from, const std::string& to) override;
  Status SyncFolder(const std::string& path) override;

  // Used by the files it opened: one step before each of their changes, and the bytes a sync
  // made durable.
  void TEST_Step();
  void TEST_Synced(int node, std::string bytes);

 private:
  // Where a name points: a file (node) now and as of the folder's last sync; -1 for none.
  struct Name {
    std::string folder;
    int current = -1;
    int durable = -1;
  };

  Name& MeetLocked(const std::string& path);
  void StepLocked();
  void LosePowerLocked();
  // The bytes node keeps through the loss, now being what it holds before it.
  std::string Survivor(int node, const std::string& now);

  const Mode mode_;
  const uint32_t page_size_;
  uint64_t random_state_;
  mutable std::mutex mu_;
  std::map<std::string, Name> names_;
  std::map<int, std::string> synced_;  // node -> bytes as of its last sync
  int next_node_ = 0;
  int steps_ = 0;
  int lose_at_ = 0;
  std::function<void()> then_;
};

}  // namespace inxbld::platform
