// The shared controls on a real dialog under Wine: typing and pasting into filtered fields (with
// the real clipboard), the edit commands, the label's font, blinking and link mode, the dial
// button's notifications and the slider's wheel.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "afxwin.h"
#include "dial_button.h"
#include "format.h"
#include "label.h"
#include "my_slider.h"
#include "screen_shot.h"
#include "special_edit.h"
#include "test_app.h"
#include "web_open.h"

namespace {

const UINT IDD_CONTROLS = 100;
// The ids must match the dialog's template resource: DoDataExchange and the slider tests look the
// controls up by them.
const int kPhoneId = 1001, kDigitsId = 1002, kPlainId = 1003, kLabelId = 1010, kKeyId = 1020, kSliderId = 1030;

CWinApp g_app("uicontrolstest");
// Takes g_app by reference, so it is defined after it: objects in one source file are constructed
// in order of definition and destroyed in reverse.
const testsupport::TestWindows g_windows(g_app);

using testsupport::Pump;

bool PumpUntil(const std::function<bool()> &done, DWORD timeoutMs)
{
    return testsupport::PumpUntil(done, timeoutMs, 5);
}

// Beeps of refused input.
int g_beeps = 0;
// A plain function because CSpecialEdit::s_pfnBeep is a plain function pointer; the count
// therefore lives in a global that SetUp clears.
void CountBeep() { ++g_beeps; }

// What the shell was asked to open.
using testsupport::ShellCalls;

// The keyboard state of this thread: Ctrl and Shift held or not.
void HoldKeys(bool ctrl, bool shift)
{
    BYTE keys[256];
    // The whole table is read first so that the other keys keep their state. The high bit, 0x80,
    // makes GetKeyState negative, which is what CSpecialEdit tests for. The table belongs to this
    // thread, and so do the dialog's windows, so their handlers see the change.
    GetKeyboardState(keys);
    keys[VK_CONTROL] = keys[VK_LCONTROL] = ctrl ? 0x80 : 0;
    keys[VK_SHIFT] = keys[VK_LSHIFT] = shift ? 0x80 : 0;
    SetKeyboardState(keys);
}

// ---- The clipboard ----------------------------------------------------------------------------

bool OpenClipboardRetrying()
{
    // The clipboard is shared by the whole desktop and another program may have it open for a
    // moment: 100 tries with 10 ms between them wait about a second before giving up.
    for (int i = 0; i < 100; ++i) {
        if (OpenClipboard(nullptr))
            return true;
        Sleep(10);
    }
    return false;
}

bool SetClipboardText(const std::string &text)
{
    if (!OpenClipboardRetrying())
        return false;
    EmptyClipboard();
    // CF_TEXT data ends with a zero byte, hence size + 1; an empty text still makes a block of one
    // byte. The clipboard requires memory allocated as moveable.
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    memcpy(GlobalLock(mem), text.c_str(), text.size() + 1);
    GlobalUnlock(mem);
    // Once this succeeds the block belongs to the system, so it is not freed here.
    const bool ok = SetClipboardData(CF_TEXT, mem) != nullptr;
    CloseClipboard();
    return ok;
}

bool SetClipboardBitmapOnly()
{
    if (!OpenClipboardRetrying())
        return false;
    EmptyClipboard();
    // With a bitmap alone there is no CF_TEXT to fetch, so IsPasteAllowed gets a null handle from
    // an open clipboard and refuses.
    const bool ok = SetClipboardData(CF_BITMAP, CreateBitmap(4, 4, 1, 32, nullptr)) != nullptr;
    CloseClipboard();
    return ok;
}

bool EmptyTheClipboard()
{
    if (!OpenClipboardRetrying())
        return false;
    // This leaves no text format at all, which differs from SetClipboardText(""): the empty text
    // is allowed without a beep, the missing one is refused.
    EmptyClipboard();
    CloseClipboard();
    return true;
}

std::string ClipboardText()
{
    std::string text;
    if (!OpenClipboardRetrying())
        return "<not opened>";
    if (HANDLE h = GetClipboardData(CF_TEXT)) {
        // The text is copied while the block is locked. The handle stays the clipboard's property
        // and must not be freed.
        text = static_cast<const char *>(GlobalLock(h));
        GlobalUnlock(h);
    }
    CloseClipboard();
    return text;
}

// Another thread holds the clipboard open (so nobody else can read it) while this object lives.
class ClipboardHolder {
public:
    // The clipboard has to be opened by another thread for the control's own OpenClipboard to
    // fail. The constructor waits up to 5 seconds for the attempt to finish, so that `holds` is
    // settled before the test reads it.
    ClipboardHolder()
    {
        m_release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        m_opened = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        m_thread = CreateThread(nullptr, 0, &Hold, this, 0, nullptr);
        WaitForSingleObject(m_opened, 5000);
    }
    ~ClipboardHolder()
    {
        // The order matters: the thread still uses this object and its events until it ends, so it
        // is released, then waited for, and the handles are closed last. After the wait the
        // clipboard can be opened again.
        SetEvent(m_release);
        WaitForSingleObject(m_thread, 5000);
        CloseHandle(m_thread);
        CloseHandle(m_opened);
        CloseHandle(m_release);
    }
    // Written by the thread before it signals m_opened and read by the test after that signal.
    bool holds = false;

private:
    static DWORD WINAPI Hold(void *p)
    {
        ClipboardHolder *self = static_cast<ClipboardHolder *>(p);
        self->holds = OpenClipboardRetrying();
        SetEvent(self->m_opened);
        // The limit of 10 seconds keeps the clipboard from staying locked if the release never
        // comes.
        WaitForSingleObject(self->m_release, 10000);
        // Closing has to happen on the thread that opened the clipboard, and only if the opening
        // worked.
        if (self->holds)
            CloseClipboard();
        return 0;
    }
    HANDLE m_release, m_opened, m_thread;
};

// ---- The dialog -------------------------------------------------------------------------------

struct Notification {
    WPARAM wParam;
    HWND from;
    UINT_PTR id;
    // NMHDR holds the code as an unsigned number; it is kept signed here so that it compares with
    // -2 and -4.
    int code;
};

class CControlsDialog : public CDialog {
public:
    CControlsDialog() : CDialog(IDD_CONTROLS)
    {
        m_phoneFormat.SetAllowedChars(kPhoneNumChars, 13);
        m_digitsFormat.SetAllowedChars(kEditNumChars, 10);
    }

