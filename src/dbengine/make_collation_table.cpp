// Build-time generator of the collation table the engine ships (Ansi.chr): writes the file
// named by its one argument. Sort order of the single-byte ANSI characters: control bytes,
// then blank and punctuation in byte order, then digits, then the letters alphabetically with
// each capital before its small letter (A a B b ... Z z), then the bytes above 127.
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "dbengine/collation/collation.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
    return 2;
  }
  std::array<uint8_t, 256> weights{};
  int next = 0;
  auto place = [&](int byte) { weights[size_t(byte)] = uint8_t(next++); };
  for (int b = 0; b < 32; ++b) place(b);
  for (int b = 32; b < 128; ++b)
    if (!((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'))) place(b);
  for (int b = '0'; b <= '9'; ++b) place(b);
  for (int b = 'A'; b <= 'Z'; ++b) {
    place(b);
    place(b + ('a' - 'A'));
  }
  for (int b = 128; b < 256; ++b) place(b);
  const std::string bytes = inxbld::dbengine::collation::Collation::Encode("ANSI", weights);
  std::FILE* f = std::fopen(argv[1], "wb");
  if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() ||
      std::fclose(f) != 0) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
