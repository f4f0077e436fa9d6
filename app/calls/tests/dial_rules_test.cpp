// The Voice Call form's number rules: the dial pad, the keyboard map, placing a number and the
// caller label's texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dial_rules.h"

using namespace dialrules;

namespace {

// Keys by their face: "0"-"9", "#", "*", "C" clear, "E" End, "+" the keyboard's plus.
int IdOf(char key)
{
    // Only the listed faces and the ten digits have a meaning here. Any other character falls to
    // the default and gets an id counted on from the zero key, so a new face needs its own case
    // first.
    switch (key) {
    case '#': return kIdHash;
    case '*': return kIdStar;
    case 'C': return kIdClear;
    case 'E': return kIdEnd;
    case '+': return kIdPlus;
    default: return kIdKey0 + (key - '0');
    }
}

// What a run of keys leaves behind: the final text, the key codes in the order they were sent, and
// how many keys beeped.
struct Typed {
    std::string text;
    std::vector<int> codes;
    int beeps = 0;
};

// Feeds the keys one by one to PressKey, which edits the text in place, so each key sees what the
// earlier ones left. The last two arguments are the numbers that clearing the last character can
// bring back; left empty, that clear gives an empty text.
Typed Type(const std::string &keys, std::string start = "", const std::string &second = "",
           const std::string &call = "")
{
    Typed t;
    t.text = std::move(start);
    // One star state serves the whole run, because a pair is recognised from what the previous
    // star left. It starts fresh on each call, so a star ending one case can't pair with the first
    // star of the next.
    StarState star;
    for (char k : keys) {
        const KeyOutcome o = PressKey(IdOf(k), t.text, star, second, call);
        // A negative key code means the key sends nothing, as the call key does. Zero is a real
        // code, that of the "0" key, so the test has to be >= 0.
        if (o.keyCode >= 0)
            t.codes.push_back(o.keyCode);
        t.beeps += o.beep ? 1 : 0;
    }
    return t;
}

TEST(DialPad, KeysMakeTheNumberTextAndTheirKeyCodes)
{
    // In "***" the first star adds "*", the second turns it into "+", and the third adds a new
    // "*", giving "+*". In "*C1*" the text is one character long after the first star and again
    // after the "1", so the last star counts as the second of a pair and replaces the "1" with
    // "+".
    const struct {
        const char *keys;
        const char *text;
        std::vector<int> codes;
    } cases[] = {
        {"0123456789#", "0123456789#", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"**", "+", {11, 11}},          // two stars in a row give "+"
        {"***", "+*", {11, 11, 11}},    // a third is a star again
        {"****", "++", {11, 11, 11, 11}},      // pairs again
        {"5**", "5+", {5, 11, 11}},
        {"*C1*", "+", {11, 12, 1, 11}},  // the rule compares lengths only
        {"12C", "1", {1, 2, 12}},
        {"C", "", {12}},
        {"12E", "", {1, 2, 14}},
        {"+1", "+1", {15, 1}},           // the keyboard's "+" sends the toggle key's code
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keys);
        const Typed t = Type(c.keys);
        EXPECT_EQ(c.text, t.text);
        EXPECT_EQ(c.codes, t.codes);
    }
}

// The call key goes through PressKey like the others but must leave the number as typed, since
// that is the text to be dialled.
TEST(DialPad, TheCallKeySendsNoKeyCode)
{
    std::string text = "12";
    StarState star;
    const KeyOutcome o = PressKey(kIdCall, text, star, "", "");
    EXPECT_EQ(-1, o.keyCode);
    EXPECT_EQ("12", text);
    EXPECT_FALSE(o.startTimer);
}

// The limit concerns the text alone. A key that no longer fits beeps and adds nothing, yet its
// code is still reported, so the code must not depend on whether the text grew.
TEST(DialPad, TheTextHoldsThirtyTwoCharactersAndTheKeyCodeStillGoes)
{
    const Typed t = Type("7", std::string(32, '1'));
    EXPECT_EQ(std::string(32, '1'), t.text);
    EXPECT_EQ(1, t.beeps);
    EXPECT_EQ(std::vector<int>{7}, t.codes);
    // A star pair on a full text: the first star beeps, the second still makes its "+".
    const Typed full = Type("**", std::string(31, '1'));
    // From 31 characters the first star takes the 32nd place and the second replaces it with "+".
    // The length stays at 32, so neither key beeps.
    EXPECT_EQ(std::string(31, '1') + "+", full.text);
    EXPECT_EQ(0, full.beeps);
}

