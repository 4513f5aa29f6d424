// A real vsftpd on a free loopback port with a generated configuration,
// serving an anonymous root and a local user's root, passive mode only,
// read-only. Started in the foreground by the test and stopped by it.
#pragma once

#include <string>

#include "tests/support/temp_dir.h"

namespace testing_support {

class VsftpdServer {
 public:
  // The local account the fixture logs in with. It is created on first use
  // (as root) and kept for later runs; its files live in each fixture's own
  // folder, so parallel tests never share them.
  static constexpr const char* kUser = "veskftptest";
  static constexpr const char* kPassword = "Vk-ftp-pw7";

  // `pasvAddress`, when given, is the address vsftpd names in its PASV
  // replies (a host the client must not be sent to); `anonMaxRate`, when not
  // 0, limits anonymous transfers to that many bytes a second.
  explicit VsftpdServer(const std::string& pasvAddress = "", int anonMaxRate = 0);
  ~VsftpdServer();
  VsftpdServer(const VsftpdServer&) = delete;
  VsftpdServer& operator=(const VsftpdServer&) = delete;

  bool running() const { return pid_ > 0; }
  // False when the local account could not be made (not root): user logins
  // are then skipped.
  bool userReady() const { return userReady_; }
  int port() const { return port_; }
  // "ftp://127.0.0.1:<port>/" + path.
  std::string Url(const std::string& path) const;
  // "ftp://<user>:<password>@127.0.0.1:<port>/" + path.
  std::string UserUrl(const std::string& path) const;
  void PutAnonymous(const std::string& relativePath, const std::string& bytes) const;
  void PutUser(const std::string& relativePath, const std::string& bytes) const;
  std::string AnonymousRoot() const { return dir_ / "pub"; }
  // The protocol log: every command the client sent.
  std::string Log() const;
  // Ends every session, then the listener.
  void Stop();

 private:
  TempDir dir_;
  int port_ = 0;
  int pid_ = -1;
  bool userReady_ = false;
};

}  // namespace testing_support
