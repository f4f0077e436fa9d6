// The busy state's rules against a recording window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "busy_state.h"

namespace {

class RecordingWindow : public IBusyWindow {
public:
    void ArmBusyTimer(unsigned ms) override { timerMs = ms; }
    void KillBusyTimer() override { timerMs = 0; }
    bool OpenProgress(unsigned textId, bool cancellable, unsigned) override
    {
        ++opened;
        dialogText = textId;
        dialogCancel = cancellable;
        dialog = canMakeDialog;
        return dialog;
    }
    bool HasProgress() override { return dialog; }
    void CloseProgress() override { dialog = false; }
    void EnableForms(bool enable) override { formsEnabled = enable; }
    void StartStatusPoll() override { polling = true; ++pollStarts; }
    bool IsStatusPollRunning() override { return polling; }
    void ShowTimeoutMessage(unsigned id) override { messages.push_back(id); }
    void HangUpDataConnection() override { ++hangUps; }

    bool canMakeDialog = true;
    unsigned timerMs = 0;
    int opened = 0;
    unsigned dialogText = 0;
    bool dialogCancel = false;
    bool dialog = false;
    bool formsEnabled = true;
    bool polling = false;
    int pollStarts = 0;
    std::vector<unsigned> messages;
    int hangUps = 0;
};

TEST(BusyState, NestedOperationsShareOneDialog)
{
    RecordingWindow w;
    CBusyState busy(w);
    busy.Begin(kBusyBookWrite);
    EXPECT_EQ(w.timerMs, 31000u);
    EXPECT_TRUE(w.dialog);
    EXPECT_EQ(w.dialogText, 169u);
    EXPECT_FALSE(w.formsEnabled);
    busy.Begin(kBusyConnect);
    EXPECT_EQ(w.timerMs, 122000u);
    EXPECT_EQ(w.opened, 1);
    EXPECT_EQ(w.dialogText, 169u);
    busy.End();
    EXPECT_FALSE(w.formsEnabled);
    EXPECT_TRUE(w.dialog);
    busy.End();
    EXPECT_TRUE(w.formsEnabled);
    EXPECT_FALSE(w.dialog);
    EXPECT_EQ(w.timerMs, 0u);
    EXPECT_EQ(busy.Count(), 0);
    EXPECT_EQ(w.pollStarts, 0);   // the first kind was a write

    // An end with nothing begun stays at 0 and gives the forms back.
    w.formsEnabled = false;
    busy.End();
    EXPECT_EQ(busy.Count(), 0);
    EXPECT_TRUE(w.formsEnabled);
    EXPECT_EQ(w.opened, 1);
}

TEST(BusyState, TimeOutShowsTheKindsMessageAndALateEndKeepsZero)
{
    struct Case {
        int kind;
        std::vector<unsigned> messages;
    } cases[] = {{kBusyBookDelete, {176}}, {kBusySmsSave, {175}}, {kBusyDial, {}}, {kBusyHangUp, {}}};
    for (const Case& c : cases) {
        RecordingWindow w;
        CBusyState busy(w);
        busy.Begin(c.kind);
        busy.OnTimeout();
        EXPECT_EQ(w.messages, c.messages) << c.kind;
        EXPECT_FALSE(w.dialog);
        EXPECT_TRUE(w.formsEnabled);
        busy.End();
        EXPECT_EQ(busy.Count(), 0);
        EXPECT_EQ(w.pollStarts, 0);
    }
}

TEST(BusyState, StartUpEndStartsTheStatusPollEvenAfterATimeOut)
{
    RecordingWindow w;
    CBusyState busy(w);
    busy.Begin(kBusyConnect);
    busy.End();
    EXPECT_EQ(w.pollStarts, 1);

    // The start-up times out; its late answer still starts the poll.
    RecordingWindow late;
    CBusyState slow(late);
    slow.Begin(kBusyConnect);
    slow.OnTimeout();
    EXPECT_EQ(late.messages, std::vector<unsigned>{156});
    EXPECT_FALSE(late.polling);
    slow.End();
    EXPECT_TRUE(late.polling);
    EXPECT_EQ(late.pollStarts, 1);
    slow.End();
    EXPECT_EQ(late.pollStarts, 1);

    // A lost link ends the operation; the forms come back only with a dialog that was shown.
    for (bool withDialog : {true, false}) {
        RecordingWindow w;
        w.canMakeDialog = withDialog;
        CBusyState busy(w);
        busy.Begin(kBusyBookWrite);
        busy.Reset();
        EXPECT_EQ(withDialog, w.formsEnabled) << withDialog;
        EXPECT_FALSE(w.dialog);
        EXPECT_EQ(0u, w.timerMs);
        EXPECT_EQ(kBusyNone, busy.Kind());
        EXPECT_EQ(0, busy.Count());
    }
    RecordingWindow idle;
    idle.formsEnabled = false;
    CBusyState quiet(idle);
    quiet.Reset();
    EXPECT_FALSE(idle.formsEnabled);

    // A lost link forgets the pending start.
    RecordingWindow lost;
    CBusyState gone(lost);
    gone.Begin(kBusyConnect);
    gone.OnTimeout();
    gone.Reset();
    gone.End();
    EXPECT_EQ(lost.pollStarts, 0);
}

TEST(BusyState, OnlyTheDialCanBeCancelled)
{
    RecordingWindow w;
    CBusyState busy(w);
    busy.Begin(kBusySmsSave);
    EXPECT_FALSE(w.dialogCancel);
    busy.End();

    busy.Begin(kBusyDial);
    EXPECT_TRUE(w.dialogCancel);
    EXPECT_EQ(w.dialogText, 171u);
    busy.Begin(kBusyHangUp);
    busy.Cancel();
    EXPECT_EQ(w.hangUps, 1);
    EXPECT_EQ(busy.Count(), 0);
    EXPECT_EQ(busy.Kind(), kBusyNone);
    EXPECT_FALSE(w.dialog);
    EXPECT_TRUE(w.formsEnabled);
}

// A Cancel posted by the dialog of one dial that arrives after that dial ended leaves the next
// operation alone.
TEST(BusyState, ALateCancelNeverEndsTheNextOperation)
{
    RecordingWindow w;
    CBusyState busy(w);
    busy.Begin(kBusyDial);
    const unsigned dial = busy.Operation();
    busy.End();                       // the dial ended on its own; its Cancel is still on its way
    busy.Begin(kBusyBookWrite);       // the next operation
    EXPECT_FALSE(busy.CancelOperation(dial));
    EXPECT_EQ(busy.Kind(), kBusyBookWrite);
    EXPECT_EQ(busy.Count(), 1);
    EXPECT_EQ(w.hangUps, 0);
    busy.End();

    busy.Begin(kBusyDial);
    EXPECT_NE(busy.Operation(), dial);
    EXPECT_TRUE(busy.CancelOperation(busy.Operation()));
    EXPECT_EQ(busy.Kind(), kBusyNone);
    EXPECT_EQ(w.hangUps, 1);
    EXPECT_FALSE(busy.CancelOperation(busy.Operation())) << "nothing left to cancel";
}

TEST(BusyState, WithoutADialogTheCountStillWorks)
{
    RecordingWindow w;
    w.canMakeDialog = false;
    CBusyState busy(w);
    busy.Begin(kBusyBookWrite);
    EXPECT_FALSE(w.formsEnabled);
    EXPECT_EQ(busy.Count(), 1);
    busy.End();
    EXPECT_TRUE(w.formsEnabled);
    EXPECT_EQ(w.timerMs, 31000u);   // only killed together with a dialog; fires once, shows nothing
    busy.OnTimeout();
    EXPECT_TRUE(w.messages.empty());
}

}  // namespace