    // The edits hold raw pointers to these filters. Declared before the edits, the filters are
    // destroyed after them.
    PhoneNumFormat m_phoneFormat;
    EditNumFormat m_digitsFormat;
    CSpecialEdit m_phone, m_digits, m_plain;
    CLabel m_label;
    CDialButton m_key;
    CMySlider m_slider;
    std::vector<Notification> notifications;
    int clicks = 0;

protected:
    void DoDataExchange(CDataExchange *pDX) override
    {
        // Ties the member objects to the dialog's windows, so that messages pass through their
        // WindowProc. The slider is left out on purpose: SliderWheelGoesTheOtherWay must put its
        // spy on the window before CMySlider is attached.
        DDX_Control(pDX, kPhoneId, m_phone);
        DDX_Control(pDX, kDigitsId, m_digits);
        DDX_Control(pDX, kPlainId, m_plain);
        DDX_Control(pDX, kLabelId, m_label);
        DDX_Control(pDX, kKeyId, m_key);
    }
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        // Set after the base call, which binds the controls. m_plain keeps its null filter and so
        // stands for the unfiltered case.
        m_phone.m_pFormat = &m_phoneFormat;
        m_digits.m_pFormat = &m_digitsFormat;
        return TRUE;
    }
    LRESULT OnNotify(WPARAM wParam, LPARAM lParam)
    {
        // The keys' notifications (the slider tells of its drawing too).
        const NMHDR *h = reinterpret_cast<const NMHDR *>(lParam);
        if (h->idFrom == static_cast<UINT_PTR>(kKeyId))
            notifications.push_back({wParam, h->hwndFrom, h->idFrom, static_cast<int>(h->code)});
        return 0;
    }
    void OnKeyClicked() { ++clicks; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CControlsDialog, CDialog)
    ON_MESSAGE(WM_NOTIFY, OnNotify)
    ON_BN_CLICKED(kKeyId, OnKeyClicked)
END_MESSAGE_MAP()

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The counters and hooks are globals that outlive a test, so they are reset before the
        // dialog exists. From here on a refusal counts instead of sounding, and a link click is
        // recorded instead of opening anything.
        g_beeps = 0;
        ShellCalls().clear();
        CSpecialEdit::s_pfnBeep = &CountBeep;
        g_pfnShellOpen = &testsupport::RecordShellOpen;
        HoldKeys(false, false);
        ASSERT_TRUE(dlg.Create(IDD_CONTROLS, nullptr));
        dlg.SetWindowPos(nullptr, 60, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        dlg.ShowWindow(SW_SHOW);
        // Lets the messages caused by creating and showing the dialog run before the test starts.
        Pump(20);
    }
    void TearDown() override
    {
        // A failed ASSERT can leave a test while Ctrl or Shift is still held; the key state would
        // then reach into the next test.
        HoldKeys(false, false);
        dlg.DestroyWindow();
        Pump(20);
    }
    CSpecialEdit &Edit(int id)
    {
        // An id other than the two filtered fields yields the plain one.
        return id == kPhoneId ? dlg.m_phone : id == kDigitsId ? dlg.m_digits : dlg.m_plain;
    }
    static std::string Text(CWnd &w)
    {
        CString s;
        w.GetWindowText(s);
        return std::string(s);
    }
    // The field holds `text` with the caret at its end.
    static void Prepare(CEdit &edit, const char *text)
    {
        // Setting the text is not filtered, since WindowProc checks typed characters and pastes
        // only. It leaves the caret at the start, so without the SetSel below typing '3' into "12"
        // would give "312" instead of "123".
        edit.SetWindowText(text);
        const int n = static_cast<int>(strlen(text));
        edit.SetSel(n, n);
    }

