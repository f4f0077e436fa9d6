// The main window's event handling end to end: the modem simulator sends an answer, the device
// link turns it into an event, and the handler that owns it records the call. Also the link
// going down (the modem unplugged) and coming up again.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app_user.h"
#include "card_state.h"
#include "device_link.h"
#include "call_log.h"
#include "form_inbox.h"
#include "form_log.h"
#include "form_phonebook.h"
#include "form_sms.h"
#include "ioman.h"
#include "mainframe_fixture.h"
#include "person.h"
#include "form_voicecall.h"
#include "proto_answers.h"
#include "resource.h"
#include "sim_fixtures.h"
#include "voicecall_host.h"
#include "internet_host.h"
#include "sms_host.h"
#include "messaging_host.h"
#include "proto_requests.h"
#include "sms_list.h"

using namespace mainframe_test;

namespace {

CWinApp g_app("lumo_mainframe_link_test");

// The modem's user report logs in: keep that user's folder out of the prefix's data.
struct AppSetUp {
    AppSetUp() { SetUpTestApp(g_app, "lumo_mainframe_link_"); }
} g_appSetUp;

// One answer: its code and the bytes set in it (offset, value); the rest of the packet, up to
// the length its handling reads, is zero.
struct Byte {
    size_t offset;
    BYTE value;
};

std::string Hex(uint16_t code, const std::vector<Byte> &bytes, size_t length = 0)
{
    if (length == 0)
        length = AnswerMinLength(code);
    std::vector<BYTE> p(length, 0);
    p[0] = 0x4B;
    p[2] = static_cast<BYTE>(code);
    p[3] = static_cast<BYTE>(code >> 8);
    for (const Byte &b : bytes)
        p[b.offset] = b.value;
    std::string hex;
    char two[3];
    for (BYTE c : p) {
        std::snprintf(two, sizeof two, "%02x", c);
        hex += two;
    }
    return hex;
}

std::vector<Byte> Text(size_t offset, const char *text)
{
    std::vector<Byte> bytes;
    for (size_t i = 0; text[i] != '\0'; ++i)
        bytes.push_back({offset + i, static_cast<BYTE>(text[i])});
    return bytes;
}

// The texts of a popup's items, one after the other.
std::string PopupText(CXTPPopupControl *popup)
{
    std::string text;
    for (int i = 0; i < popup->GetItemCount(); ++i)
        text += std::string(popup->GetItem(i)->GetCaption()) + "|";
    return text;
}

std::vector<Byte> Join(std::vector<Byte> a, const std::vector<Byte> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class MainFrameLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadLanguageLibrary());
        ASSERT_TRUE(testsupport::ConnectSim(sim));
        g_ioman.SetWatchdogIntervals(2000, 1000);
        g_ioman.SetPortLookup(testsupport::SimPortLookup(sim));
        frame = CreateMainFrame();
        ASSERT_NE(nullptr, frame);
        ASSERT_TRUE(frame->StartDeviceLink());
        // The start-up events went by: the handshake was sent and the animation plays.
        ASSERT_TRUE(WaitForHandshake(sim));
        Boxes().clear();
    }
    void TearDown() override
    {
        g_ioman.Stop();
        Pump(50);
        DestroyMainFrame(frame);
        g_cardReady.store(0);
    }
    bool Barrier() { return LinkBarrier(sim); }
    // Sends an answer and waits until its outcome shows.
    bool SendAndWait(const std::string &hex, const std::function<bool()> &reached, DWORD timeoutMs = 20000)
    {
        // What earlier answers queued goes out first: one request is on the line at a time.
        g_ioman.WaitUntilSent(timeoutMs);
        std::string error;
        if (!sim.Command("send " + hex, nullptr, &error)) {
            ADD_FAILURE() << "send: " << error;
            return false;
        }
        return PumpUntil(reached, timeoutMs);
    }

    Seams seams;
    SimClient sim;
    CMainFrame *frame = nullptr;
};

}  // namespace

