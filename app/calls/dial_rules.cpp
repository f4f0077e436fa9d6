// The Voice Call form's number rules (see dial_rules.h).
#include "dial_rules.h"

#include <algorithm>
#include <cstdio>

#include "phone_state.h"

namespace dialrules {

// Turns pressed keys and placed numbers into plain result structs and leaves showing, asking and
// sending to the caller. KeyToDialId maps a keyboard key to an id that PressKey takes, and
// PressKey edits the caller's number text and star state in place. PlanDial then checks a finished
// number in a fixed order and stops at the first outcome that applies, while NumberLines and
// PartyText pick text and font height for display. No state is kept here between calls, so the
// caller has to pass the same StarState back for a star pair to work.
const char kActivationNumber[] = "*228";

namespace {

// A plain range test, so the answer depends neither on the locale nor on whether char is signed.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The dots come on top of keep: a 20-digit number cut at 16 gives 19 characters.
std::string Cut(const std::string &text, size_t keep) { return text.substr(0, keep) + "..."; }

} // namespace

// The character to append waits in add until the end, so the length limit is tested in one place
// for all keys. An id outside the pad changes nothing and returns with keyCode still -1.
KeyOutcome PressKey(int id, std::string &text, StarState &star, const std::string &secondNumber,
                    const std::string &callNumber)
{
    KeyOutcome out;
    char add = 0;
    if (id >= kIdKey0 && id <= kIdKey0 + 9) {
        add = static_cast<char>('0' + (id - kIdKey0));
        out.startTimer = true;
    } else if (id == kIdHash) {
        add = '#';
        out.startTimer = true;
    } else if (id == kIdStar) {
        if (!star.armed) {
            add = '*';
            // The length before the star goes in. With "12" it is 2 and the text becomes "12*"; a
            // star pressed next finds 3 characters, 2 + 1, and turns the text into "12+".
            star.length = text.size();
            star.armed = true;
            out.startTimer = true;
        } else if (text.size() == star.length + 1) {
            // The "*" just added and this one make a "+".
            text.erase(text.size() - 1);
            // The erase above has made room, so a text of exactly 32 characters that ends in the
            // star still takes the "+" without a beep.
            add = '+';
            star.length = 0;
            star.armed = false;
            out.startTimer = true;
        } else {
            // The text has another length than right after the armed star, for example "12*5" with
            // 4 instead of 3. This star is added as it is and becomes the first of a new pair, so
            // armed stays set.
            add = '*';
            star.length = text.size();
        }
    } else if (id == kIdClear) {
        if (!text.empty())
            text.erase(text.size() - 1);
        // Also reached when the text was empty before the key, so Clear on an empty field brings a
        // number back too.
        if (text.empty() && !secondNumber.empty()) {
            text = secondNumber;
            out.restoredParty = true;
        } else if (text.empty() && !callNumber.empty()) {
            text = callNumber;
            out.restoredParty = true;
        }
    } else if (id == kIdEnd) {
        text.clear();
    } else if (id == kIdPlus) {
        add = '+';
        out.startTimer = true;
    } else if (id != kIdCall) {
        return out;
    }

    if (add != 0) {
        if (text.size() >= kMaxNumberText)
            out.beep = true;
        else
            text += add;
    }
    // Set even when the text was full and only the beep follows. "0" gives 0 and "#" gives 10.
    if (id != kIdCall)
        out.keyCode = id - kIdKey0;
    return out;
}

// Shift matters only for 3 and 8 of the top row, which carry "#" and "*" on a US keyboard; the
// other digits give the same id with or without it.
int KeyToDialId(unsigned virtualKey, bool shift)
{
    switch (virtualKey) {
    case kVkBack: return kIdClear;
    case kVkReturn: return kIdCall;
    case kVkEscape: return kIdEnd;
    case kVkMultiply: return kIdStar;
    case kVkAdd:
    case kVkOemPlus: return kIdPlus;
    default: break;
    }
    if (virtualKey >= '0' && virtualKey <= '9') {
        if (shift && virtualKey == '3')
            return kIdHash;
        if (shift && virtualKey == '8')
            return kIdStar;
        return kIdKey0 + static_cast<int>(virtualKey - '0');
    }
    if (virtualKey >= kVkNumpad0 && virtualKey <= kVkNumpad0 + 9)
        return kIdKey0 + static_cast<int>(virtualKey - kVkNumpad0);
    return 0;
}

bool IsDialText(const std::string &text)
{
    if (text.empty())
        return false;
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return IsDigit(c) || c == '*' || c == '+' || c == '#'; });
}

