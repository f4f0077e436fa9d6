// egret, the driver installer, run under Wine from a temporary folder with the
// driver-setup library and the recording DIFx stand-in beside it.
#include <gtest/gtest.h>

#include <windows.h>

#include "testkit.h"

using namespace setuptest;

namespace {

// Each test starts the installer as a separate program, in a current folder that is not the one
// holding its executable, and judges it by exit code, message boxes, registry and logged driver
// calls. The product key is deleted before and after a test, so a key found afterwards was written
// by that run.
class Egret : public testing::Test {
protected:
    void SetUp() override
    {
        DeleteKeyTree(kProductKey);
        for (const char *file : {LUMO_EGRET_EXE, LUMO_PONTIS_DLL, LUMO_DIFX_DLL})
            ASSERT_TRUE(CopyInto(file, programs.Path()));
        SetWineAppDefaults(L"egret.exe", nullptr, true);
        SetEnvironmentVariableW(L"LUMO_DIFX_LOG", log.c_str());
        // Null removes the variable, so a value left in the environment does not reach the run.
        SetEnvironmentVariableW(L"LUMO_DIFX_RESULTS", nullptr);
    }
    void TearDown() override { DeleteKeyTree(kProductKey); }

    RunResult RunEgret(const std::wstring &currentFolder)
    {
        return RunProgram(L"\"" + (programs / L"egret.exe") + L"\"", currentFolder);
    }

    TempDir programs{L"egret"};
    TempDir media{L"egret-media"};
    // Built from programs, so it must stay declared after it: members are initialised in
    // declaration order.
    std::wstring log = programs / L"difx.log";
};

TEST_F(Egret, InstallsFromTheFolderItIsStartedIn)
{
    WritePackages(media.Path());
    RunResult run = RunEgret(media.Path());
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.boxes.empty());

    RegValue folder;
    ASSERT_TRUE(ReadValue(kModeKey, L"Setup Directory", &folder));
    EXPECT_EQ(folder.data, Utf16Bytes(media.Path()));
    for (int row = 0; row < 4; ++row)
        EXPECT_TRUE(KeyExists(DriverRecordKey(row))) << row;

    std::vector<DifxCall> calls = ReadDifxLog(log);
    ASSERT_EQ(calls.size(), 4u);
    // Calls are counted from 0, so calls[3] is the fourth and last of them.
    EXPECT_EQ(calls[3].op, "install");
    EXPECT_EQ(calls[3].infPath, media.Path() + L"\\Drivers\\XP_VISTA_7\\64bit\\vrd2_prt.inf");
}

TEST_F(Egret, FolderWithoutPackagesEndsInFailure)
{
    RunResult run = RunEgret(media.Path());
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1u);
    // The library's own box after its file check, then the installer's.
    ASSERT_EQ(run.boxes.size(), 2u);
    EXPECT_EQ(run.boxes[0].caption, L"QDRInstall");
    EXPECT_EQ(run.boxes[0].text, L"Install Fail 1st");
    EXPECT_EQ(run.boxes[1].caption, L"egret");
    EXPECT_EQ(run.boxes[1].text, L"Fail to install drivers");
    EXPECT_GE(run.milliseconds, 2400u);
    EXPECT_FALSE(KeyExists(kProductKey));
    // An empty log shows that the run failed before a driver call was recorded.
    EXPECT_TRUE(ReadDifxLog(log).empty());
}

} // namespace