TEST_F(MainFrameLinkTest, EveryAnswerReachesTheHandlerThatOwnsIt)
{
    // The hosts lumo.exe gives the settings and the forms: their requests reach the link.
    InstallUserConfigHost();
    InstallInternetHosts();
    InstallSmsHost();
    InstallVoiceCallHost();
    g_cardReady.store(1);
    g_smsList.RemoveAll();
    g_userConfig.m_sms.Option = 0x02;    // message popups
    g_userConfig.m_call.Option = 0x02;   // call popups
    CFormPhoneBook *book = dynamic_cast<CFormPhoneBook *>(frame->GetForm(0x5000));
    CFormInbox *inbox = dynamic_cast<CFormInbox *>(frame->GetForm(0xB000));
    CFormVoiceCall *voice = dynamic_cast<CFormVoiceCall *>(frame->GetForm(CFormVoiceCall::kFormId));
    ASSERT_NE(nullptr, book);
    ASSERT_NE(nullptr, inbox);
    ASSERT_NE(nullptr, voice);
    auto message = [](int storage, int box, int slot) -> const CSMSMsg * {
        for (POSITION pos = g_smsList.GetHeadPosition(); pos != nullptr;) {
            const CSMSMsg &m = g_smsList.GetNext(pos);
            if (m.storage == storage && m.box == box && (slot < 0 || m.slot == slot))
                return &m;
        }
        return nullptr;
    };
    INT_PTR popups = 0;
    unsigned received = 0;
    // Each answer, and what its handler leaves where it can be seen: a form's or the window's
    // state, a list, a popup, the requests that follow at the modem. `arm` runs before the send.
    // (Status answers, the call lists, the phone book's entries and writes and the message sends
    // have tests of their own over this link: status_alerts_test, the call-history tests below,
    // phonebook_sim_test, compose_send_test.)
    struct Row {
        const char *what;
        std::string hex;
        std::function<void()> arm;
        std::function<bool()> reached;
    } rows[] = {
        {"volume (8193)", Hex(34, {{4, 3}}), [&] { voice->m_sliderVolume.SendMessage(TBM_SETPOS, TRUE, 0); },
         [&] { return voice->m_sliderVolume.SendMessage(TBM_GETPOS) == 3; }},
        {"incoming call (8192): the form and a popup", Hex(38, Join({{4, 5}, {37, 1}}, Text(5, "12345"))),
         [&] {
             voice->m_strCallNumber.Empty();
             popups = frame->GetPopupList().GetCount();
         },
         [&] { return voice->m_strCallNumber == "12345" && frame->GetPopupList().GetCount() > popups; }},
        {"waiting call (8195)", Hex(38, Join({{4, 4}}, Text(5, "7788"))), [&] { voice->m_strSecondNumber.Empty(); },
         [&] { return voice->m_strSecondNumber == "7788"; }},
        {"device book map (20481)", Hex(61, {{4, 0x81}}), [&] { book->m_deviceCount = -1; },
         [&] { return book->m_deviceCount == 2 && book->IsSlotUsed(0, 0) && book->IsSlotUsed(0, 7); }},
        {"card book map (20737)", Hex(63, {{4, 0x81}}), [&] { book->m_cardCount = -1; },
         [&] { return book->m_cardCount == 2 && book->IsSlotUsed(1, 0) && book->IsSlotUsed(1, 7); }},
        {"group name (20496)", Hex(72, Join({{4, 2}, {37, 4}}, Text(5, "Work"))), [&] { book->m_groupNames[2] = "x"; },
         [&] { return book->m_groupNames[2] == "Work"; }},
        {"entry written (20738)", Hex(64, {{4, 1}, {5, 9}, {7, 1}}), [&] { book->m_slotUsed[1][9] = 0; },
         [&] { return book->IsSlotUsed(1, 9); }},
        {"write ends busy (4353)", Hex(64, {{4, 1}, {5, 8}}), [&] { frame->BeginBusy(0x3000, TRUE); },
         [&] { return frame->m_nBusyCount == 0; }},
        {"device box map (24577): its headers are read", Hex(91, {{4, 1}, {5, 0x81}}),
         [&] { received = sim.Received(100); }, [&] { return sim.Received(100) >= received + 2; }},
        {"card box map (28676): its headers are read", Hex(93, {{4, 0}, {5, 0x03}}),
         [&] { received = sim.Received(100); }, [&] { return sim.Received(100) >= received + 2; }},
        {"box count (24579)", Hex(94, {{4, 1}, {5, 2}, {6, 9}}), [] {}, [&] { return inbox->m_boxCount[1][2] == 9; }},
        {"header (24580)", Hex(100, {{4, 0}, {5, 1}, {6, 17}, {8, 1}, {9, 2}}), [] {},
         [&] { return message(0, 1, 17) != nullptr; }},
        {"PC header: the inbox, its first box filled", Hex(100, {{4, 2}, {5, 3}, {6, 5}}), [] {},
         [&] {
             return message(2, 0, 5) != nullptr && ::SendDlgItemMessageA(inbox->m_hWnd, 1030, LVM_GETITEMCOUNT, 0, 0) > 0;
         }},
        // (The batch's count lasts only until its headers are in: the headers are what stays.)
        {"new list (24584): its headers read", Hex(107, {{4, 5}, {5, 6}, {84, 2}}),
         [&] { received = sim.Received(100); }, [&] { return sim.Received(100) >= received + 2; }},
        {"voice mail (24586): a popup and the notice", Hex(108, Join({{4, 2}, {45, 3}}, Text(13, "555"))),
         [&] { popups = frame->GetPopupList().GetCount(); },
         [&] {
             const CSMSMsg *notice = message(2, 5, -1);
             return frame->GetPopupList().GetCount() > popups && notice != nullptr &&
                    notice->body == "You've got 2 voice mail.";
         }},
        {"delete ends busy", Hex(102, {}), [&] { frame->BeginBusy(0x6000, TRUE); },
         [&] { return frame->m_nBusyCount == 0; }},
        {"card check (28673), failed: only the last menu", Hex(120, {{8, 1}}),
         [&] { frame->ShowMenuEntries(TRUE, TRUE, FALSE); },
         [&] { return !frame->IsMenuEntryVisible(0) && frame->IsMenuEntryVisible(2); }},
        {"activation state (28678): the modem is locked", Hex(16, {{4, 2}}), [] {},
         [&] { return frame->m_nActivationState == 3; }},
        {"device user (16385): the login goes on", Hex(6, Join({{4, 4}}, Text(5, "MERO"))),
         [&] { received = sim.Received(5) + sim.Received(6) + sim.Received(9); },
         [&] { return sim.Received(5) + sim.Received(6) + sim.Received(9) > received; }},
        {"registration (16386): the start-up queries", Hex(5, {}), [&] { received = sim.Received(91); },
         [&] { return sim.Received(91) >= received + 3; }},
        {"card rejected (28682): only the last menu", Hex(126, {}), [&] { frame->ShowMenuEntries(TRUE, TRUE, FALSE); },
         [&] { return !frame->IsMenuEntryVisible(0) && frame->IsMenuEntryVisible(2); }},
    };
    for (const Row &row : rows) {
        row.arm();
        EXPECT_TRUE(SendAndWait(row.hex, row.reached)) << row.what;
    }

    // Answers that end in the main window's own state or in a message box.
    sim.Command("send " + Hex(62, {{4, 0x0A}, {5, 0x51}}));   // 20746, capacity 20746
    EXPECT_TRUE(PumpUntil([&] { return book->m_cardCapacity == 250; }, 8000));
    sim.Command("send " + Hex(92, {{4, 200}, {5, 50}}));      // 24600, box 200: ignored
    sim.Command("send " + Hex(92, {{4, 2}, {5, 60}}));        // 24600, box 2
    EXPECT_TRUE(PumpUntil([&] { return inbox->m_boxCapacity[2] == 60; }, 8000));
    EXPECT_EQ(0, inbox->m_boxCapacity[0]);
    EXPECT_EQ(0, inbox->m_boxCapacity[1]);
    sim.Command("send " + Hex(17, Join(Join({{34, 2}}, Text(4, "911")), Text(14, "112"))));   // 28680
    EXPECT_TRUE(PumpUntil([&] { return frame->m_nEmergencyCount == 2; }, 8000));
    EXPECT_STREQ("112", frame->m_szEmergency[1]);

    Boxes().clear();
    sim.Command("send " + Hex(71, {{5, 1}}));   // 20742: the card refused the group name
    ASSERT_TRUE(PumpUntil([&] { return !Boxes().empty(); }, 8000));
    CString text;
    text.LoadString(IDS_CARD_GROUP_FAILED);
    EXPECT_EQ(std::string(text), Boxes().back());
    Boxes().clear();
    sim.Command("send " + Hex(73, {}));         // 20744
    ASSERT_TRUE(PumpUntil([&] { return !Boxes().empty(); }, 8000));
    text.LoadString(IDS_PB_DEVICE_NOTICE);
    EXPECT_EQ(std::string(text), Boxes().back());
    Boxes().clear();
    sim.Command("send " + Hex(106, {{4, 7}}));  // 24598
    ASSERT_TRUE(PumpUntil([&] { return !Boxes().empty(); }, 8000));
    EXPECT_NE(std::string::npos, Boxes().back().find("7"));

    // Failed answers go nowhere: a failed box map reads no headers, a failed call-list count no
    // slot map. What the answers before them queued has gone out first.
    ASSERT_TRUE(g_ioman.WaitUntilSent(20000));
    const unsigned headers = sim.Received(100), callMaps = sim.Received(182);
    sim.Command("send " + Hex(91, {{4, 1}, {5, 0x81}, {30, 1}}));
    sim.Command("send " + Hex(180, {{4, 1}, {5, 7}, {7, 1}}));
    sim.Command("send " + Hex(34, {{4, 2}}));   // sentinel: handled after the two
    ASSERT_TRUE(PumpUntil([&] { return voice->m_sliderVolume.SendMessage(TBM_GETPOS) == 2; }, 8000));
    Pump(300);   // a request either of them would have queued has gone out by now
    EXPECT_EQ(headers, sim.Received(100));
    EXPECT_EQ(callMaps, sim.Received(182));
    g_smsList.RemoveAll();
}

