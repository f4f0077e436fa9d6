// Strings, the in-memory registry, symbolic links and device interfaces of the
// kernel host.
#include "state.hpp"

#include <cstdarg>
#include <cstdio>

namespace khost::detail {

// Keeps registry keys, symbolic links and device interfaces as entries in the shared state behind
// S(), and serves the Rtl, Zw and Io routines from them. Names pass through Lower or NormalizeKey
// before a lookup, so case does not matter for A to Z. A caller reaches a key either by a relative
// path, which RtlKeyPath expands, or by a handle from IoOpenDeviceRegistryKey. The handle stores
// only the path, and the key is looked up again on each query or set. Interface names go out as
// pool strings that the caller frees with RtlFreeUnicodeString.
std::u16string ToString(PCUNICODE_STRING string)
{
    if (string == nullptr || string->Buffer == nullptr) {
        return {};
    }
    // Length counts bytes, not characters: 10 gives 5 characters. The count alone sets the end, so
    // the buffer needs no terminator and embedded zeros are kept.
    return std::u16string(string->Buffer, string->Length / sizeof(WCHAR));
}

std::u16string ToString(PCWSTR text)
{
    return text != nullptr ? std::u16string(text) : std::u16string();
}

// Folds A to Z only. Names that differ in the case of any other letter stay different.
std::u16string Lower(const std::u16string &text)
{
    std::u16string out = text;
    for (auto &c : out) {
        if (c >= u'A' && c <= u'Z') {
            c = (char16_t)(c - u'A' + u'a');
        }
    }
    return out;
}

// "\REGISTRY\Machine\Foo\\Bar\" -> "\registry\machine\foo\bar"
std::u16string NormalizeKey(const std::u16string &path)
{
    // The order matters: runs of backslashes shrink to one first, then the tail is trimmed, then a
    // missing leading backslash is added. An empty path ends up as a single backslash, and the
    // size check in the trim loop keeps that root from being trimmed away.
    std::u16string out;
    for (char16_t c : path) {
        if (c == u'\\' && !out.empty() && out.back() == u'\\') {
            continue;
        }
        out.push_back(c);
    }
    while (out.size() > 1 && out.back() == u'\\') {
        out.pop_back();
    }
    if (out.empty() || out[0] != u'\\') {
        out.insert(out.begin(), u'\\');
    }
    return Lower(out);
}

RegKey &CreateKey(const std::u16string &path)
{
    // Only the named key is made, with no entries for its parents. The map is indexed by the
    // normalized path, while the path field keeps the spelling of whoever created the key first.
    std::u16string key = NormalizeKey(path);
    auto it = S().keys.find(key);
    if (it != S().keys.end()) {
        return it->second;
    }
    RegKey &created = S().keys[key];
    created.path = path;
    return created;
}

RegKey *FindKey(const std::u16string &path)
{
    auto it = S().keys.find(NormalizeKey(path));
    return it != S().keys.end() ? &it->second : nullptr;
}

HANDLE NewHandle(const Handle &handle)
{
    State &s = S();
    auto value = (HANDLE)s.nextHandle;
    // The counter only moves up here, so the value of a closed handle is not handed out again and
    // a stale handle fails its lookup.
    s.nextHandle += 4;
    s.handles[value] = handle;
    return value;
}

std::u16string GuidText(const GUID &guid)
{
    char text[64];
    // The text takes 38 characters plus the terminator, so it fits the buffer. The first two bytes
    // of Data4 form the fourth group and the other six the last one.
    snprintf(text, sizeof(text), "{%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}", (unsigned)guid.Data1,
             guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4],
             guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    return khost::Widen(text);
}

PVOID AllocateString(const std::u16string &text, PUNICODE_STRING string, ULONG tag)
{
    // Room for the terminator is included: 5 characters take 12 bytes, giving Length 10 and
    // MaximumLength 12. If the allocation fails, the caller's string is left untouched.
    size_t bytes = (text.size() + 1) * sizeof(WCHAR);
    auto *buffer = (PWCHAR)ExAllocatePoolWithTag(PagedPool, bytes, tag);
    if (buffer == nullptr) {
        return nullptr;
    }
    memcpy(buffer, text.c_str(), bytes);
    string->Buffer = buffer;
    string->Length = (USHORT)(text.size() * sizeof(WCHAR));
    string->MaximumLength = (USHORT)bytes;
    return buffer;
}

static std::u16string RelativeBase(ULONG relativeTo)
{
    // Only the low 16 bits choose the base, so option flags in the high bits do not disturb the
    // match.
    switch (relativeTo & 0xFFFF) {
    case RTL_REGISTRY_ABSOLUTE:
        return u"";
    case RTL_REGISTRY_SERVICES:
        return u"\\REGISTRY\\MACHINE\\SYSTEM\\CurrentControlSet\\Services";
    case RTL_REGISTRY_CONTROL:
        return u"\\REGISTRY\\MACHINE\\SYSTEM\\CurrentControlSet\\Control";
    case RTL_REGISTRY_WINDOWS_NT:
        return u"\\REGISTRY\\MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
    case RTL_REGISTRY_DEVICEMAP:
        return u"\\REGISTRY\\MACHINE\\HARDWARE\\DEVICEMAP";
    case RTL_REGISTRY_USER:
        return u"\\REGISTRY\\USER\\.DEFAULT";
    default:
        // The fault is recorded and the caller goes on with a placeholder path instead of
        // stopping.
        Fault("registry routine with an unknown RelativeTo %u", (unsigned)relativeTo);
        return u"\\invalid";
    }
}

static std::u16string RtlKeyPath(ULONG relativeTo, PCWSTR path)
{
    // With this flag the path argument is not text but a key handle in disguise, so it must not be
    // read as a string.
    if (relativeTo & RTL_REGISTRY_HANDLE) {
        auto it = S().handles.find((HANDLE)path);
        return it != S().handles.end() ? it->second.keyPath : u"\\invalid";
    }
    // For an absolute path the base is empty and the result can start with two backslashes.
    // NormalizeKey later folds them into one.
    return RelativeBase(relativeTo) + u"\\" + ToString(path);
}

}  // namespace khost::detail

