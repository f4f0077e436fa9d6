// The driver-setup library pontis_64 under Wine: each case runs the library in a
// process of its own (qdrprobe) from a temporary setup folder, with the recording
// DIFx stand-in beside it, and looks at the registry, the recorded DIFx calls, the
// devices and the message boxes.
#include <gtest/gtest.h>

#include <windows.h>
#include <initguid.h>
#include <devguid.h>
#include <setupapi.h>

#include <string>
#include <vector>

#include "oscode.h"
#include "testkit.h"

using namespace setuptest;

namespace {

const std::wstring kDriverKey = std::wstring(kProductKey) + L"\\Mobile USB Device Driver";
const std::wstring kServices = L"SYSTEM\\CurrentControlSet\\Services\\";
const wchar_t *const kServiceNames[] = {L"vrdh_bus", L"vrdh_mdm", L"vrdh_prt", L"vrd2_prt", L"vrdh_flt"};
const wchar_t kForeignService[] = L"ravflt";

std::wstring DriverKey(int row) { return DriverRecordKey(row); }

std::wstring InfRelative(int row, const wchar_t *os = L"XP_VISTA_7")
{
    return std::wstring(L"\\Drivers\\") + os + L"\\64bit\\" + kPackageNames[row] + L".inf";
}

// Fake devices of the modem (and two that are not ours), made through SetupAPI.
struct FakeDevice {
    const wchar_t *instance;   // after "USB\VID_xxxx&PID_yyyy"
    const GUID *classGuid;
    const wchar_t *className;
    const wchar_t *description;
    bool ours;                 // the uninstall must remove it
};

const FakeDevice kDevices[] = {
    {L"\\LUMOTEST01", &GUID_DEVCLASS_USB, L"USB", L"VRD DODUDE USB Composite Device", true},
    {L"&MI_00\\LUMOTEST01", &GUID_DEVCLASS_MODEM, L"Modem", L"VRD DODUDE Modem", true},
    {L"&MI_02\\LUMOTEST01", &GUID_DEVCLASS_PORTS, L"Ports", L"VRD DODUDE USB Status1", true},
    {L"&MI_03\\LUMOTEST01", &GUID_DEVCLASS_PORTS, L"Ports", L"VRD DODUDE USB Status2", true},
    // Our hardware ID in a class no package serves.
    {L"&MI_04\\LUMOTEST01", &GUID_DEVCLASS_NET, L"Net", L"VRD DODUDE Net", false},
};
// A port of another maker.
const wchar_t kForeignPort[] = L"USB\\VID_4321&PID_0001\\LUMOTEST01";

std::wstring OurPrefix()
{
    wchar_t prefix[64];
    swprintf(prefix, 64, L"USB\\VID_%04X&PID_%04X", (unsigned)QDR_USB_VENDOR_ID, (unsigned)QDR_USB_PRODUCT_ID);
    return prefix;
}

bool MakeDevice(const std::wstring &instance, const GUID *classGuid, const wchar_t *className,
                const wchar_t *description, const std::wstring &hardwareId)
{
    HDEVINFO set = SetupDiCreateDeviceInfoList(nullptr, nullptr);
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    bool ok = SetupDiCreateDeviceInfoW(set, instance.c_str(), classGuid, description, nullptr, 0, &device);
    if (ok) {
        std::wstring ids = hardwareId + L'\0' + L'\0';
        SetupDiSetDeviceRegistryPropertyW(set, &device, SPDRP_HARDWAREID, (const BYTE *)ids.c_str(),
                                          (DWORD)(ids.size() * sizeof(wchar_t)));
        SetupDiSetDeviceRegistryPropertyW(set, &device, SPDRP_CLASS, (const BYTE *)className,
                                          (DWORD)((wcslen(className) + 1) * sizeof(wchar_t)));
        SetupDiSetDeviceRegistryPropertyW(set, &device, SPDRP_DEVICEDESC, (const BYTE *)description,
                                          (DWORD)((wcslen(description) + 1) * sizeof(wchar_t)));
        ok = SetupDiRegisterDeviceInfo(set, &device, 0, nullptr, nullptr, nullptr);
    }
    SetupDiDestroyDeviceInfoList(set);
    return ok;
}

// Opens the device in a new set; remove=true takes it out of the system.
bool DeviceExists(const std::wstring &instance, bool remove = false)
{
    HDEVINFO set = SetupDiCreateDeviceInfoList(nullptr, nullptr);
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    bool exists = SetupDiOpenDeviceInfoW(set, instance.c_str(), nullptr, 0, &device);
    if (exists && remove)
        SetupDiCallClassInstaller(DIF_REMOVE, set, &device);
    SetupDiDestroyDeviceInfoList(set);
    return exists;
}

std::wstring DeviceInstance(const FakeDevice &d) { return OurPrefix() + d.instance; }

std::wstring DeviceHardwareId(const FakeDevice &d)
{
    std::wstring instance = d.instance;
    return OurPrefix() + instance.substr(0, instance.find(L'\\'));
}

void RemoveFakeDevices()
{
    for (const FakeDevice &d : kDevices)
        DeviceExists(DeviceInstance(d), true);
    DeviceExists(kForeignPort, true);
}

void MakeFakeDevices()
{
    for (const FakeDevice &d : kDevices)
        ASSERT_TRUE(MakeDevice(DeviceInstance(d), d.classGuid, d.className, d.description, DeviceHardwareId(d)));
    ASSERT_TRUE(MakeDevice(kForeignPort, &GUID_DEVCLASS_PORTS, L"Ports", L"Another maker's port",
                           L"USB\\VID_4321&PID_0001"));
}

void ClearMachineState()
{
    DeleteKeyTree(kProductKey);
    for (const wchar_t *service : kServiceNames)
        DeleteKeyTree(kServices + service);
    DeleteKeyTree(kServices + kForeignService);
    RemoveFakeDevices();
}

class QdrSetup : public testing::Test {
protected:
    void SetUp() override
    {
        ClearMachineState();
        ASSERT_TRUE(CopyInto(LUMO_PONTIS_DLL, dir.Path()));
        ASSERT_TRUE(CopyInto(LUMO_DIFX_DLL, dir.Path()));
        ASSERT_TRUE(CopyInto(LUMO_QDRPROBE_EXE, dir.Path()));
        // Wine's own default here is Windows 7 workstation on AMD64 (code 24).
        SetWineAppDefaults(L"qdrprobe.exe", nullptr, true);
        SetEnvironmentVariableW(L"LUMO_DIFX_LOG", log.c_str());
        SetEnvironmentVariableW(L"LUMO_DIFX_RESULTS", nullptr);
    }

