// The status display, the device event flags and the popups' contents and places, as tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device_flags.h"
#include "popup_layout.h"
#include "proto_codes.h"
#include "status_view.h"

namespace {

// A record with only the phone state, the sub-state and a fixed time set; the rest is zero. The
// single-digit day and minute make the clock text "05-11-2009 18:04:31" show the zero padding, and
// the day comes first.
DeviceStatusRecord Record(uint8_t phone, uint8_t sub = 0)
{
    DeviceStatusRecord r{};
    r.phoneState = phone;
    r.subState = sub;
    r.year = 2009;
    r.month = 11;
    r.day = 5;
    r.hour = 18;
    r.minute = 4;
    r.second = 31;
    return r;
}

// ---- Status record -> panes ------------------------------------------------------------------

TEST(StatusView, RecordToPanes)
{
    struct Row {
        const char *what;
        DeviceStatusRecord rec;
        int unread;
        bool poll;
        int textId;
        std::string text;
        int signal;
        int data;
        StatusTooltip tooltip;
        StatusFormRefresh refresh;
    };
    // Rates are in tenths of a Kbps: an rx of 1234 reads "123.4Kbps" and a tx of 5 reads
    // "0.5Kbps".
    auto rec = [](uint8_t phone, uint8_t sub, uint8_t rssi, uint8_t service, uint16_t rx = 0, uint16_t tx = 0) {
        DeviceStatusRecord r = Record(phone, sub);
        r.signal = rssi;
        r.dataService = service;
        r.rxRate = rx;
        r.txRate = tx;
        return r;
    };
    using T = StatusTooltip;
    using F = StatusFormRefresh;
    // The data icon depends on more than the service. With service 2 it is 333 at signal 86 but
    // 291 at 110, where the signal icon is already 194. In a data session (state 4, sub-states 2
    // to 4) the sub-state picks 333, 291 or 292, though the service is 1 in all three rows; a
    // voice call and an ending call give 225.
    const Row rows[] = {
        {"searching, poll running", rec(1, 0, 0, 0), 0, true, 50, "", 194, 225, T::None, F::VoiceIdle},
        {"searching, no poll", rec(1, 0, 0, 0), 0, false, 0, "", 194, 225, T::None, F::VoiceIdle},
        {"idle, strong, 1x", rec(2, 0, 85, 1), 3, true, 0, "", 192, 291, T::Idle, F::VoiceIdle},
        {"idle, service 2 with signal", rec(2, 0, 86, 2), 0, true, 0, "", 191, 333, T::Idle, F::VoiceIdle},
        {"idle, service 2 weak", rec(2, 0, 110, 2), 0, true, 0, "", 194, 291, T::Idle, F::VoiceIdle},
        {"idle, service 3", rec(2, 0, 100, 3), 0, true, 0, "", 190, 292, T::Idle, F::VoiceIdle},
        {"state 3", rec(3, 0, 101, 0), 0, true, 52, "", 189, 225, T::None, F::VoiceIdle},
        {"voice call", rec(4, 1, 105, 1), 0, true, 51, "", 189, 225, T::None, F::VoiceInCall},
        {"data session sub 2", rec(4, 2, 60, 1, 1234, 5), 0, true, 0, "Rx : 123.4Kbps    Tx : 0.5Kbps", 192, 333,
         T::Connected, F::InternetSession},
        {"data session sub 3", rec(4, 3, 60, 1, 10, 20), 0, true, 0, "Rx : 1.0Kbps    Tx : 2.0Kbps", 192, 291,
         T::Connected, F::InternetSession},
        {"data session sub 4", rec(4, 4, 60, 1), 0, true, 0, "Rx : 0.0Kbps    Tx : 0.0Kbps", 192, 292, T::Connected,
         F::InternetSession},
        {"call ending", rec(4, 5, 106, 1), 0, true, 0, "", 194, 225, T::None, F::VoiceIdle},
        {"ringing", rec(5, 0, 255, 1), 0, true, 53, "", 194, 291, T::None, F::None},
        {"state 7", rec(7, 0, 1, 1), 0, true, 54, "", 192, 291, T::None, F::VoiceIdle},
        {"state 0", rec(0, 0, 1, 1), 0, true, 0, "", 192, 291, T::None, F::VoiceIdle},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // A copy, because ComputeStatusView changes the record it is given: an ending call comes
        // back as state 2. The second refresh below starts from the row again for the same reason.
        DeviceStatusRecord r = row.rec;
        r.missedCalls = 4;
        StatusViewState state;
        const StatusView v = ComputeStatusView(r, state, row.unread, row.poll);
        EXPECT_EQ("05-11-2009 18:04:31", v.clock);
        EXPECT_EQ(row.textId, v.generalTextId);
        EXPECT_EQ(row.text, v.generalText);
        EXPECT_EQ(row.signal, v.signalIconId);
        EXPECT_EQ(row.data, v.dataIconId);
        EXPECT_TRUE(v.loadDataIcon);   // the first refresh loads the data icon...
        EXPECT_EQ(row.tooltip, v.tooltip);
        EXPECT_EQ(row.refresh, v.refresh);
        EXPECT_EQ(":04", v.missed);
        EXPECT_EQ(row.unread == 3 ? ":03" : ":00", v.unread);
        // A call that is ending counts as idle from this refresh on.
        const bool ending = row.rec.phoneState == 4 && row.rec.subState == 5;
        EXPECT_EQ(ending ? 2 : row.rec.phoneState, state.prevPhoneState);
        // ...and the next one with the same icon does not load it again.
        DeviceStatusRecord again = row.rec;
        again.missedCalls = 4;
        EXPECT_FALSE(ComputeStatusView(again, state, row.unread, row.poll).loadDataIcon);
    }
}

// Both ends of the bands are listed: 1 to 85 gives 192, 86 to 95 gives 191, 96 to 100 gives 190
// and 101 to 105 gives 189. A reading of 0 and one above 105 share 194. Moving a limit by one
// breaks a row.
TEST(StatusView, SignalIconBoundaries)
{
    const struct {
        uint8_t rssi;
        int icon;
    } rows[] = {{0, 194}, {1, 192}, {85, 192}, {86, 191}, {95, 191}, {96, 190},
                {100, 190}, {101, 189}, {105, 189}, {106, 194}, {255, 194}};
    for (const auto &row : rows)
        EXPECT_EQ(row.icon, SignalIconOf(row.rssi)) << int(row.rssi);
}

TEST(StatusView, CountsAndEndingCall)
{
    DeviceStatusRecord r = Record(2);
    StatusViewState state;
    // Padded to two digits, but a longer count is not cut.
    EXPECT_EQ(":07", ComputeStatusView(r, state, 7, true).unread);
    EXPECT_EQ(":123", ComputeStatusView(r, state, 123, true).unread);

    // A call that is ending is idle for everything after the refresh.
    DeviceStatusRecord ending = Record(4, 5);
    const StatusView v = ComputeStatusView(ending, state, 0, true);
    // The record itself is rewritten to state 2, so code that reads it after the refresh sees an
    // idle phone; the sub-state 5 is still remembered in state.
    EXPECT_EQ(2, ending.phoneState);
    EXPECT_EQ(2, state.prevPhoneState);
    EXPECT_EQ(5, state.prevSubState);
    EXPECT_EQ(0, v.generalTextId);
    EXPECT_TRUE(v.generalText.empty());
    EXPECT_TRUE(v.generalOnVoiceForm);
}

TEST(StatusView, CallTimerStopsAndGoes)
{
    // The timer counts as stopped when a refresh brings the same connection time as the one
    // before. One minute is stored as "00:01:00"; the second refresh repeats it and sets
    // callTimerStopped, and one second more clears it again.
    StatusViewState state;
    DeviceStatusRecord r = Record(4, 1);
    r.connMinutes = 1;
    ComputeStatusView(r, state, 0, true);
    EXPECT_EQ(0, state.callTimerStopped);
    EXPECT_EQ("00:01:00", state.lastCallTime);
    ComputeStatusView(r, state, 0, true);
    EXPECT_EQ(1, state.callTimerStopped);
    r.connSeconds = 1;
    ComputeStatusView(r, state, 0, true);
    EXPECT_EQ(0, state.callTimerStopped);
    EXPECT_EQ("00:01:01", state.lastCallTime);
}

TEST(StatusView, DataClipStartsOnceAndEndsOnce)
{
    StatusViewState state;
    // One state is walked through idle, sub-state 2, sub-state 3 and back. The clip goes with
    // entering and leaving a data session, the icon with the sub-state, so the move from 2 to 3
    // loads an icon but plays nothing.
    DeviceStatusRecord idle = Record(2), session = Record(4, 2), session3 = Record(4, 3);
    EXPECT_EQ(StatusClip::None, ComputeStatusView(idle, state, 0, true).clip);
    EXPECT_EQ(StatusClip::PlayData, ComputeStatusView(session, state, 0, true).clip);
    EXPECT_EQ(StatusClip::None, ComputeStatusView(session, state, 0, true).clip);
    // Only a changed data icon is loaded again.
    const StatusView v = ComputeStatusView(session3, state, 0, true);
    EXPECT_EQ(StatusClip::None, v.clip);
    EXPECT_TRUE(v.loadDataIcon);
    EXPECT_FALSE(ComputeStatusView(session3, state, 0, true).loadDataIcon);
    EXPECT_EQ(StatusClip::PlayIdle, ComputeStatusView(idle, state, 0, true).clip);
    EXPECT_EQ(StatusClip::None, ComputeStatusView(idle, state, 0, true).clip);
}

TEST(StatusView, DeviceModeChangeRepaintsTheToolbarOnce)
{
    StatusViewState state;
    DeviceStatusRecord r = Record(2);
    r.deviceMode = 2;
    // A fresh state does not hold mode 2 yet, so the first refresh already counts as a change.
    EXPECT_TRUE(ComputeStatusView(r, state, 0, true).repaintToolbar);
    EXPECT_FALSE(ComputeStatusView(r, state, 0, true).repaintToolbar);
    r.deviceMode = 1;
    EXPECT_TRUE(ComputeStatusView(r, state, 0, true).repaintToolbar);
    EXPECT_EQ(1, state.lastDeviceMode);
}

// ---- Flags -> steps -------------------------------------------------------------------------

// A step as text: "q38", "q180/2", or the step's name.
std::string Describe(const FlagAction &a)
{
    switch (a.step) {
    case FlagStep::Queue: {
        // The command is a 16-bit number with its low byte first, at offset 2: bytes 180 and 0
        // give "q180". A fifth byte, when there is one, is added as an argument, as in "q180/2".
        // The packet must have at least four bytes.
        std::string s = "q" + std::to_string(a.packet[2] | (a.packet[3] << 8));
        if (a.packet.size() > 4)
            s += "/" + std::to_string(a.packet[4]);
        return s;
    }
    case FlagStep::StopSounds:
        return "stop";
    case FlagStep::CloseShownPopup:
        return "closeShown";
    case FlagStep::EndCallIndication:
        return "endCall";
    case FlagStep::PlayCallAlert:
        return "ring";
    case FlagStep::CallWaitingEnded:
        return "waitEnded";
    case FlagStep::PlayMessageTune:
        return "tune";
    case FlagStep::StoreNotice:
        return "notice";
    case FlagStep::CallEnded:
        return "callEnded";
    }
    return "?";
}

// Feeds one flags word to StepDeviceFlags and joins the resulting steps with spaces, in their
// order. A test plays a series of device answers by passing the same state again; an empty text
// means nothing to do.
std::string Steps(DeviceFlagsState &state, uint32_t flags, uint8_t phone, bool cardReady = true, bool sound = true)
{
    std::string out;
    for (const FlagAction &a : StepDeviceFlags(state, flags, phone, cardReady, sound))
        out += (out.empty() ? "" : " ") + Describe(a);
    return out;
}

TEST(DeviceFlags, EachChangeStartsItsFollowUpOnce)
{
    struct Answer {
        uint32_t flags;
        uint8_t phone;
        const char *steps;
    };
    struct Row {
        const char *what;
        std::vector<Answer> answers;
        bool cardReady;
        uint32_t storedAtEnd;
    };
    // Bits 0x01, 0x08 and 0x80 are remembered in prevFlags, so a repeated answer does nothing. The
    // message bits 0x02 and 0x10 are not, so the next answer with 0x02 runs its follow-up again.
    // While a ring goes on they only queue q107 or q108, and no stop cuts the ring off. A ring
    // ends when 0x01 goes, or when the phone moves from state 5 to 4 with 0x01 still set, unless a
    // waiting call has joined it. Without a card, stop and tune are left out.
    const Row rows[] = {
        {"ring, ring on, answered elsewhere",
         {{0, 2, ""}, {0x01, 5, "q38 ring"}, {0x01, 5, ""}, {0x01, 4, "stop closeShown"}, {0x01, 4, ""}},
         true, 0x01},
        {"message during a ring, then the ring ends",
         {{0x01, 5, "q38 ring"}, {0x03, 5, "q107"}, {0x00, 2, "stop endCall"}},
         true, 0},
        {"new messages on three answers", {{0x02, 2, "q107 stop tune"}, {0x02, 2, "q107 stop tune"}, {0x02, 2, "q107 stop tune"}},
         true, 0},
        {"activation result", {{0x04, 2, "q11"}, {0x00, 2, ""}}, true, 0},
        {"store notice kept", {{0x08, 2, "notice"}, {0x08, 2, ""}, {0x00, 2, ""}}, true, 0},
        {"voice mail", {{0x10, 2, "q108 stop tune"}}, true, 0},
        {"call ended", {{0x40, 2, "callEnded q180/0 q180/1 q180/2"}, {0x00, 2, ""}}, true, 0},
        {"call waiting comes and goes", {{0x80, 4, "q38"}, {0x80, 4, ""}, {0x00, 4, "stop endCall waitEnded"}}, true, 0},
        {"ring joined by a store notice rings on", {{0x01, 5, "q38 ring"}, {0x09, 5, "notice"}, {0x00, 2, "stop endCall"}},
         true, 0},
        {"ring joined by a waiting call rings on", {{0x01, 5, "q38 ring"}, {0x81, 4, "q38"}}, true, 0x81},
        {"ring and message in one word: no chime", {{0x03, 5, "q38 ring q107"}, {0x01, 5, ""}}, true, 0x01},
        {"voice mail during a ring: no chime", {{0x01, 5, "q38 ring"}, {0x11, 5, "q108"}}, true, 0x01},
        {"no card: requests only", {{0x02, 2, "q107"}, {0x01, 5, "q38 ring"}, {0x00, 2, "endCall"}}, false, 0},
        {"unknown bits are kept", {{0x100, 2, ""}, {0x100, 2, ""}}, true, 0x100},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        DeviceFlagsState state;
        for (const Answer &a : row.answers)
            EXPECT_EQ(a.steps, Steps(state, a.flags, a.phone, row.cardReady)) << "flags " << a.flags;
        EXPECT_EQ(row.storedAtEnd, state.prevFlags);
    }
}

TEST(DeviceFlags, CountersAndTheMessageSoundOption)
{
    // 0x81 adds a waiting call to a ring that is still on, so the call is not counted twice. 0x40,
    // the end of the call, sets both counts back to zero. With the sound option off only tune
    // falls away; stop stays.
    DeviceFlagsState state;
    Steps(state, 0x01, 5);
    EXPECT_EQ(1, state.incomingCallCount);
    Steps(state, 0x81, 4);
    EXPECT_EQ(1, state.incomingCallCount) << "the ring goes on: the same call";
    EXPECT_EQ(1, state.callWaiting);
    Steps(state, 0x40, 2);
    EXPECT_EQ(0, state.incomingCallCount);
    EXPECT_EQ(0, state.callWaiting);
    EXPECT_EQ("q107 stop", Steps(state, 0x02, 2, true, false));
}

// ---- Popups -------------------------------------------------------------------------------

TEST(Popups, CallerDescription)
{
    // Blanks and tabs around the name are trimmed, and an empty name becomes Anyone. Type 3 has no
    // label and gives an empty text.
    EXPECT_EQ("Kim (Home)", CallerDescription("  Kim \t", 1));
    EXPECT_EQ("Anyone (Mobile)", CallerDescription("", 0));
    EXPECT_EQ("Anyone (Office)", CallerDescription("   ", 2));
    EXPECT_EQ("Abcdefgh (Mobile)", CallerDescription("Abcdefgh", 0));      // 17
    EXPECT_EQ("Abcdefghi (Mobile)", CallerDescription("Abcdefghi", 0));    // 18: whole
    // A text longer than 18 characters keeps its first 17 and gets three dots, so a cut text is 20
    // characters long.
    EXPECT_EQ("Abcdefghij (Mobil...", CallerDescription("Abcdefghij", 0)); // 19: cut
    EXPECT_EQ("Abcdefghijkl (Mob...", CallerDescription("Abcdefghijkl", 0));
    EXPECT_EQ("", CallerDescription("Kim", 3));
}

TEST(Popups, CallPopupItems)
{
    const auto items = CallPopupItems("Incoming call", "Kim (Home)", "0123", "Call");
    ASSERT_EQ(6u, items.size());
    EXPECT_EQ(PopupItemKind::Background, items[0].kind);
    EXPECT_EQ(PopupRgb(30, 120, 30), items[0].backColor);
    EXPECT_EQ(4, items[1].id);
    EXPECT_EQ((PopupRect{0, 50, 170, 90}), items[2].rect);
    EXPECT_EQ("Kim (Home)\n\n[0123]", items[3].text);
    EXPECT_EQ(2, items[3].id);
    EXPECT_EQ(PopupItemKind::Title, items[4].kind);
    EXPECT_EQ(3, items[5].id);
    EXPECT_EQ(5u, CallPopupItems("Incoming call", "", "", "Call").size());
}

TEST(Popups, MessagePopupLines)
{
    struct Line {
        std::string text;
        int top, bottom, id;
        uint32_t color;
    };
    const uint32_t red = PopupRgb(255, 50, 0), yellow = PopupRgb(255, 255, 0);
    // The more kinds of message, the tighter the lines. Each is 20 high; two start 21 apart from
    // 59, four 18 apart from 33 and five 15 apart from 30. Their ids count up from 15 in display
    // order. Normal messages alone use the plain text with id 11 instead. An urgent or emergency
    // count turns the background red.
    struct Row {
        const char *what;
        // The fields run total, normal, interactive, urgent, emergency, page: {15, 1, 2, 3, 4, 5}
        // gives "Normal SMS 1" and "Urgent SMS 3". The lines come in another order, urgent and
        // emergency first.
        SmsCounts counts;
        uint32_t back;
        std::vector<Line> lines;
    } rows[] = {
        {"normal only", {3, 3, 0, 0, 0, 0}, PopupRgb(211, 162, 44),
         {{"plain", 70, 90, 11, yellow}, {"[3 new]", 90, 110, 12, yellow}}},
        {"urgent and normal", {3, 2, 0, 1, 0, 0}, red,
         {{"Urgent SMS 1", 59, 79, 15, red}, {"Normal SMS 2", 80, 100, 16, yellow}, {"[3 new]", 105, 125, 12, yellow}}},
        {"page only", {5, 0, 0, 0, 0, 5}, PopupRgb(211, 162, 44),
         {{"Page SMS 5", 80, 100, 15, yellow}, {"[3 new]", 105, 125, 12, yellow}}},
        {"all five, distinct counts", {15, 1, 2, 3, 4, 5}, red,
         {{"Urgent SMS 3", 30, 50, 15, red},
          {"Emergency SMS 4", 45, 65, 16, red},
          {"Page SMS 5", 60, 80, 17, yellow},
          {"Interactive SMS 2", 75, 95, 18, yellow},
          {"Normal SMS 1", 90, 110, 19, yellow},
          {"[3 new]", 105, 125, 12, yellow}}},
        {"four", {10, 1, 2, 0, 4, 5}, red,
         {{"Emergency SMS 4", 33, 53, 15, red},
          {"Page SMS 5", 51, 71, 16, yellow},
          {"Interactive SMS 2", 69, 89, 17, yellow},
          {"Normal SMS 1", 87, 107, 18, yellow},
          {"[3 new]", 105, 125, 12, yellow}}},
        {"negative counts as absent", {2, 2, -1, -4, 0, 0}, PopupRgb(211, 162, 44),
         {{"plain", 70, 90, 11, yellow}, {"[3 new]", 90, 110, 12, yellow}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        const auto items = SmsPopupItems(row.counts, "3 new", "plain", "SMS");
        // Four items surround the lines: the background and item 14 before them and two more after
        // them, the last with id 13.
        ASSERT_EQ(row.lines.size() + 4, items.size());
        EXPECT_EQ(row.back, items[0].backColor);
        EXPECT_EQ(14, items[1].id);
        for (size_t i = 0; i < row.lines.size(); ++i) {
            const PopupItemLayout &it = items[2 + i];
            EXPECT_EQ(row.lines[i].text, it.text);
            EXPECT_EQ((PopupRect{0, row.lines[i].top, 170, row.lines[i].bottom}), it.rect) << it.text;
            EXPECT_EQ(row.lines[i].id, it.id) << it.text;
            EXPECT_EQ(row.lines[i].color, it.textColor) << it.text;
        }
        EXPECT_EQ(13, items.back().id);
    }
}

TEST(Popups, VoiceMailCountLineOnlyWithText)
{
    EXPECT_EQ(6u, VoiceMailPopupItems("2 new", "Voice mail", "VM").size());
    const auto items = VoiceMailPopupItems("", "Voice mail", "VM");
    ASSERT_EQ(5u, items.size());
    EXPECT_EQ(PopupRgb(30, 120, 120), items[0].backColor);
    EXPECT_EQ(24, items[1].id);
    EXPECT_EQ(21, items[2].id);
    EXPECT_EQ(23, items[4].id);
}

TEST(Popups, StackingAboveTheOpenOnes)
{
    // x and y are the right and bottom edge of the lowest place; StackPopup returns the bottom
    // edge for the new popup.
    const int x = 1280, y = 994, w = 170, h = 130;
    std::vector<PopupRect> open;
    EXPECT_EQ(994, StackPopup(x, y, w, h, open));
    open.push_back({x - w, y - h, x, y});
    EXPECT_EQ(864, StackPopup(x, y, w, h, open));
    open.push_back({x - w, 864 - h, x, 864});
    EXPECT_EQ(734, StackPopup(x, y, w, h, open));
    // The first one closed: the gap at the bottom is used again.
    open.erase(open.begin());
    // The remaining popup spans 734 to 864 and only touches the free place, 864 to 994; a shared
    // edge is no overlap.
    EXPECT_EQ(994, StackPopup(x, y, w, h, open));
    // A later popup in the list that the first move runs into: a second pass.
    std::vector<PopupRect> twisted = {{x - w, 700, x, 830}, {x - w, 864, x, 994}};
    // From 994 the place meets the second popup and moves up to 864. There it spans 734 to 864 and
    // meets the first, 700 to 830, which the first pass had already gone by, so only another pass
    // moves it on to 700.
    EXPECT_EQ(700, StackPopup(x, y, w, h, twisted));
}

}  // namespace