// Clearing "9" would leave nothing, so the text is refilled: from the second number if there is
// one, else from the call's number. With both empty the text stays empty and restoredParty is
// false.
TEST(DialPad, ClearOnTheLastCharacterBringsBackTheCallsNumber)
{
    const struct {
        const char *second;
        const char *call;
        const char *text;
        bool restored;
    } cases[] = {
        {"7788", "12345", "7788", true},   // the waiting caller first
        {"", "12345", "12345", true},
        {"", "", "", false},
    };
    for (const auto &c : cases) {
        std::string text = "9";
        StarState star;
        const KeyOutcome o = PressKey(kIdClear, text, star, c.second, c.call);
        EXPECT_EQ(c.text, text);
        EXPECT_EQ(c.restored, o.restoredParty);
    }
}

// Digit ids run from 262 to 271 for both the main row and the numeric pad. Shift matters for 3 and
// 8 here, while shifted 5 still gives 262 + 5 = 267. An id of 0 means the key has no place on the
// dial pad.
TEST(DialPad, KeyboardMap)
{
    const struct {
        unsigned vk;
        bool shift;
        int id;
    } cases[] = {
        {kVkBack, false, kIdClear}, {kVkReturn, false, kIdCall},  {kVkEscape, false, kIdEnd},
        {'0', false, 262},          {'9', false, 271},            {'3', true, kIdHash},
        {'8', true, kIdStar},       {'5', true, 267},             {kVkNumpad0, false, 262},
        {kVkNumpad0 + 9, false, 271}, {kVkMultiply, false, kIdStar}, {kVkAdd, false, kIdPlus},
        {kVkOemPlus, false, kIdPlus}, {'A', false, 0},            {0x70 /* F1 */, false, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.id, KeyToDialId(c.vk, c.shift)) << c.vk << " shift " << c.shift;
}

// A context in which an ordinary number can be placed; each test changes just the fields it is
// about. The emergency count must stay above zero with numbers stored, because PlanDial otherwise
// refuses ordinary numbers too.
DialContext Idle()
{
    DialContext c;
    c.emergency = {"911", "112", ""};
    c.emergencyCount = 2;
    c.intlCallCode = "00";
    c.linkUp = true;
    c.phoneState = 2;
    return c;
}

TEST(PlanDial, ThePlusRule)
{
    // A leading "+" gives way to the call code, and "+" with the code's length is appended:
    // "+4471234" with "011" is sent as "0114471234+3". With keepPlus it goes out unchanged. A "+"
    // anywhere but in front is invalid either way, and so is one brought in by the code itself.
    const struct {
        const char *given;
        bool keepPlus;
        const char *code;
        DialPlan::Outcome outcome;
        const char *sent;
    } cases[] = {
        {"+4471234", false, "00", DialPlan::kPlace, "004471234+2"},
        {"+4471234", false, "011", DialPlan::kPlace, "0114471234+3"},
        {"+4471234", true, "00", DialPlan::kPlace, "+4471234"},
        {"+44+1", false, "00", DialPlan::kInvalidNumber, ""},
        {"+44+1", true, "00", DialPlan::kInvalidNumber, ""},
        {"44+1", false, "00", DialPlan::kInvalidNumber, ""},
        {"44+1", true, "00", DialPlan::kInvalidNumber, ""},
        {"+1", false, "0+", DialPlan::kInvalidNumber, ""},   // a code with "+" in it
        {"5551234", false, "00", DialPlan::kPlace, "5551234"},
        {"(Garage) 5551234", false, "00", DialPlan::kPlace, "5551234"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.given) + " keep " + std::to_string(c.keepPlus));
        DialContext ctx = Idle();
        ctx.keepPlus = c.keepPlus;
        ctx.intlCallCode = c.code;
        const DialPlan plan = PlanDial(c.given, ctx);
        EXPECT_EQ(c.outcome, plan.outcome);
        // A refused plan has nothing to send, so the empty last column of those rows is filler and
        // isn't compared.
        if (plan.outcome == DialPlan::kPlace)
            EXPECT_EQ(c.sent, plan.sendText);
    }
    // The number shown and kept is the one given, not the one sent.
    EXPECT_EQ("+4471234", PlanDial("+4471234", Idle()).number);
}