    CControlsDialog dlg;
};

const char *FieldName(int id) { return id == kPhoneId ? "phone" : id == kDigitsId ? "digits" : "no filter"; }

}  // namespace

// ---- Typing -----------------------------------------------------------------------------------

TEST_F(ControlsTest, TypedCharactersPassOrBeepByTheFieldsFilter)
{
    // Two rows need tracing. 'a' | 0x100 is 0x161; FilterChar masks it to 0x61, again 'a', and
    // refuses it, while '5' | 0x100 is masked to '5' and passes. Ctrl+A arrives as character 1,
    // which is none of the four edit commands, so it falls through to the filter and beeps.
    const struct {
        int field;
        const char *before;
        int ch;
        bool ctrl;
        const char *after;
        int beeps;
    } cases[] = {
        {kPhoneId, "12", '3', false, "123", 0},
        {kPhoneId, "", '#', false, "#", 0},
        {kPhoneId, "", '*', false, "*", 0},
        {kPhoneId, "", '+', false, "+", 0},
        {kPhoneId, "1", 'a', false, "1", 1},
        {kPhoneId, "1", '-', false, "1", 1},
        {kPhoneId, "1", ' ', false, "1", 1},
        {kPhoneId, "1", '(', false, "1", 1},
        {kPhoneId, "12", '\b', false, "1", 0},      // backspace always works
        {kPhoneId, "12", '\r', false, "12", 0},     // Enter reaches the field unchecked
        {kPhoneId, "12", 1, true, "12", 1},         // Ctrl+A is refused like any other character
        {kPhoneId, "12", 'a' | 0x100, false, "12", 1},   // only the low byte counts
        {kPhoneId, "12", '5' | 0x100, false, "125", 0},
        {kDigitsId, "0", '7', false, "07", 0},
        {kDigitsId, "0", '+', false, "0", 1},
        {kDigitsId, "0", '#', false, "0", 1},
        {kDigitsId, "0", '*', false, "0", 1},
        {kDigitsId, "09", '\b', false, "0", 0},
        {kDigitsId, "0", 1, true, "0", 1},
        {kPlainId, "ab", 'c', false, "abc", 0},     // without a filter everything passes
        {kPlainId, "ab", '-', false, "ab-", 0},
    };
    for (const auto &c : cases) {
        CSpecialEdit &edit = Edit(c.field);
        Prepare(edit, c.before);
        HoldKeys(c.ctrl, false);
        // Makes sure the simulated key state took effect; otherwise the rows with Ctrl would not
        // enter the command branch of FilterChar.
        ASSERT_EQ(c.ctrl, GetKeyState(VK_CONTROL) < 0);
        g_beeps = 0;
        // SendMessage runs the handler before it returns, so text and beeps can be checked at once
        // without pumping. The last argument is a repeat count of 1.
        edit.SendMessage(WM_CHAR, static_cast<WPARAM>(c.ch), 1);
        HoldKeys(false, false);
        EXPECT_EQ(c.after, Text(edit)) << FieldName(c.field) << " char " << c.ch;
        EXPECT_EQ(c.beeps, g_beeps) << FieldName(c.field) << " char " << c.ch;
    }
}

