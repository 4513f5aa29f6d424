/*
 * Keeps this process's windows in one registry keyed by handle, and builds the public window calls
 * on that registry. CreateWindow records each window with the creating thread's queue as its owner
 * and, when the window is findable, publishes it for other processes. DestroyWindow and
 * DestroyWindowsOf take a window out of the registry first, then unpublish it and answer its
 * queued items. A message to a handle whose high half is another process id goes through
 * RemoteDeliver. A message to a local window runs at once when the caller owns it; otherwise it is
 * queued to the owner thread, and a sender waits while serving its own sent messages. The registry
 * mutex also guards each record's title.
 */
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <map>
#include <random>

#include "platform/posix/window_internal.h"
#include "platform/window.h"

namespace platform {
namespace detail {
namespace {

// Records are held by shared_ptr, so a caller that got one from the registry can keep using it
// after it is erased.
struct Registry {
  std::mutex mutex;
  std::map<WindowHandle, std::shared_ptr<WindowRecord>> windows;
};
// Never destroyed: threads may still end (and destroy their windows) while
// the process exits.
Registry& TheRegistry() {
  static Registry* registry = new Registry;
  return *registry;
}

// The process id in the high half makes handles unique among processes; the
// low half starts at a random point so that a reused process id does not
// bring back the handles of a dead process.
WindowHandle NewHandle() {
  // The seed is cut to 31 bits and then one is added, so the first low half lies between 1 and
  // 0x80000000. Example: pid 0x4d2 with a counter of 0x10 gives handle 0x000004d200000010.
  static std::atomic<uint32_t> next{static_cast<uint32_t>(std::random_device{}() & 0x7fffffff) + 1};
  return (static_cast<WindowHandle>(getpid()) << 32) | next.fetch_add(1);
}

}  // namespace

bool IsLocalHandle(WindowHandle handle) {
  // A local handle that is not in the registry belongs to a window that has been destroyed. A
  // non-local handle is checked by its socket instead.
  return handle != 0 && (handle >> 32) == static_cast<WindowHandle>(getpid());
}

// Returns a shared copy, so the record stays valid after the lock is released.
std::shared_ptr<WindowRecord> LocalWindow(WindowHandle handle) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.windows.find(handle);
  return it == r.windows.end() ? nullptr : it->second;
}

// Copies the records out, so callers can iterate and call functions that lock the registry again,
// such as TakeWindow.
std::vector<std::shared_ptr<WindowRecord>> LocalWindowsSnapshot() {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  std::vector<std::shared_ptr<WindowRecord>> out;
  for (auto& [handle, record] : r.windows) out.push_back(record);
  return out;
}

namespace {

// Only the first caller for a handle gets the record; later callers get null. This way Teardown
// runs once per window even when DestroyWindow and DestroyWindowsOf both reach it.
std::shared_ptr<WindowRecord> TakeWindow(WindowHandle handle) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.windows.find(handle);
  if (it == r.windows.end()) return nullptr;
  auto record = it->second;
  r.windows.erase(it);
  return record;
}

// Unpublishing first stops peers from finding the window. Its items still queued are then answered
// as not handled.
void Teardown(const std::shared_ptr<WindowRecord>& record) {
  if (record->findable) UnpublishWindow(*record);
  record->owner->DropWindow(record->handle);
}

}  // namespace

// Works on a snapshot because TakeWindow locks the registry itself. Windows that other threads own
// are skipped.
void DestroyWindowsOf(ThreadQueue* owner) {
  for (auto& record : LocalWindowsSnapshot()) {
    if (record->owner.get() != owner) continue;
    if (TakeWindow(record->handle)) Teardown(record);
  }
}