// Both lengths have to be checked, since replacing "+" makes the number longer. With code "00", a
// "+" and 31 digits are 32 characters as given but 2 + 31 + 2 = 35 as sent; with keepPlus they
// stay at 32 and pass.
TEST(PlanDial, ThirtyTwoCharactersAsGivenAndAsSent)
{
    const std::string n32(32, '5');
    const struct {
        std::string given;
        bool keepPlus;
        DialPlan::Outcome outcome;
    } cases[] = {
        {n32, false, DialPlan::kPlace},
        {n32 + "5", false, DialPlan::kTooLong},
        {"+" + std::string(28, '4'), false, DialPlan::kPlace},        // 00 + 28 + "+2" = 32
        {"+" + std::string(29, '4'), false, DialPlan::kTooLong},      // would be 33 when sent
        {"+" + std::string(31, '4'), true, DialPlan::kPlace},         // sent as it is
        {"+" + std::string(31, '4'), false, DialPlan::kTooLong},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.given);
        DialContext ctx = Idle();
        ctx.keepPlus = c.keepPlus;
        const DialPlan plan = PlanDial(c.given, ctx);
        EXPECT_EQ(c.outcome, plan.outcome);
        if (plan.outcome == DialPlan::kPlace)
            EXPECT_LE(plan.sendText.size(), kMaxNumberText);
    }
}

TEST(PlanDial, EmergencyNumbersAreBoundedByTheThreeSlots)
{
    // The count is held between zero and three and never reaches past the numbers stored, so 200
    // and -5 do no harm. An empty slot must not match an empty number, which is why "" gives
    // kEmpty even with three slots counted. With no emergency number known, even "5551234" is
    // refused.
    const struct {
        std::vector<std::string> slots;
        int count;
        const char *given;
        DialPlan::Outcome outcome;
    } cases[] = {
        {{"911", "112", ""}, 2, "911", DialPlan::kEmergency},
        {{"911", "112", ""}, 2, "112", DialPlan::kEmergency},
        {{"911", "112", "999"}, 2, "999", DialPlan::kPlace},          // beyond the count told
        {{"911", "112", "999"}, 3, "999", DialPlan::kEmergency},
        {{"911", "112", "999", "555"}, 200, "555", DialPlan::kPlace}, // a fourth never counts
        {{"911", "112", "999"}, 200, "999", DialPlan::kEmergency},
        {{"911", "", ""}, 3, "", DialPlan::kEmpty},
        {{"911"}, -5, "911", DialPlan::kNoEmergencyNumbers},
        {{}, 0, "911", DialPlan::kNoEmergencyNumbers},
        {{}, 3, "5551234", DialPlan::kNoEmergencyNumbers},            // nothing stored yet
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.given + std::string(" count ") + std::to_string(c.count));
        DialContext ctx = Idle();
        ctx.emergency = c.slots;
        ctx.emergencyCount = c.count;
        EXPECT_EQ(c.outcome, PlanDial(c.given, ctx).outcome);
    }
}

// State 4 with substate 6 refuses an ordinary number, and the program is locked as well. The
// emergency match therefore has to be decided before the state and lock checks.
TEST(PlanDial, AnEmergencyNumberGoesWithoutGatesInAnyState)
{
    DialContext ctx = Idle();
    ctx.programLocked = true;
    ctx.linkUp = true;
    ctx.phoneState = 4;
    ctx.subState = 6;
    const DialPlan plan = PlanDial("911", ctx);
    EXPECT_EQ(DialPlan::kEmergency, plan.outcome);
    EXPECT_TRUE(plan.gates.empty());
    EXPECT_EQ("911", plan.sendText);
}

// The comparison uses the text as given, before any name in brackets is taken off, so "(x) *228"
// is refused although its number part matches. Emergency numbers are still let through.
TEST(PlanDial, ActivationAllowsOnlyTheActivationCallAndEmergencyNumbers)
{
    const struct {
        const char *given;
        DialPlan::Outcome outcome;
    } cases[] = {
        {"*228", DialPlan::kPlace},
        {"911", DialPlan::kEmergency},
        {"112", DialPlan::kEmergency},
        {"5551234", DialPlan::kActivationRefused},
        {"*2280", DialPlan::kActivationRefused},
        {"(x) *228", DialPlan::kActivationRefused},   // exactly, as given
    };
    for (const auto &c : cases) {
        DialContext ctx = Idle();
        ctx.activationNeeded = true;
        EXPECT_EQ(c.outcome, PlanDial(c.given, ctx).outcome) << c.given;
    }
}