// ---- Pasting ----------------------------------------------------------------------------------

enum class Clip { Text, BitmapOnly, Empty, HeldElsewhere };
// All three end in the WM_PASTE check of WindowProc: directly, through FilterChar for character 22
// with Ctrl held, or through WM_KEYDOWN for Shift+Insert.
enum class Route { PasteMessage, CtrlV, ShiftInsert };

// Runs 13 cases over 3 routes, 39 pastes in all. A refusal must beep exactly once on each route:
// Ctrl+V and Shift+Insert send WM_PASTE and then swallow their own message, so nothing is refused
// twice.
TEST_F(ControlsTest, PastedTextPassesOnlyWhenEveryCharacterDoes)
{
    const struct {
        int field;
        Clip clip;
        // Null where the clipboard offers no text or, for HeldElsewhere, where the text is put
        // there just before the paste.
        const char *text;
        const char *after;   // the field started as "5"
        int beeps;
    } cases[] = {
        {kPhoneId, Clip::Text, "12#", "512#", 0},
        {kPhoneId, Clip::Text, "+4930", "5+4930", 0},
        {kPhoneId, Clip::Text, "+49 30", "5", 1},
        {kPhoneId, Clip::Text, "030-1234", "5", 1},
        {kPhoneId, Clip::Text, "", "5", 0},
        {kDigitsId, Clip::Text, "0049", "50049", 0},
        {kDigitsId, Clip::Text, "12#", "5", 1},
        {kPlainId, Clip::Text, "abc", "5abc", 0},
        {kPhoneId, Clip::BitmapOnly, nullptr, "5", 1},
        {kPhoneId, Clip::Empty, nullptr, "5", 1},
        {kDigitsId, Clip::Empty, nullptr, "5", 1},
        // A clipboard that cannot be read pastes nothing into a filtered field.
        {kPhoneId, Clip::HeldElsewhere, nullptr, "5", 1},
        {kDigitsId, Clip::HeldElsewhere, nullptr, "5", 1},
    };
    const Route routes[] = {Route::PasteMessage, Route::CtrlV, Route::ShiftInsert};
    // Parallel to routes: the same index r picks the route and its name for the failure message.
    const char *routeNames[] = {"WM_PASTE", "Ctrl+V", "Shift+Insert"};
    for (const auto &c : cases) {
        for (int r = 0; r < 3; ++r) {
            switch (c.clip) {
            case Clip::Text:
                ASSERT_TRUE(SetClipboardText(c.text));
                break;
            case Clip::BitmapOnly:
                ASSERT_TRUE(SetClipboardBitmapOnly());
                break;
            case Clip::Empty:
            case Clip::HeldElsewhere:
                ASSERT_TRUE(EmptyTheClipboard());
                break;
            }
            CSpecialEdit &edit = Edit(c.field);
            Prepare(edit, "5");
            g_beeps = 0;
            {
                // The inner block ends the holder's life before the next round, which has to open
                // the clipboard itself. The destructor also runs when an ASSERT leaves the test
                // early.
                std::unique_ptr<ClipboardHolder> holder;
                if (c.clip == Clip::HeldElsewhere) {
                    ASSERT_TRUE(SetClipboardText("12"));   // something the filter would allow
                    // Must come after the text is set, because from here on this thread cannot
                    // open the clipboard either. Were the lock ignored, the field would read "512"
                    // without a beep.
                    holder.reset(new ClipboardHolder);
                    ASSERT_TRUE(holder->holds);
                }
                switch (routes[r]) {
                case Route::PasteMessage:
                    edit.SendMessage(WM_PASTE);
                    break;
                case Route::CtrlV:
                    HoldKeys(true, false);
                    edit.SendMessage(WM_CHAR, 22, 1);
                    break;
                case Route::ShiftInsert:
                    // Shift down and Ctrl up: WindowProc treats Insert as a paste only in this
                    // combination.
                    HoldKeys(false, true);
                    edit.SendMessage(WM_KEYDOWN, VK_INSERT, 1);
                    break;
                }
                HoldKeys(false, false);
            }
            const std::string what = std::string(FieldName(c.field)) + " " + routeNames[r] + " " +
                                     (c.text != nullptr ? c.text : "(no text)");
            EXPECT_EQ(c.after, Text(edit)) << what;
            EXPECT_EQ(c.beeps, g_beeps) << what;
        }
    }
}