// A null wanted matches anything. Only ASCII letters fold case. Example: "Main" matches "MAIN";
// "Mainx" fails "Main" on length alone.
bool MatchesNoCase(const char* wanted, const std::string& actual) {
  if (!wanted) return true;
  std::string w(wanted);
  if (w.size() != actual.size()) return false;
  for (size_t i = 0; i < w.size(); ++i) {
    unsigned char a = static_cast<unsigned char>(w[i]), b = static_cast<unsigned char>(actual[i]);
    if (a >= 'A' && a <= 'Z') a = static_cast<unsigned char>(a + 32);
    if (b >= 'A' && b <= 'Z') b = static_cast<unsigned char>(b + 32);
    if (a != b) return false;
  }
  return true;
}

}  // namespace detail

using detail::LocalWindow;
using detail::QueueItem;
using detail::ThreadQueue;
using detail::WindowRecord;

WindowHandle CreateWindow(const std::string& className, const std::string& title, WindowProc proc,
                          bool findable) {
  // A NUL is refused because the published entry separates class and title with NUL bytes.
  if (!proc || className.find('\0') != std::string::npos || title.find('\0') != std::string::npos) {
    errno = EINVAL;
    return 0;
  }
  auto record = std::make_shared<WindowRecord>();
  record->handle = detail::NewHandle();
  record->className = className;
  record->title = title;
  record->proc = std::move(proc);
  record->owner = ThreadQueue::Current();
  record->findable = findable;
  {
    // Registered before it is published: a peer that finds it reaches it.
    detail::Registry& r = detail::TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.windows[record->handle] = record;
  }
  // When publishing fails, the window is taken out of the registry again and 0 is returned, with
  // errno as publishing left it.
  if (findable && !detail::PublishWindow(*record)) {
    detail::TakeWindow(record->handle);
    return 0;
  }
  return record->handle;
}

bool DestroyWindow(WindowHandle window) {
  auto record = LocalWindow(window);
  // Only the owning thread may destroy a window. A thread without a queue gets null from
  // CurrentIfAny, which matches no owner, so it gets EPERM.
  if (!record || record->owner.get() != ThreadQueue::CurrentIfAny()) {
    errno = record ? EPERM : ENOENT;
    return false;
  }
  // Another destroyer may have taken the window between the lookup and this point.
  if (!detail::TakeWindow(window)) return false;
  detail::Teardown(record);
  return true;
}

bool SetWindowText(WindowHandle window, const std::string& title) {
  auto record = LocalWindow(window);
  if (!record || title.find('\0') != std::string::npos) return false;
  {
    detail::Registry& r = detail::TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    record->title = title;
  }
  // For a findable window the entry file is rewritten, so remote searches see the new title. The
  // local title has already changed even if the rewrite fails.
  return !record->findable || detail::RewriteWindowEntry(*record);
}

std::string GetWindowText(WindowHandle window) {
  auto record = LocalWindow(window);
  if (!record) return {};
  detail::Registry& r = detail::TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  return record->title;
}

bool IsWindow(WindowHandle window) {
  if (window == 0) return false;
  if (detail::IsLocalHandle(window)) return LocalWindow(window) != nullptr;
  return detail::RemoteWindowAlive(window);
}

// Local windows are searched first, under the lock and in handle order, and the first match wins.
// Other processes' entries are searched only after that.
WindowHandle FindWindow(const char* className, const char* title) {
  {
    detail::Registry& r = detail::TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (auto& [handle, record] : r.windows) {
      if (detail::MatchesNoCase(className, record->className) &&
          detail::MatchesNoCase(title, record->title)) {
        return handle;
      }
    }
  }
  return detail::FindRemoteWindow(className, title);
}