TEST(PlanDial, WhichLockGatesAreAsked)
{
    // An ordinary number in state 4/1 skips the program gate, so a locked program has to refuse it
    // outright with kLockedInCall. An international number keeps that gate even there, so the lock
    // is dealt with by asking and the plan is still kPlace.
    const struct {
        const char *given;
        bool linkUp;
        int phone, sub;
        bool locked;
        DialPlan::Outcome outcome;
        std::vector<int> gates;
    } cases[] = {
        {"5551234", true, 2, 0, false, DialPlan::kPlace, {kGateProgram, kGateOutgoing}},
        {"0044123", true, 2, 0, false, DialPlan::kPlace, {kGateProgram, kGateInternational}},
        {"+44123", true, 2, 0, false, DialPlan::kPlace, {kGateProgram, kGateInternational}},
        {"5551234", true, 4, 1, false, DialPlan::kPlace, {kGateOutgoing}},       // second call
        {"0044123", true, 4, 1, false, DialPlan::kPlace, {kGateProgram, kGateInternational}},
        {"5551234", true, 4, 1, true, DialPlan::kLockedInCall, {}},
        {"0044123", true, 4, 1, true, DialPlan::kPlace, {kGateProgram, kGateInternational}},
        {"5551234", true, 4, 0, false, DialPlan::kPlace, {kGateProgram, kGateOutgoing}},
        // States where nothing can be sent are told before any lock code is asked.
        {"5551234", true, 4, 6, false, DialPlan::kCannotSendNow, {}},
        {"5551234", true, 5, 0, false, DialPlan::kCannotSendNow, {}},
        {"5551234", true, 3, 0, false, DialPlan::kCannotSendNow, {}},
        {"5551234", false, 2, 0, false, DialPlan::kCannotSendNow, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.given) + " state " + std::to_string(c.phone) + "/" + std::to_string(c.sub));
        DialContext ctx = Idle();
        ctx.linkUp = c.linkUp;
        ctx.phoneState = c.phone;
        ctx.subState = c.sub;
        ctx.programLocked = c.locked;
        const DialPlan plan = PlanDial(c.given, ctx);
        EXPECT_EQ(c.outcome, plan.outcome);
        // The vectors are compared in order, so the program gate has to come before the outgoing
        // or international one. Refused plans must carry no gates at all.
        EXPECT_EQ(c.gates, plan.gates);
    }
}

// Every text begins with the empty string, so a bare prefix comparison would make all numbers
// international when no prefix is set. A leading "+" counts on its own, without the prefix.
TEST(PlanDial, AnEmptyPrefixMakesNoNumberInternational)
{
    DialContext ctx = Idle();
    ctx.intlPrefix = "";
    EXPECT_FALSE(PlanDial("5551234", ctx).international);
    EXPECT_TRUE(PlanDial("+5551234", ctx).international);
}

TEST(CallerLabel, NumberTextInLines)
{
    // Up to 23 characters are broken after 12 at height 26; from 24 on the lines hold 16 at height
    // 20. So 23 gives 12 + 11 and 24 gives 16 + 8. A full second line of 16 is also followed by a
    // line break, whereas exactly 12 characters get none.
    const struct {
        std::string text;
        std::string shown;
        int height;
    } cases[] = {
        {"12345", "12345", 26},
        {"123456789012", "123456789012", 26},
        {std::string(23, '1'), std::string(12, '1') + "\n" + std::string(11, '1'), 26},
        {std::string(24, '2'), std::string(16, '2') + "\n" + std::string(8, '2'), 20},
        {std::string(32, '3'), std::string(16, '3') + "\n" + std::string(16, '3') + "\n", 20},
        {"", "", 26},
    };
    for (const auto &c : cases) {
        const LabelText t = NumberLines(c.text);
        EXPECT_EQ(c.shown, t.text) << c.text;
        EXPECT_EQ(c.height, t.height) << c.text;
    }
}

