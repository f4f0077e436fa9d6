// The language library (choice by language, fallback, failure), message boxes relabelled from its
// strings (also on two threads at once), closing the program's dialogs, and DEFRES.KVX itself.
#include "mainfrm.h"
#include "message_box.h"
#include "res_library.h"
#include "test_app.h"
#include "ui_watch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The application object has to stand before g_windows: objects of one file are constructed in the
// order they are written, and g_windows takes a reference to it. Its name becomes the caption of
// the message boxes, which is why the tests look for "lumo".
CWinApp g_app("lumo");

const testsupport::TestWindows g_windows(g_app);

// A program folder of its own for one test, holding copies of the fixture libraries.
class ProgramFolder {
public:
    ProgramFolder()
    {
        char tmp[MAX_PATH];
        GetTempPathA(MAX_PATH, tmp);
        static int serial = 0;
        // The process id keeps test programs running side by side apart, and the serial keeps the
        // folders of one program apart: the second folder made by process 4711 ends in
        // "lumo_shell_4711_2". One test has two folders open at once.
        path_ = std::string(tmp) + "lumo_shell_" + std::to_string(GetCurrentProcessId()) + "_" +
                std::to_string(++serial);
        CreateDirectoryA(path_.c_str(), nullptr);
    }
    // RemoveDirectoryA only takes an empty folder, so the copies go first. A library that is still
    // loaded cannot be deleted, so a test has to call FreeLibrary before its folder goes out of
    // scope.
    ~ProgramFolder()
    {
        for (const std::string &f : files_)
            DeleteFileA(f.c_str());
        RemoveDirectoryA(path_.c_str());
    }
    void Add(const char *fixture, const char *asName)
    {
        std::string to = path_ + "\\" + asName;
        ASSERT_TRUE(CopyFileA((std::string(LUMO_FIXTURES) + "\\" + fixture).c_str(), to.c_str(), FALSE))
            << fixture;
        files_.push_back(to);
    }
    CString Path() const { return CString(path_.c_str()); }

private:
    std::string path_;
    std::vector<std::string> files_;
};

// Marker string 1 of the library now in use.
std::string Marker()
{
    CString s;
    // LoadString searches the resource handle in use, so the answer tells which library was
    // chosen; "(none)" keeps a missing string apart from an empty one.
    return s.LoadString(1) ? std::string(s.GetString()) : std::string("(none)");
}

// Primary language ids, without the sublanguage bits: the low ten bits of a full id such as 0x0409
// give 0x09, English.
const WORD LANG_KO = 0x12, LANG_EN = 0x09, LANG_DE = 0x07, LANG_FR = 0x0C;

// ok is what the load must return, marker which library must then answer. Falling back to
// DEFRES.KVX counts as success, so ok is true there too.
struct ChoiceCase {
    const char *name;
    std::vector<std::pair<const char *, const char *>> files;   // fixture -> name in the folder
    WORD language;
    bool ok;
    const char *marker;
};

// GoogleTest finds PrintTo by the argument's type and uses it in its messages; without it the
// struct would be dumped as bytes.
void PrintTo(const ChoiceCase &c, std::ostream *os) { *os << c.name; }

class LibraryChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(LibraryChoice, TakesTheLibraryOfTheLanguage)
{
    const ChoiceCase &c = GetParam();
    ProgramFolder folder;
    for (auto &f : c.files)
        folder.Add(f.first, f.second);
    HINSTANCE lib = nullptr;
    EXPECT_EQ(LoadResourceLibraryFrom(&lib, folder.Path(), c.language), c.ok);
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(AfxGetResourceHandle(), lib);
    EXPECT_EQ(Marker(), c.marker);
    // The handle is reset before the library goes, or it would name an unloaded module.
    AfxSetResourceHandle(nullptr);
    FreeLibrary(lib);
}