    void TearDown() override
    {
        ClearMachineState();
        SetWineAppDefaults(L"qdrprobe.exe", nullptr, true);
    }

    RunResult Probe(const std::wstring &args)
    {
        return RunProgram(L"\"" + (dir / L"qdrprobe.exe") + L"\" \"" + (dir / L"pontis_64.dll") + L"\" " + args,
                          dir.Path());
    }
    RunResult Install(const std::wstring &folder) { return Probe(L"install \"" + folder + L"\""); }
    RunResult Install() { return Install(dir.Path()); }
    RunResult Uninstall() { return Probe(L"uninstall"); }

    std::vector<DifxCall> Calls(const char *op)
    {
        std::vector<DifxCall> picked;
        for (const DifxCall &call : ReadDifxLog(log))
            if (call.op == op)
                picked.push_back(call);
        return picked;
    }
    void ForgetCalls() { DeleteFileW(log.c_str()); }

    static void ChooseDifxResults(const wchar_t *results) { SetEnvironmentVariableW(L"LUMO_DIFX_RESULTS", results); }

    void ExpectOneBox(const RunResult &run, const wchar_t *caption, const wchar_t *text)
    {
        ASSERT_EQ(run.boxes.size(), 1u);
        EXPECT_EQ(run.boxes[0].caption, caption);
        EXPECT_EQ(run.boxes[0].text, text);
    }

    void ExpectDriverRecord(int row, const std::wstring &os = L"XP_VISTA_7", const wchar_t *width = L"64bit")
    {
        SCOPED_TRACE(row);
        std::wstring base = L"\\Drivers\\" + os + L"\\" + width + L"\\" + kPackageNames[row];
        const struct {
            const wchar_t *name;
            std::wstring text;
        } expected[] = {
            {L"CatalogFile", base + L".cat"},
            {L"Class", L"USB Device"},
            {L"DisplayName", L"VRD_DODUDE_usbmodem Device Install Disk"},
            {L"INFFile", base + L".inf"},
            {L"SYSFile", base + L".sys"},
        };
        EXPECT_EQ(ValueNames(DriverKey(row)).size(), 5u);
        EXPECT_TRUE(SubKeyNames(DriverKey(row)).empty());
        for (const auto &e : expected) {
            RegValue value;
            ASSERT_TRUE(ReadValue(DriverKey(row), e.name, &value)) << Narrow(e.name);
            EXPECT_EQ(value.type, (DWORD)REG_SZ) << Narrow(e.name);
            // Stored without a terminating NUL.
            EXPECT_EQ(value.data, Utf16Bytes(e.text)) << Narrow(e.name);
        }
    }

