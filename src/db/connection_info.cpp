// The descriptions of a connection and of the engine's ads.ini that the connection manager
// writes to the activity log.
#include "db/connection_module.h"
#include "install/path_text.h"
#include "util/date_time.h"

namespace inxbld::db {
namespace {

// EngineIniInfo looks for this file name in the executable's folder.
constexpr const char* kEngineIniName = "ads.ini";
// The date and time format of the ads.ini description.
constexpr const char* kIniTimeFormat = "dd/mm/yyyy hh:nn:ss";

// The whole content of a small text file through env; empty when it cannot be read.
bool ReadWholeFile(platform::Env& env, const std::string& path, std::string* out) {
  // The whole file is read at once. On any failure the function returns false, and out may then
  // hold a partly filled buffer.
  std::unique_ptr<platform::File> file;
  if (!env.OpenFile(path, platform::AccessMode::kRead, platform::ShareMode::kShared,
                    platform::Disposition::kOpenExisting, &file)
           .ok())
    return false;
  uint64_t size = 0;
  if (!file->Size(&size).ok()) return false;
  out->assign(size, '\0');
  size_t read = 0;
  if (!file->Read(0, size, out->data(), &read).ok()) return false;
  // Trims out to the bytes actually read. For example, if size is 100 and 80 bytes are read, the
  // text is 80 characters long.
  out->resize(read);
  return true;
}

}  // namespace

// The text grows piece by piece, so an exception keeps the prefix already built. For example, a
// throwing DictionaryVersion leaves the text ending after the connection's Name.
std::string DescribeConnection(const DbServices& services, const TAdsConnection* connection) {
  std::string text;
  try {
    text = "ConnInfo: ";
    text += services.folders.IsServerInstallation() ? "1" : "0";
    text += " " + services.ads.env.ExecutableFileName();
    // A null connection ends the text here, without the ads.ini description.
    if (!connection) return text + " Con is Nil";
    text += " " + connection->ConnectionType();
    text += std::string(" ") + (connection->IsConnected() ? "1" : "0");
    text += " " + connection->ConnectPath();
    text += " " + connection->Name();
    uint16_t major = 0, minor = 0;
    connection->DictionaryVersion(&major, &minor);
    text += " " + std::to_string(major) + " " + std::to_string(minor);
    text += " " + std::to_string(connection->CreatingThreadId());
    text += "\r\n\r\n" + DescribeEngineIni(services);
  } catch (const std::exception&) {
    // The description ends with what was built so far.
  }
  return text;
}

std::string DescribeEngineIni(const DbServices& services) {
  platform::Env& env = services.ads.env;
  const char sep = env.PathSeparator();
  std::string path, text;
  try {
    path = install::AddTrailingBackslash(install::ExtractFilePath(env.ExecutableFileName(), sep),
                                         sep) +
           kEngineIniName;
    // The file is looked up under its real spelling of the name, but the texts show the path as it
    // was built.
    const std::string found = env.FindCaseInsensitive(path);
    if (!env.FileExists(found)) return "NO ADS " + path;
    platform::FileAttributes attributes;
    const platform::DateTime modified =
        env.GetAttributes(found, &attributes).ok() ? attributes.last_write : 0;
    text = path + " " + util::FormatDateTime(kIniTimeFormat, modified) + "\r\n\r\n";
    std::string content;
    if (ReadWholeFile(env, found, &content)) {
      std::string lines;
      size_t start = 0;
      // Splits the text on '\n', drops a trailing '\r' from each line and joins the lines with
      // "\r\n". For example, "a\r\nb\n" becomes "a\r\nb", with no empty last line, and "\nx"
      // becomes "\r\nx" because start > 0 adds the separator.
      while (start < content.size()) {
        size_t end = content.find('\n', start);
        std::string line =
            content.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!lines.empty() || start > 0) lines += "\r\n";
        lines += line;
        if (end == std::string::npos) break;
        start = end + 1;
      }
      text += lines;
    }
    return text;
  } catch (const std::exception& e) {
    // Returns the error header, the message, the ini path and whatever part of the text was
    // already built.
    return "ERROR-\r\n" + std::string(e.what()) + "\r\n" + path + "\r\n" + text;
  }
}

}  // namespace inxbld::db
