#include "attach/shared_console.h"

namespace pf {

SharedConsole::SharedConsole(std::unique_ptr<Console> own) : own_(std::move(own)) {
  if (!own_) own_ = MakeHeadlessConsole();
}

void SharedConsole::SetOwn(std::unique_ptr<Console> own) {
  if (!own) return;
  own_->Close();
  own_ = std::move(own);
  if (painted_) own_->Paint(*painted_);
}

void SharedConsole::Serve(std::unique_ptr<AttachServer> server) {
  if (server_) server_->Close();
  server_ = std::move(server);
  if (server_ && painted_) server_->Publish(*painted_);
}

bool SharedConsole::Present() const { return own_->Present() || (server_ && server_->Attached() > 0); }

void SharedConsole::Paint(const LocalScreen& screen) {
  painted_ = screen;
  own_->Paint(screen);
  if (server_) server_->Publish(screen);
}

std::string SharedConsole::ReadKey() {
  // Every wait of the door has served the attached consoles as it woke; a
  // door too busy to wait (a caller's flood) still looks every so many keys
  // rather than spend a system call on every one.
  if (++reads_ % kServeEvery == 0) Service();
  std::string key = own_->ReadKey();
  if (!key.empty()) {
    key_from_ = 0;
    return key;
  }
  if (server_) {
    if (std::optional<AttachServer::Key> k = server_->TakeKey()) {
      key_from_ = k->console;
      return k->key;
    }
  }
  return {};
}

bool SharedConsole::Pending() const { return own_->Pending() || (server_ && server_->HasKeys()); }

void SharedConsole::Service() {
  if (server_) server_->Service();
}

void SharedConsole::FlushKeys() {
  own_->FlushKeys();
  if (server_) {
    server_->Service();
    server_->FlushKeys();
  }
}

bool SharedConsole::RunShellElsewhere(const SideWait& wait) {
  if (key_from_ == 0 || !server_) return false;
  // A console gone between its F5 and now gets no shell, and none runs here.
  server_->RunShell(key_from_, wait);
  return true;
}

void SharedConsole::Close() {
  own_->Close();
  if (server_) server_->Close();
}

}  // namespace pf
