/*
 * Runs a real vsftpd as a forked foreground child. Its generated configuration lives in a
 * temporary folder that holds the anonymous root pub, the user root home and the empty chroot
 * folder. The constructor first prepares the shared account and PAM service through EnsureUser,
 * then tries up to five free ports until one listens. Stop walks /proc for the listener's
 * descendants, kills those sessions, then signals and reaps the listener. Put methods write
 * straight into the folders the configuration names.
 */
#include "tests/support/vsftpd_server.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "tests/support/nginx_server.h"

namespace testing_support {

namespace {

// This name is both the file under /etc/pam.d and the value of pam_service_name in the
// configuration.
const char kPamService[] = "veskftptest";

// Creates the shared account once; test programs run in parallel, so the
// check and the creation happen under one lock. The account cannot log in
// anywhere but here: its shell is nologin, and vsftpd uses a PAM service of
// its own that checks only the password (the stock one insists on a shell
// listed in /etc/shells). Its home is /tmp, which vsftpd enters before the
// fixture's own local_root.
bool EnsureUser() {
  // Without root neither the account nor the PAM file can be made, so user logins are reported
  // unavailable.
  if (geteuid() != 0) return false;
  int lock = open("/tmp/veskftptest.lock", O_CREAT | O_RDWR | O_CLOEXEC, 0600);
  if (lock < 0) return false;
  // Blocks until other test programs release the lock; the lock file itself is never removed.
  flock(lock, LOCK_EX);
  std::string pam = std::string("/etc/pam.d/") + kPamService;
  // The PAM file is written only when missing, so an existing one is kept as is.
  if (access(pam.c_str(), F_OK) != 0)
    WriteFile(pam,
              "# Password check for the launcher's FTP tests (vsftpd on loopback).\n"
              "auth required pam_unix.so\n"
              "account required pam_unix.so\n"
              "session required pam_permit.so\n");
  bool ok = getpwnam(VsftpdServer::kUser) != nullptr;
  if (!ok) {
    std::string add =
        std::string("useradd -M -d /tmp -s /usr/sbin/nologin ") + VsftpdServer::kUser + " >/dev/null 2>&1";
    std::string pw = std::string("echo '") + VsftpdServer::kUser + ":" + VsftpdServer::kPassword +
                     "' | chpasswd >/dev/null 2>&1";
    // Both commands must exit with 0, and && skips chpasswd when useradd failed.
    ok = std::system(add.c_str()) == 0 && std::system(pw.c_str()) == 0;
  }
  flock(lock, LOCK_UN);
  close(lock);
  // The PAM file is checked again in case WriteFile could not create it.
  return ok && access(pam.c_str(), F_OK) == 0;
}

// Every process whose parent is `pid`, and theirs.
void CollectChildren(int pid, std::vector<int>& found) {
  DIR* proc = opendir("/proc");
  if (!proc) return;
  std::vector<int> direct;
  while (dirent* entry = readdir(proc)) {
    // Only numeric entries of /proc are processes; atoi gives 0 for the others.
    int child = std::atoi(entry->d_name);
    if (child <= 0) continue;
    std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
    std::string line;
    std::getline(stat, line);
    // The command name in parentheses may itself contain spaces or ')', so parsing starts after
    // the last ')'. For "123 (vsftpd) S 100 ...", the state is S and the parent is 100.
    size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state;
    int parent = 0;
    rest >> state >> parent;
    if (parent == pid) direct.push_back(child);
  }
  closedir(proc);
  // Recursion starts only after closedir, so a single /proc listing is open at a time, though each
  // level rescans it.
  for (int child : direct) {
    found.push_back(child);
    CollectChildren(child, found);
  }
}

}  // namespace

VsftpdServer::VsftpdServer(const std::string& pasvAddress, int anonMaxRate) {
  // TempDir makes the folder owner-only; 0755 opens it to other users, such as the local account.
  chmod(dir_.path().c_str(), 0755);
  userReady_ = EnsureUser();
  mkdir((dir_ / "pub").c_str(), 0755);
  mkdir((dir_ / "home").c_str(), 0755);
  mkdir((dir_ / "empty").c_str(), 0755);
  if (userReady_) {
    passwd* user = getpwnam(kUser);
    // The user root must belong to the account; a failed chown marks user logins unavailable.
    if (user && chown((dir_ / "home").c_str(), user->pw_uid, user->pw_gid) != 0) userReady_ = false;
  }
  // Each try writes a configuration for a new port; a try whose port does not listen is stopped,
  // which resets pid_.
  for (int attempt = 0; attempt < 5 && pid_ < 0; ++attempt) {
    port_ = FreeLoopbackPort();
    std::string conf =
        "listen=YES\n"
        "background=NO\n"
        "listen_address=127.0.0.1\n"
        "listen_port=" +
        std::to_string(port_) +
        "\n"
        "anonymous_enable=YES\n"
        "anon_root=" +
        (dir_ / "pub") +
        "\n"
        "no_anon_password=YES\n"
        "local_enable=YES\n"
        "local_root=" +
        (dir_ / "home") +
        "\n"
        "chroot_local_user=YES\n"
        "allow_writeable_chroot=YES\n"
        "write_enable=NO\n"
        "pasv_enable=YES\n" +
        (pasvAddress.empty() ? "" : "pasv_address=" + pasvAddress + "\n") +
        (anonMaxRate > 0 ? "anon_max_rate=" + std::to_string(anonMaxRate) + "\n" : "") +
        "secure_chroot_dir=" + (dir_ / "empty") +
        "\n"
        "pam_service_name=" +
        std::string(kPamService) +
        "\n"
        "xferlog_enable=YES\n"
        "vsftpd_log_file=" +
        (dir_ / "vsftpd.log") +
        "\n"
        "log_ftp_protocol=YES\n";
    WriteFile(dir_ / "vsftpd.conf", conf);
    pid_t pid = fork();
    if (pid == 0) {
      std::string confPath = dir_ / "vsftpd.conf";
      int devnull = open("/dev/null", O_RDWR);
      dup2(devnull, 0);
      dup2(devnull, 1);
      dup2(devnull, 2);
      // background=NO keeps vsftpd in the foreground, so pid_ is the listener that Stop signals.
      execl("/usr/sbin/vsftpd", "vsftpd", confPath.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    pid_ = pid;
    if (!WaitForPort(port_)) Stop();
  }
  if (pid_ < 0) ADD_FAILURE() << "vsftpd did not start";
}

VsftpdServer::~VsftpdServer() { Stop(); }

void VsftpdServer::Stop() {
  if (pid_ <= 0) return;
  // Sessions outlive their listener; end them first.
  std::vector<int> sessions;
  // Sessions are collected before the listener is signalled, while they are still its descendants.
  CollectChildren(pid_, sessions);
  for (int child : sessions) kill(child, SIGKILL);
  kill(pid_, SIGTERM);
  int status = 0;
  // Reaping here leaves no zombie, and pid_ returns to -1 so a second Stop does nothing.
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

std::string VsftpdServer::Url(const std::string& path) const {
  return "ftp://127.0.0.1:" + std::to_string(port_) + "/" + path;
}

std::string VsftpdServer::UserUrl(const std::string& path) const {
  // The account's name and password are placed unescaped in the URL's authority part.
  return std::string("ftp://") + kUser + ":" + kPassword + "@127.0.0.1:" + std::to_string(port_) + "/" + path;
}

void VsftpdServer::PutAnonymous(const std::string& relativePath, const std::string& bytes) const {
  // relativePath may include subfolders; WriteFile creates them under pub.
  WriteFile(dir_ / ("pub/" + relativePath), bytes);
}

void VsftpdServer::PutUser(const std::string& relativePath, const std::string& bytes) const {
  std::string path = dir_ / ("home/" + relativePath);
  WriteFile(path, bytes);
  // The file is handed to the account; if the account does not exist, it stays owned by the test.
  if (passwd* user = getpwnam(kUser)) {
    if (chown(path.c_str(), user->pw_uid, user->pw_gid) != 0) ADD_FAILURE() << "chown " << path;
  }
}

std::string VsftpdServer::Log() const { return ReadFile(dir_ / "vsftpd.log"); }

}  // namespace testing_support
