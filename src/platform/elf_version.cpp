/*
 * Finds the ".fileversion" section of an ELF image and decodes the four little-endian 32-bit
 * numbers after its magic. Both public entry points wrap their source, a memory view or a file
 * read with pread, in a ReadAt callback and pass it with the image size to Parse. Parse reads only
 * through a Reader that checks every offset against that size. It checks the identification bytes,
 * takes the section table from the header, resolves each section name through the name string
 * table, and returns empty numbers at the first malformed step.
 */
#include "platform/elf_version.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

namespace inxbld::platform {

namespace {

// The section's first 8 bytes, compared byte for byte with no terminator.
constexpr char kMagic[8] = {'F', 'I', 'L', 'E', 'V', 'E', 'R', '1'};
// 8 magic bytes plus four 4-byte numbers: 8 + 4 * 4 = 24.
constexpr size_t kRecordSize = 24;

// Reads n bytes at an offset of the image into out; false when they are not all there.
using ReadAt = std::function<bool(uint64_t at, size_t n, char* out)>;

// Bounds-checked little/big-endian integers from the image. A failed read sticks: every later
// value is 0 and ok() turns false.
class Reader {
 public:
  // Only a reference to read is kept, so the ReadAt must outlive the Reader; in Parse both do,
  // since they live inside one call.
  Reader(const ReadAt& read, uint64_t size, bool big_endian)
      : read_(read), size_(size), big_(big_endian) {}
  // Comparing n with size_ - at only after at <= size_ cannot wrap: with size 100, at 96 and n 8,
  // 8 <= 4 fails.
  bool Has(uint64_t at, uint64_t n) const { return at <= size_ && n <= size_ - at; }
  // bytes is at most 8, the size of b; a failure returns 0 and clears ok_ for good.
  uint64_t Get(uint64_t at, int bytes) {
    unsigned char b[8] = {};
    if (!Has(at, static_cast<uint64_t>(bytes)) ||
        !read_(at, static_cast<size_t>(bytes), reinterpret_cast<char*>(b))) {
      ok_ = false;
      return 0;
    }
    uint64_t v = 0;
    // Builds the value most significant byte first: little-endian bytes 01 00 00 00 are taken in
    // index order 3, 2, 1, 0, giving 1.
    for (int i = 0; i < bytes; ++i) v = (v << 8) | b[big_ ? i : bytes - 1 - i];
    return v;
  }
  // Unlike Get, a short or failed read only returns false and leaves ok_ untouched.
  bool Equals(uint64_t at, std::string_view text) {
    std::string got(text.size(), '\0');
    if (!Has(at, text.size()) || !read_(at, text.size(), got.data())) return false;
    return got == text;
  }
  bool ok() const { return ok_; }

