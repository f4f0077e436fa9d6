/**
 * @file dial_rules.h
 * @brief The number rules of the Voice Call form, without windows: the dial pad's key handling
 * (the star pair that makes "+", the 32-character limit), the keyboard map, what a number placed
 * with Dial turns into (the "+" rule, emergency numbers, the activation call, which lock gates
 * are asked, whether anything can be sent) and the caller label's texts and font heights.
 *
 * The form (form_voicecall.cpp) runs the outcome: it shows the messages, asks the lock gates
 * and queues the requests.
 */
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace dialrules {

/** The number text holds at most this many characters; request 30 carries at most as many. */
constexpr size_t kMaxNumberText = 32;
/** The modem keeps at most three emergency numbers. */
constexpr size_t kEmergencySlots = 3;
/** The activation call. */
extern const char kActivationNumber[];

/** Control ids of the dial pad, and the keyboard's "+" that has no key of its own. */
enum DialId {
    kIdKey0 = 262,   // "0" to "9": 262 to 271
    kIdHash = 272,
    kIdStar = 273,
    kIdClear = 274,
    kIdCall = 275,
    kIdEnd = 276,
    kIdPlus = 277,
};

/** Key codes of request 33 beyond the key's own (id - 262). */
enum KeyCode { kKeySend = 13, kKeyEnd = 14, kKeyToggle = 15, kKeyReleased = 16 };

/** The program-wide state of the star pair ("*" twice in a row gives "+"). */
struct StarState {
    bool armed = false;
    size_t length = 0;   ///< length of the number text when the armed "*" was added
};

/** What one pressed key did to the number text. */
struct KeyOutcome {
    int keyCode = -1;            ///< key code to send with request 33; -1 none
    bool beep = false;           ///< the text was full: the character was not added
    bool startTimer = false;     ///< (re)start the 10-second idle timer
    bool restoredParty = false;  ///< clear emptied the text and a call's number came back
};

/**
 * @brief A dial-pad key pressed (id 262-277). @p secondNumber and @p callNumber are the waiting
 * or second call's and the current call's numbers, which a clear that empties the text brings
 * back (the second first).
 */
KeyOutcome PressKey(int id, std::string &text, StarState &star, const std::string &secondNumber,
                    const std::string &callNumber);

/** Virtual-key codes of the keyboard map (the system's values). */
enum VirtualKey {
    kVkBack = 0x08, kVkReturn = 0x0D, kVkEscape = 0x1B, kVkNumpad0 = 0x60, kVkMultiply = 0x6A,
    kVkAdd = 0x6B, kVkOemPlus = 0xBB,
};
/** @brief The dial id of a key (with Shift held or not); 0 for a key the pad does not take. */
int KeyToDialId(unsigned virtualKey, bool shift);

/** @brief True for a non-empty text of digits, "*", "+" and "#" only. */
bool IsDialText(const std::string &text);

/** @brief A list text "(name) number" gives its number; any other text stays as it is. */
std::string NumberOfListText(const std::string &text);

/** What the modem and the settings say at the moment a number is placed. */
struct DialContext {
    bool activationNeeded = false;       ///< the modem asks for the activation call
    std::vector<std::string> emergency;  ///< the modem's emergency number slots, as stored
    int emergencyCount = 0;              ///< the count the modem reported (any value)
    bool keepPlus = false;               ///< call option 0x40: "+" is sent as it is
    std::string intlCallCode;            ///< replaces a leading "+" while keepPlus is false
    std::string intlPrefix = "00";       ///< a number beginning with it is international
    bool programLocked = false;          ///< lock option 0x01
    bool linkUp = false;
    int phoneState = 0;
    int subState = 0;
};

/** Lock gates, as CUserConfig::CheckLockCode numbers them. */
enum Gate { kGateProgram = 0, kGateOutgoing = 2, kGateInternational = 3 };

/** What placing a number comes to. */
struct DialPlan {
    enum Outcome {
        kEmpty,              ///< nothing given: nothing happens
        kActivationRefused,  ///< activation pending and not an allowed number: end request, no message
        kInvalidNumber,      ///< misplaced "+": "Invalid Number", text emptied
        kTooLong,            ///< over 32 characters as given or as it would be sent: message 122
        kNoEmergencyNumbers, ///< the modem told no emergency numbers yet: nothing is placed
        kEmergency,          ///< an emergency number: sent at once, no gate, emergency mode
        kLockedInCall,       ///< program locked during a voice call: the number is shown, nothing else
        kCannotSendNow,      ///< the modem's state takes no call now: nothing is asked or sent
        kPlace,              ///< ask the gates in order, then send
    };
    Outcome outcome = kEmpty;
    std::string number;          ///< the number as shown and kept (list text taken apart)
    std::string sendText;        ///< what request 30 carries
    bool international = false;
    std::vector<int> gates;      ///< lock gates to ask, in order (kPlace)
    bool inVoiceCall = false;    ///< a second call during a voice call (link up, phone state 4/1)
};

/** @brief Whether the modem's state lets a call be sent (idle, or a call up with sub-state 0 or 1). */
bool CanSendCall(bool linkUp, int phoneState, int subState);

/** @brief The rule of placing a number (Dial) up to sending. */
DialPlan PlanDial(const std::string &given, const DialContext &context);

/** A text for the caller label with its log-font height (0: keep the label's font). */
struct LabelText {
    std::string text;
    int height = 0;
};

/** @brief The number text in lines: 12 a line at height -26 below 24 characters, else 16 at -20. */
LabelText NumberLines(const std::string &text);

/** Where a party is shown: the number placed, a call's display, an incoming or a waiting call. */
enum PartyKind { kPartyDialled, kPartyInCall, kPartyIncoming, kPartyWaiting, kPartyRestored };

/**
 * @brief The caller label's text for a party: @p name from the phone book (empty: none), the
 * activation call, or "Multi Call.. " while a second call is up (not for kPartyDialled,
 * kPartyIncoming and kPartyWaiting).
 */
LabelText PartyText(PartyKind kind, const std::string &number, const std::string &name, bool multiCall);

/** @brief A caller text as shown: "ID Unavailable" unless it begins with a digit, "#", "+" or "*". */
std::string ShownCaller(const std::string &caller);

} // namespace dialrules
