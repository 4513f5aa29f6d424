/*
 * Downloads one file over FTP. It logs in on a control connection, asks for binary passive mode
 * and opens the data connection to the control peer's address. It receives into "<local>.temp",
 * resuming with REST when part of that file is held, then moves it over the local file. Replies
 * collect in reply_ and are consumed line by line, which sets code_ and line_. Failures inside
 * Login and DownloadOnce are thrown as PatchException and turned into a result code, and Download
 * retries some codes after a delay. Texts go to process-wide sinks, with the password masked.
 */
#include "launcher/transfer/ftp_download.h"

#include <cstdarg>
#include <cstdio>

#include "common/gbk_bytes.h"
#include "common/printf_format.h"
#include "launcher/transfer/ftp_texts.h"
#include "launcher/transfer/patch_exception.h"
#include "platform/clock.h"
#include "platform/fs.h"

namespace FTP {

namespace {

// These are shared by every downloader; while a sink is unset, its texts are dropped.
TextSink g_infoSink = nullptr;
TextSink g_errorSink = nullptr;

// Far more than any reply a server sends before the client speaks again.
const size_t kMaxReplyBytes = 65536;

// Stands for a password wherever a text would show it.
const char kMaskedPassword[] = "******";

std::string Format(const char* format, ...) LAUNCHER_PRINTF(1, 2);
std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  // The length is measured on a copy of the argument list, since a va_list cannot be used twice. A
  // negative size (a format error) or zero gives an empty string.
  int size = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text;
  if (size > 0) {
    // The extra byte holds the NUL that vsnprintf writes; it is cut off afterwards.
    text.resize(static_cast<size_t>(size) + 1);
    std::vsnprintf(&text[0], text.size(), format, args);
    text.resize(static_cast<size_t>(size));
  }
  va_end(args);
  return text;
}

// The folder part of a launcher path ("a\\b\\c.txt" -> "a\\b").
std::string ParentFolder(const std::string& path) {
  std::string text = path;
  for (char& c : text)
    if (c == '/') c = '\\';
  size_t cut = LastGbkSeparator(text);
  return cut == std::string::npos ? std::string() : text.substr(0, cut);
}

}  // namespace

void SetInfoSink(TextSink sink) { g_infoSink = sink; }
void SetErrorSink(TextSink sink) { g_errorSink = sink; }

// block_ is sized once here and reused by every receive of the data loop.
CFtpDownLoad::CFtpDownLoad() : block_(kReceiveBlock) {}

CFtpDownLoad::~CFtpDownLoad() {
  stop_ = 1;
  QuitAndClose();
}

void CFtpDownLoad::Info(const std::string& text) {
  if (g_infoSink) g_infoSink(text.c_str());
}

void CFtpDownLoad::Error(const std::string& text) {
  if (g_errorSink) g_errorSink(text.c_str());
}

int CFtpDownLoad::SetServer(const char* host, int port, const char* user, const char* password) {
  if (!host || !*host) return kNoHost;
  host_ = host;
  // An empty or missing user becomes anonymous. The port is cut to 16 bits, so 70000 becomes 4464.
  user_ = user && *user ? user : "anonymous";
  password_ = password ? password : "";
  port_ = static_cast<uint16_t>(port);
  Info(Format(ftp_text::kServerSet, host_.c_str(), port, user_.c_str(), kMaskedPassword));
  return kOk;
}

void CFtpDownLoad::SetLogin(const char* user, const char* password, const char* port) {
  user_ = user ? user : "";
  password_ = password ? password : "";
  // Unlike SetServer, this keeps an empty user as it is and logs nothing. atoi gives 0 for a
  // non-number, and ConnectSocket refuses port 0.
  port_ = static_cast<uint16_t>(port ? std::atoi(port) : 0);
}

void CFtpDownLoad::QuitAndClose() {
  if (control_.IsOpen()) {
    static const char kQuit[] = "QUIT\r\n";  // with its NUL: 7 bytes
    // Waits at most a second, so closing does not hang on a silent server; the result is ignored.
    control_.SendAll(kQuit, sizeof kQuit, 1000);
    control_.Close();
  }
  data_.Close();
}

