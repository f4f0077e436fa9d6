// Kernel threads, dispatcher objects, timers, DPCs, IRQL and spin locks of the
// kernel host.
//
// Threads are real OS threads that pass one baton: only the thread named by
// State::running executes, and it runs until it waits or ends. Time is virtual
// and moves only when no thread can run: then it jumps to the next timer or
// wait deadline. DPCs and deferred device completions run, at DISPATCH_LEVEL,
// whenever a thread gives up the baton.
#include "state.hpp"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace khost::detail {

namespace {

// Schedules the host's threads and implements the kernel's waits, timers, DPCs and locks on top. A
// wait goes through Block to Reschedule, which drains timers and DPCs, hands the baton to the head
// of the run queue, or moves virtual time when the queue is empty. Signalling goes the other way:
// WakeWaiters lets TrySatisfy consume the signal on behalf of each waiter, and Wake queues the
// thread with its status already set. All of this lives in one State, which StartScheduler must
// create before any kernel routine is called.
State *g_state = nullptr;
// Set for the test thread by StartScheduler and for the others by ThreadMain. On any other OS
// thread it is null, so the kernel routines cannot be called there.
thread_local Thread *t_self = nullptr;

// Longest virtual time the test thread may wait inside the kernel before the
// host calls it a hang.
constexpr uint64_t kHangTicks = 10ull * 60 * 1000 * kTicksPerMs;

std::string Format(const char *format, va_list args)
{
    char buffer[1024];
    // Longer messages are cut to 1023 characters.
    vsnprintf(buffer, sizeof(buffer), format, args);
    return buffer;
}

void DumpThreads()
{
    State &s = S();
    fprintf(stderr, "khost: virtual time %llu ms\n", (unsigned long long)(s.now / kTicksPerMs));
    for (auto &t : s.threads) {
        if (t->finished) {
            continue;
        }
        // Deadlines print in virtual milliseconds, and -1 means the thread has none.
        fprintf(stderr, "khost:   thread %d %s: %s%s object=%p deadline=%lld\n", t->id, t->name.c_str(),
                t->blocked ? "waiting" : "runnable", t.get() == s.running ? " (running)" : "",
                t->waitObject, t->deadline == UINT64_MAX ? -1LL : (long long)(t->deadline / kTicksPerMs));
    }
}

}  // namespace

State &S()
{
    if (g_state == nullptr) {
        fprintf(stderr, "khost: kernel routine called with no KHost alive\n");
        abort();
    }
    return *g_state;
}

bool HostAlive() { return g_state != nullptr; }

void Fault(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = Format(format, args);
    va_end(args);
    fprintf(stderr, "khost fault: %s\n", text.c_str());
    // A fault is only recorded, and the caller goes on. Each caller therefore needs its own way to
    // continue, while Fatal never returns.
    S().faults.push_back(text);
}

void Fatal(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = Format(format, args);
    va_end(args);
    fprintf(stderr, "khost fatal: %s\n", text.c_str());
    // DumpThreads calls S(), which aborts with a different message when there is no state.
    if (g_state != nullptr) {
        DumpThreads();
    }
    fflush(stderr);
    abort();
}

Thread *Self() { return t_self; }

void StartScheduler()
{
    if (g_state != nullptr) {
        Fatal("a second KHost while one is alive");
    }
    g_state = new State;
    // The calling OS thread becomes the first Thread. It gets no std::thread and already holds the
    // baton, so it goes straight on.
    auto main = std::make_unique<Thread>();
    main->isMain = true;
    main->name = "test";
    main->id = g_state->nextThreadId++;
    main->object.Header.Type = KHOST_THREAD;
    main->object.Host = main.get();
    main->references = 1;
    t_self = main.get();
    g_state->main = main.get();
    g_state->running = main.get();
    g_state->threads.push_back(std::move(main));
}

void StopScheduler()
{
    State *state = g_state;
    for (auto &t : state->threads) {
        if (t->isMain) {
            continue;
        }
        if (t->finished) {
            if (t->os.joinable()) {
                // A finished thread has already passed the baton on, so the join ends soon. It
                // must come before the delete because the OS thread may still be leaving SwitchTo,
                // which uses the mutex in the state.
                t->os.join();
            }
        } else if (t->os.joinable()) {
            // A thread still waiting inside a driver never runs again.
            t->os.detach();
            // Gives up ownership so that clearing the list does not destroy a Thread whose
            // condition variable is still being waited on.
            t.release();
        }
    }
    t_self = nullptr;
    g_state = nullptr;
    delete state;
}