    TempDir dir{L"qdr"};
    std::wstring log = dir / L"difx.log";
};

TEST_F(QdrSetup, InstallWritesTheRecordByteForByte)
{
    WritePackages(dir.Path());
    RunResult run = Install();
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_TRUE(run.boxes.empty());
    // The file check waits 500 ms before each of the four files.
    EXPECT_GE(run.milliseconds, 1900u);

    std::vector<DifxCall> installs = Calls("install");
    ASSERT_EQ(installs.size(), 4u);
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(installs[row].flags, 0x10u);
        EXPECT_EQ(installs[row].infPath, dir.Path() + InfRelative(row));
    }

    RegValue value;
    EXPECT_EQ(ValueNames(kDriverKey), std::vector<std::wstring>{L"Number Of Mode"});
    ASSERT_TRUE(ReadValue(kDriverKey, L"Number Of Mode", &value));
    EXPECT_EQ(value.type, (DWORD)REG_DWORD);
    EXPECT_EQ(value.data, DwordBytes(1));
    EXPECT_EQ(SubKeyNames(kDriverKey), std::vector<std::wstring>{L"MODE_00"});

    EXPECT_EQ(ValueNames(kModeKey).size(), 2u);
    ASSERT_TRUE(ReadValue(kModeKey, L"Number Of Driver", &value));
    EXPECT_EQ(value.type, (DWORD)REG_DWORD);
    EXPECT_EQ(value.data, DwordBytes(1));
    ASSERT_TRUE(ReadValue(kModeKey, L"Setup Directory", &value));
    EXPECT_EQ(value.type, (DWORD)REG_SZ);
    EXPECT_EQ(value.data, Utf16Bytes(dir.Path()));

    EXPECT_EQ(SubKeyNames(kModeKey),
              (std::vector<std::wstring>{L"DRIVER_00", L"DRIVER_01", L"DRIVER_02", L"DRIVER_03"}));
    for (int row = 0; row < 4; ++row)
        ExpectDriverRecord(row);

    // heron's view of the same record.
    RunResult probe = Probe(L"isinstalled");
    EXPECT_EQ(probe.exitCode, 1u);
}

TEST_F(QdrSetup, InstallAcceptsPackagesAlreadyInPlace)
{
    WritePackages(dir.Path());
    for (const wchar_t *result : {L"install:vrdh_mdm.inf=E000020B", L"install:vrdh_mdm.inf=E0000301"}) {
        SCOPED_TRACE(Narrow(result));
        DeleteKeyTree(kProductKey);
        ChooseDifxResults(result);
        RunResult run = Install();
        EXPECT_EQ(run.exitCode, 1u);
        EXPECT_TRUE(run.boxes.empty());
        ExpectDriverRecord(1);
        EXPECT_TRUE(KeyExists(DriverKey(3)));
    }
}

TEST_F(QdrSetup, FailedPackageKeepsTheRecordOfThoseInstalled)
{
    WritePackages(dir.Path());
    ChooseDifxResults(L"install:vrdh_prt.inf=E0000203");
    RunResult run = Install();
    EXPECT_EQ(run.exitCode, 0u);
    ExpectOneBox(run, L"QDRInstall", L"Install Fail 1st");
    EXPECT_EQ(Calls("install").size(), 3u);
    // The bus and modem packages stay installed, and the record says so.
    ExpectDriverRecord(0);
    ExpectDriverRecord(1);
    EXPECT_FALSE(KeyExists(DriverKey(2)));
    EXPECT_FALSE(KeyExists(DriverKey(3)));
}

TEST_F(QdrSetup, FailedFirstPackageLeavesNoRecord)
{
    WritePackages(dir.Path());
    ChooseDifxResults(L"install:vrdh_bus.inf=E0000203");
    RunResult run = Install();
    EXPECT_EQ(run.exitCode, 0u);
    ExpectOneBox(run, L"QDRInstall", L"Install Fail 1st");
    EXPECT_FALSE(KeyExists(kProductKey));
}