bool CFtpDownLoad::ConnectSocket(platform::net::TcpSocket& socket, const std::string& host, int port) {
  // A port outside 1..65535 fails without a message.
  if (host.empty() || port <= 0 || port > 65535) return false;
  platform::net::Ipv4 address = 0;
  if (!platform::net::ResolveIpv4(host, address)) {
    Error("cannot resolve " + host);
    return false;
  }
  if (!socket.Connect(address, static_cast<uint16_t>(port), timeoutMs_)) {
    Error(socket.LastErrorText());
    return false;
  }
  return true;
}

bool CFtpDownLoad::SendCommand(const std::string& command) {
  // Logs before checking the connection, so a command that fails is still shown.
  Info(command.compare(0, 5, "PASS ") == 0 ? std::string("PASS ") + kMaskedPassword : command);
  if (!control_.IsOpen()) {
    lastError_ = ftp_text::kNoConnection;
    return false;
  }
  std::string line = command + "\r\n";
  if (!control_.SendAll(line.data(), line.size(), timeoutMs_)) {
    Error(control_.LastErrorText());
    // A failed send closes both connections, so the next DownloadOnce sees the control connection
    // closed and logs in again.
    QuitAndClose();
    return false;
  }
  return true;
}

// Waits for whole replies, so a reply split over several packets or lines
// is read as one.
bool CFtpDownLoad::ReceiveReply() {
  if (!control_.IsOpen()) return false;
  char chunk[1024];
  do {
    size_t n = control_.Receive(chunk, sizeof chunk, timeoutMs_);
    if (n == 0) {
      Error(control_.LastErrorText());
      QuitAndClose();
      return false;
    }
    reply_.Append(std::string(chunk, n));
    // Chunks are at most 1024 bytes, so the buffered text stops near 64 KiB when a reply never
    // ends.
    if (reply_.text().size() > kMaxReplyBytes) {
      Error("the server's reply does not end");
      QuitAndClose();
      return false;
    }
  } while (!reply_.EndsWithWholeReply());
  Info(reply_.text());
  return true;
}

bool CFtpDownLoad::ReadReplyLine() {
  std::string line;
  // Reads only what ReceiveReply already buffered; nothing is received here.
  if (!reply_.ReadLine(line, code_)) return false;
  line_ = line;
  return true;
}

bool CFtpDownLoad::ReadUntil(int code) {
  // Lines with other codes are consumed while skipped, so a later ReadUntil cannot find them.
  while (ReadReplyLine())
    if (code_ == code) return true;
  return false;
}

int CFtpDownLoad::Login() {
  try {
    // Clears replies from an earlier connection so their codes are not read as this server's.
    reply_.Clear();
    Info(Format(ftp_text::kConnecting, host_.c_str(), port_));
    if (!ConnectSocket(control_, host_, port_))
      throw PatchException(kConnectFailed, ftp_text::kControlConnectFailed, host_.c_str(), port_);
    Info(ftp_text::kConnected);
    if (!ReceiveReply()) throw PatchException(kNoReply, ftp_text::kNoReady);
    if (!ReadUntil(220)) throw PatchException(kNoReply, ftp_text::kNoSuccess);
    // USER and PASS replies are only buffered here; the loop below scans them all for 230 or 530,
    // so a server that accepts USER alone works without a password.
    SendCommand("USER " + user_);
    ReceiveReply();
    if (!password_.empty()) {
      SendCommand("PASS " + password_);
      ReceiveReply();
    }
    while (ReadReplyLine()) {
      if (code_ == 230) {
        Info(ftp_text::kLoggedIn);
        return kOk;
      }
      if (code_ == 530) throw PatchException(kLoginRefused, ftp_text::kBadAccount);
    }
    // All buffered lines were used up without 230 or 530, for example a 331 when no password was
    // sent.
    throw PatchException(kLoginRefused, ftp_text::kLoginFailed);
  } catch (const PatchException& e) {
    QuitAndClose();
    lastError_ = e.GetMessage();
    Error(lastError_);
    return e.GetCode();
  }
}