void MakeRunnable(Thread *thread)
{
    // The flag keeps a thread from being queued twice, which would hand it the baton a second time
    // after one wake.
    if (!thread->inRunQueue && !thread->finished) {
        thread->inRunQueue = true;
        S().runQueue.push_back(thread);
    }
}

static void SwitchTo(Thread *next)
{
    State &s = S();
    Thread *self = Self();
    // The mutex covers both the change of running and the target's check of it, so the
    // notification cannot fall between that check and its sleep. A new thread that has not reached
    // its wait yet simply finds running already set.
    std::unique_lock<std::mutex> lock(s.mutex);
    s.running = next;
    next->cv.notify_one();
    // A finished thread must not wait for a baton that never returns. Returning here lets
    // ThreadMain end.
    if (self->finished) {
        return;
    }
    self->cv.wait(lock, [&] { return s.running == self; });
}

static void Wake(Thread *thread, NTSTATUS status)
{
    // Nothing runs yet: the thread is only queued, and it reads waitStatus when Block resumes.
    thread->blocked = false;
    thread->waitObject = nullptr;
    thread->deadline = UINT64_MAX;
    thread->waitStatus = status;
    MakeRunnable(thread);
}

uint64_t DeadlineOf(const LARGE_INTEGER &due)
{
    State &s = S();
    // Negative values are relative, others are absolute virtual time. With now at 500, -200 gives
    // 700, 900 stays 900, and 300 becomes 500 because it has passed.
    if (due.QuadPart < 0) {
        // Adding 1 before negating avoids overflow for the lowest 64-bit value. A sum that would
        // overflow is held at UINT64_MAX - 1, since UINT64_MAX means no deadline.
        uint64_t delta = (uint64_t)(-(due.QuadPart + 1)) + 1;
        return delta > UINT64_MAX - s.now ? UINT64_MAX - 1 : s.now + delta;
    }
    return (uint64_t)due.QuadPart < s.now ? s.now : (uint64_t)due.QuadPart;
}

static void RemoveTimer(PKTIMER timer)
{
    auto &timers = S().timers;
    timers.erase(std::remove(timers.begin(), timers.end(), timer), timers.end());
    timer->Inserted = FALSE;
}

static void ExpireTimers()
{
    State &s = S();
    for (;;) {
        PKTIMER due = nullptr;
        // Takes the earliest due timer on each pass, and the one set first on a tie. With time at
        // 100, a timer due at 50 fires before one due at 80 whatever their order in the list. The
        // scan starts over because firing a timer changes the list.
        for (PKTIMER timer : s.timers) {
            if (timer->DueTime <= s.now && (due == nullptr || timer->DueTime < due->DueTime)) {
                due = timer;
            }
        }
        if (due == nullptr) {
            return;
        }
        RemoveTimer(due);
        due->Header.SignalState = 1;
        WakeWaiters(due);
        if (due->Dpc != nullptr) {
            // This only queues the DPC. RunDeferred runs it after all due timers have fired.
            KeInsertQueueDpc(due->Dpc, nullptr, nullptr);
        }
    }
}

void RunAtDispatch(const std::function<void()> &fn)
{
    Thread *self = Self();
    // The function borrows the thread that is giving up the baton, so that thread's IRQL and lock
    // count are saved here. Both are put back even after a fault, or the thread would carry on
    // with the DPC's state.
    KIRQL old = self->irql;
    int locks = self->spinLocks;
    self->irql = DISPATCH_LEVEL;
    fn();
    if (self->irql != DISPATCH_LEVEL) {
        Fault("a DPC or completion returned at IRQL %d", self->irql);
    }
    if (self->spinLocks != locks) {
        Fault("a DPC or completion returned holding a spin lock");
        self->spinLocks = locks;
    }
    self->irql = old;
}

// Takes the first queued DPC off the queue and runs it at DISPATCH_LEVEL.
static void RunFirstDpc(State &s)
{
    PKDPC dpc = s.dpcs.front();
    s.dpcs.pop_front();
    // Clearing the mark and copying the fields before the call lets the routine queue the same DPC
    // again or free the memory that holds it.
    dpc->DpcData = nullptr;
    PKDEFERRED_ROUTINE routine = dpc->DeferredRoutine;
    PVOID context = dpc->DeferredContext;
    PVOID argument1 = dpc->SystemArgument1;
    PVOID argument2 = dpc->SystemArgument2;
    RunAtDispatch([&] { routine(dpc, context, argument1, argument2); });
}

