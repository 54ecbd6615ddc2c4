/*
 * Backs PageBuffer with anonymous private mmap pages when possible, and with a zeroed new[] array
 * when mmap fails. It records which one in mapped_, so Free returns the memory through the
 * matching call.
 */
#include "platform/page_buffer.h"

#include <sys/mman.h>

#include <new>
#include <utility>

namespace inxbld::platform {

PageBuffer::PageBuffer(size_t bytes) : size_(bytes) {
  // A zero-byte buffer allocates nothing; size_ is 0 and data_ is whatever the class initialises
  // it to.
  if (bytes == 0) return;
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p != MAP_FAILED) {
    data_ = static_cast<char*>(p);
    mapped_ = true;
    return;
  }
  // The fallback is zero-filled like fresh mmap pages, so callers see the same contents either
  // way.
  data_ = new char[bytes]();
}

PageBuffer::~PageBuffer() { Free(); }

// The moved-from buffer is left empty, so its destructor frees nothing.
PageBuffer::PageBuffer(PageBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, false)) {}

PageBuffer& PageBuffer::operator=(PageBuffer&& other) noexcept {
  // The self-move check keeps Free from releasing the memory that would then be taken over.
  if (this != &other) {
    Free();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    mapped_ = std::exchange(other.mapped_, false);
  }
  return *this;
}

void PageBuffer::Free() {
  if (!data_) return;
  if (mapped_) munmap(data_, size_);
  else delete[] data_;
  data_ = nullptr;
  // The fields are reset so that a second Free, or the later destructor, does nothing.
  size_ = 0;
  mapped_ = false;
}

}  // namespace inxbld::platform