TEST(CallerLabel, PartyTexts)
{
    // One character over the limit of 16, so it is cut to 16 plus "..." and the height drops to
    // 19. An incoming caller's name is cut to 15 instead, as "Annabel Lee-Smi..." shows beside the
    // waiting caller's "Annabel Lee-Smit...".
    const std::string longName = "Abcdefghijklmnopq";   // 17
    const struct {
        PartyKind kind;
        std::string number, name;
        bool multi;
        std::string text;
        int height;
    } cases[] = {
        {kPartyDialled, "5551234", "", false, "5551234", 0},
        {kPartyDialled, "*228", "", false, "Activation call\n*228", 24},
        {kPartyDialled, "12345678901234567", "", false, "1234567890123456...", 19},
        {kPartyDialled, "5551234", "Ann", false, "Ann\n5551234", 0},
        {kPartyDialled, "5551234", longName, false, "Abcdefghijklmnop...\n5551234", 19},
        {kPartyDialled, "5551234", "Ann", true, "Ann\n5551234", 0},   // no multi-call text here
        {kPartyInCall, "5551234", "", false, "5551234", 26},
        {kPartyInCall, "5551234", "Ann", false, "Ann\n5551234", 26},
        {kPartyInCall, "5551234", longName, false, "Abcdefghijklmnop...\n5551234", 19},
        {kPartyInCall, "5551234", "Ann", true, "Multi Call.. ", 24},
        {kPartyInCall, "", "", false, "", 26},
        {kPartyInCall, "*228", "", false, "Activation call\n*228", 24},
        {kPartyRestored, "5551234", "", false, "5551234", 0},
        {kPartyRestored, "5551234", "", true, "Multi Call.. ", 24},
        {kPartyIncoming, "5551234", "Ann", false, "Ann\n5551234", 0},
        {kPartyIncoming, "12345678901234567", "", false, "1234567890123456...", 19},
        {kPartyIncoming, "5551234", "Annabel Lee-Smith", false, "Annabel Lee-Smi...\n5551234", 19},
        {kPartyWaiting, "7788", "", false, "7788", 0},
        {kPartyWaiting, "7788", "Annabel Lee-Smith", false, "Annabel Lee-Smit...\n7788", 19},
    };
    // The kind decides how the flag and height act: the multi-call text replaces name and number
    // for a call in progress or a restored party, but not for a dialled one. The same short number
    // gives height 26 in a call and 0 when dialled.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.number + " / " + c.name);
        const LabelText t = PartyText(c.kind, c.number, c.name, c.multi);
        EXPECT_EQ(c.text, t.text);
        EXPECT_EQ(c.height, t.height);
    }
    // A long incoming number with a name: the number's own 13 characters and "..." at 16.
    const LabelText t = PartyText(kPartyIncoming, "1234567890123", "Ann", false);
    EXPECT_EQ("Ann\n1234567890123...", t.text);
    EXPECT_EQ(16, t.height);
}

// A caller text can be a word instead of a number, and it is then shown like an empty one. Leading
// "+", "*" and "#" still count as parts of a number.
TEST(CallerLabel, CallerTextsThatAreNoNumber)
{
    EXPECT_EQ("ID Unavailable", ShownCaller(""));
    EXPECT_EQ("ID Unavailable", ShownCaller("Private"));
    EXPECT_EQ("+4471234", ShownCaller("+4471234"));
    EXPECT_EQ("*86", ShownCaller("*86"));
    EXPECT_EQ("#31", ShownCaller("#31"));
}

// The bracketed name and the blanks after it are dropped, however many there are. PlanDial accepts
// the same form, placing "(Garage) 5551234" as "5551234".
TEST(ListText, TheNumberOfANameAndNumberText)
{
    EXPECT_EQ("5551234", NumberOfListText("(Garage) 5551234"));
    EXPECT_EQ("5551234", NumberOfListText("(Garage)   5551234"));
    EXPECT_EQ("5551234", NumberOfListText("5551234"));
    EXPECT_EQ(")1", NumberOfListText(")1"));   // ")" first is no list text
    // The name ends at the first ")" and the number stops before the second, so the trailing ") x"
    // doesn't get into it.
    EXPECT_EQ("12", NumberOfListText("(a) 12) x"));
}

} // namespace