void RunDeferred()
{
    State &s = S();
    // A DPC or completion can itself reach Reschedule. The nested call returns at once, so
    // deferred work does not run inside other deferred work.
    if (s.inDeferred) {
        return;
    }
    s.inDeferred = true;
    // One item runs per pass, and due timers are checked again before the next. Queued DPCs,
    // including those just added, go ahead of device completions.
    for (;;) {
        ExpireTimers();
        if (!s.dpcs.empty()) {
            RunFirstDpc(s);
            continue;
        }
        if (!s.deferred.empty()) {
            // Moved out and removed before it runs, because it may add more work to the same
            // queue.
            std::function<void()> fn = std::move(s.deferred.front());
            s.deferred.pop_front();
            RunAtDispatch(fn);
            continue;
        }
        break;
    }
    s.inDeferred = false;
}

// Moves time to the next timer or wait deadline. False when there is none.
static bool AdvanceTime()
{
    State &s = S();
    // The next moment is the earliest timer or the earliest deadline of a blocked thread. Waits
    // without a limit hold UINT64_MAX and so never win.
    uint64_t next = UINT64_MAX;
    for (PKTIMER timer : s.timers) {
        next = std::min<uint64_t>(next, timer->DueTime);
    }
    for (auto &t : s.threads) {
        if (t->blocked && !t->finished) {
            next = std::min(next, t->deadline);
        }
    }
    if (next == UINT64_MAX) {
        return false;
    }
    // A timer that is set again and again keeps time moving, so the deadlock check would never
    // trigger. This limit stops the run when the test thread waits without a deadline for more
    // than ten virtual minutes.
    if (s.main->blocked && s.main->deadline == UINT64_MAX && next - s.main->blockedAt > kHangTicks) {
        Fatal("the test thread has waited %llu virtual minutes for %p: hang",
              (unsigned long long)(kHangTicks / kTicksPerMs / 60000), s.main->waitObject);
    }
    if (next > s.now) {
        s.now = next;
    }
    // Waits end here, but timers fire only when Reschedule loops back to RunDeferred. A thread
    // with deadline 700 waiting on a timer due at 700 therefore gets STATUS_TIMEOUT.
    for (auto &t : s.threads) {
        if (t->blocked && !t->finished && t->deadline <= s.now) {
            Wake(t.get(), STATUS_TIMEOUT);
        }
    }
    return true;
}

void Reschedule()
{
    State &s = S();
    Thread *self = Self();
    for (;;) {
        // Runs before the queue is looked at, because a DPC or timer may wake a thread, even this
        // one.
        RunDeferred();
        if (!s.runQueue.empty()) {
            Thread *next = s.runQueue.front();
            s.runQueue.pop_front();
            next->inRunQueue = false;
            // The calling thread can be next itself, woken by a DPC it has just run. It then
            // continues without a switch. Reschedule does not queue its caller, so something else
            // must wake it.
            if (next != self) {
                SwitchTo(next);
            }
            return;
        }
        if (!AdvanceTime()) {
            Fatal("deadlock: every thread waits and no timer is set");
        }
    }
}

NTSTATUS Block(PVOID object, uint64_t deadline)
{
    State &s = S();
    Thread *self = Self();
    if (self->spinLocks > 0) {
        Fault("thread %s waits while holding a spin lock", self->name.c_str());
    }
    // All wait fields must be set before Reschedule, which may satisfy this wait while still on
    // this thread. The rising blockOrder lets WakeWaiters serve waiters in the order they came.
    self->blocked = true;
    self->waitObject = object;
    self->deadline = deadline;
    self->blockOrder = ++s.blockOrder;
    self->blockedAt = s.now;
    Reschedule();
    // Set by Wake: STATUS_SUCCESS from a signal, STATUS_TIMEOUT from AdvanceTime.
    return self->waitStatus;
}

static void ThreadMain(Thread *thread)
{
    State *state = &S();
    {
        std::unique_lock<std::mutex> lock(state->mutex);
        // The new OS thread parks here until it is given the baton, so creating a thread does not
        // interrupt its creator.
        thread->cv.wait(lock, [&] { return state->running == thread; });
    }
    t_self = thread;
    if (thread->systemThread) {
        // The first pass returns 0 and runs the routine. PsTerminateSystemThread jumps back here
        // with 1, which skips the routine and falls into the same ending as a normal return.
        if (setjmp(thread->exitJump) == 0) {
            thread->startRoutine(thread->startContext);
        }
    } else {
        thread->body();
    }
    if (thread->irql != PASSIVE_LEVEL) {
        Fault("thread %s ended at IRQL %d", thread->name.c_str(), thread->irql);
    }
    if (thread->spinLocks != 0) {
        Fault("thread %s ended holding a spin lock", thread->name.c_str());
    }
    // Must be set before Reschedule, or SwitchTo would park this thread for good. The thread
    // object then stays signalled, so later waits on it succeed at once.
    thread->finished = true;
    thread->object.Header.SignalState = 1;
    WakeWaiters(&thread->object);
    Reschedule();
}

