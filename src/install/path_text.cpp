/*
 * Pure string operations on paths, with the separator given by the caller. FileNameStart and
 * ExtensionStart find where the file-name part and its extension begin, and the Extract and Remove
 * functions cut the path at those positions.
 */
#include "install/path_text.h"

namespace inxbld::install {
namespace {

size_t FileNameStart(std::string_view path, char sep) {
  const size_t last = path.rfind(sep);
  // With no separator the whole path is the file-name part, so the start is 0.
  return last == std::string_view::npos ? 0 : last + 1;
}

// Position of the "." that starts the extension of the file-name part, or npos.
size_t ExtensionStart(std::string_view path, char sep) {
  const size_t start = FileNameStart(path, sep);
  // rfind searches the whole path, so a dot in a folder name must be rejected by the comparison
  // with start: "C:\a.b\file" has no extension.
  const size_t dot = path.rfind('.');
  return dot == std::string_view::npos || dot < start ? std::string_view::npos : dot;
}

}  // namespace

std::string AddTrailingBackslash(std::string_view text, char sep) {
  std::string out(text);
  // Empty text stays empty, so no root separator is invented.
  if (!out.empty() && out.back() != sep) out.push_back(sep);
  return out;
}

std::string RemoveTrailingBackslash(std::string_view text, char sep) {
  if (!text.empty() && text.back() == sep) text.remove_suffix(1);
  return std::string(text);
}

std::string JoinPath(std::string_view folder, std::string_view name, char sep) {
  std::string out(folder);
  if (!out.empty() && out.back() != sep) out.push_back(sep);
  out.append(name);
  return out;
}

std::string RemoveInvalidFileNameChars(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '"': case '*': case '/': case ':': case '<': case '>': case '?': case '\\': case '|':
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

std::string GetParentFolder(std::string_view folder, char sep) {
  // For example, "C:\A\B\" becomes "C:\A\B" and then "C:\A". "/" becomes "", and "B" has no
  // separator and comes back as "B".
  if (!folder.empty() && folder.back() == sep) folder.remove_suffix(1);
  const size_t last = folder.rfind(sep);
  if (last != std::string_view::npos) folder = folder.substr(0, last);
  return std::string(folder);
}

std::string ExtractFilePath(std::string_view path, char sep) {
  return std::string(path.substr(0, FileNameStart(path, sep)));
}

std::string ExtractFileName(std::string_view path, char sep) {
  return std::string(path.substr(FileNameStart(path, sep)));
}

std::string ExtractFileExt(std::string_view path, char sep) {
  const size_t dot = ExtensionStart(path, sep);
  return dot == std::string_view::npos ? std::string() : std::string(path.substr(dot));
}

std::string RemoveFileExt(std::string_view path, char sep) {
  const size_t dot = ExtensionStart(path, sep);
  return std::string(dot == std::string_view::npos ? path : path.substr(0, dot));
}

// Only the last dot counts: "C:\x\Crm.exe" gives "Crm", and "pack.tar.gz" gives "pack.tar".
std::string ExtractBaseName(std::string_view path, char sep) {
  return RemoveFileExt(ExtractFileName(path, sep), sep);
}

}  // namespace inxbld::install
