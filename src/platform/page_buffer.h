// A large buffer of memory pages taken straight from the operating system. Its pages become
// resident only as they are first written and go back to the system as soon as the buffer is
// freed, so the memory a process holds follows what its large buffers really use, whatever
// the C library's allocator would keep cached (sort buffers of index builds are the users).
//
// Contents start zeroed. When the system refuses the mapping the buffer comes from the
// ordinary allocator instead (std::bad_alloc when that fails too).
// Thread safety: a PageBuffer is a plain owned object; distinct buffers are independent.
#pragma once

#include <cstddef>

namespace inxbld::platform {

class PageBuffer {
 public:
  PageBuffer() = default;
  explicit PageBuffer(size_t bytes);
  ~PageBuffer();
  PageBuffer(PageBuffer&& other) noexcept;
  PageBuffer& operator=(PageBuffer&& other) noexcept;
  PageBuffer(const PageBuffer&) = delete;
  PageBuffer& operator=(const PageBuffer&) = delete;

  char* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  void Free();

  char* data_ = nullptr;
  size_t size_ = 0;
  bool mapped_ = false;
};

}  // namespace inxbld::platform
