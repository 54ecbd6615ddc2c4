// The live objects of one kind that the local engine hands out handles for (connections,
// tables, index orders, statements, result cursors), with the handles of that kind closed
// before, so that a second close can be told from a handle that never was.
//
// Promises: handles come from the engine's one counter and are unique across kinds; Get finds
// only open objects; pointers handed out by Get stay valid until that handle is closed.
// Thread safety: none; the engine's lock covers every call.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "dbengine/common/engine_status.h"

namespace inxbld::dbengine {

// Engine error 5018: handle is not an open object of the named kind.
inline EngineStatus NotAnOpenHandle(uint32_t handle, const char* kind) {
  return EngineStatus::Error(code::kInvalidHandle, "Handle " + std::to_string(handle) +
                                                       " is not an open " + kind + ".");
}

template <class Object>
class HandleTable {
 public:
  // kind: how errors name an object of the table ("table", "statement").
  explicit HandleTable(const char* kind) : kind_(kind) {}

  // The open object of handle; 5018 naming the kind when there is none.
  EngineStatus Get(uint32_t handle, Object** out) {
    auto it = open_.find(handle);
    if (it == open_.end()) return NotAnOpenHandle(handle, kind_);
    *out = &it->second;
    return EngineStatus::Ok();
  }
  bool IsOpen(uint32_t handle) const { return open_.count(handle) != 0; }
  bool WasClosed(uint32_t handle) const { return closed_.count(handle) != 0; }

  // handle must be new (from the engine's counter).
  void Add(uint32_t handle, Object object) { open_.emplace(handle, std::move(object)); }

  // Drops the object and remembers its handle as closed; 5018 when it is not open.
  EngineStatus Close(uint32_t handle) {
    if (open_.erase(handle) == 0) return NotAnOpenHandle(handle, kind_);
    closed_.insert(handle);
    return EngineStatus::Ok();
  }

  // The open handles whose objects satisfy pred, in handle order.
  template <class Pred>
  std::vector<uint32_t> Where(Pred pred) const {
    std::vector<uint32_t> handles;
    for (const auto& [handle, object] : open_)
      if (pred(object)) handles.push_back(handle);
    return handles;
  }

 private:
  const char* kind_;
  std::map<uint32_t, Object> open_;
  std::set<uint32_t> closed_;
};

}  // namespace inxbld::dbengine