TEST_F(MainFrameLinkTest, TheLinkGoesDownWithTheModemAndComesUpAgain)
{
    ASSERT_TRUE(frame->GetAnimation().m_hWnd != nullptr);
    EXPECT_EQ(static_cast<UINT>(IDI_DEVICE_READY), frame->GetTrayIconId()) << "link up";

    // Unplugged: the removal stops the link, which reports it down; the window forgets the
    // device and hides in the notification area.
    ASSERT_TRUE(sim.Command("unplug"));
    g_ioman.Stop();
    ASSERT_TRUE(PumpUntil([&] { return !g_ioman.IsLinkUp() && !frame->IsWindowVisible(); }, 15000));
    EXPECT_FALSE(frame->IsWindowVisible());
    EXPECT_EQ(static_cast<UINT>(IDI_NO_DEVICE), frame->GetTrayIconId());
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(frame->IsMenuEntryVisible(i));
    // The card went with the modem: a later refresh of the tray icon does not bring "ready" back.
    EXPECT_EQ(0, g_cardReady.load());
    frame->UpdateTrayIcon();
    EXPECT_EQ(static_cast<UINT>(IDI_NO_DEVICE), frame->GetTrayIconId());

    // Plugged in and started again: the handshake goes out, the animation plays again.
    const unsigned cardChecks = sim.Received(120);
    ASSERT_TRUE(sim.Command("plug"));
    ASSERT_TRUE(frame->StartDeviceLink());
    EXPECT_TRUE(WaitForHandshake(sim, cardChecks));
    EXPECT_EQ(static_cast<UINT>(IDI_DEVICE_READY), frame->GetTrayIconId());
    EXPECT_GE(sim.Received(7), 2u) << "a handshake after each start";
}

