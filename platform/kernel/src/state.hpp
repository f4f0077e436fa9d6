// The kernel host's state and the helpers its parts share.
#pragma once

#include <khost/host.hpp>

#include <condition_variable>
#include <csetjmp>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

struct _KTHREAD {
    DISPATCHER_HEADER Header;
    void *Host;
};

struct _IO_WORKITEM {
    PDEVICE_OBJECT Device;
    bool Queued;
};

namespace khost::detail {

using ::khost::IrpCall;
using ::khost::IrpRef;
using ::khost::RegValue;
using ::khost::WmiRegInfo;

constexpr uint64_t kTicksPerMs = 10000;
constexpr NTSTATUS kStatusInvalidHandle = (NTSTATUS)0xC0000008;

struct Thread {
    int id = 0;
    std::string name;
    std::condition_variable cv;
    std::thread os;
    bool isMain = false;
    bool finished = false;
    bool inRunQueue = false;
    bool blocked = false;
    bool spinning = false;           // on the spin lock waitObject (SpinOn)
    PVOID waitObject = nullptr;
    uint64_t deadline = UINT64_MAX;
    uint64_t blockOrder = 0;
    uint64_t blockedAt = 0;
    NTSTATUS waitStatus = STATUS_SUCCESS;
    KIRQL irql = PASSIVE_LEVEL;
    int spinLocks = 0;
    KPRIORITY priority = 8;
    LONG references = 0;             // handles and object references
    bool systemThread = false;       // may end with PsTerminateSystemThread
    PKSTART_ROUTINE startRoutine = nullptr;
    PVOID startContext = nullptr;
    std::function<void()> body;      // work items
    jmp_buf exitJump;
    _KTHREAD object{};
};

struct DeviceData {
    std::u16string name;
    PDEVICE_OBJECT lower = nullptr;  // the device this one is attached to
    bool deleted = false;
    int references = 0;              // queued work items
    DEVICE_POWER_STATE power = PowerDeviceUnspecified;
    FILE_OBJECT file{};
    std::u16string instanceId;       // for the device's hardware key
    size_t extensionSize = 0;
    int objectReferences = 0;        // ObReferenceObject on the device (also counted in references)
    int invalidations = 0;           // IoInvalidateDeviceRelations(BusRelations) on it
    bool reported = false;           // a physical device object Plug and Play knows: a fake's
                                     // device, or one a bus driver listed in its bus relations
};

struct IrpData {
    bool testOwned = false;
    bool threaded = false;           // IoBuildDeviceIoControlRequest
    bool power = false;              // PoRequestPowerIrp
    bool completed = false;          // completion reached the top
    IrpRef call;
    std::vector<uint8_t> systemBuffer;
    ULONG outputLength = 0;
    PVOID threadedOutput = nullptr;
    PREQUEST_POWER_COMPLETE powerCompletion = nullptr;
    PVOID powerContext = nullptr;
    PDEVICE_OBJECT powerTarget = nullptr;
    UCHAR powerMinor = 0;
    POWER_STATE powerState{};
};

struct PoolBlock {
    size_t size = 0;
    ULONG tag = 0;
    POOL_TYPE type = NonPagedPool;
};

struct RegKey {
    std::u16string path;             // as first written
    std::map<std::u16string, std::pair<std::u16string, RegValue>> values;  // lower-case name -> (name, value)
};

struct Handle {
    enum Kind { Key, ThreadObject } kind = Key;
    std::u16string keyPath;
    Thread *thread = nullptr;
};

struct Interface {
    PDEVICE_OBJECT pdo = nullptr;
    GUID guid{};
    std::u16string reference;
    std::u16string name;
    bool enabled = false;
};

struct State {
    // scheduling (the baton: only `running` executes kernel code)
    std::mutex mutex;
    Thread *running = nullptr;
    Thread *main = nullptr;
    std::vector<std::unique_ptr<Thread>> threads;
    std::deque<Thread *> runQueue;
    int nextThreadId = 0;
    uint64_t blockOrder = 0;
    uint64_t now = 0;
    std::vector<PKTIMER> timers;
    std::deque<PKDPC> dpcs;
    std::deque<std::function<void()>> deferred;
    bool inDeferred = false;
    KSPIN_LOCK cancelLock = 0;

    // pool
    std::map<const void *, PoolBlock> pool;
    std::map<ULONG, int> failTags;
    int failIrps = 0;
    int failWorkItems = 0;
    int failPowerRequests = 0;