TEST_F(QdrSetup, MissingInfFileFailsAfterFiveAttempts)
{
    WritePackages(dir.Path(), L"XP_VISTA_7", L"64bit", 3);
    RunResult run = Install();
    EXPECT_EQ(run.exitCode, 0u);
    ExpectOneBox(run, L"QDRInstall", L"Install Fail 1st");
    EXPECT_GE(run.milliseconds, 2400u);
    EXPECT_TRUE(Calls("install").empty());
    EXPECT_FALSE(KeyExists(kProductKey));
}

TEST_F(QdrSetup, FailedInstallKeepsAnEarlierInstallation)
{
    WritePackages(dir.Path());
    ASSERT_EQ(Install().exitCode, 1u);

    TempDir empty(L"qdr-empty");
    RunResult run = Install(empty.Path());
    EXPECT_EQ(run.exitCode, 0u);
    ExpectOneBox(run, L"QDRInstall", L"Install Fail 1st");
    for (int row = 0; row < 4; ++row)
        ExpectDriverRecord(row);
}

TEST_F(QdrSetup, FailedReinstallFromAnotherFolderKeepsTheRecordedFolder)
{
    // The recorded packages came from the first folder: while an entry of that
    // installation remains, the record names that folder, so that an uninstall finds
    // their INF files. Once every entry on record is the new run's, the record is the
    // new run's.
    WritePackages(dir.Path());
    const struct {
        const wchar_t *firstFailing;   // the earlier installation from the first folder
        const wchar_t *failing;        // the re-install from another folder
        bool newFolder;
    } cases[] = {
        {nullptr, L"install:vrdh_bus.inf=E0000203", false},
        {nullptr, L"install:vrdh_prt.inf=E0000203", false},   // vrdh_prt and vrd2_prt are the first's
        {L"install:vrdh_prt.inf=E0000203", L"install:vrdh_prt.inf=E0000203", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(Narrow(c.failing));
        ClearMachineState();
        ChooseDifxResults(c.firstFailing);
        ASSERT_EQ(Install().exitCode, c.firstFailing ? 0u : 1u);
        TempDir other(L"qdr-other");
        WritePackages(other.Path());
        ChooseDifxResults(c.failing);
        RunResult run = Install(other.Path());
        ChooseDifxResults(nullptr);
        EXPECT_EQ(run.exitCode, 0u);
        RegValue value;
        ASSERT_TRUE(ReadValue(kModeKey, L"Setup Directory", &value));
        EXPECT_EQ(value.data, Utf16Bytes(c.newFolder ? other.Path() : dir.Path()));
    }
    ASSERT_EQ(Install().exitCode, 1u);
    EXPECT_EQ(Uninstall().exitCode, 1u);
    EXPECT_FALSE(KeyExists(kProductKey));
}

TEST_F(QdrSetup, SetupFolderLimits)
{
    // Longest package path: 38 characters; the joined path must stay below 260.
    std::wstring base = dir / L"deep";
    std::wstring folder = base;
    while (folder.size() < 221)
        folder += (221 - folder.size() > 20) ? L"\\aaaaaaaaaaaaaaaaaaa" : L"b";
    ASSERT_EQ(folder.size(), 221u);
    ASSERT_TRUE(MakeDirs(folder));
    WritePackages(folder);

    std::wstring tooLong = folder + L"c";
    ASSERT_TRUE(MakeDirs(tooLong));
    WritePackages(tooLong);
    // Refused before the file check: too long, or no folder at all (which would make
    // the package paths relative to the drive's root).
    for (const std::wstring &bad : {tooLong, std::wstring()}) {
        RunResult refused = Install(bad);
        EXPECT_EQ(refused.exitCode, 0u);
        ExpectOneBox(refused, L"QDRInstall", L"Install Fail 1st");
    }
    EXPECT_TRUE(Calls("install").empty());
    EXPECT_FALSE(KeyExists(kProductKey));

    RunResult run = Install(folder);
    EXPECT_EQ(run.exitCode, 1u);
    RegValue value;
    ASSERT_TRUE(ReadValue(kModeKey, L"Setup Directory", &value));
    EXPECT_EQ(value.data, Utf16Bytes(folder));

    // The uninstall reads the long folder back whole.
    RunResult removed = Uninstall();
    EXPECT_EQ(removed.exitCode, 1u);
    std::vector<DifxCall> uninstalls = Calls("uninstall");
    ASSERT_EQ(uninstalls.size(), 4u);
    EXPECT_EQ(uninstalls[3].infPath, folder + InfRelative(3));
}

TEST_F(QdrSetup, UninstallRemovesWhatInstallWrote)
{
    MakeFakeDevices();
    // A second modem: the 64-bit library removes every device of a package.
    const std::wstring secondModem = OurPrefix() + L"&MI_00\\LUMOTEST02";
    ASSERT_TRUE(MakeDevice(secondModem, &GUID_DEVCLASS_MODEM, L"Modem", L"VRD DODUDE Modem", OurPrefix() + L"&MI_00"));
    for (const wchar_t *service : kServiceNames)
        ASSERT_TRUE(CreateKey(kServices + service));
    ASSERT_TRUE(CreateKey(kServices + kForeignService));
    WritePackages(dir.Path());
    ASSERT_EQ(Install().exitCode, 1u);

    RunResult run = Uninstall();
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_FALSE(KeyExists(kProductKey));

    std::vector<DifxCall> uninstalls = Calls("uninstall");
    ASSERT_EQ(uninstalls.size(), 4u);
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(uninstalls[row].flags, 0x26u);
        EXPECT_EQ(uninstalls[row].infPath, dir.Path() + InfRelative(row));
    }
    for (const wchar_t *service : kServiceNames)
        EXPECT_FALSE(KeyExists(kServices + service)) << Narrow(service);
    EXPECT_TRUE(KeyExists(kServices + kForeignService));

    for (const FakeDevice &d : kDevices)
        EXPECT_EQ(DeviceExists(DeviceInstance(d)), !d.ours) << Narrow(d.instance);
    EXPECT_FALSE(DeviceExists(secondModem, true));
    EXPECT_TRUE(DeviceExists(kForeignPort));
}

