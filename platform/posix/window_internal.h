// Shared by the POSIX window, message-loop and socket files: the per-thread
// queue, the windows of this process and the wire format between processes.
// Only code valid on every POSIX system belongs in this folder.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/window.h"

namespace platform::detail {

class ThreadQueue;

// A sender in this process waiting for its message to be handled.
struct SendState {
  std::atomic<bool> done{false};
  bool handled = false;  // false: the window was gone
  LResult result = 0;
  std::shared_ptr<ThreadQueue> waiter;  // woken when done
};

struct QueueItem {
  bool sent = false;
  WindowHandle window = 0;
  uint32_t message = 0;
  WParam wParam = 0;
  LParam lParam = 0;
  std::shared_ptr<SendState> state;  // sent from this process
  int replyFd = -1;                  // sent from another process: the reply goes here
  bool hasCopy = false;              // WM_COPYDATA from another process
  uintptr_t copyKind = 0;
  std::string copyBytes;
};

// Completes a sent item: wakes the local sender or answers the remote one.
void CompleteItem(QueueItem& item, bool handled, LResult result);

class ThreadQueue {
 public:
  ThreadQueue();
  ~ThreadQueue();
  // The calling thread's queue, made on first use.
  static std::shared_ptr<ThreadQueue> Current();
  // The calling thread's queue if it has one.
  static ThreadQueue* CurrentIfAny();

  int Fd() const { return epollFd_; }
  // False when the owning thread has ended (the item is then completed as not handled).
  bool Enqueue(QueueItem item);
  void Wake();
  // Items for a window that is going away are answered as not handled.
  void DropWindow(WindowHandle window);

  // Owner thread only.
  void DrainWakeups();
  bool PopItem(bool sentOnly, QueueItem& item);
  bool PopDueTimer(WindowHandle& window, uintptr_t& id);
  void SetTimer(WindowHandle window, uintptr_t id, uint32_t intervalMs);
  bool KillTimer(WindowHandle window, uintptr_t id);
  void RequestQuit(int code);
  bool TakeQuit(int& code);
  size_t PendingCount();
  // Ends the queue: called when the owning thread exits.
  void Shutdown();

 private:
  struct Timer {
    WindowHandle window;
    uintptr_t id;
    uint32_t interval;
    uint64_t due;
  };
  void ArmTimerFdLocked();

  int epollFd_ = -1;
  int eventFd_ = -1;
  int timerFd_ = -1;
  std::mutex mutex_;
  std::deque<QueueItem> items_;
  std::vector<Timer> timers_;
  bool dead_ = false;
  bool quit_ = false;
  int quitCode_ = 0;
};

// Runs one item on the owner thread: calls the procedure and completes it.
void DispatchItem(QueueItem& item);
// Serves sent messages of the calling thread until state is done or the
// deadline (steady milliseconds, 0 = none) passes; extraFd, when not -1, is
// polled as well and its readiness returned through extraReady.
bool WaitServingSent(const std::function<bool()>& finished, uint64_t deadline, int extraFd, short extraEvents,
                     short* extraReady);
uint64_t SteadyMs();

// Windows of this process.
struct WindowRecord {
  WindowHandle handle = 0;
  std::string className;
  std::string title;
  WindowProc proc;
  std::shared_ptr<ThreadQueue> owner;
  bool findable = false;
  std::string socketPath;  // findable windows
  std::string infoPath;
  int listenFd = -1;
};
std::shared_ptr<WindowRecord> LocalWindow(WindowHandle handle);
std::vector<std::shared_ptr<WindowRecord>> LocalWindowsSnapshot();
// Destroys the windows the ending thread owned.
void DestroyWindowsOf(ThreadQueue* owner);
bool IsLocalHandle(WindowHandle handle);

// Between processes: one Unix socket per findable window, "w<handle>.sock",
// beside "w<handle>.win" holding "class\0title\0".
constexpr uint32_t kWireMagic = 0x574b5356;  // "VSKW"
enum WireKind : uint32_t { kWireSend = 1, kWirePost = 2 };
enum WireStatus : uint32_t { kWireHandled = 0, kWireNoWindow = 1 };
constexpr uint64_t kMaxCopyBytes = 64ull << 20;

struct WireRequest {
  uint32_t magic = kWireMagic;
  uint32_t kind = 0;
  uint64_t window = 0;
  uint32_t message = 0;
  uint32_t hasCopy = 0;
  uint64_t wParam = 0;
  int64_t lParam = 0;
  uint64_t copyKind = 0;
  uint64_t copySize = 0;
};
static_assert(sizeof(WireRequest) == 56, "wire layout");

struct WireReply {
  uint32_t magic = kWireMagic;
  uint32_t status = 0;
  int64_t result = 0;
};
static_assert(sizeof(WireReply) == 16, "wire layout");

std::string WindowFileBase(const std::string& folder, WindowHandle handle);
// Binds the window's socket and writes its entry; false on failure.
bool PublishWindow(WindowRecord& record);
void UnpublishWindow(WindowRecord& record);
bool RewriteWindowEntry(const WindowRecord& record);
// Sends or posts to a window of another process.
bool RemoteDeliver(WindowHandle window, WireKind kind, uint32_t message, WParam wParam, LParam lParam,
                   const CopyDataStruct* copy, uint64_t deadline, LResult* result);
// Findable windows of other processes that match; dead entries are removed.
WindowHandle FindRemoteWindow(const char* className, const char* title);
bool RemoteWindowAlive(WindowHandle handle);
bool MatchesNoCase(const char* wanted, const std::string& actual);

}  // namespace platform::detail