using namespace khost::detail;

extern "C" {

// ---------------------------------------------------------------- strings

SIZE_T RtlCompareMemory(const void *a, const void *b, SIZE_T length)
{
    const auto *x = (const UCHAR *)a;
    const auto *y = (const UCHAR *)b;
    // The result is the number of equal leading bytes, so the buffers match only when it equals
    // length. Comparing 1 2 3 with 1 2 4 gives 2.
    SIZE_T i = 0;
    while (i < length && x[i] == y[i]) {
        i++;
    }
    return i;
}

void RtlInitUnicodeString(PUNICODE_STRING destination, PCWSTR source)
{
    size_t length = 0;
    if (source != nullptr) {
        while (source[length] != 0) {
            length++;
        }
    }
    // The string points at the source and copies nothing, so the source must outlive it. Three
    // characters give Length 6 and MaximumLength 8; a null source gives zero for both.
    destination->Buffer = (PWSTR)source;
    destination->Length = (USHORT)(length * sizeof(WCHAR));
    destination->MaximumLength = source != nullptr ? (USHORT)(destination->Length + sizeof(WCHAR)) : 0;
}

void RtlCopyUnicodeString(PUNICODE_STRING destination, PCUNICODE_STRING source)
{
    if (source == nullptr || source->Buffer == nullptr) {
        destination->Length = 0;
        return;
    }
    // A source that is too long is cut to the destination's capacity without an error. memmove
    // allows the two buffers to overlap.
    USHORT length = source->Length < destination->MaximumLength ? source->Length : destination->MaximumLength;
    memmove(destination->Buffer, source->Buffer, length);
    destination->Length = length;
    // The terminator is written only if it fits. With MaximumLength 8, a 6 byte copy is terminated
    // and an 8 byte copy is not.
    if (length + sizeof(WCHAR) <= destination->MaximumLength) {
        destination->Buffer[length / sizeof(WCHAR)] = 0;
    }
}

void RtlFreeUnicodeString(PUNICODE_STRING string)
{
    // ExFreePool records a fault for NULL, so an empty string must skip it. Clearing the fields
    // afterwards makes a second call on the same string do nothing.
    if (string->Buffer != nullptr) {
        ExFreePool(string->Buffer);
    }
    string->Buffer = nullptr;
    string->Length = 0;
    string->MaximumLength = 0;
}

NTSTATUS RtlAppendUnicodeStringToString(PUNICODE_STRING destination, PCUNICODE_STRING source)
{
    // The check comes before any write, so a failed append leaves the destination as it was. The
    // sum is computed as int and cannot wrap at 16 bits.
    if (destination->Length + source->Length > destination->MaximumLength) {
        return STATUS_BUFFER_TOO_SMALL;
    }
    memmove((PUCHAR)destination->Buffer + destination->Length, source->Buffer, source->Length);
    destination->Length = (USHORT)(destination->Length + source->Length);
    if (destination->Length + sizeof(WCHAR) <= destination->MaximumLength) {
        destination->Buffer[destination->Length / sizeof(WCHAR)] = 0;
    }
    return STATUS_SUCCESS;
}

NTSTATUS RtlAppendUnicodeToString(PUNICODE_STRING destination, PCWSTR source)
{
    UNICODE_STRING string;
    RtlInitUnicodeString(&string, source);
    return RtlAppendUnicodeStringToString(destination, &string);
}

BOOLEAN RtlEqualUnicodeString(PCUNICODE_STRING a, PCUNICODE_STRING b, BOOLEAN caseInsensitive)
{
    // A null string reads as empty, so it equals any string of length zero.
    std::u16string x = ToString(a);
    std::u16string y = ToString(b);
    return caseInsensitive ? Lower(x) == Lower(y) : x == y;
}

ULONG DbgPrint(const char *format, ...)
{
    // Output appears only while the variable is set in the environment, which is looked up again
    // on each call.
    if (getenv("KHOST_TRACE") != nullptr) {
        va_list args;
        va_start(args, format);
        vfprintf(stderr, format, args);
        va_end(args);
    }
    return 0;
}

// ---------------------------------------------------------------- registry

NTSTATUS RtlWriteRegistryValue(ULONG relativeTo, PCWSTR path, PCWSTR valueName, ULONG valueType,
                               PVOID valueData, ULONG valueLength)
{
    CheckIrql(PASSIVE_LEVEL, "RtlWriteRegistryValue");
    // A missing key is created by the write.
    RegKey &key = CreateKey(RtlKeyPath(relativeTo, path));
    std::u16string name = ToString(valueName);
    RegValue value;
    value.type = valueType;
    value.data.assign((const uint8_t *)valueData, (const uint8_t *)valueData + valueLength);
    // Indexed by the lowered name, with the given spelling stored beside the value. Writing "foo"
    // after "Foo" replaces the value, its type and the stored spelling.
    key.values[Lower(name)] = {name, value};
    return STATUS_SUCCESS;
}

NTSTATUS RtlDeleteRegistryValue(ULONG relativeTo, PCWSTR path, PCWSTR valueName)
{
    CheckIrql(PASSIVE_LEVEL, "RtlDeleteRegistryValue");
    RegKey *key = FindKey(RtlKeyPath(relativeTo, path));
    // A missing key and a missing value give the same status. The null test must come first
    // because the erase goes through the pointer.
    if (key == nullptr || key->values.erase(Lower(ToString(valueName))) == 0) {
        return STATUS_OBJECT_NAME_NOT_FOUND;
    }
    return STATUS_SUCCESS;
}

NTSTATUS IoOpenDeviceRegistryKey(PDEVICE_OBJECT device, ULONG keyType, ACCESS_MASK access, PHANDLE key)
{
    (void)access;
    CheckIrql(PASSIVE_LEVEL, "IoOpenDeviceRegistryKey");
    if (Data(device)->lower != nullptr) {
        return STATUS_INVALID_DEVICE_REQUEST;  // only a physical device object has these keys
    }
    std::u16string path;
    if (keyType == PLUGPLAY_REGKEY_DEVICE) {
        path = khost::KHost::Current().DeviceKeyPath(device);
    } else if (keyType == PLUGPLAY_REGKEY_DRIVER) {
        path = u"\\REGISTRY\\MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Class\\" + Data(device)->instanceId;
    } else {
        return STATUS_INVALID_PARAMETER;
    }
    // The key is created before the handle exists, so a query through a new handle fails on the
    // missing value and not on a missing key.
    CreateKey(path);
    Handle handle;
    handle.kind = Handle::Key;
    handle.keyPath = path;
    *key = NewHandle(handle);
    return STATUS_SUCCESS;
}

NTSTATUS ZwQueryValueKey(HANDLE key, PUNICODE_STRING valueName, KEY_VALUE_INFORMATION_CLASS infoClass,
                         PVOID information, ULONG length, PULONG resultLength)
{
    CheckIrql(PASSIVE_LEVEL, "ZwQueryValueKey");
    auto handle = S().handles.find(key);
    if (handle == S().handles.end() || handle->second.kind != Handle::Key) {
        return kStatusInvalidHandle;
    }
    if (infoClass != KeyValuePartialInformation) {
        return STATUS_INVALID_PARAMETER;
    }
    // The handle holds a path, not a pointer, so the key may have disappeared since it was opened.
    RegKey *regKey = FindKey(handle->second.keyPath);
    if (regKey == nullptr) {
        return STATUS_OBJECT_NAME_NOT_FOUND;
    }
    auto value = regKey->values.find(Lower(ToString(valueName)));
    if (value == regKey->values.end()) {
        return STATUS_OBJECT_NAME_NOT_FOUND;
    }
    const RegValue &data = value->second.second;
    // The header is the three ULONGs before Data, 12 bytes. For a 4 byte value the result length
    // is 16: a buffer below 12 gets nothing, one of 12 to 15 gets the header and
    // STATUS_BUFFER_OVERFLOW but no data, and one of 16 gets everything. The needed length is
    // stored before these checks, so a caller can probe with length 0.
    ULONG header = (ULONG)offsetof(KEY_VALUE_PARTIAL_INFORMATION, Data);
    *resultLength = header + (ULONG)data.data.size();
    if (length < header) {
        return STATUS_BUFFER_TOO_SMALL;
    }
    auto *info = (PKEY_VALUE_PARTIAL_INFORMATION)information;
    info->TitleIndex = 0;
    info->Type = data.type;
    info->DataLength = (ULONG)data.data.size();
    if (length < *resultLength) {
        return STATUS_BUFFER_OVERFLOW;
    }
    if (!data.data.empty()) {
        memcpy(info->Data, data.data.data(), data.data.size());
    }
    return STATUS_SUCCESS;
}

NTSTATUS ZwSetValueKey(HANDLE key, PUNICODE_STRING valueName, ULONG titleIndex, ULONG type, PVOID data,
                       ULONG dataSize)
{
    (void)titleIndex;
    auto handle = S().handles.find(key);
    if (handle == S().handles.end() || handle->second.kind != Handle::Key) {
        return kStatusInvalidHandle;
    }
    // CreateKey also brings the key back if it has gone since the handle was opened.
    RegKey &regKey = CreateKey(handle->second.keyPath);
    std::u16string name = ToString(valueName);
    RegValue value;
    value.type = type;
    value.data.assign((const uint8_t *)data, (const uint8_t *)data + dataSize);
    regKey.values[Lower(name)] = {name, value};
    return STATUS_SUCCESS;
}

NTSTATUS ZwClose(HANDLE handle)
{
    State &s = S();
    auto it = s.handles.find(handle);
    if (it == s.handles.end()) {
        Fault("ZwClose of a handle that is not open");
        return kStatusInvalidHandle;
    }
    // A thread handle owns one reference, given by PsCreateSystemThread, and closing returns it.
    // Key handles own nothing beyond their entry.
    if (it->second.kind == Handle::ThreadObject) {
        it->second.thread->references--;
    }
    s.handles.erase(it);
    return STATUS_SUCCESS;
}

// ---------------------------------------------------------------- symbolic links

NTSTATUS IoCreateSymbolicLink(PUNICODE_STRING link, PUNICODE_STRING device)
{
    CheckIrql(PASSIVE_LEVEL, "IoCreateSymbolicLink");
    std::u16string name = Lower(ToString(link));
    if (name.empty()) {
        return STATUS_OBJECT_NAME_INVALID;
    }
    // A second link with the same name fails and leaves the first target in place. The name is
    // stored lowered, the target as given.
    if (S().links.count(name) != 0) {
        return STATUS_OBJECT_NAME_COLLISION;
    }
    S().links[name] = ToString(device);
    return STATUS_SUCCESS;
}

NTSTATUS IoCreateUnprotectedSymbolicLink(PUNICODE_STRING link, PUNICODE_STRING device)
{
    return IoCreateSymbolicLink(link, device);
}

NTSTATUS IoDeleteSymbolicLink(PUNICODE_STRING link)
{
    CheckIrql(PASSIVE_LEVEL, "IoDeleteSymbolicLink");
    return S().links.erase(Lower(ToString(link))) != 0 ? STATUS_SUCCESS : STATUS_OBJECT_NAME_NOT_FOUND;
}

// ---------------------------------------------------------------- device interfaces

NTSTATUS IoRegisterDeviceInterface(PDEVICE_OBJECT physicalDevice, const GUID *interfaceClass,
                                   PUNICODE_STRING reference, PUNICODE_STRING symbolicLinkName)
{
    CheckIrql(PASSIVE_LEVEL, "IoRegisterDeviceInterface");
    if (Data(physicalDevice)->lower != nullptr) {
        return STATUS_INVALID_DEVICE_REQUEST;
    }
    std::u16string ref = ToString(reference);
    // Device, class and reference string together identify an interface. Registering the same
    // three again returns the existing name instead of adding an entry.
    Interface *found = nullptr;
    for (auto &entry : S().interfaces) {
        if (entry.pdo == physicalDevice && memcmp(&entry.guid, interfaceClass, sizeof(GUID)) == 0 &&
            entry.reference == ref) {
            found = &entry;
        }
    }
    if (found == nullptr) {
        Interface entry;
        entry.pdo = physicalDevice;
        entry.guid = *interfaceClass;
        entry.reference = ref;
        std::u16string device = Data(physicalDevice)->instanceId;
        // Backslashes would split the name into path parts, so instance A\B\1 becomes A#B#1,
        // followed by # and the class GUID. A reference string is added after one more backslash.
        for (auto &c : device) {
            if (c == u'\\') {
                c = u'#';
            }
        }
        entry.name = u"\\??\\" + device + u"#" + GuidText(*interfaceClass);
        if (!ref.empty()) {
            entry.name += u"\\" + ref;
        }
        S().interfaces.push_back(entry);
        // Taken after the insertion, so it points at the stored entry and not at the local one.
        found = &S().interfaces.back();
    }
    // The caller owns this buffer. If the allocation fails the interface stays registered, and a
    // repeated call finds it.
    if (AllocateString(found->name, symbolicLinkName, Tag('K', 'h', 'I', 'f')) == nullptr) {
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    return STATUS_SUCCESS;
}

NTSTATUS IoSetDeviceInterfaceState(PUNICODE_STRING symbolicLinkName, BOOLEAN enable)
{
    CheckIrql(PASSIVE_LEVEL, "IoSetDeviceInterfaceState");
    // The name from IoRegisterDeviceInterface is the only link back to the entry, compared without
    // regard to case.
    std::u16string name = Lower(ToString(symbolicLinkName));
    for (auto &entry : S().interfaces) {
        if (Lower(entry.name) == name) {
            entry.enabled = enable != 0;
            return STATUS_SUCCESS;
        }
    }
    return STATUS_OBJECT_NAME_NOT_FOUND;
}

}  // extern "C"
