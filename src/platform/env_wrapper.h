// An Env that forwards every call to another Env. Test fakes derive from it and override only
// the calls they change (a fixed clock, a chosen locale, a failing file operation).
#pragma once

#include "platform/env.h"

namespace inxbld::platform {

// Every Env virtual is forwarded, including those with defaults in Env (EnvironmentVariable,
// StandardErrorIsTerminal, ListenTcp, ConnectTcp), so the target's overrides are reached instead
// of Env's defaults. The wrapper keeps no state beyond the pointer.
class EnvWrapper : public Env {
 public:
  // target must outlive the wrapper.
  explicit EnvWrapper(Env* target) : target_(target) {}
  // Lets an override hand the call to the underlying Env after changing its arguments or result.
  Env* target() const { return target_; }

  // out is passed straight through, so the File that comes back is the target's own.
  Status OpenFile(const std::string& path, AccessMode access, ShareMode share,
                  Disposition disposition, std::unique_ptr<File>* out) override {
    return target_->OpenFile(path, access, share, disposition, out);
  }
  Status DeleteFile(const std::string& path) override { return target_->DeleteFile(path); }
  Status MoveFile(const std::string& from, const std::string& to) override {
    return target_->MoveFile(from, to);
  }
  Status ReplaceFile(const std::string& from, const std::string& to) override {
    return target_->ReplaceFile(from, to);
  }
  // FileExists and FolderExists are forwarded separately, so overriding one leaves the other
  // reading the target.
  bool FileExists(const std::string& path) override { return target_->FileExists(path); }
  bool FolderExists(const std::string& path) override { return target_->FolderExists(path); }
  Status GetAttributes(const std::string& path, FileAttributes* out) override {
    return target_->GetAttributes(path, out);
  }
  Status SetReadOnly(const std::string& path, bool read_only) override {
    return target_->SetReadOnly(path, read_only);
  }
  Status FindFiles(const std::string& pattern, std::vector<DirEntry>* out) override {
    return target_->FindFiles(pattern, out);
  }
  Status SyncFolder(const std::string& path) override { return target_->SyncFolder(path); }
  Status CreateFolder(const std::string& path) override { return target_->CreateFolder(path); }
  Status DeleteFolder(const std::string& path) override { return target_->DeleteFolder(path); }
  std::string FindCaseInsensitive(const std::string& path) override {
    return target_->FindCaseInsensitive(path);
  }
  std::string ModuleFileName() override { return target_->ModuleFileName(); }
  std::string ExecutableFileName() override { return target_->ExecutableFileName(); }
  // Overriding this alone changes the version numbers seen without touching any file.
  VersionNumbers GetFileVersion(const std::string& path) override {
    return target_->GetFileVersion(path);
  }
  Status LoadLibrary(const std::string& path, std::unique_ptr<SharedLibrary>* out) override {
    return target_->LoadLibrary(path, out);
  }
  char PathSeparator() const override { return target_->PathSeparator(); }
  // Reads the target's per-thread code. An override that fails a call itself must store its code
  // with SetLastError, because the target never sees that call.
  uint32_t LastError() override { return target_->LastError(); }
  void SetLastError(uint32_t code) override { target_->SetLastError(code); }
  uint32_t CurrentThreadId() override { return target_->CurrentThreadId(); }
  uint32_t MainThreadId() override { return target_->MainThreadId(); }
  // body is moved, so the wrapper keeps no copy of the callable.
  std::unique_ptr<Thread> StartThread(std::function<void()> body) override {
    return target_->StartThread(std::move(body));
  }
  DateTime Now() override { return target_->Now(); }
  uint32_t TickCount() override { return target_->TickCount(); }
  void SleepMs(uint32_t ms) override { target_->SleepMs(ms); }
  LocaleFormats GetLocaleFormats() override { return target_->GetLocaleFormats(); }
  OsVersion GetOsVersion() override { return target_->GetOsVersion(); }
  std::string UserName() override { return target_->UserName(); }
  std::string ComputerName() override { return target_->ComputerName(); }
  // Forwarded unchanged, so the target's range rule applies: below must be above 0.
  uint32_t Random(uint32_t below) override { return target_->Random(below); }
  std::string EnvironmentVariable(const std::string& name) override {
    return target_->EnvironmentVariable(name);
  }
  bool StandardErrorIsTerminal() override { return target_->StandardErrorIsTerminal(); }
  Status ListenLoopback(uint16_t port, std::unique_ptr<Listener>* out) override {
    return target_->ListenLoopback(port, out);
  }
  Status ConnectLoopback(uint16_t port, std::unique_ptr<Socket>* out) override {
    return target_->ConnectLoopback(port, out);
  }
  // The target's ListenTcp runs here. When that is Env's default, it calls the target's
  // ListenLoopback, not this wrapper's, so an override of ListenLoopback alone does not see
  // loopback TCP listens.
  Status ListenTcp(const std::string& address, uint16_t port,
                   std::unique_ptr<Listener>* out) override {
    return target_->ListenTcp(address, port, out);
  }
  // Same as ListenTcp: loopback connects made through the target's default reach the target's
  // ConnectLoopback, bypassing any override here.
  Status ConnectTcp(const std::string& address, uint16_t port,
                    std::unique_ptr<Socket>* out) override {
    return target_->ConnectTcp(address, port, out);
  }

 private:
  // Not owned and never checked for null.
  Env* target_;
};

}  // namespace inxbld::platform
