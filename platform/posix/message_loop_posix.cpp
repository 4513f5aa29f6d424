/*
 * Runs one message queue per thread and the loops that serve it on Linux. Current creates a
 * thread's queue on first use and keeps it in a thread-local holder whose destructor shuts it down
 * when the thread ends. Under one mutex a queue holds posted and sent items, window timers and a
 * quit request; other threads add work and wake it through an eventfd, and a timerfd is armed for
 * the earliest timer, both registered in one epoll descriptor. Sent items carry a completion
 * target, a shared state with a waiting queue or a reply socket, and CompleteItem answers each one
 * once, whether handled, dropped or refused by a dead queue. RunMessageLoop, PumpMessagesUntil,
 * DispatchPendingMessages and WaitServingSent differ in what they dispatch and when they return.
 */
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/message_loop.h"
#include "platform/posix/window_internal.h"

namespace platform {
namespace detail {
namespace {

// PumpMessagesUntil waits at most this long between checks of done().
constexpr uint64_t kRecheckMs = 5;

// Ends the thread's queue when the thread ends, so that senders waiting for
// its windows are released.
struct QueueHolder {
  std::shared_ptr<ThreadQueue> queue;
  ~QueueHolder() {
    // Runs when the thread exits, destroying the queue's windows and answering its waiting
    // senders.
    if (queue) queue->Shutdown();
  }
};
thread_local QueueHolder t_holder;

}  // namespace

// Monotonic milliseconds, unaffected by changes to the wall clock: tv_sec 12 with tv_nsec
// 345678901 gives 12345.
uint64_t SteadyMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

ThreadQueue::ThreadQueue() {
  epollFd_ = epoll_create1(EPOLL_CLOEXEC);
  eventFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  timerFd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  // On failure the descriptors stay negative and the destructor closes only those that are not.
  if (epollFd_ < 0 || eventFd_ < 0 || timerFd_ < 0) {
    std::fprintf(stderr, "message queue: cannot make its descriptors (errno %d)\n", errno);
    return;
  }
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.fd = eventFd_;
  // Both are level-triggered: the epoll descriptor stays readable until DrainWakeups empties them.
  epoll_ctl(epollFd_, EPOLL_CTL_ADD, eventFd_, &ev);
  ev.data.fd = timerFd_;
  epoll_ctl(epollFd_, EPOLL_CTL_ADD, timerFd_, &ev);
}

ThreadQueue::~ThreadQueue() {
  for (int fd : {epollFd_, eventFd_, timerFd_}) {
    if (fd >= 0) close(fd);
  }
}

std::shared_ptr<ThreadQueue> ThreadQueue::Current() {
  // The queue is created only once this thread asks for it.
  if (!t_holder.queue) t_holder.queue = std::make_shared<ThreadQueue>();
  return t_holder.queue;
}

// Never creates a queue; null on a thread that has none.
ThreadQueue* ThreadQueue::CurrentIfAny() { return t_holder.queue.get(); }

bool ThreadQueue::Enqueue(QueueItem item) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A dead queue refuses the item; a refused sent item is answered as unhandled with result 0
    // outside the lock, and false is returned.
    if (!dead_) {
      items_.push_back(std::move(item));
      item.sent = false;  // moved: nothing left to complete
    }
  }
  if (item.sent) {
    CompleteItem(item, false, 0);
    return false;
  }
  Wake();
  return true;
}

void ThreadQueue::Wake() {
  uint64_t one = 1;
  // EAGAIN means the counter is full and already readable, so the wake-up is not lost.
  if (write(eventFd_, &one, sizeof one) < 0 && errno != EAGAIN) {
    std::fprintf(stderr, "message queue: wake-up failed (errno %d)\n", errno);
  }
}

void ThreadQueue::DrainWakeups() {
  uint64_t count = 0;
  // Both descriptors are non-blocking, so each loop ends at EAGAIN. Loops drain before looking for
  // work, so a wake-up arriving later still makes poll return.
  while (read(eventFd_, &count, sizeof count) > 0) {
  }
  while (read(timerFd_, &count, sizeof count) > 0) {
  }
}