namespace {

// deadline 0: wait as long as the window lives.
bool Deliver(WindowHandle window, uint32_t message, WParam wParam, LParam lParam, uint64_t deadline,
             LResult* result) {
  *result = 0;
  if (window == 0) {
    errno = ENOENT;
    return false;
  }
  // For WM_COPYDATA, lParam is read as a CopyDataStruct pointer and its bytes are sent. For other
  // messages, lParam travels as a plain number.
  if (!detail::IsLocalHandle(window)) {
    const CopyDataStruct* copy =
        message == WM_COPYDATA ? reinterpret_cast<const CopyDataStruct*>(lParam) : nullptr;
    return detail::RemoteDeliver(window, detail::kWireSend, message, wParam, lParam, copy, deadline, result);
  }
  auto record = LocalWindow(window);
  if (!record) {
    errno = ENOENT;
    return false;
  }
  // When the caller owns the window, the procedure is called directly instead of queuing to itself
  // and waiting.
  if (record->owner.get() == ThreadQueue::CurrentIfAny()) {
    *result = record->proc(window, message, wParam, lParam);
    return true;
  }
  // The state is shared with the queued item. The owner thread completes it through CompleteItem
  // and wakes the waiter queue.
  auto state = std::make_shared<detail::SendState>();
  state->waiter = ThreadQueue::Current();
  QueueItem item;
  item.sent = true;
  item.window = window;
  item.message = message;
  item.wParam = wParam;
  item.lParam = lParam;  // the sender waits, so pointers stay valid
  item.state = state;
  record->owner->Enqueue(std::move(item));
  // The record is released before waiting, so a waiting sender does not keep a destroyed window's
  // record alive.
  record.reset();
  // While waiting, the thread keeps handling messages sent to its own windows. Two threads that
  // send to each other therefore both make progress.
  bool done = detail::WaitServingSent([&] { return state->done.load(std::memory_order_acquire); }, deadline,
                                      -1, 0, nullptr);
  if (!done) {
    errno = ETIMEDOUT;
    return false;
  }
  *result = state->result;
  // handled stays false when the window went away before its procedure ran.
  if (!state->handled) errno = ENOENT;
  return state->handled;
}

}  // namespace

// A deadline of 0 waits as long as the window lives. On failure the result is 0.
LResult SendMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
  LResult result = 0;
  Deliver(window, message, wParam, lParam, 0, &result);
  return result;
}

bool SendMessageTimeout(WindowHandle window, uint32_t message, WParam wParam, LParam lParam,
                        uint32_t timeoutMs, LResult* result) {
  LResult r = 0;
  // Example: timeoutMs 0 at SteadyMs 500 gives a deadline of 501.
  bool ok = Deliver(window, message, wParam, lParam, detail::SteadyMs() + timeoutMs + 1, &r);
  if (result) *result = r;
  return ok;
}

bool PostMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
  // WM_COPYDATA cannot be posted, since its lParam points at caller memory and a post does not
  // wait for the message to be used.
  if (message == WM_COPYDATA || window == 0) {
    errno = EINVAL;
    return false;
  }
  if (!detail::IsLocalHandle(window)) {
    LResult ignored = 0;
    // A remote post waits up to five seconds, only for the peer's acknowledgement that the message
    // was queued.
    return detail::RemoteDeliver(window, detail::kWirePost, message, wParam, lParam, nullptr,
                                 detail::SteadyMs() + 5000, &ignored);
  }
  auto record = LocalWindow(window);
  if (!record) {
    errno = ENOENT;
    return false;
  }
  QueueItem item;
  item.window = window;
  item.message = message;
  item.wParam = wParam;
  item.lParam = lParam;
  // Enqueue returns false when the owner thread has ended.
  return record->owner->Enqueue(std::move(item));
}

// Timers belong to the owner thread's queue, so only that thread may set or kill them.
bool SetTimer(WindowHandle window, uintptr_t id, uint32_t intervalMs) {
  auto record = LocalWindow(window);
  if (!record || record->owner.get() != ThreadQueue::CurrentIfAny()) return false;
  record->owner->SetTimer(window, id, intervalMs);
  return true;
}

bool KillTimer(WindowHandle window, uintptr_t id) {
  auto record = LocalWindow(window);
  if (!record || record->owner.get() != ThreadQueue::CurrentIfAny()) return false;
  return record->owner->KillTimer(window, id);
}

}  // namespace platform