 private:
  const ReadAt& read_;
  uint64_t size_;
  bool big_;
  bool ok_ = true;
};

// name is an offset into the section-name string table, not text.
struct Section {
  uint64_t name, offset, size;
  uint32_t type;
};

// Any failure returns default VersionNumbers, which IsEmpty reports as empty.
VersionNumbers Parse(const ReadAt& read, uint64_t size) {
  VersionNumbers none;
  char ident[EI_NIDENT];
  if (size < EI_NIDENT || !read(0, EI_NIDENT, ident) || std::memcmp(ident, ELFMAG, SELFMAG) != 0) {
    return none;
  }
  const bool is64 = ident[EI_CLASS] == ELFCLASS64;
  if (!is64 && ident[EI_CLASS] != ELFCLASS32) return none;
  if (ident[EI_DATA] != ELFDATA2LSB && ident[EI_DATA] != ELFDATA2MSB) return none;
  // The header's byte order applies to every header and section-header field read through r.
  Reader r(read, size, ident[EI_DATA] == ELFDATA2MSB);
  const int word = is64 ? 8 : 4;
  const uint64_t header_size = is64 ? sizeof(Elf64_Ehdr) : sizeof(Elf32_Ehdr);
  // With the whole header in range, the fixed-offset fields below cannot fall outside the image.
  if (!r.Has(0, header_size)) return none;

  // e_shoff, e_shentsize, e_shnum, e_shstrndx
  const uint64_t shoff = r.Get(is64 ? 0x28 : 0x20, word);
  const uint64_t shentsize = r.Get(is64 ? 0x3A : 0x2E, 2);
  const uint64_t shnum = r.Get(is64 ? 0x3C : 0x30, 2);
  const uint64_t shstrndx = r.Get(is64 ? 0x3E : 0x32, 2);
  const uint64_t min_entry = is64 ? sizeof(Elf64_Shdr) : sizeof(Elf32_Shdr);
  // A zero count, entries too small for the fields the section lambda reads, or a name-table index
  // outside the table all give empty numbers.
  if (!r.ok() || shoff == 0 || shnum == 0 || shentsize < min_entry || shstrndx >= shnum) {
    return none;
  }
  // shnum and shentsize are 16-bit, so their product is at most 65535 * 65535 and cannot overflow
  // 64 bits.
  if (!r.Has(shoff, shnum * shentsize)) return none;

  // Reads section header i: the name offset, type, file offset and size, at the offsets of the 64-
  // or 32-bit layout.
  auto section = [&](uint64_t i) {
    const uint64_t at = shoff + i * shentsize;
    Section s;
    s.name = r.Get(at, 4);
    s.type = static_cast<uint32_t>(r.Get(at + 4, 4));
    s.offset = r.Get(at + (is64 ? 0x18 : 0x10), word);
    s.size = r.Get(at + (is64 ? 0x20 : 0x14), word);
    return s;
  };
  const Section names = section(shstrndx);
  if (!r.ok() || !r.Has(names.offset, names.size)) return none;
  // The trailing NUL is part of the 13 bytes, so a name that merely starts with ".fileversion"
  // does not match.
  const std::string_view wanted(".fileversion\0", 13);

  for (uint64_t i = 0; i < shnum; ++i) {
    const Section s = section(i);
    if (!r.ok()) return none;
    // Subtracting only after s.name < names.size keeps the check from wrapping; this ensures all
    // 13 bytes lie inside the table.
    if (s.name >= names.size || names.size - s.name < wanted.size()) continue;
    if (!r.Equals(names.offset + s.name, wanted)) continue;
    // The first section with the name decides; a bad one ends the search with empty numbers
    // instead of trying later sections.
    if (s.type == SHT_NOBITS || s.size < kRecordSize || !r.Has(s.offset, kRecordSize)) return none;
    if (!r.Equals(s.offset, std::string_view(kMagic, sizeof kMagic))) return none;
    // The numbers are little-endian whatever the header's byte order.
    Reader le(read, size, false);
    VersionNumbers v;
    v.major = static_cast<uint32_t>(le.Get(s.offset + 8, 4));
    v.minor = static_cast<uint32_t>(le.Get(s.offset + 12, 4));
    v.release = static_cast<uint32_t>(le.Get(s.offset + 16, 4));
    v.build = static_cast<uint32_t>(le.Get(s.offset + 20, 4));
    return le.ok() ? v : none;
  }
  return none;
}

}  // namespace

// The lambda copies the view, not the bytes, so image must stay valid for this call.
VersionNumbers ParseElfVersionRecord(std::string_view image) {
  const ReadAt read = [image](uint64_t at, size_t n, char* out) {
    if (at > image.size() || n > image.size() - at) return false;
    std::memcpy(out, image.data() + at, n);
    return true;
  };
  return Parse(read, image.size());
}

VersionNumbers ReadElfVersionRecord(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // An unopenable path gives empty numbers.
  if (fd < 0) return {};
  VersionNumbers v;
  struct stat st;
  // Directories and other non-regular files give empty numbers; st_size bounds every read.
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    const ReadAt read = [fd](uint64_t at, size_t n, char* out) {
      size_t done = 0;
      while (done < n) {
        // pread uses absolute offsets, so no file position is shared. Partial reads loop, EINTR
        // retries, and 0 fails if the file ends early.
        const ssize_t got = pread(fd, out + done, n - done, static_cast<off_t>(at + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        done += static_cast<size_t>(got);
      }
      return true;
    };
    v = Parse(read, static_cast<uint64_t>(st.st_size));
  }
  // Reached on every path once open has succeeded.
  close(fd);
  return v;
}

}  // namespace inxbld::platform