// Takes what stands between the first ")" and the next one, or the end, without leading blanks:
// "(Home) 555" gives "555". A text that begins with ")" comes back whole, and one with only blanks
// after the ")" gives an empty string.
std::string NumberOfListText(const std::string &text)
{
    const size_t close = text.find(')');
    if (close == std::string::npos || close == 0)
        return text;
    const size_t next = text.find(')', close + 1);
    std::string number = text.substr(close + 1, next == std::string::npos ? std::string::npos : next - close - 1);
    const size_t start = number.find_first_not_of(" \t\r\n");
    return start == std::string::npos ? std::string() : number.substr(start);
}

bool CanSendCall(bool linkUp, int phoneState, int subState)
{
    return linkUp && (phoneState == kPhoneIdle ||
                      (phoneState == kPhoneConnected && (subState == kSubNone || subState == kSubVoiceCall)));
}

// The order of the checks decides which outcome the caller sees: activation, place of the "+",
// length, emergency numbers, program lock, modem state, then gates. Fields filled before an early
// return stay filled.
DialPlan PlanDial(const std::string &given, const DialContext &c)
{
    DialPlan plan;
    if (given.empty())
        return plan;

    // Only the slots the modem can hold take part, whatever count it reports.
    const size_t known =
        std::min<size_t>({static_cast<size_t>(std::max(c.emergencyCount, 0)), c.emergency.size(), kEmergencySlots});
    // Empty slots are skipped, so an empty number matches none. The bound is clamped on both
    // sides: a reported count of -1 gives 0, and a count of 5 with three slots stored gives 3.
    auto isEmergency = [&](const std::string &number) {
        for (size_t i = 0; i < known; ++i)
            if (!c.emergency[i].empty() && c.emergency[i] == number)
                return true;
        return false;
    };

    // While the modem asks for activation, only the activation call and emergency numbers go.
    if (c.activationNeeded && given != kActivationNumber && !isEmergency(given)) {
        plan.outcome = DialPlan::kActivationRefused;
        return plan;
    }

    plan.number = NumberOfListText(given);
    std::string copy = plan.number;

    // "+" only first; replaced by the international call code unless the modem takes "+".
    bool plusReplaced = false;
    if (!copy.empty() && copy[0] == '+') {
        if (!c.keepPlus) {
            // With the code "011", "+4412" becomes "0114412". The search below then finds any
            // second "+", as in "+44+12".
            copy = c.intlCallCode + copy.substr(1);
            plusReplaced = true;
            if (copy.find('+') != std::string::npos) {
                plan.outcome = DialPlan::kInvalidNumber;
                return plan;
            }
        } else if (copy.find('+', 1) != std::string::npos) {
            plan.outcome = DialPlan::kInvalidNumber;
            return plan;
        }
    } else if (copy.find('+') != std::string::npos) {
        plan.outcome = DialPlan::kInvalidNumber;
        return plan;
    }
    plan.sendText = copy;
    if (plusReplaced) {
        // The modem is told how many leading characters stand for the "+".
        char suffix[16];
        // Carrying on the example, the three characters of "011" give "+3", and "0114412+3" is
        // sent. The copy itself stays without this suffix for the emergency comparison.
        std::snprintf(suffix, sizeof suffix, "+%u", static_cast<unsigned>(c.intlCallCode.size()));
        plan.sendText += suffix;
    }

    // Too long as given, or as it would be sent: refused, never cut and dialled wrong.
    if (given.size() > kMaxNumberText || plan.sendText.size() > kMaxNumberText) {
        // A "+" with 29 digits is 30 characters as given, but "011", the digits and "+3" make 34,
        // so it is refused.
        plan.outcome = DialPlan::kTooLong;
        return plan;
    }
    if (known == 0) {
        plan.outcome = DialPlan::kNoEmergencyNumbers;
        return plan;
    }
    plan.inVoiceCall = c.linkUp && IsVoiceCall(c);
    if (isEmergency(copy)) {
        plan.outcome = DialPlan::kEmergency;
        // Sends the bare number, without the suffix that tells the length of the call code.
        // Returning here also skips the lock and the modem state tests below.
        plan.sendText = copy;
        return plan;
    }

    // An empty prefix would compare equal to the start of every number, hence the first test. The
    // "+" is looked for in plan.number because copy may have lost it to the call code.
    plan.international =
        (!c.intlPrefix.empty() && plan.number.compare(0, c.intlPrefix.size(), c.intlPrefix) == 0) ||
        plan.number[0] == '+';
    if (plan.inVoiceCall && !plan.international && c.programLocked) {
        plan.outcome = DialPlan::kLockedInCall;
        return plan;
    }
    // Nothing would be sent in this state: say so before asking any lock code.
    if (!CanSendCall(c.linkUp, c.phoneState, c.subState)) {
        plan.outcome = DialPlan::kCannotSendNow;
        return plan;
    }
    plan.outcome = DialPlan::kPlace;
    // A national number in a voice call gets no program gate, since a locked program has already
    // returned kLockedInCall.
    if (plan.international)
        plan.gates = {kGateProgram, kGateInternational};
    else if (plan.inVoiceCall)
        plan.gates = {kGateOutgoing};
    else
        plan.gates = {kGateProgram, kGateOutgoing};
    return plan;
}