TEST_F(ControlsTest, TwoLinesOfDigitsPassTheFilter)
{
    ASSERT_TRUE(SetClipboardText("12\r\n34"));
    Prepare(dlg.m_phone, "5");
    dlg.m_phone.SendMessage(WM_PASTE);
    EXPECT_EQ(0, g_beeps);
    // Finding "512" at position 0 means the text starts with it. What follows is left open,
    // because how an edit control takes the line break is its own matter.
    EXPECT_EQ(0u, Text(dlg.m_phone).find("512")) << Text(dlg.m_phone);
}

TEST_F(ControlsTest, CtrlCommandsCopyCutPasteAndUndo)
{
    CSpecialEdit &edit = dlg.m_phone;
    // The key is held only while the message is handled, so SetSel and the text checks run with
    // Ctrl up.
    auto ctrl = [&](WPARAM ch) {
        HoldKeys(true, false);
        edit.SendMessage(WM_CHAR, ch, 1);
        HoldKeys(false, false);
    };

    // Starts from an empty clipboard, so the "123" read below can only come from the copy.
    ASSERT_TRUE(EmptyTheClipboard());
    edit.SetWindowText("123");
    edit.SetSel(0, -1);
    ctrl(3);   // Ctrl+C
    EXPECT_EQ("123", ClipboardText());
    EXPECT_EQ("123", Text(edit));

    // Selects "23". The cut leaves "1" with the caret behind it, so the first paste restores "123"
    // and the second makes "12323"; undo takes back the second alone.
    edit.SetSel(1, 3);
    ctrl(24);   // Ctrl+X
    EXPECT_EQ("23", ClipboardText());
    EXPECT_EQ("1", Text(edit));

    ctrl(22);   // Ctrl+V
    EXPECT_EQ("123", Text(edit));
    ctrl(22);
    EXPECT_EQ("12323", Text(edit));
    ctrl(26);   // Ctrl+Z undoes the last paste
    EXPECT_EQ("123", Text(edit));
    // The command characters 3, 22, 24 and 26 are handled before the filter, which would otherwise
    // refuse them, and the pasted "23" passes it.
    EXPECT_EQ(0, g_beeps);
}

// ---- The label --------------------------------------------------------------------------------