// Closing the main window stops the link before the window goes: no I/O thread is left working
// for a window that is gone, and nothing more reaches the modem.
TEST_F(MainFrameLinkTest, ClosingTheMainWindowStopsTheLink)
{
    ASSERT_TRUE(g_ioman.IsLinkUp());
    DestroyMainFrame(frame);
    frame = nullptr;
    EXPECT_FALSE(g_ioman.IsLinkUp());
    const unsigned before = sim.Received(kReqDeviceUser);
    EXPECT_FALSE(g_ioman.Protocol().RequestDeviceUser());
    Pump(300);
    EXPECT_EQ(before, sim.Received(kReqDeviceUser));
}

// The phone book's writers queue through the main window's link: the modem receives the three
// parts of a contact while the link is up, and nothing is queued once it is down.
TEST_F(MainFrameLinkTest, ThePhoneBookWritersReachTheModem)
{
    EXPECT_EQ(1, g_phoneBook.SendBookEntryMain(0, 0, 5, 1, "Ann", "555", "text"));
    EXPECT_EQ(1, g_phoneBook.SendBookEntryNumbers(0, 0, 5, "1", "2", "3", "a"));
    EXPECT_EQ(1, g_phoneBook.SendBookEntryMemo(0, 0, 5, "memo"));
    EXPECT_TRUE(PumpUntil([&] { return sim.Received(64) == 1 && sim.Received(65) == 1 && sim.Received(66) == 1; },
                          10000));

    g_ioman.Stop();
    Pump(50);
    EXPECT_EQ(0, g_phoneBook.SendBookEntryMain(0, 0, 6, 1, "Bob", "556", ""));
}