// Removes every pending item and timer of one window; its sent items are answered as unhandled
// after the lock is released.
void ThreadQueue::DropWindow(WindowHandle window) {
  std::vector<QueueItem> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = items_.begin(); it != items_.end();) {
      if (it->window == window) {
        dropped.push_back(std::move(*it));
        it = items_.erase(it);
      } else {
        ++it;
      }
    }
    timers_.erase(
        std::remove_if(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.window == window; }),
        timers_.end());
    ArmTimerFdLocked();
  }
  for (auto& item : dropped) {
    if (item.sent) CompleteItem(item, false, 0);
  }
}

bool ThreadQueue::PopItem(bool sentOnly, QueueItem& item) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = items_.begin(); it != items_.end(); ++it) {
    // Posted items are skipped and stay in place, so a thread waiting for a reply serves only sent
    // messages.
    if (sentOnly && !it->sent) continue;
    item = std::move(*it);
    items_.erase(it);
    return true;
  }
  return false;
}

bool ThreadQueue::PopDueTimer(WindowHandle& window, uintptr_t& id) {
  std::lock_guard<std::mutex> lock(mutex_);
  uint64_t now = SteadyMs();
  auto due = std::min_element(timers_.begin(), timers_.end(), [](auto& a, auto& b) { return a.due < b.due; });
  if (due == timers_.end() || due->due > now) return false;
  window = due->window;
  id = due->id;
  // The timer stays registered and repeats. Example: interval 100, due 1000, found at 1350: next
  // due 1450, so one tick is delivered, not four.
  due->due = now + due->interval;  // no burst of missed ticks
  ArmTimerFdLocked();
  return true;
}

void ThreadQueue::SetTimer(WindowHandle window, uintptr_t id, uint32_t intervalMs) {
  std::lock_guard<std::mutex> lock(mutex_);
  // An interval of 0 becomes 1 ms; the same window and id replaces the interval and restarts the
  // count from now.
  uint32_t interval = std::max<uint32_t>(intervalMs, 1);
  auto it =
      std::find_if(timers_.begin(), timers_.end(), [&](auto& t) { return t.window == window && t.id == id; });
  if (it == timers_.end()) {
    timers_.push_back({window, id, interval, SteadyMs() + interval});
  } else {
    it->interval = interval;
    it->due = SteadyMs() + interval;
  }
  ArmTimerFdLocked();
}

bool ThreadQueue::KillTimer(WindowHandle window, uintptr_t id) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it =
      std::find_if(timers_.begin(), timers_.end(), [&](auto& t) { return t.window == window && t.id == id; });
  // false when the window has no timer with this id.
  if (it == timers_.end()) return false;
  timers_.erase(it);
  ArmTimerFdLocked();
  return true;
}

// The timer descriptor fires at the next due timer, so that a loop watching
// only the queue's descriptor wakes for timers as well.
void ThreadQueue::ArmTimerFdLocked() {
  // All zeros disarm the timerfd when no timers remain; flag 0 below makes the time relative.
  // Example: next due 1250 at now 1000 gives 0 s and 250,000,000 ns.
  itimerspec nextFire{};
  if (!timers_.empty()) {
    uint64_t next = UINT64_MAX;
    for (auto& t : timers_) next = std::min(next, t.due);
    uint64_t now = SteadyMs();
    uint64_t wait = next > now ? next - now : 0;
    if (wait == 0) {
      nextFire.it_value.tv_nsec = 1;  // zero would disarm it
    } else {
      nextFire.it_value.tv_sec = static_cast<time_t>(wait / 1000);
      nextFire.it_value.tv_nsec = static_cast<long>(wait % 1000) * 1000000;
    }
  }
  timerfd_settime(timerFd_, 0, &nextFire, nullptr);
}

void ThreadQueue::RequestQuit(int code) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
    // A second request before TakeQuit overwrites the code.
    quitCode_ = code;
  }
  Wake();
}

bool ThreadQueue::TakeQuit(int& code) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!quit_) return false;
  // Clearing the flag makes each quit request taken once.
  quit_ = false;
  code = quitCode_;
  return true;
}