// 23 characters make lines of 12 and 11; 24 switch to the wider line and make 16 and 8.
LabelText NumberLines(const std::string &text)
{
    LabelText out;
    const size_t line = text.size() < 24 ? 12 : 16;
    out.height = text.size() < 24 ? 26 : 20;
    if (text.size() <= line) {
        out.text = text;
        return out;
    }
    out.text = text.substr(0, line);
    // i * line never passes the end of the text, so substr cannot throw.
    for (size_t i = 1; i <= text.size() / line; ++i)
        out.text += "\n" + text.substr(i * line, line);
    return out;
}

LabelText PartyText(PartyKind kind, const std::string &number, const std::string &name, bool multiCall)
{
    LabelText out;
    if (multiCall && (kind == kPartyInCall || kind == kPartyRestored)) {
        out.text = "Multi Call.. ";
        out.height = 24;
        return out;
    }
    std::string shownName = name;
    std::string shownNumber = number;
    switch (kind) {
    case kPartyDialled:
    case kPartyRestored:
        // A phone book name wins over the activation text here, whereas kPartyInCall shows the
        // activation text whatever the name.
        if (name.empty() && number == kActivationNumber) {
            out.text = std::string("Activation call\n") + number;
            out.height = 24;
            return out;
        }
        if (name.empty()) {
            // Only a dialled number is shortened; a restored one is shown in full.
            if (kind == kPartyDialled && number.size() > 16) {
                shownNumber = Cut(number, 16);
                out.height = 19;
            }
            out.text = shownNumber;
            return out;
        }
        if (name.size() > 16) {
            shownName = Cut(name, 16);
            out.height = 19;
        }
        break;
    case kPartyInCall:
        if (number.empty()) {
            out.height = 26;
            return out;
        }
        if (number == kActivationNumber) {
            out.text = std::string("Activation call\n") + number;
            out.height = 24;
            return out;
        }
        if (name.empty()) {
            out.height = number.size() <= 16 ? 26 : 19;
            out.text = number.size() <= 16 ? number : Cut(number, 16);
            return out;
        }
        out.height = 26;
        if (name.size() > 16) {
            shownName = Cut(name, 16);
            out.height = 19;
        }
        break;
    case kPartyIncoming:
        if (name.empty()) {
            out.text = number;
            if (number.size() > 16) {
                out.text = Cut(number, 16);
                out.height = 19;
            }
            return out;
        }
        if (number.size() > 12) {
            shownNumber = Cut(number, 16);
            out.height = 16;
        }
        // Tested after the number, so when both are long the height 19 for the name replaces the
        // 16 set for the number.
        if (name.size() > 12) {
            shownName = Cut(name, 15);
            out.height = 19;
        }
        break;
    case kPartyWaiting:
        if (name.empty()) {
            out.text = number;
            return out;
        }
        if (name.size() > 12) {
            shownName = Cut(name, 16);
            out.height = 19;
        }
        break;
    }
    out.text = shownName + "\n" + shownNumber;
    return out;
}

// Only the first character decides; the rest of the text is not looked at.
std::string ShownCaller(const std::string &caller)
{
    if (caller.empty())
        return "ID Unavailable";
    const char c = caller[0];
    return IsDigit(c) || c == '#' || c == '+' || c == '*' ? caller : "ID Unavailable";
}

} // namespace dialrules
