// modemsim: what the simulated modem holds for the requests of handlers_device.cpp,
// handlers_card.cpp and handlers_sms.cpp: the identity card with its PIN and PUK, the activation
// result, the device texts, the call, the sending of messages and the call lists. The request handlers of
// handlers_device.cpp, handlers_card.cpp and handlers_sms.cpp answer from it; the control
// channel changes it ("set NAME VALUE", "load FILE" and the commands of those files; see
// device_settings.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "answer_records.h"

// The message boxes' keeper of sent copies (handlers_messages.cpp sets it when it is built in):
// stores a sent step's copy in box 1 of storage 0 (modem) or 1 (card) and gives its slot, or -1
// when that box has no room.
using SentCopyKeeper = int (*)(uint8_t storage, const std::string& number, uint8_t priority, const std::string& text);
inline SentCopyKeeper& SentCopyKeeperHook()
{
    static SentCopyKeeper keeper = nullptr;
    return keeper;
}

struct SimCard {
    static constexpr uint8_t kPinTries = 3;
    static constexpr uint8_t kPukTries = 10;
    bool present = true;        // false: answer 120 reports a card that cannot be read
    bool pinLockOn = false;     // true: the PIN must be entered at start-up
    std::string pin = "1234";
    std::string puk = "12345678";
    uint8_t pinLeft = kPinTries;
    uint8_t pukLeft = kPukTries;
    bool rejected = false;      // request 126 arrived
};

struct SimCall {
    bool used = false;
    uint16_t year = 2025;
    uint8_t month = 1, day = 1, hour = 0, minute = 0, second = 0;
    std::string number;
    uint16_t hours = 0;
    uint8_t minutes = 0, seconds = 0;
    uint8_t kind = 0;   // 0, 5 or 6
};

struct DeviceModel {
    static constexpr unsigned kCallLists = answer::kCallLists;
    static constexpr unsigned kCallListSlots = answer::kCallListSlots;

    SimCard card;

    // Activation result (answer 11), in 32-character pieces.
    std::string activationResult;

    // Device texts and values.
    std::string textA = "MERO CDMA 1.0";   // answer 8
    std::string textB = "LM-7120";         // answer 2
    std::string textC = "1.0.42";          // answer 3
    std::string textD = "5550100";         // answer 10
    uint8_t volume = 3;                    // answers 34, 35
    uint8_t ringIndex = 1;                 // answer 200
    std::vector<std::string> emergency = {"911", "112"};  // answer 17
    uint8_t dataCallState = 0;             // request 15
    std::vector<uint8_t> dataCallStates;   // the states of every request 15, oldest first

    // The call (answers 30-33, 38).
    std::string caller;                    // number of the incoming or waiting call
    bool callIncoming = true;              // answer 38 byte 37
    std::string dialled;
    std::string dtmf;
    bool outgoing = false;                 // the call in progress was dialled here
    long long callStart = 0;               // when it was dialled or answered (seconds)
    int ringPolls = 1;                     // status answers a dialled call rings (0: until "connect")
    int ringsLeft = 0;
    std::string refusedNumber;             // request 30 for this number is refused (byte 4 = 3)
    std::vector<std::string> callFrames;   // requests 30-35 as received, in hex

    // Sending messages (answers 95-97).
    uint8_t sendStatus = 0;                // answer 97 byte 11
    uint8_t sentCopies = 2;                // where a sent step's copy is kept: 0 the modem's sent
                                           // box, 1 the card's, 2 nowhere (the PC keeps it)

    // Call lists (answers 180-184): 0 dialled, 1 received, 2 missed. An entry stays until the
    // program confirms it with request 184.
    std::vector<SimCall> callLists[kCallLists] = {std::vector<SimCall>(kCallListSlots),
                                                  std::vector<SimCall>(kCallListSlots),
                                                  std::vector<SimCall>(kCallListSlots)};
};
