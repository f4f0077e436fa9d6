// CUserConfig: the settings the modem keeps (start-up queries, option and lock items) and the
// colour scheme.
#include "user_config.h"

#include "proto_requests.h"

namespace {

// Modem option items of the call options, in the order they are compared.
struct CallItem {
    BYTE bit;
    uint8_t item;
};
// Bits 0x08 to 0x20 map to items 0 to 2, but 0x40 maps to item 4, because item 3 belongs to the
// general options; the item number can't be computed from the bit position.
const CallItem kCallItems[] = {{0x08, 0}, {0x10, 1}, {0x20, 2}, {0x40, 4}};

const uint8_t kGeneralModemItem = 3;   // userOption 0x08
const int kLockItems = 7;              // lock bits 0x01 .. 0x40

}  // namespace

// Queues the queries in a fixed order through the host; without a host only the watchdog flag is
// set. The requests guarded by cardReady are left out when the card is not ready.
void CUserConfig::SendStartupQueries(bool cardReady)
{
    m_fastWatchdog = 1;
    if (m_host) {
        auto send = [this](const PacketBytes& p) { m_host->QueueRequest(p); };
        for (uint8_t item = 0; item <= 4; ++item) send(MakeFeatureOptionQuery(item));
        send(MakeHeaderOnly(105));
        for (uint8_t item = 0; item <= 5; ++item) send(MakeLockOptionQuery(item));
        for (uint8_t group = 1; group <= 19; ++group) send(MakeReadCardGroupName(group));
        if (cardReady) {
            send(MakeHeaderOnly(62));
            send(MakeHeaderOnly(63));
        }
        send(MakeHeaderOnly(61));
        if (cardReady) send(MakeBoxRequest(92, 0));
        for (uint8_t box : {1, 2, 0}) send(MakeBoxRequest(91, box));
        if (cardReady) send(MakeBoxRequest(93, 0));
        for (uint8_t list = 0; list <= 2; ++list) send(MakeCallListCount(list));
        send(MakeHeaderOnly(17));
        send(MakeHeaderOnly(4));
    }
    if (m_host && m_host->HasMainWindow() && m_general.LastConnProfile[0])
        m_host->SelectProfile(m_general.LastConnProfile);
}

// XOR finds the changed bits, so only those items are queued. Going from 0x18 to 0x30 gives 0x28:
// item 0 is sent as 0 and item 2 as 1, while the unchanged 0x10 sends nothing.
void CUserConfig::ApplyCallOptions(const CallSettings& newSettings)
{
    if (newSettings.Option != m_call.Option && m_host) {
        for (const CallItem& c : kCallItems) {
            if ((newSettings.Option ^ m_call.Option) & c.bit)
                m_host->QueueRequest(MakeSetFeatureOption(c.item, (newSettings.Option & c.bit) ? 1 : 0));
        }
    }
    // Must come after the comparison, which needs the old value; the settings are kept even
    // without a host.
    m_call = newSettings;
}

void CUserConfig::ApplyGeneralOptions(const GeneralSettings& newSettings)
{
    if (((newSettings.userOption ^ m_general.userOption) & 0x08) && m_host)
        m_host->QueueRequest(MakeSetFeatureOption(kGeneralModemItem, (newSettings.userOption & 0x08) ? 1 : 0));
    if ((newSettings.globalOption ^ m_general.globalOption) & 0x02)
        SetAutoStart((newSettings.globalOption & 0x02) != 0);
    if (newSettings.Color_idx != m_general.Color_idx) ApplySkinColor(newSettings.Color_idx);
    // Replaced last, since the three checks above compare against the old settings.
    m_general = newSettings;
}

// Unlike the call options, this sends all seven items whether changed or not: Option 0x05 sends 1
// for items 0 and 2 and 0 for the rest.
void CUserConfig::ApplyLockOptions(const LockSettings& newSettings)
{
    if (m_host) {
        for (int item = 0; item < kLockItems; ++item)
            m_host->QueueRequest(MakeSetLockOption(uint8_t(item), (newSettings.Option >> item) & 1));
    }
    m_lock = newSettings;
}

// Indexes are 1-based: 2 yields -14, 40, -24. Outside 1 to 4 the outputs stay untouched, so
// callers must check the result.
bool CUserConfig::SkinColorShift(int index, int& red, int& green, int& blue)
{
    static const int kShifts[4][3] = {{53, 11, -24}, {-14, 40, -24}, {-14, -24, -24}, {-6, -1, 44}};
    if (index < 1 || index > 4) return false;
    red = kShifts[index - 1][0];
    green = kShifts[index - 1][1];
    blue = kShifts[index - 1][2];
    return true;
}

void CUserConfig::ApplySkinColor(int index)
{
    // The host replaces the skin's colour filters (index 0 and unknown indexes clear them).
    if (m_host) m_host->ApplySkinColor(index);
}