// A file takes part when its name is three characters and RES.KVX and its version information
// gives a language. KOREAN.KVX fails the first and the copy of NOVRES.KVX the second, so both
// cases end at DEFRES.KVX, whatever language that holds.
INSTANTIATE_TEST_SUITE_P(Shell, LibraryChoice, ::testing::Values(
    // Whatever its three leading characters, the file of the system's language is taken.
    ChoiceCase{"korean", {{"KORRES.KVX", "KORRES.KVX"}, {"ENGRES.KVX", "ENGRES.KVX"}}, LANG_KO, true, "KOR"},
    ChoiceCase{"english", {{"KORRES.KVX", "ABCRES.KVX"}, {"ENGRES.KVX", "XYZRES.KVX"}}, LANG_EN, true, "ENG"},
    ChoiceCase{"sublanguage ignored", {{"GERRES.KVX", "GERRES.KVX"}}, LANG_DE, true, "GER"},
    ChoiceCase{"no match: default", {{"KORRES.KVX", "KORRES.KVX"}, {"GERRES.KVX", "DEFRES.KVX"}}, LANG_FR, true, "GER"},
    ChoiceCase{"no version info skipped", {{"NOVRES.KVX", "FRARES.KVX"}, {"ENGRES.KVX", "DEFRES.KVX"}}, LANG_FR, true, "ENG"},
    ChoiceCase{"other names ignored", {{"KORRES.KVX", "KOREAN.KVX"}, {"ENGRES.KVX", "DEFRES.KVX"}}, LANG_KO, true, "ENG"}),
    [](const ::testing::TestParamInfo<ChoiceCase> &info) {
        // Test names may hold only letters, digits and underscores: "no match: default" becomes
        // "no_match__default". The cast is needed because isalnum is undefined for negative char
        // values.
        std::string n = info.param.name;
        for (char &ch : n)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

TEST(LibraryChoice, KoreanFileUnderAnEnglishName)
{
    // The translation entry decides, not the file's name.
    ProgramFolder folder;
    folder.Add("KORRES.KVX", "ENGRES.KVX");
    folder.Add("ENGRES.KVX", "KORRES.KVX");
    HINSTANCE lib = nullptr;
    ASSERT_TRUE(LoadResourceLibraryFrom(&lib, folder.Path(), LANG_KO));
    EXPECT_EQ(Marker(), "KOR");
    AfxSetResourceHandle(nullptr);
    FreeLibrary(lib);
}

TEST(LibraryChoice, NoLibraryAtAllShowsTheMessage)
{
    ProgramFolder folder;
    folder.Add("KORRES.KVX", "KORRES.KVX");
    HINSTANCE lib = nullptr;
    // The box is modal and blocks the call, so the watcher that presses OK must exist before it.
    BoxWatcher watcher(IDOK);
    EXPECT_FALSE(LoadResourceLibraryFrom(&lib, folder.Path(), LANG_EN));
    EXPECT_EQ(lib, nullptr);
    const SeenBox &box = watcher.Seen();
    EXPECT_EQ(box.text, "LoadLibrary failed!");
    EXPECT_EQ(box.caption, "lumo");
    EXPECT_TRUE(box.has[IDOK]);
}

TEST(LibraryChoice, KeepsTheLoadedLibraryWhenNothingMatches)
{
    ProgramFolder first, second;
    first.Add("GERRES.KVX", "GERRES.KVX");
    second.Add("KORRES.KVX", "KORRES.KVX");
    HINSTANCE lib = nullptr;
    ASSERT_TRUE(LoadResourceLibraryFrom(&lib, first.Path(), LANG_DE));
    HINSTANCE german = lib;
    // No match and no default: false, and German stays in use (no message either).
    EXPECT_FALSE(LoadResourceLibraryFrom(&lib, second.Path(), LANG_EN));
    EXPECT_EQ(lib, german);
    EXPECT_EQ(Marker(), "GER");
    // A match replaces it and frees the old one.
    ASSERT_TRUE(LoadResourceLibraryFrom(&lib, second.Path(), LANG_KO));
    EXPECT_EQ(Marker(), "KOR");
    char name[MAX_PATH];
    // GetModuleFileNameA returns 0 for a handle that no longer names a loaded module, which shows
    // that the German library was freed and not merely dropped.
    EXPECT_EQ(GetModuleFileNameA(german, name, MAX_PATH), 0u);
    AfxSetResourceHandle(nullptr);
    FreeLibrary(lib);
}

TEST(DefaultLibrary, HoldsTheStringsAndTemplatesOfTheShell)
{
    HINSTANCE lib = LoadLibraryA(LUMO_BIN "\\DEFRES.KVX");
    ASSERT_NE(lib, nullptr);
    WORD language = 0;
    EXPECT_TRUE(GetLibraryLanguage(LUMO_BIN "\\DEFRES.KVX", &language));
    EXPECT_EQ(language, 0x0409);
    char buf[64];
    const char *want[] = {"OK", "Cancel", "&Abort", "&Retry", "&Ignore", "&Yes", "&No"};
    // The strings follow the order of the Windows button ids, so a button's string is its id plus
    // 181: IDOK, 1, has 182 and IDRETRY, 4, has 185, which is want[3].
    for (UINT id = 182; id <= 188; ++id) {
        ASSERT_GT(LoadStringA(lib, id, buf, sizeof buf), 0) << id;
        EXPECT_STREQ(buf, want[id - 182]);
    }
    // RT_DIALOG is a wide pointer in Unicode builds; it carries only a number, so the cast suits
    // it to FindResourceA either way.
    EXPECT_NE(FindResourceA(lib, MAKEINTRESOURCEA(100), reinterpret_cast<LPCSTR>(RT_DIALOG)), nullptr);
    EXPECT_NE(LoadIconA(lib, MAKEINTRESOURCEA(128)), nullptr);
    FreeLibrary(lib);
}

// The button-text library in use for the relabelling tests.
class Relabel : public ::testing::Test {
protected:
    void SetUp() override
    {
        lib_ = LoadLibraryA(LUMO_FIXTURES "\\BTNRES.KVX");
        ASSERT_NE(lib_, nullptr);
        AfxSetResourceHandle(lib_);
    }
    void TearDown() override
    {
        AfxSetResourceHandle(nullptr);
        FreeLibrary(lib_);
    }
    HINSTANCE lib_ = nullptr;
};

TEST_F(Relabel, ButtonsCarryTheLibraryTexts)
{
    struct {
        UINT flags;
        int press;
        std::vector<std::pair<int, const char *>> buttons;
    } cases[] = {
        {MB_OK, IDOK, {{IDOK, "Okay!"}}},
        {MB_YESNO, IDNO, {{IDYES, "Sure"}, {IDNO, "No way"}}},
        {MB_ABORTRETRYIGNORE, IDIGNORE, {{IDABORT, "Stop now"}, {IDRETRY, "Try again"}, {IDIGNORE, "Skip it"}}},
        // String 183 is missing from this library: Cancel keeps its own text.
        {MB_OKCANCEL, IDCANCEL, {{IDOK, "Okay!"}, {IDCANCEL, "Cancel"}}},
        {MB_YESNOCANCEL | MB_ICONQUESTION, IDYES, {{IDYES, "Sure"}, {IDNO, "No way"}, {IDCANCEL, "Cancel"}}},
    };
    for (auto &c : cases) {
        BoxWatcher watcher(c.press);
        EXPECT_EQ(ShowMessage("Relabelled?", c.flags), c.press);
        const SeenBox &box = watcher.Seen();
        ASSERT_NE(box.hwnd, nullptr);
        EXPECT_EQ(box.text, "Relabelled?");
        for (auto &b : c.buttons)
            EXPECT_EQ(box.buttons[b.first], b.second) << "flags " << c.flags << " button " << b.first;
    }
    // A box by string id is relabelled too.
    BoxWatcher watcher(IDOK);
    // The unsigned 1 is a string id: the text is string 1 of BTNRES.KVX, its marker.
    EXPECT_EQ(ShowMessage(1u, MB_OK), IDOK);
    EXPECT_EQ(watcher.Seen().text, "BTN");
    EXPECT_EQ(watcher.Seen().buttons[IDOK], "Okay!");
}

TEST_F(Relabel, TwoThreadsEachGetTheirOwnHook)
{
    // The worker's box opens first and stays open while this thread shows its own.
    std::atomic<int> workerResult{0};
    std::thread worker([&] { workerResult = ShowMessage("From the worker", MB_YESNO); });
    HWND workerBox = WaitForDialog(0, 10000);
    ASSERT_NE(workerBox, nullptr);
    Sleep(100);
    SeenBox first = ReadBox(workerBox);

    // ShowMessage blocks this thread until its box closes, so a third thread has to find and close
    // it.
    std::thread closer([&] {
        // Wait for the second box (not the worker's), read both, then close both.
        HWND mine = nullptr;
        for (int i = 0; i < 500 && mine == nullptr; ++i) {
            HWND h = nullptr;
            // Passing the last window found makes FindWindowExA go on from there through the
            // top-level windows of the standard dialog class; other programs' dialogs are sorted
            // out by process id.
            while ((h = FindWindowExA(nullptr, h, "#32770", nullptr)) != nullptr) {
                DWORD pid = 0;
                GetWindowThreadProcessId(h, &pid);
                if (pid == GetCurrentProcessId() && h != workerBox && IsWindowVisible(h))
                    mine = h;
            }
            Sleep(20);
        }
        if (mine != nullptr) {
            Sleep(100);
            SeenBox second = ReadBox(mine);
            EXPECT_EQ(second.buttons[IDOK], "Okay!");
            PostMessageA(mine, WM_COMMAND, IDOK, 0);
        }
        // Posted whether or not the second box was found: worker.join() would otherwise never
        // return.
        PostMessageA(workerBox, WM_COMMAND, IDNO, 0);
    });
    EXPECT_EQ(ShowMessage("From the main thread", MB_OK), IDOK);
    closer.join();
    worker.join();
    EXPECT_EQ(first.buttons[IDYES], "Sure");
    EXPECT_EQ(first.buttons[IDNO], "No way");
    EXPECT_EQ(workerResult.load(), IDNO);
}

TEST(CloseAppDialogs, EndsTheProgramsDialogsOnly)
{
    HINSTANCE lib = LoadLibraryA(LUMO_FIXTURES "\\DLGRES.KVX");
    ASSERT_NE(lib, nullptr);
    AfxSetResourceHandle(lib);
    {
        // The inner scope ends the dialogs' lifetime before the library with their templates is
        // freed. Both 101 dialogs are to be closed, the 102 one is to stay.
        CDialog search1, search2, foreign;
        ASSERT_TRUE(search1.Create(101));
        ASSERT_TRUE(search2.Create(101));
        ASSERT_TRUE(foreign.Create(102));
        // A message box of another thread (as the I/O thread shows them) with the program's caption.
        g_app.SetAppName("LUMO");
        std::atomic<int> boxResult{0};
        std::thread boxThread([&] { boxResult = ShowMessage("Blocking the I/O thread", MB_OK); });
        HWND box = WaitForDialog(0, 10000, "LUMO");
        ASSERT_NE(box, nullptr);

        // Runs on the thread that owns the three dialogs, while the message box belongs to
        // boxThread; the join returns only once that box has ended as well.
        CloseAppDialogs();
        boxThread.join();

        EXPECT_EQ(search1.m_hWnd, nullptr);
        EXPECT_EQ(search2.m_hWnd, nullptr);
        EXPECT_NE(foreign.m_hWnd, nullptr);
        EXPECT_TRUE(IsWindowVisible(foreign.m_hWnd));
        // A box with only an OK button returns IDOK when a user dismisses it, so IDCANCEL shows
        // that CloseAppDialogs ended it.
        EXPECT_EQ(boxResult.load(), IDCANCEL);
        g_app.SetAppName("lumo");
    }
    AfxSetResourceHandle(nullptr);
    FreeLibrary(lib);
}

TEST(CloseAppDialogs, CaptionTable)
{
    std::vector<std::string> captions;
    for (const char *const *c = g_appDialogCaptions; *c != nullptr; ++c)
        captions.push_back(*c);
    // Fatal, because the fixed positions below need the entries to be there. "Search" stands twice
    // in a row, so captions need not be unique.
    ASSERT_EQ(captions.size(), 22u);
    EXPECT_EQ(captions.front(), "Lock code");
    EXPECT_EQ(captions[10], "Search");
    EXPECT_EQ(captions[11], "Search");
    EXPECT_EQ(captions.back(), "Information - Tellaro");
}

}  // namespace