TEST_F(QdrSetup, UninstallWithoutRecordTouchesNothing)
{
    MakeFakeDevices();
    ASSERT_TRUE(CreateKey(kServices + L"vrdh_bus"));
    RunResult run = Uninstall();
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_TRUE(ReadDifxLog(log).empty());
    EXPECT_TRUE(KeyExists(kServices + L"vrdh_bus"));
    for (const FakeDevice &d : kDevices)
        EXPECT_TRUE(DeviceExists(DeviceInstance(d)));

    RunResult probe = Probe(L"isinstalled");
    EXPECT_EQ(probe.exitCode, 0u);
}

TEST_F(QdrSetup, UninstallWithSetupFolderGoneFailsAndKeepsRecord)
{
    MakeFakeDevices();
    ASSERT_TRUE(CreateKey(kServices + L"vrdh_mdm"));
    WritePackages(dir.Path());
    ASSERT_EQ(Install().exitCode, 1u);
    RemoveTree(dir / L"Drivers");

    RunResult run = Uninstall();
    EXPECT_EQ(run.exitCode, 0u);
    ExpectOneBox(run, L"QDR_UnInstall", L"UnInstall Fail 2st");
    EXPECT_TRUE(Calls("uninstall").empty());
    for (int row = 0; row < 4; ++row)
        ExpectDriverRecord(row);
    EXPECT_TRUE(KeyExists(kServices + L"vrdh_mdm"));
    for (const FakeDevice &d : kDevices)
        EXPECT_TRUE(DeviceExists(DeviceInstance(d)));
}

TEST_F(QdrSetup, ForcedUninstallGoesOnWithoutTheSetupFolder)
{
    // The setup folder is gone: the ordinary uninstall keeps everything (above); the
    // forced one removes devices, services, the recorded packages by their recorded
    // paths and the record. A package that will not go is reported, the record goes.
    const struct {
        const wchar_t *results;
        unsigned exitCode;
    } cases[] = {{nullptr, 1u}, {L"uninstall:vrdh_mdm.inf=E0000302", 0u}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.exitCode);
        MakeFakeDevices();
        ASSERT_TRUE(CreateKey(kServices + L"vrdh_mdm"));
        WritePackages(dir.Path());
        ASSERT_EQ(Install().exitCode, 1u);
        RemoveTree(dir / L"Drivers");
        ForgetCalls();

        ChooseDifxResults(c.results);
        RunResult run = Probe(L"uninstall-forced");
        ChooseDifxResults(nullptr);
        EXPECT_EQ(run.exitCode, c.exitCode);
        if (c.exitCode == 1u)
            EXPECT_TRUE(run.boxes.empty());
        else
            ExpectOneBox(run, L"QDR_UnInstall", L"UnInstall Fail 2st");
        EXPECT_FALSE(KeyExists(kProductKey));
        std::vector<DifxCall> uninstalls = Calls("uninstall");
        ASSERT_EQ(uninstalls.size(), 4u);
        for (int row = 0; row < 4; ++row)
            EXPECT_EQ(uninstalls[row].infPath, dir.Path() + InfRelative(row));
        EXPECT_FALSE(KeyExists(kServices + L"vrdh_mdm"));
        for (const FakeDevice &d : kDevices)
            EXPECT_EQ(DeviceExists(DeviceInstance(d)), !d.ours) << Narrow(d.instance);
        ClearMachineState();
    }
}