Thread *CreateThread(const std::string &name, std::function<void()> body)
{
    State &s = S();
    auto thread = std::make_unique<Thread>();
    thread->id = s.nextThreadId++;
    thread->name = name;
    thread->body = std::move(body);
    thread->object.Header.Type = KHOST_THREAD;
    thread->object.Host = thread.get();
    Thread *raw = thread.get();
    // The list owns the Thread until StopScheduler, even after it has finished, so raw pointers in
    // queues and handles stay valid.
    s.threads.push_back(std::move(thread));
    raw->os = std::thread(ThreadMain, raw);
    MakeRunnable(raw);
    return raw;
}

// The calling thread spins on a spin lock another thread holds: that thread
// (interrupted by RunOnOtherProcessor) runs on until it releases the lock.
// Nothing deferred runs meanwhile: the holder is at DISPATCH_LEVEL.
void SpinOn(PKSPIN_LOCK lock)
{
    State &s = S();
    Thread *self = Self();
    self->blocked = true;
    self->spinning = true;
    self->waitObject = (PVOID)lock;
    self->deadline = UINT64_MAX;
    self->blockOrder = ++s.blockOrder;
    self->blockedAt = s.now;
    // Takes the next thread straight from the queue instead of calling Reschedule, so neither time
    // nor DPCs move on. With an empty queue nobody could release the lock.
    if (s.runQueue.empty()) {
        Fatal("spin lock %p held by a thread that cannot run (deadlock)", (void *)lock);
    }
    Thread *next = s.runQueue.front();
    s.runQueue.pop_front();
    next->inRunQueue = false;
    SwitchTo(next);
}

void RunOnOtherProcessor(const std::string &name, std::function<void()> fn)
{
    State &s = S();
    Thread *self = Self();
    Thread *other = CreateThread(name, std::move(fn));
    // CreateThread has queued the new thread, but it gets the baton directly and must not also
    // wait in line.
    s.runQueue.erase(std::remove(s.runQueue.begin(), s.runQueue.end(), other), s.runQueue.end());
    other->inRunQueue = false;
    s.runQueue.erase(std::remove(s.runQueue.begin(), s.runQueue.end(), self), s.runQueue.end());
    self->inRunQueue = true;
    // The interrupted thread goes to the front: a queue of A, B becomes self, A, B. It is thus the
    // next to run once the new thread waits, spins or ends.
    s.runQueue.push_front(self);
    SwitchTo(other);
}

static bool TrySatisfy(PVOID object, Thread *self)
{
    auto *header = (DISPATCHER_HEADER *)object;
    // A null object is never satisfied. KeDelayExecutionThread uses this for a wait that only its
    // deadline ends.
    if (object == nullptr) {
        return false;
    }
    switch (header->Type) {
    case KHOST_EVENT_NOTIFICATION:
    case KHOST_THREAD:
    case KHOST_TIMER:
        return header->SignalState > 0;
    case KHOST_EVENT_SYNCHRONIZATION:
        if (header->SignalState > 0) {
            // Taking the signal clears it, so one set of a synchronization event lets one thread
            // through. The types above keep their signal for everyone.
            header->SignalState = 0;
            return true;
        }
        return false;
    case KHOST_MUTEX: {
        auto *mutex = (PKMUTEX)object;
        // SignalState is 1 when free, 0 when held once, and one lower for each further acquisition
        // by the owner: held three times it is -2.
        if (mutex->OwnerThread == &self->object) {
            mutex->Header.SignalState--;
            return true;
        }
        if (mutex->Header.SignalState > 0) {
            mutex->Header.SignalState = 0;
            mutex->OwnerThread = &self->object;
            return true;
        }
        return false;
    }
    default:
        Fault("wait on an object of unknown type %d", header->Type);
        // Reports success so that the caller does not wait forever on something that is never
        // signalled.
        return true;
    }
}

void WakeWaiters(PVOID object)
{
    State &s = S();
    // Waiters are collected and sorted by blockOrder, so the longest wait is served first whatever
    // the creation order of the threads.
    std::vector<Thread *> waiters;
    for (auto &t : s.threads) {
        if (t->blocked && !t->finished && t->waitObject == object) {
            waiters.push_back(t.get());
        }
    }
    std::sort(waiters.begin(), waiters.end(),
              [](const Thread *a, const Thread *b) { return a->blockOrder < b->blockOrder; });
    for (Thread *waiter : waiters) {
        // Stops at the first waiter that cannot be satisfied. A notification event wakes all of
        // them, while a synchronization event or a mutex goes to the first, which owns it before
        // it runs again.
        if (!TrySatisfy(object, waiter)) {
            break;
        }
        Wake(waiter, STATUS_SUCCESS);
    }
}

