// heron, the driver uninstaller, run under Wine after egret installed the drivers
// from a temporary folder (driver-setup library and DIFx stand-in beside both).
#include <gtest/gtest.h>

#include <windows.h>

#include "testkit.h"

using namespace setuptest;

namespace {

// Runs the real programs in a temporary folder that is new for each test: egret puts the
// installation there, then heron is started and judged from outside by its exit code, its message
// boxes, the product's registry keys and the log of DIFx calls. The environment carries the log's
// path and any planned failure to the started program. Tests that need an installation call
// Install first, which also empties the log, so that what is read afterwards comes from heron.
class Heron : public testing::Test {
protected:
    void SetUp() override
    {
        DeleteKeyTree(kProductKey);
        for (const char *file : {LUMO_EGRET_EXE, LUMO_HERON_EXE, LUMO_PONTIS_DLL, LUMO_DIFX_DLL})
            ASSERT_TRUE(CopyInto(file, setup.Path()));
        WritePackages(setup.Path());
        for (const wchar_t *program : {L"egret.exe", L"heron.exe"})
            SetWineAppDefaults(program, nullptr, true);
        SetEnvironmentVariableW(L"LUMO_DIFX_LOG", log.c_str());
        // A null value deletes the variable, so a failure planned by an earlier test doesn't reach
        // this one.
        SetEnvironmentVariableW(L"LUMO_DIFX_RESULTS", nullptr);
    }
    void TearDown() override { DeleteKeyTree(kProductKey); }

    RunResult Run(const wchar_t *program, const wchar_t *arguments = L"")
    {
        // The arguments follow the closing quote directly, so they must begin with a blank, as in
        // " /force".
        return RunProgram(L"\"" + (setup / program) + L"\"" + arguments, setup.Path());
    }

    void Install()
    {
        ASSERT_EQ(Run(L"egret.exe").exitCode, 0u);
        ASSERT_TRUE(KeyExists(kModeKey));
        DeleteFileW(log.c_str());
    }

    TempDir setup{L"heron"};
    // Built from setup, so it must stay declared after it.
    std::wstring log = setup / L"difx.log";
};

TEST_F(Heron, RemovesTheInstallation)
{
    Install();
    RunResult run = Run(L"heron.exe");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_FALSE(KeyExists(kProductKey));
    std::vector<DifxCall> calls = ReadDifxLog(log);
    ASSERT_EQ(calls.size(), 4u);
    for (const DifxCall &call : calls) {
        EXPECT_EQ(call.op, "uninstall");
        EXPECT_EQ(call.flags, 0x26u);
    }
}

TEST_F(Heron, NothingInstalledEndsQuietly)
{
    // The product key without a record of drivers: the uninstall would delete the whole
    // key; heron must not call it.
    const std::wstring other = std::wstring(kProductKey) + L"\\Other Product Data";
    ASSERT_TRUE(CreateKey(other));
    RunResult run = Run(L"heron.exe");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_TRUE(ReadDifxLog(log).empty());
    EXPECT_TRUE(KeyExists(other));
}

TEST_F(Heron, FailedRemovalShowsInTheExitCode)
{
    Install();
    // heron inherits this variable, so the removal of this one package fails while its record must
    // stay.
    SetEnvironmentVariableW(L"LUMO_DIFX_RESULTS", L"uninstall:vrdh_bus.inf=E0000302");
    RunResult run = Run(L"heron.exe");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1u);
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_EQ(run.boxes[0].text, L"UnInstall Fail 2st");
    EXPECT_TRUE(KeyExists(DriverRecordKey(0)));
}

TEST_F(Heron, ForceRemovesAnInstallationWhoseFolderIsGone)
{
    Install();
    RemoveTree(setup / L"Drivers");
    RunResult kept = Run(L"heron.exe");
    ASSERT_TRUE(kept.finished);
    EXPECT_EQ(kept.exitCode, 1u);
    EXPECT_TRUE(KeyExists(DriverRecordKey(0)));

    RunResult forced = Run(L"heron.exe", L" /force");
    ASSERT_TRUE(forced.finished);
    EXPECT_EQ(forced.exitCode, 0u);
    EXPECT_TRUE(forced.boxes.empty());
    EXPECT_FALSE(KeyExists(kProductKey));
    std::vector<DifxCall> calls = ReadDifxLog(log);
    // The log isn't cleared between the two runs, so four is the total of both.
    ASSERT_EQ(calls.size(), 4u);
    for (const DifxCall &call : calls)
        EXPECT_EQ(call.op, "uninstall");
}

} // namespace