    std::vector<std::string> faults;

    // I/O
    std::unordered_map<PIRP, IrpData> irps;
    std::set<PDRIVER_OBJECT> drivers;          // loaded by LoadDriver
    std::set<PDRIVER_OBJECT> hostDrivers;      // made by CreateDriverObject
    std::map<std::u16string, PDEVICE_OBJECT> deviceNames;   // lower-case name
    std::set<PDEVICE_OBJECT> devices;
    std::map<std::u16string, std::u16string> links;          // lower-case link -> target
    std::vector<Interface> interfaces;
    std::set<PDEVICE_OBJECT> wmiRegistered;
    std::map<PDEVICE_OBJECT, WmiRegInfo> wmiRegInfo;
    std::map<PIO_REMOVE_LOCK, std::multiset<PVOID>> removeLockTags;
    std::set<PIO_WORKITEM> workItems;
    std::vector<std::pair<PIRP, std::function<void()>>> beforeCancel;
    struct ReleaseHook {
        PKSPIN_LOCK lock;
        int releasesLeft;            // runs at the release that brings this to 0
        std::function<void()> fn;
    };
    std::vector<ReleaseHook> afterRelease;
    struct CancelableHook {
        UCHAR major;
        ULONG ioctlCode;             // for device control requests; 0: any
        std::function<void(PIRP)> fn;
    };
    std::vector<CancelableHook> afterSetCancelRoutine;
    std::vector<std::pair<PKEVENT, std::function<void()>>> afterReadEvent;
    std::vector<std::pair<PDRIVER_OBJECT, std::function<void()>>> afterCreateDevice;
    int cancelCalls = 0;
    int startNextPowerCalls = 0;
    int unnamedDevices = 0;
    std::map<PDRIVER_OBJECT, std::unique_ptr<UNICODE_STRING>> registryPaths;
    std::map<PDRIVER_OBJECT, std::u16string> registryPathText;

    // registry and handles
    std::map<std::u16string, RegKey> keys;     // lower-case normalised path
    std::map<HANDLE, Handle> handles;
    uintptr_t nextHandle = 0x100;
};

State &S();
bool HostAlive();

void Fault(const char *format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void Fatal(const char *format, ...) __attribute__((format(printf, 1, 2)));

// scheduling
Thread *Self();
void MakeRunnable(Thread *thread);
void Reschedule();
NTSTATUS Block(PVOID object, uint64_t deadline);
void RunDeferred();
void RunAtDispatch(const std::function<void()> &fn);
uint64_t DeadlineOf(const LARGE_INTEGER &due);
Thread *CreateThread(const std::string &name, std::function<void()> body);
// Runs fn at once on a thread of its own, as another processor would, while the
// calling thread stays where it is (its IRQL and spin locks kept); the caller
// goes on when fn ends or spins on a spin lock the caller holds.
void RunOnOtherProcessor(const std::string &name, std::function<void()> fn);
void SpinOn(PKSPIN_LOCK lock);
void WakeWaiters(PVOID object);
void ForgetObjectsIn(const void *begin, size_t size, const char *what);
void StartScheduler();
void StopScheduler();

// I/O
DeviceData *Data(PDEVICE_OBJECT device);
PDRIVER_OBJECT NewDriverObject(const std::u16string &name);
void FreeDriverObject(PDRIVER_OBJECT driver);
void FreeDevice(PDEVICE_OBJECT device);
void CheckIrql(KIRQL maximum, const char *what);

// bus drivers (pnp_bus.cpp)
bool ReferenceDevice(PVOID object, int delta, LONG_PTR *count);  // false: not a device object
std::u16string AutogeneratedDeviceName();

// strings and registry
std::u16string ToString(PCUNICODE_STRING string);
std::u16string ToString(PCWSTR text);
std::u16string Lower(const std::u16string &text);
std::u16string NormalizeKey(const std::u16string &path);
RegKey &CreateKey(const std::u16string &path);
RegKey *FindKey(const std::u16string &path);
HANDLE NewHandle(const Handle &handle);
std::u16string GuidText(const GUID &guid);
PVOID AllocateString(const std::u16string &text, PUNICODE_STRING string, ULONG tag);

constexpr ULONG Tag(char a, char b, char c, char d)
{
    return (ULONG)(uint8_t)a | ((ULONG)(uint8_t)b << 8) | ((ULONG)(uint8_t)c << 16) | ((ULONG)(uint8_t)d << 24);
}

}  // namespace khost::detail