TEST_F(QdrSetup, UninstallFailureKeepsTheRestOfTheRecord)
{
    WritePackages(dir.Path());
    ASSERT_EQ(Install().exitCode, 1u);
    ChooseDifxResults(L"uninstall:vrdh_mdm.inf=E0000302");
    RunResult run = Uninstall();
    EXPECT_EQ(run.exitCode, 0u);
    ExpectOneBox(run, L"QDR_UnInstall", L"UnInstall Fail 2st");
    EXPECT_EQ(Calls("uninstall").size(), 2u);
    // The bus package is gone; the others are still on record.
    EXPECT_FALSE(KeyExists(DriverKey(0)));
    for (int row = 1; row < 4; ++row)
        ExpectDriverRecord(row);

    // Once the package can be removed, the next uninstall removes only what is left.
    ForgetCalls();
    ChooseDifxResults(nullptr);
    RunResult again = Uninstall();
    EXPECT_EQ(again.exitCode, 1u);
    std::vector<DifxCall> uninstalls = Calls("uninstall");
    ASSERT_EQ(uninstalls.size(), 3u);
    EXPECT_EQ(uninstalls[0].infPath, dir.Path() + InfRelative(1));
    EXPECT_FALSE(KeyExists(kProductKey));
}

TEST_F(QdrSetup, OsCodeFollowsTheWindowsVersion)
{
    const struct {
        const wchar_t *version;
        DWORD code;
    } cases[] = {
        {nullptr, 24}, {L"vista", 23}, {L"winxp64", 20}, {L"win2k", 8}, {L"win10", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(Narrow(c.version ? c.version : L"Wine's default"));
        SetWineAppDefaults(L"qdrprobe.exe", c.version, true);
        EXPECT_EQ(Probe(L"version").exitCode, c.code);
    }
}

TEST_F(QdrSetup, Windows2000PackagesLieInWin2k)
{
    SetWineAppDefaults(L"qdrprobe.exe", L"win2k", true);
    WritePackages(dir.Path(), L"Win2k");
    RunResult run = Install();
    EXPECT_EQ(run.exitCode, 1u);
    std::vector<DifxCall> installs = Calls("install");
    ASSERT_EQ(installs.size(), 4u);
    EXPECT_EQ(installs[0].infPath, dir.Path() + InfRelative(0, L"Win2k"));
    for (int row = 0; row < 4; ++row)
        ExpectDriverRecord(row, L"Win2k");
}

TEST_F(QdrSetup, UnsupportedWindowsInstallsNothing)
{
    SetWineAppDefaults(L"qdrprobe.exe", L"win10", true);
    WritePackages(dir.Path());
    RunResult run = Install();
    EXPECT_EQ(run.exitCode, 0u);
    ExpectOneBox(run, L"QDRInstall", L"Install Fail 1st");
    EXPECT_TRUE(ReadDifxLog(log).empty());
    EXPECT_FALSE(KeyExists(kProductKey));
}

// The 32-bit library of the win32 tree, where it sees 32-bit Windows: in the win32 tree's
// own 32-bit prefix (under WoW64 it finds no packages for 64-bit Windows and is skipped).
// Its own rules: the message texts "Install Fail" and "UnInstall Fail", and one device
// removed per package.
TEST_F(QdrSetup, ThirtyTwoBitLibraryInstallsAndRemoves)
{
    const std::string tree = LUMO_WIN32_TREE;
    TempDir dir32(L"qdr32");
    for (const char *file : {"/setup/driversetup/pontis.dll", "/platform/difx/difxapi.dll",
                             "/setup/driversetup/tests/qdrprobe.exe"})
        if (!CopyInto((tree + file).c_str(), dir32.Path()))
            GTEST_SKIP() << "no 32-bit build beside this one";
    auto probe32 = [&](const std::wstring &args) {
        return RunProgram(L"\"" + (dir32 / L"qdrprobe.exe") + L"\" \"" + (dir32 / L"pontis.dll") + L"\" " + args,
                          dir32.Path());
    };
    RunResult version = probe32(L"version");
    if (!version.started)
        GTEST_SKIP() << "this Wine runs no 32-bit programs";
    const char *os = qdr::OsFolderFor(version.exitCode, qdr::Build::Win32);
    if (!os)
        GTEST_SKIP() << "the 32-bit library has no packages for OS code " << version.exitCode;

    MakeFakeDevices();
    // A second modem: the modem row removes only the first device it finds.
    const std::wstring secondModem = OurPrefix() + L"&MI_00\\LUMOTEST02";
    auto makeSecondModem = [&] {
        return MakeDevice(secondModem, &GUID_DEVCLASS_MODEM, L"Modem", L"VRD DODUDE Modem", OurPrefix() + L"&MI_00");
    };
    ASSERT_TRUE(makeSecondModem());
    for (const wchar_t *service : kServiceNames)
        ASSERT_TRUE(CreateKey(kServices + service));
    const std::wstring osFolder = Widen(os);
    WritePackages(dir32.Path(), osFolder.c_str(), L"32bit");
    SetEnvironmentVariableW(L"LUMO_DIFX_LOG", (dir32 / L"difx.log").c_str());

    // A package that will not install: the 32-bit text; the packages before it stay recorded.
    SetEnvironmentVariableW(L"LUMO_DIFX_RESULTS", L"install:vrdh_prt.inf=E0000203");
    RunResult failed = probe32(L"install \"" + dir32.Path() + L"\"");
    EXPECT_EQ(failed.exitCode, 0u);
    ExpectOneBox(failed, L"QDRInstall", L"Install Fail");
    EXPECT_TRUE(KeyExists(DriverRecordKey(1)));
    EXPECT_FALSE(KeyExists(DriverRecordKey(2)));
    SetEnvironmentVariableW(L"LUMO_DIFX_RESULTS", nullptr);

    RunResult installed = probe32(L"install \"" + dir32.Path() + L"\"");
    EXPECT_EQ(installed.exitCode, 1u);
    EXPECT_TRUE(installed.boxes.empty());
    for (int row = 0; row < 4; ++row)
        ExpectDriverRecord(row, osFolder, L"32bit");

    // A package that will not uninstall: the 32-bit text, and the record stays.
    SetEnvironmentVariableW(L"LUMO_DIFX_RESULTS", L"uninstall:vrdh_bus.inf=E0000302");
    RunResult kept = probe32(L"uninstall");
    EXPECT_EQ(kept.exitCode, 0u);
    ExpectOneBox(kept, L"QDR_UnInstall", L"UnInstall Fail");
    EXPECT_TRUE(KeyExists(DriverRecordKey(0)));
    SetEnvironmentVariableW(L"LUMO_DIFX_RESULTS", nullptr);
    // That run removed devices already: make them again for the real removal.
    RemoveFakeDevices();
    DeviceExists(secondModem, true);
    MakeFakeDevices();
    ASSERT_TRUE(makeSecondModem());

    RunResult removed = probe32(L"uninstall");
    EXPECT_EQ(removed.exitCode, 1u);
    EXPECT_TRUE(removed.boxes.empty());
    EXPECT_FALSE(KeyExists(kProductKey));
    // The filter's own service goes too.
    for (const wchar_t *service : kServiceNames)
        EXPECT_FALSE(KeyExists(kServices + service)) << Narrow(service);
    // Of the two modems exactly one went; the two port rows remove one port each; what is
    // not ours stays.
    EXPECT_EQ(DeviceExists(DeviceInstance(kDevices[1])) + DeviceExists(secondModem), 1);
    for (const FakeDevice &d : kDevices) {
        if (d.classGuid != &GUID_DEVCLASS_MODEM) {
            EXPECT_EQ(DeviceExists(DeviceInstance(d)), !d.ours) << Narrow(d.instance);
        }
    }
    DeviceExists(secondModem, true);
}


} // namespace