TEST_F(ControlsTest, LabelBlinksBetweenItsTextAndBlankAndStopsOnItsText)
{
    CLabel &label = dlg.m_label;
    // Steps the blinking by hand with timer id 1. The test pumps no messages, so the label's real
    // timer cannot slip in a phase of its own.
    auto tick = [&] { label.SendMessage(WM_TIMER, 1, 0); };
    ASSERT_EQ("Missed Call 02.", Text(label));

    // Starting leaves the text visible; the first tick blanks it, and the four ticks below make
    // two full cycles.
    label.FlashText(TRUE);
    EXPECT_TRUE(label.IsFlashing());
    EXPECT_EQ("Missed Call 02.", Text(label));
    const char *expected[] = {"", "Missed Call 02.", "", "Missed Call 02."};
    for (const char *e : expected) {
        tick();
        EXPECT_EQ(e, Text(label));
    }
    tick();   // blank now
    // Stopping in the blank phase must bring the text back, or the label would stay empty.
    label.FlashText(FALSE);
    EXPECT_FALSE(label.IsFlashing());
    EXPECT_EQ("Missed Call 02.", Text(label));
    tick();   // a late tick changes nothing
    EXPECT_EQ("Missed Call 02.", Text(label));

    // After a stop, stopping again writes the blinking text back (the caller then sets its own).
    label.SetWindowText("Time 00:01:02");
    // SetWindowText changed only what the window shows, not the text the label remembers for
    // blinking, so this second stop overwrites the time. Callers must stop first and set their
    // text afterwards.
    label.FlashText(FALSE);
    EXPECT_EQ("Missed Call 02.", Text(label));

    // A text set while blinking is the one that blinks from then on.
    label.FlashText(TRUE);
    // Unlike SetWindowText, SetText also replaces the remembered text. In the visible phase it
    // shows at once; in the blank phase only the remembered text changes.
    label.SetText("Missed Call 03.");
    EXPECT_EQ("Missed Call 03.", Text(label));
    tick();
    EXPECT_EQ("", Text(label));
    label.SetText("Missed Call 04.");
    EXPECT_EQ("", Text(label));   // it shows when the blank phase ends
    tick();
    EXPECT_EQ("Missed Call 04.", Text(label));
    label.FlashText(FALSE);
    EXPECT_EQ("Missed Call 04.", Text(label));
}

TEST_F(ControlsTest, LabelBlinksEveryHalfSecondOnItsOwnTimer)
{
    CLabel &label = dlg.m_label;
    const DWORD start = GetTickCount();
    label.FlashText(TRUE);
    // Here the real timer does the work, so messages must be pumped. The generous limit of 3
    // seconds keeps a slow machine from failing the test.
    ASSERT_TRUE(PumpUntil([&] { return Text(label).empty(); }, 3000));
    const DWORD blanked = GetTickCount() - start;
    ASSERT_TRUE(PumpUntil([&] { return !Text(label).empty(); }, 3000));
    const DWORD shown = GetTickCount() - start;
    // The bounds lie below the nominal 500 ms to allow for coarse timers. The second is looser
    // because it counts from the moment the blank was noticed: noticed late, it leaves a shorter
    // rest.
    EXPECT_GE(blanked, 400u);
    EXPECT_GE(shown - blanked, 350u);
    label.FlashText(FALSE);
    Pump(1200);
    EXPECT_EQ("Missed Call 02.", Text(label));
}