size_t ThreadQueue::PendingCount() {
  std::lock_guard<std::mutex> lock(mutex_);
  return items_.size();
}

void ThreadQueue::Shutdown() {
  // Windows are destroyed first; after dead_ is set Enqueue refuses new items, and the left sent
  // items are answered as unhandled outside the lock.
  DestroyWindowsOf(this);
  std::deque<QueueItem> left;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    dead_ = true;
    left.swap(items_);
    timers_.clear();
  }
  for (auto& item : left) {
    if (item.sent) CompleteItem(item, false, 0);
  }
}

void CompleteItem(QueueItem& item, bool handled, LResult result) {
  // Clearing `sent` makes a second call do nothing. handled and result are written before the
  // release store of done, so a waiter that reads done with acquire sees them; its queue is then
  // woken.
  if (!item.sent) return;
  item.sent = false;
  if (item.state) {
    item.state->handled = handled;
    item.state->result = result;
    auto waiter = item.state->waiter;
    item.state->done.store(true, std::memory_order_release);
    if (waiter) waiter->Wake();
  }
  if (item.replyFd >= 0) {
    WireReply reply;
    reply.status = handled ? kWireHandled : kWireNoWindow;
    reply.result = result;
    // The sender only waits, so its socket buffer takes these bytes at once.
    if (send(item.replyFd, &reply, sizeof reply, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof reply)) {
      std::fprintf(stderr, "window: the sender of message %u went away before the answer\n", item.message);
    }
    close(item.replyFd);
    item.replyFd = -1;
  }
}

void DispatchItem(QueueItem& item) {
  // A procedure that throws still answers its sender.
  struct Guard {
    QueueItem& item;
    ~Guard() { CompleteItem(item, false, 0); }
  } guard{item};
  // An unknown window returns here, and the guard answers a sent item as unhandled; after the
  // normal completion below the guard finds nothing to do.
  std::shared_ptr<WindowRecord> record = LocalWindow(item.window);
  if (!record) return;
  LParam lParam = item.lParam;
  CopyDataStruct copy;
  // The procedure gets a pointer to a local CopyDataStruct whose data points into item.copyBytes;
  // both are valid only during the call.
  if (item.hasCopy) {
    copy.dwData = item.copyKind;
    copy.cbData = static_cast<uint32_t>(item.copyBytes.size());
    copy.lpData = item.copyBytes.data();
    lParam = reinterpret_cast<LParam>(&copy);
  }
  LResult result = record->proc(item.window, item.message, item.wParam, lParam);
  CompleteItem(item, true, result);
}

namespace {

void DispatchTimer(WindowHandle window, uintptr_t id) {
  std::shared_ptr<WindowRecord> record = LocalWindow(window);
  // The timer id goes out as wParam; a timer of a window unknown here is skipped.
  if (record) record->proc(window, WM_TIMER, id, 0);
}

// Waits on the queue's descriptor (and extraFd) until something is ready or
// the deadline passes.
void WaitForWork(ThreadQueue& queue, uint64_t deadline, int extraFd, short extraEvents, short* extraReady) {
  pollfd fds[2] = {{queue.Fd(), POLLIN, 0}, {extraFd, extraEvents, 0}};
  int timeout = -1;
  if (deadline) {
    uint64_t now = SteadyMs();
    // A deadline of 0 waits with no limit; otherwise each wait is capped at 60000 ms, so a
    // deadline 90000 ms away takes two waits.
    timeout = deadline > now ? static_cast<int>(std::min<uint64_t>(deadline - now, 60000)) : 0;
  }
  int n = poll(fds, extraFd >= 0 ? 2 : 1, timeout);
  if (extraReady) *extraReady = n > 0 && extraFd >= 0 ? fds[1].revents : 0;
}

// Handles one waiting message or due timer; false when there was none.
bool DispatchOne(ThreadQueue& queue) {
  // Items come before timers, and only one thing is handled per call.
  QueueItem item;
  if (queue.PopItem(false, item)) {
    DispatchItem(item);
    return true;
  }
  WindowHandle window = 0;
  uintptr_t id = 0;
  if (queue.PopDueTimer(window, id)) {
    DispatchTimer(window, id);
    return true;
  }
  return false;
}

}  // namespace

