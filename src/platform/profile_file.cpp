#include "platform/profile_file.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

namespace inxbld::platform {
namespace {

// ---- Unicode files ---------------------------------------------------------------------------

// Windows-1252 bytes 0x80..0x9F by code point; the five unassigned bytes map to the C1 control
// of the same number, as Windows maps them.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void AppendCp1252(char32_t cp, std::string* out) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
    out->push_back(static_cast<char>(cp));
    return;
  }
  for (int i = 0; i < 32; ++i) {
    if (kCp1252High[i] == cp) {
      out->push_back(static_cast<char>(0x80 + i));
      return;
    }
  }
  out->push_back('?');
}

// Decodes UTF-8. A character beyond U+FFFF takes two UTF-16 units and so becomes "??". An
// ill-formed sequence becomes one '?' per maximal ill-formed part: the lead byte with the
// continuation bytes that could still have completed it (an encoded surrogate, ED A0..BF,
// counts its first two bytes).
std::string Utf8ToCp1252(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  auto byte = [&](size_t i) { return static_cast<unsigned char>(in[i]); };
  size_t i = 0;
  while (i < in.size()) {
    const unsigned char b0 = byte(i);
    if (b0 < 0x80) {
      out.push_back(static_cast<char>(b0));
      ++i;
      continue;
    }
    const size_t len = b0 >= 0xC2 && b0 <= 0xDF ? 2 : b0 >= 0xE0 && b0 <= 0xEF ? 3
                       : b0 >= 0xF0 && b0 <= 0xF4 ? 4 : 0;
    // The range the second byte must fall in (it is narrower after E0, F0 and F4).
    const unsigned char lo = b0 == 0xE0 ? 0xA0 : b0 == 0xF0 ? 0x90 : 0x80;
    const unsigned char hi = b0 == 0xF4 ? 0x8F : 0xBF;
    char32_t cp = b0 & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
    size_t k = 1;
    for (; len != 0 && k < len && i + k < in.size(); ++k) {
      const unsigned char b = byte(i + k);
      if (k == 1 ? (b < lo || b > hi) : (b & 0xC0) != 0x80) break;
      cp = (cp << 6) | (b & 0x3F);
      if (k == 1 && b0 == 0xED && b >= 0xA0) {  // a surrogate: never a character
        k = 2;
        break;
      }
    }
    if (len == 0 || k < len) {
      out.push_back('?');
      i += std::max<size_t>(k, 1);
      continue;
    }
    if (cp > 0xFFFF) {
      out += "??";
    } else {
      AppendCp1252(cp, &out);
    }
    i += len;
  }
  return out;
}

// Decodes UTF-16; an odd last byte is ignored, an unpaired surrogate becomes '?'.
std::string Utf16ToCp1252(std::string_view in, bool big_endian) {
  std::string out;
  out.reserve(in.size() / 2);
  auto unit = [&](size_t i) -> char16_t {
    const auto a = static_cast<unsigned char>(in[i]);
    const auto b = static_cast<unsigned char>(in[i + 1]);
    return static_cast<char16_t>(big_endian ? (a << 8) | b : (b << 8) | a);
  };
  const size_t n = in.size() / 2 * 2;
  for (size_t i = 0; i < n; i += 2) {
    const char16_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 2 < n) {
      const char16_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        out += "??";  // a character beyond U+FFFF, one '?' for each of its two units
        i += 2;
        continue;
      }
    }
    AppendCp1252(u >= 0xD800 && u <= 0xDFFF ? U'?' : char32_t{u}, &out);
  }
  return out;
}

// The file's text as ANSI bytes: unchanged unless a byte-order mark says it is Unicode.
std::string ToAnsi(std::string_view bytes) {
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") return Utf8ToCp1252(bytes.substr(3));
  if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFF\xFE") return Utf16ToCp1252(bytes.substr(2), false);
  if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFE\xFF") return Utf16ToCp1252(bytes.substr(2), true);
  return std::string(bytes);
}

// ---- text helpers ----------------------------------------------------------------------------

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' ||
         c == '\x1A';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The text up to the first NUL: what the profile functions see of a stored name or value.
std::string UpToNul(std::string_view s) { return std::string(s.substr(0, s.find('\0'))); }

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool NamesEqual(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

// Lays names into a list buffer of ProfileFile::kListBufferSize bytes (a NUL after each name
// and one closing the list) and returns what a reader of the buffer gets back: the list ends at
// an empty name, and the first name that does not fit is cut to the room left and ends it.
std::vector<std::string> FitListBuffer(const std::vector<const std::string*>& names) {
  std::vector<std::string> out;
  size_t used = 0;
  const size_t room = ProfileFile::kListBufferSize - 2;  // the closing NULs are always written
  for (const std::string* name : names) {
    if (used >= room || name->empty()) break;
    const size_t avail = room - used;
    if (name->size() >= avail) {
      out.push_back(name->substr(0, avail));
      break;
    }
    out.push_back(*name);
    used += name->size() + 1;
  }
  return out;
}

// A value as the 2048-byte read returns it: one pair of surrounding quotes removed, then cut.
std::string CleanValue(const std::string& value) {
  std::string_view v = value;
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    v = v.substr(1, v.size() - 2);
  }
  return std::string(v.substr(0, ProfileFile::kMaxValueLength));
}

}  // namespace