TEST_F(ControlsTest, LabelFontHeightAndWeight)
{
    CLabel &label = dlg.m_label;
    LOGFONTA gui = {};
    GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof gui, &gui);
    // Until told otherwise the label uses the face of the system's default GUI font, in normal
    // weight.
    EXPECT_STREQ(gui.lfFaceName, label.GetLogFont().lfFaceName);
    EXPECT_FALSE(label.IsBold());

    label.SetFontHeight(19).SetFontBold(TRUE);
    // A negative lfHeight asks for character height without internal leading; a positive one would
    // mean the height of the whole cell.
    EXPECT_EQ(-19, label.GetLogFont().lfHeight);
    EXPECT_EQ(700, label.GetLogFont().lfWeight);
    LOGFONTA made = {};
    // Reads the values back from the font object itself, so a changed LOGFONT without a rebuilt
    // font would be noticed.
    ASSERT_NE(0, GetObjectA(label.GetLabelFont(), sizeof made, &made));
    EXPECT_EQ(-19, made.lfHeight);
    EXPECT_EQ(700, made.lfWeight);
    EXPECT_EQ(label.GetLabelFont(), label.GetFont());   // the control's own font too

    // Drawn at 19 pixels of character height.
    HDC dc = GetDC(label.m_hWnd);
    HGDIOBJ old = SelectObject(dc, label.GetLabelFont());
    TEXTMETRICA tm = {};
    GetTextMetricsA(dc, &tm);
    // The old font goes back in before the device context is released, so that the label's font is
    // not left selected in it.
    SelectObject(dc, old);
    ReleaseDC(label.m_hWnd, dc);
    // Cell height less internal leading is the character height: a cell of 22 with 3 of leading
    // would give 19.
    EXPECT_EQ(19, tm.tmHeight - tm.tmInternalLeading);

    label.SetTextColor(RGB(200, 0, 0));
    EXPECT_EQ(RGB(200, 0, 0), label.GetTextColor());
    // A label that is no link opens nothing when clicked.
    label.SetWindowText("http://www.example.com/");
    label.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    EXPECT_TRUE(ShellCalls().empty());
}

TEST_F(ControlsTest, LabelLinkOpensOnlyWebAddresses)
{
    CLabel &label = dlg.m_label;
    label.SetLink(TRUE);
    // Sent messages skip hit testing, so the clicks below would arrive even without this style;
    // real clicks on a static control need it, hence the separate check.
    EXPECT_NE(0, label.GetStyle() & SS_NOTIFY);   // so that clicks reach it
    const struct {
        const char *text;
        bool opened;
    } cases[] = {
        {"http://www.example.com/", true},
        {"https://example.com/help", true},
        {"file:///C:/Windows/notepad.exe", false},
        {"C:\\Windows\\notepad.exe", false},
        {"cmd.exe /c echo x", false},
        {"Missed Call 02.", false},
    };
    for (const auto &c : cases) {
        ShellCalls().clear();
        label.SetWindowText(c.text);
        label.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
        label.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
        // Exactly one call for press and release together. The check is an ASSERT because the
        // lines below index the first entry.
        ASSERT_EQ(c.opened ? 1u : 0u, ShellCalls().size()) << c.text;
        if (c.opened) {
            EXPECT_EQ("open", ShellCalls()[0].verb);
            // The address is handed over whole as the file to open, with nothing split off as
            // parameters.
            EXPECT_EQ(c.text, ShellCalls()[0].file);
            EXPECT_FALSE(ShellCalls()[0].hasParameters);
            EXPECT_FALSE(ShellCalls()[0].hasDirectory);
            EXPECT_EQ(SW_SHOWNORMAL, ShellCalls()[0].show);
        }
    }
    // Switching link mode off must stop even a web address from opening.
    label.SetLink(FALSE);
    label.SetWindowText("http://www.example.com/");
    ShellCalls().clear();
    label.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    EXPECT_TRUE(ShellCalls().empty());
}

// ---- The dial button --------------------------------------------------------------------------

TEST_F(ControlsTest, DialButtonTellsItsParentOfPressAndRelease)
{
    CDialButton &key = dlg.m_key;
    key.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    // Checked before the release is sent: the press must be told at once, not together with the
    // release.
    ASSERT_EQ(1u, dlg.notifications.size());
    key.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    ASSERT_EQ(2u, dlg.notifications.size());
    // The press is told as -2, the release as -4, in that order.
    const int codes[] = {-2, -4};
    for (int i = 0; i < 2; ++i) {
        const Notification &n = dlg.notifications[i];
        EXPECT_EQ(static_cast<WPARAM>(kKeyId), n.wParam);
        EXPECT_EQ(static_cast<UINT_PTR>(kKeyId), n.id);
        EXPECT_EQ(key.m_hWnd, n.from);
        EXPECT_EQ(codes[i], n.code);
    }
    Pump(20);
    EXPECT_EQ(1, dlg.clicks);   // and it is still a button

    // A press whose release never comes (another window takes the mouse) still ends in a release.
    dlg.notifications.clear();
    key.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    // Taking the capture away sends the button a notice of the loss at once, which must produce
    // the release code. Without it the parent would believe the key is still down.
    SetCapture(dlg.m_hWnd);
    ReleaseCapture();
    ASSERT_EQ(2u, dlg.notifications.size());
    EXPECT_EQ(-2, dlg.notifications[0].code);
    EXPECT_EQ(-4, dlg.notifications[1].code);
    key.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(3, 3));   // a late release is told once more
    // The parent may therefore get two releases for one press and has to cope with the repeat.
    EXPECT_EQ(3u, dlg.notifications.size());
}