// Serves only sent items while waiting, so other threads sending to this one are answered; posted
// items and timers wait. Returns true when finished() holds or extraFd is ready, false at the
// deadline; a deadline of 0 means none.
bool WaitServingSent(const std::function<bool()>& finished, uint64_t deadline, int extraFd, short extraEvents,
                     short* extraReady) {
  std::shared_ptr<ThreadQueue> queue = ThreadQueue::Current();
  for (;;) {
    queue->DrainWakeups();
    if (extraReady) *extraReady = 0;
    if (finished()) return true;
    if (extraFd >= 0) {
      // An answer that came before a new request is taken first.
      pollfd p{extraFd, extraEvents, 0};
      if (poll(&p, 1, 0) == 1 && p.revents) {
        if (extraReady) *extraReady = p.revents;
        return true;
      }
    }
    QueueItem item;
    if (queue->PopItem(true, item)) {
      DispatchItem(item);
      continue;
    }
    if (deadline && SteadyMs() >= deadline) return false;
    WaitForWork(*queue, deadline, extraFd, extraEvents, extraReady);
    // extraReady was set by WaitForWork from poll's result.
    if (extraReady && *extraReady) return true;
  }
}

}  // namespace detail

using detail::ThreadQueue;

int RunMessageLoop() {
  std::shared_ptr<ThreadQueue> queue = ThreadQueue::Current();
  for (;;) {
    int code = 0;
    // The quit request is checked before each dispatch, so items still queued stay in the queue.
    if (queue->TakeQuit(code)) return code;
    queue->DrainWakeups();
    if (detail::DispatchOne(*queue)) continue;
    detail::WaitForWork(*queue, 0, -1, 0, nullptr);
  }
}

// The request goes to the calling thread's queue only.
void PostQuitMessage(int exitCode) { ThreadQueue::Current()->RequestQuit(exitCode); }

// Dispatches items and timers until done() holds; at the deadline the last result of done() is
// returned. Quit requests are left for RunMessageLoop.
bool PumpMessagesUntil(const std::function<bool()>& done, uint32_t timeoutMs) {
  std::shared_ptr<ThreadQueue> queue = ThreadQueue::Current();
  uint64_t deadline = detail::SteadyMs() + timeoutMs;
  for (;;) {
    if (done()) return true;
    queue->DrainWakeups();
    if (detail::DispatchOne(*queue)) continue;
    uint64_t now = detail::SteadyMs();
    if (now >= deadline) return done();
    // done() may wait for something outside this queue: look again soon.
    detail::WaitForWork(*queue, std::min(deadline, now + detail::kRecheckMs), -1, 0, nullptr);
  }
}

// An outside loop can poll this descriptor and call DispatchPendingMessages when it is readable.
int MessageLoopFd() { return ThreadQueue::Current()->Fd(); }

bool DispatchPendingMessages(int* exitCode) {
  std::shared_ptr<ThreadQueue> queue = ThreadQueue::Current();
  queue->DrainWakeups();
  // Only what is waiting now: messages that handlers add wait for the next
  // call, so a busy peer cannot keep the caller's own loop from running.
  size_t count = queue->PendingCount();
  // Messages that handlers add wait for the next call, so a busy peer cannot keep the caller's own
  // loop from running.
  for (size_t i = 0; i < count; ++i) {
    detail::QueueItem item;
    if (!queue->PopItem(false, item)) break;
    detail::DispatchItem(item);
  }
  WindowHandle window = 0;
  uintptr_t id = 0;
  // At most one due timer is handled per call.
  if (queue->PopDueTimer(window, id)) detail::DispatchTimer(window, id);
  // The wake-up counter was drained above, so items left for later make the descriptor readable
  // again.
  if (queue->PendingCount() > 0) queue->Wake();
  int code = 0;
  // false with the exit code tells the caller that a quit was requested.
  if (queue->TakeQuit(code)) {
    if (exitCode) *exitCode = code;
    return false;
  }
  return true;
}

}  // namespace platform