// The main window as the user sees it with the modem up: the forms shown, the Internet form in
// front. The picture is kept as a test artefact.
TEST_F(MainFrameLinkTest, ScreenshotOfTheMainWindow)
{
    frame->SetWindowPos(nullptr, 40, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    frame->SetWindowText("Tellaro - [MERO]");
    frame->m_bFormsEnabled = 1;
    g_cardReady.store(1);
    frame->SetExtendedSize();
    frame->GetStatusBar().SetPaneText(1, "Connected to the modem");
    frame->GetStatusBar().SetPaneText(11, "17-12-2026 10:30:00");
    // Without a window manager nobody draws the caption: the picture starts at the menu bar.
    RECT area, client;
    GetWindowRect(frame->m_hWnd, &area);
    GetClientRect(frame->m_hWnd, &client);
    MapWindowPoints(frame->m_hWnd, nullptr, reinterpret_cast<POINT *>(&client), 2);
    area.top = client.top - GetSystemMetrics(SM_CYMENU);
    ASSERT_TRUE(SaveScreenshot(frame->m_hWnd, LUMO_SHOT_DIR, "mainframe", &area));
}

// ---- Call history: the modem's lists reach the call log once, over the real link ----
TEST_F(MainFrameLinkTest, ModemCallHistoryReachesTheCallLogOnce)
{
    g_cardReady.store(1);
    InstallLogFormHooks();
    theCallLogList.RemoveAll();
    auto history = [&] {
        std::vector<std::string> reply;
        sim.Command("call-history", &reply);
        std::vector<std::string> entries;
        for (const std::string &line : reply)
            if (line != "ok")
                entries.push_back(line);
        return entries;
    };
    auto numbers = [] {
        std::string all;
        for (POSITION pos = theCallLogList.GetHeadPosition(); pos != nullptr;)
            all += theCallLogList.GetNext(pos).m_strNumber + " ";
        return all;
    };
    ASSERT_TRUE(sim.Command("call-entry 1 0 5551234 2009-11-05 18:04:31 1:02:03"));
    ASSERT_TRUE(sim.Command("call-entry 2 39 5550009 2009-11-06 08:00:00 0:00:00"));
    ASSERT_TRUE(sim.Command("call-entry 0 3 5550003 2009-11-06 09:00:00 0:00:00 2"));   // a kind of its own
    // The status record raises the flag; a second record arrives while the read runs.
    const std::string flagged = "send " + Hex(1, {{16, 2}, {43, 0x40}});
    ASSERT_TRUE(sim.Command(flagged));
    ASSERT_TRUE(sim.Command(flagged));
    // Every list is read; each entry, the one of an unknown kind too, is kept, confirmed and
    // dropped by the modem.
    ASSERT_TRUE(PumpUntil([&] { return history().empty(); }, 20000)) << numbers();
    ASSERT_TRUE(Barrier());
    EXPECT_EQ("5550003 5551234 5550009 ", numbers());
    EXPECT_EQ(kUnknownKindType + 2, theCallLogList.GetHead().m_nType);
    ASSERT_TRUE(sim.Command("call-entry 2 0 5550010 2009-11-07 08:00:00 0:00:00"));
    ASSERT_TRUE(sim.Command(flagged));
    ASSERT_TRUE(PumpUntil([&] { return history().empty(); }, 20000));
    ASSERT_TRUE(Barrier());
    EXPECT_EQ("5550003 5551234 5550009 5550010 ", numbers());
    theCallLogList.RemoveAll();
}

// ---- Call history: the missed-calls tab ends the modem's missed-call notice only while idle ----
TEST_F(MainFrameLinkTest, MissedCallsTabSendsTheEndCallRequestOnlyWhileIdle)
{
    g_cardReady.store(1);
    InstallLogFormHooks();
    InstallVoiceCallHost();   // the request goes through the Voice Call form's End key
    CFormLog *form = dynamic_cast<CFormLog *>(frame->GetForm(CFormLog::kFormId));
    ASSERT_NE(nullptr, form);
    auto endCalls = [&] { return static_cast<int>(sim.Received(31)); };
    struct Case {
        const char *what;
        BYTE phoneState;
        BYTE missed;
        int wantEndCalls;
    };
    const Case cases[] = {{"in a call", 4, 2, 0}, {"idle, nothing missed", 2, 0, 0}, {"idle with missed calls", 2, 2, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(sim.Command("send " + Hex(1, {{14, c.missed}, {16, c.phoneState}, {15, 1}})));
        ASSERT_TRUE(PumpUntil([&] {
            return g_ioman.Protocol().StatusRecord().phoneState == c.phoneState && g_ioman.Protocol().StatusRecord().missedCalls == c.missed;
        }, 8000));
        const int before = endCalls();
        form->SelectTab(0);
        form->SelectTab(3);
        ASSERT_TRUE(Barrier());
        // (The link may send a request again when its answer is late; one is what counts.)
        if (c.wantEndCalls > 0)
            EXPECT_LT(before, endCalls());
        else
            EXPECT_EQ(before, endCalls());
    }
}

// Messages through the real link: the start-up reads of the modem's and the card's boxes, new
// messages kept on the PC with the spam filter on, and a voice-mail notice, all from the
// simulator's boxes into g_smsList and the inbox's list.
TEST_F(MainFrameLinkTest, MessagesOfTheModemTheCardAndNewOnesReachTheInbox)
{
    InstallSmsHost();
    g_cardReady.store(1);
    g_userConfig.m_sms.def_save_location = 2;
    g_userConfig.m_sms.Option = 0x12;   // the spam filter, popups
    std::memset(g_userConfig.m_sms.sapm_num, 0, sizeof g_userConfig.m_sms.sapm_num);
    std::memset(g_userConfig.m_sms.sapm_word, 0, sizeof g_userConfig.m_sms.sapm_word);
    std::strcpy(g_userConfig.m_sms.sapm_word[0], "WIN");
    g_smsList.RemoveAll();
    CFormInbox *inbox = dynamic_cast<CFormInbox *>(frame->GetForm(0xB000));
    ASSERT_NE(nullptr, inbox);
    inbox->ResetState();
    auto count = [](int storage, int box) {
        int n = 0;
        for (POSITION pos = g_smsList.GetHeadPosition(); pos != nullptr;) {
            const CSMSMsg &m = g_smsList.GetNext(pos);
            n += m.storage == storage && m.box == box && !m.body.IsEmpty();
        }
        return n;
    };

    // The settings code's start-up reads.
    for (const PacketBytes &request : {MakeBoxRequest(kReqSmsCapacity, 0), MakeBoxRequest(kReqSmsSlotMap, 1),
                                       MakeBoxRequest(kReqSmsSlotMap, 2), MakeBoxRequest(kReqSmsSlotMap, 0),
                                       MakeBoxRequest(kReqCardSmsMap, 0)})
        g_ioman.Protocol().QueueBuiltRequest(request);
    ASSERT_TRUE(PumpUntil([&] { return count(0, 0) == 2 && count(0, 1) == 1 && count(1, 0) == 1; }, 20000));
    EXPECT_EQ(2, inbox->m_boxCount[0][0]);
    EXPECT_EQ(50, inbox->m_boxCapacity[0]);
    EXPECT_EQ(1, g_unreadSmsCount);   // the simulator's second inbox message

    // Two new messages for the PC; one is spam.
    const INT_PTR popups = frame->GetPopupList().GetCount();
    ASSERT_TRUE(sim.Command("sms-incoming 0177 hello there"));
    ASSERT_TRUE(sim.Command("sms-incoming 0188 WIN a prize"));
    g_ioman.Protocol().QueueBuiltRequest(MakeHeaderOnly(kReqNewSmsList));
    ASSERT_TRUE(PumpUntil([&] { return count(2, 0) == 1 && count(2, 3) == 1; }, 20000));
    EXPECT_EQ(2, g_unreadSmsCount);
    // One popup, once both had come, for the two new ones (not the older unread one).
    EXPECT_EQ(popups + 1, frame->GetPopupList().GetCount());
    CString format, total;
    ASSERT_TRUE(format.LoadString(IDS_POPUP_SMS_TOTAL));
    total.Format(format, 2);
    ASSERT_NE(nullptr, frame->GetCurrentPopup());
    EXPECT_NE(std::string::npos, PopupText(frame->GetCurrentPopup()).find("[" + std::string(total) + "]"))
        << PopupText(frame->GetCurrentPopup());
    EXPECT_EQ(0, inbox->m_newBatch);
    std::vector<std::string> modem;
    ASSERT_TRUE(sim.Command("sms-list modem", &modem));
    EXPECT_EQ(3u, modem.size());   // the two new ones left the modem once read

    // A voice-mail notice without a text.
    ASSERT_TRUE(sim.Command("voice-mail 3 0555"));
    g_ioman.Protocol().QueueBuiltRequest(MakeHeaderOnly(108));
    ASSERT_TRUE(PumpUntil([&] { return count(2, 5) == 1; }, 20000));
    EXPECT_EQ("You've got 3 voice mail.", g_smsList.GetTail().body);

    inbox->FillList(1);
    EXPECT_EQ(4, static_cast<int>(::SendDlgItemMessageA(inbox->m_hWnd, 1030, LVM_GETITEMCOUNT, 0, 0)));
    g_smsList.RemoveAll();
    SetMessagingHost(nullptr);
}

// The Voice Call form in the main window against the modem: shown (the volume is asked), a
// number dialled from it rings and is connected, the status refresh shows the party and the call
// timer, the End key ends the call.
TEST_F(MainFrameLinkTest, ACallPlacedFromTheVoiceCallForm)
{
    InstallVoiceCallHost();
    g_cardReady.store(1);
    frame->m_bFormsEnabled = 1;
    frame->m_nEmergencyCount = 2;
    std::strcpy(frame->m_szEmergency[0], "911");
    std::strcpy(frame->m_szEmergency[1], "112");
    ASSERT_TRUE(sim.Command("set ring_polls 1"));
    ASSERT_TRUE(frame->ShowVoiceCallForm(FALSE));
    EXPECT_TRUE(PumpUntil([&] { return sim.Received(34) >= 1; }, 8000)) << "the volume is asked";
    CFormVoiceCall *form = dynamic_cast<CFormVoiceCall *>(frame->GetForm(CFormVoiceCall::kFormId));
    ASSERT_NE(nullptr, form);
    EXPECT_TRUE(form->IsWindowVisible());

    // A status answer shown: the display's phone state is the one asked for.
    auto refresh = [&](int phoneState) {
        g_ioman.RequestStatusPoll();
        return PumpUntil([&] { return frame->m_prevPhoneState == phoneState; }, 8000);
    };
    ASSERT_TRUE(refresh(2));
    ASSERT_EQ(2, g_ioman.Protocol().StatusRecord().phoneState);

    form->m_strDialText = "5551234";
    form->OnCall();
    ASSERT_TRUE(PumpUntil([&] { return sim.Received(30) >= 1; }, 8000));
    char text[64] = {};
    ASSERT_TRUE(refresh(3));
    EXPECT_EQ(3, g_ioman.Protocol().StatusRecord().phoneState);
    ASSERT_TRUE(refresh(4));
    EXPECT_EQ(4, g_ioman.Protocol().StatusRecord().phoneState);
    GetDlgItemTextA(form->m_hWnd, CFormVoiceCall::kCallerLabelId, text, sizeof text);
    EXPECT_STREQ("5551234", text);
    GetDlgItemTextA(form->m_hWnd, CFormVoiceCall::kStatusLabelId, text, sizeof text);
    EXPECT_EQ(0, std::strncmp("Time 00:00:0", text, 12)) << text;
    EXPECT_TRUE(SaveScreenshot(frame->m_hWnd, LUMO_SHOT_DIR, "voicecall_main_window"));

    form->OnEndCall();
    ASSERT_TRUE(PumpUntil([&] { return sim.Received(31) >= 1; }, 8000));
    EXPECT_EQ("2", sim.Dump()["state.phone_state"]);
    CFormVoiceCall::SetHost(nullptr);
}

// ---- The Log form's Save and Send message reach the phone book and the compose form ----
namespace {

// While the phone book's add dialog is open: its mobile number is read, a name typed, a
// screenshot taken, and OK pressed.
struct AddDialogRun {
    bool seen = false;
    std::string mobile;
    bool shot = false;
};
AddDialogRun g_addRun;

BOOL CALLBACK FindAddDialog(HWND wnd, LPARAM found)
{
    if (::IsWindowVisible(wnd) && ::GetDlgItem(wnd, IDC_PB_MOBILE) != nullptr && ::GetDlgItem(wnd, IDC_PB_NAME) != nullptr) {
        *reinterpret_cast<HWND *>(found) = wnd;
        return FALSE;
    }
    return TRUE;
}

void CALLBACK WhileAddDialogOpen(HWND, UINT, UINT_PTR id, DWORD)
{
    HWND dlg = nullptr;
    ::EnumThreadWindows(::GetCurrentThreadId(), FindAddDialog, reinterpret_cast<LPARAM>(&dlg));
    if (dlg == nullptr || g_addRun.seen)
        return;
    g_addRun.seen = true;
    ::KillTimer(nullptr, id);
    char text[64] = {};
    ::GetDlgItemTextA(dlg, IDC_PB_MOBILE, text, sizeof text);
    g_addRun.mobile = text;
    ::SetDlgItemTextA(dlg, IDC_PB_NAME, "Zed Caller");
    g_addRun.shot = SaveWindowShot(dlg, LUMO_SHOT_DIR, "log_save_to_phone_book");
    ::PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(dlg, IDOK)));
}

}  // namespace