// ---- The slider -------------------------------------------------------------------------------

std::vector<std::pair<WPARAM, LPARAM>> g_wheel;
WNDPROC g_trackbarProc = nullptr;
LRESULT CALLBACK WheelSpy(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_MOUSEWHEEL) {
        g_wheel.push_back({w, l});
        // An arbitrary value that shows whether the slider hands the result of the original
        // procedure back to the sender.
        return 77;
    }
    // Everything but the wheel goes on to the real trackbar, so range and position still work.
    return CallWindowProcA(g_trackbarProc, h, m, w, l);
}

TEST_F(ControlsTest, SliderWheelGoesTheOtherWay)
{
    HWND h = ::GetDlgItem(dlg.m_hWnd, kSliderId);
    ASSERT_NE(nullptr, h);
    // The spy goes in first, so that CMySlider, attached next, sits in front of it and passes its
    // changed message down to it. In the other order the spy would see the wheel before it is
    // reversed.
    g_trackbarProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WheelSpy)));
    ASSERT_TRUE(dlg.m_slider.SubclassWindow(h));
    dlg.m_slider.SetRange(0, 4);
    dlg.m_slider.SetPos(2);
    EXPECT_EQ(2, dlg.m_slider.GetPos());

    g_wheel.clear();
    const struct {
        WORD keys;
        // An ordinary step, a double step backwards and a delta of 1, which shows that small turns
        // are reversed too and not rounded away.
        short delta;
    } turns[] = {{0, 120}, {MK_CONTROL, -240}, {MK_SHIFT, 1}};
    for (const auto &t : turns) {
        g_wheel.clear();
        const LPARAM point = MAKELPARAM(130, 250);
        EXPECT_EQ(77, dlg.m_slider.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(t.keys, static_cast<WORD>(t.delta)), point));
        ASSERT_EQ(1u, g_wheel.size());
        EXPECT_EQ(t.keys, LOWORD(g_wheel[0].first));
        // The delta is the signed high word. 120 must come out as -120, stored as 0xFF88, and the
        // cast to short restores the sign; -240 becomes 240. Keys and point must stay as they
        // were.
        EXPECT_EQ(-t.delta, static_cast<short>(HIWORD(g_wheel[0].first)));
        EXPECT_EQ(point, g_wheel[0].second);
    }
}

// ---- A picture of the dialog ------------------------------------------------------------------

// Saves a window as <LUMO_SHOT_DIR>/<name>.png.
bool SaveScreenshot(HWND window, const std::string &name)
{
    return SaveWindowShot(window, LUMO_SHOT_DIR, name, nullptr, 1500);
}

TEST_F(ControlsTest, ScreenshotOfTheControls)
{
    dlg.m_phone.SetWindowText("+4930123456#");
    dlg.m_digits.SetWindowText("0049");
    dlg.m_plain.SetWindowText("any text");
    dlg.m_label.SetFontHeight(16).SetFontBold(TRUE).SetTextColor(RGB(200, 0, 0));
    dlg.m_label.SetText("Missed Call 02.");
    // No spy is needed here, so the slider is attached directly by its id.
    ASSERT_TRUE(dlg.m_slider.SubclassDlgItem(kSliderId, &dlg));
    dlg.m_slider.SetRange(0, 4, TRUE);
    dlg.m_slider.SetPos(3);
    // Checks only that saving reports success; the picture itself is compared with nothing here.
    EXPECT_TRUE(SaveScreenshot(dlg.m_hWnd, "ui_controls"));
}