void ForgetObjectsIn(const void *begin, size_t size, const char *what)
{
    State &s = S();
    auto inside = [&](const void *p) {
        return (const char *)p >= (const char *)begin && (const char *)p < (const char *)begin + size;
    };
    // Loops over a copy because RemoveTimer erases from the real list.
    for (PKTIMER timer : std::vector<PKTIMER>(s.timers)) {
        if (inside(timer)) {
            Fault("%s holds a timer that is still set", what);
            RemoveTimer(timer);
        }
    }
    for (auto it = s.dpcs.begin(); it != s.dpcs.end();) {
        if (inside(*it)) {
            Fault("%s holds a DPC that is still queued", what);
            it = s.dpcs.erase(it);
        } else {
            ++it;
        }
    }
    // Only reported: the thread stays blocked on the address.
    for (auto &t : s.threads) {
        if (t->blocked && !t->finished && t->waitObject != nullptr && inside(t->waitObject)) {
            Fault("%s holds an object thread %s waits on", what, t->name.c_str());
        }
    }
    // These entries are indexed by address. They are dropped without a fault, so a later block at
    // the same address does not inherit them.
    for (auto it = s.removeLockTags.begin(); it != s.removeLockTags.end();) {
        if (inside(it->first)) {
            it = s.removeLockTags.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace khost::detail

using namespace khost::detail;

extern "C" {

// ---------------------------------------------------------------- IRQL and spin locks

KIRQL KeGetCurrentIrql(void) { return Self()->irql; }

void KeRaiseIrql(KIRQL newIrql, PKIRQL oldIrql)
{
    Thread *self = Self();
    if (newIrql < self->irql) {
        Fault("KeRaiseIrql to a lower IRQL");
    }
    *oldIrql = self->irql;
    self->irql = newIrql;
}

void KeLowerIrql(KIRQL newIrql)
{
    Thread *self = Self();
    if (newIrql > self->irql) {
        Fault("KeLowerIrql to a higher IRQL");
    }
    self->irql = newIrql;
}

void KeInitializeSpinLock(PKSPIN_LOCK lock) { *lock = 0; }

void KeAcquireSpinLockAtDpcLevel(PKSPIN_LOCK lock)
{
    Thread *self = Self();
    if (self->irql != DISPATCH_LEVEL) {
        Fault("KeAcquireSpinLockAtDpcLevel at IRQL %d", self->irql);
    }
    // The lock holds the owner's id plus 1, so 0 can mean free whatever the id. Spinning on a lock
    // this thread already holds could never end.
    if (*lock == (KSPIN_LOCK)self->id + 1) {
        Fatal("spin lock %p acquired while already held (deadlock)", (void *)lock);
    }
    // Being woken does not grant the lock: another thread may take it before this one runs, so it
    // is tested again.
    while (*lock != 0) {
        // Held by a thread this one interrupted as another processor: spin
        // until that thread lets go of it.
        SpinOn(lock);
    }
    *lock = (KSPIN_LOCK)self->id + 1;
    self->spinLocks++;
}

void KeReleaseSpinLockFromDpcLevel(PKSPIN_LOCK lock)
{
    Thread *self = Self();
    if (*lock != (KSPIN_LOCK)self->id + 1) {
        Fault("spin lock %p released but not held by this thread", (void *)lock);
        return;
    }
    *lock = 0;
    self->spinLocks--;

    State &s = S();
    // All spinning threads are made runnable, and the loop in KeAcquireSpinLockAtDpcLevel decides
    // which one gets the lock.
    for (auto &t : s.threads) {
        if (t->blocked && !t->finished && t->spinning && t->waitObject == (PVOID)lock) {
            t->spinning = false;
            Wake(t.get(), STATUS_SUCCESS);
        }
    }
    for (auto hook = s.afterRelease.begin(); hook != s.afterRelease.end(); ++hook) {
        // Each release of this lock counts down its hooks: a hook with 2 releases left runs on the
        // second.
        if (hook->lock == lock && --hook->releasesLeft == 0) {
            // The hook is moved out and erased first, because its function may release locks and
            // walk this list again. The iterator is invalid afterwards, so the loop must stop.
            std::function<void()> fn = std::move(hook->fn);
            s.afterRelease.erase(hook);
            RunOnOtherProcessor("after release", std::move(fn));
            break;
        }
    }
}

void KeAcquireSpinLock(PKSPIN_LOCK lock, PKIRQL oldIrql)
{
    Thread *self = Self();
    if (self->irql > DISPATCH_LEVEL) {
        Fault("KeAcquireSpinLock above DISPATCH_LEVEL");
    }
    *oldIrql = self->irql;
    // Raised before the lock is taken, since the inner routine records a fault at any other IRQL.
    self->irql = DISPATCH_LEVEL;
    KeAcquireSpinLockAtDpcLevel(lock);
}

void KeReleaseSpinLock(PKSPIN_LOCK lock, KIRQL newIrql)
{
    // The IRQL drops only after this returns, so a release hook runs while the releasing thread is
    // still at DISPATCH_LEVEL.
    KeReleaseSpinLockFromDpcLevel(lock);
    Self()->irql = newIrql;
}

void IoAcquireCancelSpinLock(PKIRQL irql) { KeAcquireSpinLock(&S().cancelLock, irql); }
void IoReleaseCancelSpinLock(KIRQL irql) { KeReleaseSpinLock(&S().cancelLock, irql); }

// ---------------------------------------------------------------- events, mutexes, waits

void KeInitializeEvent(PRKEVENT event, EVENT_TYPE type, BOOLEAN state)
{
    event->Header.Type = type == NotificationEvent ? KHOST_EVENT_NOTIFICATION : KHOST_EVENT_SYNCHRONIZATION;
    event->Header.SignalState = state ? 1 : 0;
}

LONG KeSetEvent(PRKEVENT event, KPRIORITY increment, BOOLEAN wait)
{
    (void)increment;
    (void)wait;
    CheckIrql(DISPATCH_LEVEL, "KeSetEvent");
    LONG previous = event->Header.SignalState;
    event->Header.SignalState = 1;
    // Woken threads are only queued, and the caller keeps running until it waits. With a waiter on
    // a synchronization event, the signal is already back to 0 when this returns.
    WakeWaiters(event);
    return previous;
}

void KeClearEvent(PRKEVENT event) { event->Header.SignalState = 0; }

LONG KeResetEvent(PRKEVENT event)
{
    LONG previous = event->Header.SignalState;
    event->Header.SignalState = 0;
    return previous;
}

LONG KeReadStateEvent(PRKEVENT event)
{
    // Read before the hook runs, so the caller gets a value that may be out of date by the time it
    // acts on it. That is the race the hook plays out.
    LONG state = event->Header.SignalState;
    State &s = S();
    for (auto hook = s.afterReadEvent.begin(); hook != s.afterReadEvent.end(); ++hook) {
        if (hook->first == event) {
            // The reader stands still (as if it lost its processor) until fn,
            // on a thread of its own, has ended.
            std::function<void()> fn = std::move(hook->second);
            // Removed before use, so a hook fires at most once, even when the thread turns out to
            // be unable to wait.
            s.afterReadEvent.erase(hook);
            Thread *self = Self();
            if (self->spinLocks > 0 || self->irql > PASSIVE_LEVEL) {
                Fault("AfterReadEvent hook on a thread that cannot be held (IRQL %d)", self->irql);
                break;
            }
            Thread *other = CreateThread("after read event", std::move(fn));
            // The new thread's object is signalled when it ends, which releases the reader.
            Block(&other->object, UINT64_MAX);
            break;
        }
    }
    return state;
}

void KeInitializeMutex(PRKMUTEX mutex, ULONG level)
{
    mutex->Header.Type = KHOST_MUTEX;
    mutex->Header.SignalState = 1;
    mutex->OwnerThread = nullptr;
    mutex->Level = level;
}

LONG KeReleaseMutex(PRKMUTEX mutex, BOOLEAN wait)
{
    (void)wait;
    if (mutex->OwnerThread != &Self()->object) {
        Fault("KeReleaseMutex by a thread that does not own it");
        return 0;
    }
    LONG previous = mutex->Header.SignalState;
    mutex->Header.SignalState++;
    // A nested release only moves the count from -1 to 0, and the thread still owns the mutex.
    // Going from 0 to 1 frees it, and WakeWaiters may pass it on at once.
    if (mutex->Header.SignalState > 0) {
        mutex->Header.SignalState = 1;
        mutex->OwnerThread = nullptr;
        WakeWaiters(mutex);
    }
    return previous;
}

NTSTATUS KeWaitForSingleObject(PVOID object, KWAIT_REASON reason, KPROCESSOR_MODE mode, BOOLEAN alertable,
                               PLARGE_INTEGER timeout)
{
    (void)reason;
    (void)mode;
    (void)alertable;
    Thread *self = Self();
    // A zero time-out only polls and never blocks, which is why it is accepted at DISPATCH_LEVEL.
    bool zero = timeout != nullptr && timeout->QuadPart == 0;
    if (!zero && self->irql >= DISPATCH_LEVEL) {
        Fault("KeWaitForSingleObject with a time-out at IRQL %d", self->irql);
    }
    // An object that is already signalled is taken without giving up the baton, so no other thread
    // or DPC runs.
    if (TrySatisfy(object, self)) {
        return STATUS_SUCCESS;
    }
    if (zero) {
        return STATUS_TIMEOUT;
    }
    return Block(object, timeout != nullptr ? DeadlineOf(*timeout) : UINT64_MAX);
}

NTSTATUS KeDelayExecutionThread(KPROCESSOR_MODE mode, BOOLEAN alertable, PLARGE_INTEGER interval)
{
    (void)mode;
    (void)alertable;
    CheckIrql(APC_LEVEL, "KeDelayExecutionThread");
    // Only the deadline can end this wait, so the STATUS_TIMEOUT it yields is dropped. A zero
    // interval acts as a yield: runnable threads go first and time does not move for it.
    Block(nullptr, DeadlineOf(*interval));
    return STATUS_SUCCESS;
}

// ---------------------------------------------------------------- timers and DPCs

void KeInitializeTimer(PKTIMER timer)
{
    timer->Header.Type = KHOST_TIMER;
    timer->Header.SignalState = 0;
    timer->DueTime = 0;
    timer->Dpc = nullptr;
    timer->Inserted = FALSE;
}

BOOLEAN KeSetTimer(PKTIMER timer, LARGE_INTEGER dueTime, PKDPC dpc)
{
    CheckIrql(DISPATCH_LEVEL, "KeSetTimer");
    // Setting a timer again replaces its due time and DPC and clears its signal. A DPC already
    // queued by an earlier expiry stays queued.
    BOOLEAN wasSet = timer->Inserted;
    if (wasSet) {
        RemoveTimer(timer);
    }
    // A due time in the past becomes now. The timer still fires only when a thread next gives up
    // the baton, not inside this call.
    timer->DueTime = DeadlineOf(dueTime);
    timer->Header.SignalState = 0;
    timer->Dpc = dpc;
    timer->Inserted = TRUE;
    S().timers.push_back(timer);
    return wasSet;
}

BOOLEAN KeCancelTimer(PKTIMER timer)
{
    // FALSE means the timer was never set or has expired. Its DPC may then still be queued, and
    // KeRemoveQueueDpc or KeFlushQueuedDpcs has to deal with that.
    if (!timer->Inserted) {
        return FALSE;
    }
    RemoveTimer(timer);
    return TRUE;
}

BOOLEAN KeReadStateTimer(PKTIMER timer) { return timer->Header.SignalState != 0; }

void KeInitializeDpc(PRKDPC dpc, PKDEFERRED_ROUTINE routine, PVOID context)
{
    dpc->Type = 0x13;
    dpc->DeferredRoutine = routine;
    dpc->DeferredContext = context;
    dpc->SystemArgument1 = nullptr;
    dpc->SystemArgument2 = nullptr;
    dpc->DpcData = nullptr;
}

BOOLEAN KeInsertQueueDpc(PRKDPC dpc, PVOID argument1, PVOID argument2)
{
    // DpcData is non-null exactly while the DPC waits in the queue. A second insertion is refused
    // and the arguments of the first are kept.
    if (dpc->DpcData != nullptr) {
        return FALSE;
    }
    dpc->SystemArgument1 = argument1;
    dpc->SystemArgument2 = argument2;
    dpc->DpcData = dpc;
    S().dpcs.push_back(dpc);
    return TRUE;
}

BOOLEAN KeRemoveQueueDpc(PRKDPC dpc)
{
    if (dpc->DpcData == nullptr) {
        return FALSE;
    }
    auto &dpcs = S().dpcs;
    dpcs.erase(std::remove(dpcs.begin(), dpcs.end(), dpc), dpcs.end());
    dpc->DpcData = nullptr;
    return TRUE;
}

void KeFlushQueuedDpcs(void)
{
    CheckIrql(PASSIVE_LEVEL, "KeFlushQueuedDpcs");
    State &s = S();
    // Runs the DPCs on the calling thread, including those queued by the ones it runs. Timers that
    // have come due are not fired here.
    while (!s.dpcs.empty()) {
        RunFirstDpc(s);
    }
}

// ---------------------------------------------------------------- threads and objects

static struct _OBJECT_TYPE *g_threadType = (struct _OBJECT_TYPE *)&g_threadType;
// Serves only as a distinct address: ObReferenceObjectByHandle ignores the type it is given.
POBJECT_TYPE *PsThreadType = &g_threadType;

PKTHREAD KeGetCurrentThread(void) { return &Self()->object; }

KPRIORITY KeSetPriorityThread(PKTHREAD thread, KPRIORITY priority)
{
    // Host leads from the kernel object back to its Thread. The priority is only stored, as the
    // run queue is served in order regardless of it.
    auto *t = (Thread *)thread->Host;
    KPRIORITY old = t->priority;
    t->priority = priority;
    return old;
}

NTSTATUS PsCreateSystemThread(PHANDLE threadHandle, ULONG desiredAccess, POBJECT_ATTRIBUTES attributes,
                              HANDLE process, PCLIENT_ID clientId, PKSTART_ROUTINE startRoutine,
                              PVOID startContext)
{
    (void)desiredAccess;
    (void)process;
    (void)clientId;
    CheckIrql(PASSIVE_LEVEL, "PsCreateSystemThread");
    // A driver runs in whatever process sent it the request: without
    // OBJ_KERNEL_HANDLE the thread's handle lands in that process's handle
    // table, where the process can use or close it.
    if (attributes == nullptr || (attributes->Attributes & OBJ_KERNEL_HANDLE) == 0) {
        Fault("PsCreateSystemThread without OBJ_KERNEL_HANDLE: the handle belongs to the calling process");
    }
    State &s = S();
    auto thread = std::make_unique<Thread>();
    thread->id = s.nextThreadId++;
    thread->name = "system thread " + std::to_string(thread->id);
    thread->systemThread = true;
    thread->startRoutine = startRoutine;
    thread->startContext = startContext;
    thread->object.Header.Type = KHOST_THREAD;
    thread->object.Host = thread.get();
    // This reference belongs to the handle created below and is returned by ZwClose.
    thread->references = 1;
    Thread *raw = thread.get();
    s.threads.push_back(std::move(thread));
    raw->os = std::thread(ThreadMain, raw);
    // The thread is queued but cannot start until its creator gives up the baton, so the handle is
    // stored before the start routine runs.
    MakeRunnable(raw);

    Handle handle;
    handle.kind = Handle::ThreadObject;
    handle.thread = raw;
    *threadHandle = NewHandle(handle);
    return STATUS_SUCCESS;
}

NTSTATUS PsTerminateSystemThread(NTSTATUS exitStatus)
{
    (void)exitStatus;
    Thread *self = Self();
    if (!self->systemThread) {
        Fatal("PsTerminateSystemThread outside a system thread");
    }
    // Lands in ThreadMain on this thread's own stack, so the call never returns to the driver.
    longjmp(self->exitJump, 1);
}

NTSTATUS ObReferenceObjectByHandle(HANDLE handle, ACCESS_MASK access, POBJECT_TYPE type, KPROCESSOR_MODE mode,
                                   PVOID *object, PVOID handleInformation)
{
    (void)access;
    (void)type;
    (void)mode;
    (void)handleInformation;
    auto it = S().handles.find(handle);
    if (it == S().handles.end() || it->second.kind != Handle::ThreadObject) {
        return kStatusInvalidHandle;
    }
    // Independent of the handle: the caller keeps this reference after ZwClose and drops it with
    // ObfDereferenceObject.
    it->second.thread->references++;
    *object = &it->second.thread->object;
    return STATUS_SUCCESS;
}

LONG_PTR ObfReferenceObject(PVOID object)
{
    LONG_PTR count = 0;
    // Devices are tried first, and anything ReferenceDevice does not accept is taken for a thread
    // object. Other kinds of object must not be passed.
    if (ReferenceDevice(object, +1, &count)) {
        return count;
    }
    auto *thread = (Thread *)((PKTHREAD)object)->Host;
    return ++thread->references;
}

LONG_PTR ObfDereferenceObject(PVOID object)
{
    LONG_PTR count = 0;
    if (ReferenceDevice(object, -1, &count)) {
        return count;
    }
    auto *thread = (Thread *)((PKTHREAD)object)->Host;
    // Reaching zero frees nothing, since the thread list owns the Thread. The count exists to
    // catch one dereference too many.
    if (thread->references <= 0) {
        Fault("object %p dereferenced more often than referenced", object);
        return 0;
    }
    return --thread->references;
}

}  // extern "C"