TEST_F(MainFrameLinkTest, LogFormSavesANumberToThePhoneBookAndAddressesAMessage)
{
    InstallLogFormHooks();
    InstallPhoneBookHooks();
    InstallSmsHost();
    g_cardReady.store(1);
    frame->m_bFormsEnabled = 1;
    theCallLogList.RemoveAll();
    auto addCall = [](int type, const char *name, const char *number, const char *when) {
        CCallLog r;
        r.m_nType = type;
        r.m_strName = name;
        r.m_strNumber = number;
        r.m_strDateTime = when;
        theCallLogList.AddTail(r);
    };
    addCall(1, "Bob", "555-1234", "2026-12-16 09:00:00");
    addCall(2, "", "5557788", "2026-12-17 10:00:00");
    CFormLog *log = dynamic_cast<CFormLog *>(frame->GetForm(CFormLog::kFormId));
    CFormPhoneBook *book = dynamic_cast<CFormPhoneBook *>(frame->GetForm(CFormPhoneBook::kFormId));
    ASSERT_TRUE(log != nullptr && book != nullptr);
    log->SelectTab(0);
    HWND list = ::GetDlgItem(log->m_hWnd, 1030);
    auto rowText = [&](int row) {
        char cell[64] = {};
        ListView_GetItemText(list, row, 4, cell, sizeof cell);
        return std::string(cell);
    };
    auto select = [&](int row) {
        ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    };
    ASSERT_EQ("5557788", rowText(0));

    // Save: the add dialog opens on the PC with the number; after OK the contact is in the book,
    // in the phone-book form's list, and names the caller on the Log form.
    select(0);
    g_addRun = AddDialogRun();
    ::SetTimer(nullptr, 0, 100, WhileAddDialogOpen);
    log->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_LOG_SAVE_EXPORT, BN_CLICKED), 0);
    ASSERT_TRUE(g_addRun.seen);
    EXPECT_TRUE(g_addRun.shot);
    EXPECT_EQ("5557788", g_addRun.mobile);
    bool inBook = false;
    for (POSITION pos = g_phoneBook.GetHeadPosition(); pos != nullptr;) {
        const CPerson &p = g_phoneBook.GetNext(pos);
        inBook |= p.m_name == "Zed Caller" && p.m_mobile == "5557788" && p.m_storage == 0;
    }
    EXPECT_TRUE(inBook) << Boxes().size();
    book->RefreshView();
    bool listed = false;
    for (int col = 0; col < 4 && !listed; ++col) {
        for (int row = 0; row < ListView_GetItemCount(book->ListWnd()) && !listed; ++row) {
            char cell[64] = {};
            ListView_GetItemText(book->ListWnd(), row, col, cell, sizeof cell);
            listed = std::string(cell) == "Zed Caller";
        }
    }
    EXPECT_TRUE(listed);
    EXPECT_EQ("(Zed Caller) 5557788", rowText(0));

    // Send message: the compose form gets "number (name)" lines, bottom row first, and is shown.
    CFormSMS *sms = dynamic_cast<CFormSMS *>(frame->GetForm(CFormSMS::kFormId));
    ASSERT_NE(nullptr, sms);
    for (int row : {0, 1})
        ListView_SetCheckState(list, row, TRUE);
    log->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_LOG_SEND_SMS, BN_CLICKED), 0);
    Pump(50);
    EXPECT_EQ((std::vector<CString>{"5551234 (Bob)", "5557788 (Zed Caller)"}), sms->RecipientLines());
    EXPECT_EQ(CFormSMS::kFormId, frame->m_nCurrentFormId);
    EXPECT_TRUE(sms->IsWindowVisible());

    theCallLogList.RemoveAll();
    for (POSITION pos = g_phoneBook.GetHeadPosition(); pos != nullptr;) {
        const POSITION at = pos;
        if (g_phoneBook.GetNext(pos).m_name == "Zed Caller")
            g_phoneBook.RemoveAt(at);
    }
    SetMessagingHost(nullptr);
}