void CFtpDownLoad::DownloadOnce(const char* source, const char* localPath, uint32_t* length) {
  if (!source || !*source) throw PatchException(kBadRemotePath, ftp_text::kSourceEmpty);
  if (!localPath || !*localPath) throw PatchException(kLocalFileProblem, ftp_text::kLocalEmpty);

  FtpSource parsed;
  if (!ParseFtpSource(source, parsed)) throw PatchException(kBadRemotePath, ftp_text::kBadUrl, source);
  // Credentials in the URL replace both stored ones; only a URL with neither falls back to those
  // of SetServer or SetLogin.
  std::string user = parsed.user.empty() && parsed.password.empty() ? user_ : parsed.user;
  std::string password = parsed.user.empty() && parsed.password.empty() ? password_ : parsed.password;
  int port = parsed.port ? parsed.port : port_;
  // Reconnects when the host changes or an earlier failure closed the control connection; another
  // port or user on the same host reuses the open session.
  if (parsed.host != host_ || !control_.IsOpen()) {
    QuitAndClose();
    int set = SetServer(parsed.host.c_str(), port, user.c_str(), password.c_str());
    int login = set != kOk ? set : Login();
    if (login != kOk) throw PatchException(login, ftp_text::kLoginFailedShort);
  }

  // The TYPE reply is not checked; ReadUntil(227) below skips over it.
  SendCommand("TYPE I");
  ReceiveReply();
  SendCommand("PASV");
  ReceiveReply();
  if (!ReadUntil(227)) throw PatchException(kNoReply, ftp_text::kNoSuccess);
  std::string named;
  uint16_t dataPort = 0;
  if (!ParsePasvReply(line_, named, dataPort)) throw PatchException(kBadReply, ftp_text::kBadPasv);
  // The data connection goes to the host already talked to; the address in
  // the reply is not trusted, so a server cannot send the client elsewhere.
  std::string address = platform::net::FormatIpv4(control_.PeerAddress());
  // Closes any data connection left from an earlier attempt.
  data_.Close();
  if (!ConnectSocket(data_, address, dataPort))
    throw PatchException(kConnectFailed, ftp_text::kDataConnectFailed, address.c_str(), dataPort);

  std::string local = localPath;
  std::string temp = local + ".temp";
  // held is positive only when a non-empty temporary file is left.
  int64_t held = platform::fs::FileSize(temp);
  uint64_t offset = 0;
  // The file's length, when the server tells it, settles what a resumed
  // 150 reply announces (the whole file or only the rest).
  uint64_t fileSize = 0;
  bool sizeKnown = false;
  if (held > 0) {
    SendCommand("SIZE " + parsed.path);
    ReceiveReply();
    // A server without SIZE leaves sizeKnown false, and the 150 reply's length decides instead.
    sizeKnown = ReadUntil(213) && ParseSizeReply(line_, fileSize);
    if (sizeKnown && static_cast<uint64_t>(held) > fileSize) {
      platform::fs::DeleteFile(temp);  // stale: left by a longer file
      held = 0;
    }
  }
  if (held > 0) {
    SendCommand("REST " + std::to_string(held));
    ReceiveReply();
    // A REST not answered with 350 leaves offset at 0, and the file is fetched whole.
    if (ReadUntil(350)) offset = static_cast<uint64_t>(held);
  }

  SendCommand("RETR " + parsed.path);
  ReceiveReply();
  bool opened = false;
  // Lines before the 150 are skipped; a 550 among them means the file is missing.
  while (!opened && ReadReplyLine()) {
    if (code_ == 150) opened = true;
    if (code_ == 550) throw PatchException(kBadRemotePath, ftp_text::kNoSuchFile, source);
  }
  if (!opened) throw PatchException(kNoReply, ftp_text::kNoSuccess);
  uint64_t announced = 0;
  // The 150 reply must carry a length even when SIZE answered, because it bounds the transfer when
  // SIZE did not.
  if (!ParseAnnouncedLength(line_, announced)) throw PatchException(kBadReply, ftp_text::kNoLength);

  std::string folder = ParentFolder(local);
  if (!folder.empty() && !platform::fs::CreateDirs(folder))
    throw PatchException(kLocalFileProblem, ftp_text::kCreateDirFailed, folder.c_str());
  platform::fs::File file;
  // Truncating to offset drops anything past the resume point, so a refused REST restarts from an
  // empty file.
  if (!file.Open(temp, platform::fs::File::Mode::Create) || !file.Truncate(static_cast<int64_t>(offset)) ||
      !file.Seek(static_cast<int64_t>(offset)))
    throw PatchException(kLocalFileProblem, ftp_text::kCreateFileFailed, localPath);

  // After a REST some servers announce the whole file, others only the rest;
  // either way no more than held + announced bytes can belong to the file.
  const uint64_t limit = sizeKnown ? fileSize : offset + announced;
  // Checked before any byte arrives, so an oversized file is refused at once.
  if (limit > maxBytes_) throw PatchException(kTooLarge, ftp_text::kTooLarge);
  const uint32_t started = platform::TickCount();
  uint64_t received = 0;
  bool overlong = false;
  for (;;) {
    // Both tick values are unsigned 32-bit, so the difference stays right across a wrap of the
    // counter.
    if (transferTimeoutMs_ != 0 && platform::TickCount() - started > transferTimeoutMs_)
      throw PatchException(kTooSlow, ftp_text::kTooSlow);
    size_t n = data_.Receive(block_.data(), block_.size(), timeoutMs_);
    if (n == 0) {
      // A closed data connection is the normal end of the file; any other empty receive is an
      // error.
      if (data_.LastError() == platform::net::SocketError::kClosed) break;
      Error(data_.LastErrorText());
      throw PatchException(kConnectionBroken, ftp_text::kConnectionBroken);
    }
    // After a stop, a short file fails as a length mismatch before the stop is reported.
    if (stop_) break;
    // Bytes past the limit are never written.
    if (offset + received + n > limit) {
      overlong = true;
      break;
    }
    received += n;
    if (progress_)
      progress_(sizeKnown || offset + received > announced ? limit : announced, offset + received);
    if (!file.Write(block_.data(), n))
      throw PatchException(kLocalFileProblem, ftp_text::kCreateFileFailed, localPath);
  }
  if (!file.Close()) throw PatchException(kLocalFileProblem, ftp_text::kCreateFileFailed, localPath);
  // For example, with 1000 bytes held and 4000 announced, the file is whole after 3000 more bytes
  // (whole file announced) or 4000 more (rest announced).
  const bool whole = sizeKnown ? offset + received == fileSize
                               : offset + received == announced || (offset > 0 && received == announced);
  if (!whole) {
    // Bytes past the announced end, or more held than the file has (a stale
    // temporary file of a longer file: nothing comes after the REST), would
    // fail every later attempt, so the next one starts over.
    if (overlong || (offset > announced && received == 0)) platform::fs::DeleteFile(temp);
    throw PatchException(kLengthMismatch, ftp_text::kLengthMismatch);
  }
  if (stop_) throw PatchException(kStopped, ftp_text::kStopped);
  // A small file's 226 often arrives together with its 150.
  if (!ReadUntil(226) && (!ReceiveReply() || !ReadUntil(226)))
    throw PatchException(kNoReply, ftp_text::kNoTransferComplete);
  data_.Close();
  if (platform::fs::IsFile(local)) platform::fs::SetNormal(local);
  if (!platform::fs::MoveFile(temp, local))
    throw PatchException(kLocalFileProblem, ftp_text::kCreateFileFailed, localPath);
  Info(Format(ftp_text::kDownloaded, source));
  // Only the low 32 bits of the byte count are stored.
  if (length) *length = static_cast<uint32_t>(offset + received);
}

