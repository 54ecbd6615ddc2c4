#include "platform/elf_version.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace inxbld::platform {

namespace {

constexpr char kMagic[8] = {'F', 'I', 'L', 'E', 'V', 'E', 'R', '1'};
constexpr size_t kRecordSize = 24;
constexpr uint64_t kMaxImage = 1ull << 30;

// Bounds-checked little/big-endian reads from the image.
class Reader {
 public:
  Reader(std::string_view image, bool big_endian) : image_(image), big_(big_endian) {}
  bool Has(uint64_t at, uint64_t n) const { return at <= image_.size() && n <= image_.size() - at; }
  uint64_t Get(uint64_t at, int bytes) const {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) {
      const auto b = static_cast<uint8_t>(image_[at + (big_ ? i : bytes - 1 - i)]);
      v = (v << 8) | b;
    }
    return v;
  }

 private:
  std::string_view image_;
  bool big_;
};

struct Section {
  uint64_t name, offset, size;
  uint32_t type;
};

}  // namespace

VersionNumbers ParseElfVersionRecord(std::string_view image) {
  VersionNumbers none;
  if (image.size() < EI_NIDENT || std::memcmp(image.data(), ELFMAG, SELFMAG) != 0) return none;
  const bool is64 = image[EI_CLASS] == ELFCLASS64;
  if (!is64 && image[EI_CLASS] != ELFCLASS32) return none;
  if (image[EI_DATA] != ELFDATA2LSB && image[EI_DATA] != ELFDATA2MSB) return none;
  const Reader r(image, image[EI_DATA] == ELFDATA2MSB);
  const int word = is64 ? 8 : 4;
  const uint64_t header_size = is64 ? sizeof(Elf64_Ehdr) : sizeof(Elf32_Ehdr);
  if (!r.Has(0, header_size)) return none;

  // e_shoff, e_shentsize, e_shnum, e_shstrndx
  const uint64_t shoff = r.Get(is64 ? 0x28 : 0x20, word);
  const uint64_t shentsize = r.Get(is64 ? 0x3A : 0x2E, 2);
  const uint64_t shnum = r.Get(is64 ? 0x3C : 0x30, 2);
  const uint64_t shstrndx = r.Get(is64 ? 0x3E : 0x32, 2);
  const uint64_t min_entry = is64 ? sizeof(Elf64_Shdr) : sizeof(Elf32_Shdr);
  if (shoff == 0 || shnum == 0 || shentsize < min_entry || shstrndx >= shnum) return none;
  if (!r.Has(shoff, shnum * shentsize)) return none;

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
  if (!r.Has(names.offset, names.size)) return none;
  const std::string_view wanted = ".fileversion";

  for (uint64_t i = 0; i < shnum; ++i) {
    const Section s = section(i);
    if (s.name >= names.size || names.size - s.name < wanted.size() + 1) continue;
    const uint64_t at = names.offset + s.name;
    if (image.substr(at, wanted.size()) != wanted || image[at + wanted.size()] != '\0') continue;
    if (s.type == SHT_NOBITS || s.size < kRecordSize || !r.Has(s.offset, kRecordSize)) return none;
    if (std::memcmp(image.data() + s.offset, kMagic, sizeof kMagic) != 0) return none;
    // The numbers are little-endian whatever the header's byte order.
    const Reader le(image, false);
    VersionNumbers v;
    v.major = static_cast<uint32_t>(le.Get(s.offset + 8, 4));
    v.minor = static_cast<uint32_t>(le.Get(s.offset + 12, 4));
    v.release = static_cast<uint32_t>(le.Get(s.offset + 16, 4));
    v.build = static_cast<uint32_t>(le.Get(s.offset + 20, 4));
    return v;
  }
  return none;
}

VersionNumbers ReadElfVersionRecord(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string image;
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) <= kMaxImage) {
    image.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < image.size()) {
      const ssize_t n = pread(fd, image.data() + done, image.size() - done, static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    image.resize(done);
  }
  close(fd);
  return ParseElfVersionRecord(image);
}

}  // namespace inxbld::platform
