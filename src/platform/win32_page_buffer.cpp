// PageBuffer on Windows: committed pages from VirtualAlloc, which become resident as they are
// first touched and go back to the system with VirtualFree.
#include "platform/win32_api.h"

#include <new>
#include <utility>

#include "platform/page_buffer.h"

namespace inxbld::platform {

PageBuffer::PageBuffer(size_t bytes) : size_(bytes) {
  if (bytes == 0) return;
  void* p = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (p != nullptr) {
    data_ = static_cast<char*>(p);
    mapped_ = true;
    return;
  }
  data_ = new char[bytes]();
}

PageBuffer::~PageBuffer() { Free(); }

PageBuffer::PageBuffer(PageBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, false)) {}

PageBuffer& PageBuffer::operator=(PageBuffer&& other) noexcept {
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
  if (mapped_) VirtualFree(data_, 0, MEM_RELEASE);
  else delete[] data_;
  data_ = nullptr;
  size_ = 0;
  mapped_ = false;
}

}  // namespace inxbld::platform