ProfileFile::ProfileFile() : sections_(1) {}

ProfileFile ProfileFile::Parse(std::string_view bytes) {
  const std::string text = ToAnsi(bytes);
  ProfileFile file;
  bool prev_name_empty = false;  // the entry just added had an empty name
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    const std::string_view line = Trim(std::string_view(text).substr(pos, end - pos));
    pos = end + 1;
    if (line.empty()) continue;

    if (line.front() == '[') {
      const size_t close = line.rfind(']');
      if (close != std::string_view::npos) {
        file.sections_.push_back({UpToNul(Trim(line.substr(1, close - 1))), {}});
        prev_name_empty = false;
        continue;
      }
    }

    Entry entry;
    std::string_view raw_name = line;
    const size_t eq = line.find('=');
    if (eq != std::string_view::npos) {
      raw_name = Trim(line.substr(0, eq));
      entry.value = UpToNul(Trim(line.substr(eq + 1)));
    }
    entry.name = UpToNul(raw_name);
    // A line with nothing before its "=" right after another such line is not kept.
    if (raw_name.empty() && prev_name_empty) continue;
    prev_name_empty = entry.name.empty();
    file.sections_.back().entries.push_back(std::move(entry));
  }
  return file;
}

Status ProfileFile::Load(Env& env, const std::string& path, ProfileFile* out) {
  std::unique_ptr<File> file;
  Status s = env.OpenFile(path, AccessMode::kRead, ShareMode::kShared, Disposition::kOpenExisting,
                          &file);
  if (!s.ok()) {
    if (s.code() == kErrorFileNotFound || s.code() == kErrorPathNotFound) {
      *out = ProfileFile();
      return Status::Ok();
    }
    return s;
  }
  uint64_t size = 0;
  s = file->Size(&size);
  if (!s.ok()) return s;
  std::string bytes(size, '\0');
  size_t got = 0;
  while (got < bytes.size()) {
    size_t n = 0;
    s = file->Read(got, bytes.size() - got, bytes.data() + got, &n);
    if (!s.ok()) return s;
    if (n == 0) break;  // the file shrank while being read
    got += n;
  }
  bytes.resize(got);
  *out = Parse(bytes);
  return Status::Ok();
}

const ProfileFile::Section* ProfileFile::FindSection(std::string_view name, bool trim) const {
  if (trim) name = Trim(name);
  for (const Section& section : sections_) {  // "" finds sections_[0], the lines before any
    if (NamesEqual(section.name, name)) return &section;
  }
  return nullptr;
}

std::vector<std::string> ProfileFile::SectionNames() const {
  std::vector<const std::string*> names;
  for (const Section& section : sections_) {
    if (!section.name.empty()) names.push_back(&section.name);
  }
  return FitListBuffer(names);
}

std::vector<std::string> ProfileFile::KeyNames(std::string_view section) const {
  const Section* found = FindSection(section, /*trim=*/false);
  if (found == nullptr) return {};
  std::vector<const std::string*> names;
  for (const Entry& entry : found->entries) {
    if (!entry.value || (!entry.name.empty() && entry.name.front() == ';')) continue;
    names.push_back(&entry.name);
  }
  return FitListBuffer(names);
}

std::optional<std::string> ProfileFile::ReadString(std::string_view section,
                                                   std::string_view key) const {
  const Section* found = FindSection(section, /*trim=*/true);
  key = Trim(key);
  if (found == nullptr || key.empty()) return std::nullopt;
  for (const Entry& entry : found->entries) {
    if (NamesEqual(entry.name, key)) {
      if (!entry.value) return std::nullopt;
      return CleanValue(*entry.value);
    }
  }
  return std::nullopt;
}

std::string ProfileFile::ReadString(std::string_view section, std::string_view key,
                                    std::string_view default_value) const {
  if (std::optional<std::string> value = ReadString(section, key)) return *std::move(value);
  // Trailing spaces go (though never the first character), then the default is read like a
  // value: quotes and length.
  while (default_value.size() > 1 && default_value.back() == ' ') default_value.remove_suffix(1);
  return CleanValue(std::string(default_value));
}

std::vector<std::string> ProfileFile::SectionLines(std::string_view section) const {
  std::vector<std::string> lines;
  const Section* found = FindSection(section, /*trim=*/false);
  if (found == nullptr) return lines;
  for (const Entry& entry : found->entries) {
    if (!entry.name.empty() && entry.name.front() == ';') continue;
    lines.push_back(entry.value ? entry.name + "=" + *entry.value : entry.name);
  }
  return lines;
}

bool ProfileFile::HasSection(std::string_view section) const {
  return !section.empty() && std::any_of(sections_.begin() + 1, sections_.end(),
                                         [&](const Section& s) { return NamesEqual(s.name, section); });
}

}  // namespace inxbld::platform