int CFtpDownLoad::Download(const char* source, const char* localPath, uint32_t* length, int /*reserved*/) {
  // A retryCount_ of -1 retries without end until stop_ is set; otherwise there are retryCount_ +
  // 1 attempts, so 2 gives 3.
  int attempts = retryCount_ + 1;
  stop_ = 0;
  while ((attempts > 0 || retryCount_ == -1) && !stop_) {
    try {
      DownloadOnce(source, localPath, length);
      return kOk;
    } catch (const PatchException& e) {
      QuitAndClose();
      lastError_ = e.GetMessage();
      Error(lastError_);
      int code = e.GetCode();
      // Only connection failures, missing replies and codes 8 through kLengthMismatch are retried;
      // any other code is returned at once.
      bool retried = code == kConnectFailed || code == kNoReply || (code >= 8 && code <= kLengthMismatch);
      if (!retried) return code;
      --attempts;
      if (attempts <= 0 && retryCount_ != -1) return code;
      Info(Format(ftp_text::kRetrying, static_cast<long>(retryDelayMs_)));
      platform::SleepMs(static_cast<uint32_t>(retryDelayMs_));
    }
  }
  // Reached when stop_ is set before an attempt, or when retryCount_ is below -1, so the loop
  // never runs.
  return kNoAttemptLeft;
}

}  // namespace FTP
