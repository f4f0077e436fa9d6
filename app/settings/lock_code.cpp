// The lock code: which actions it guards, the prompt before them, and lifting the locked state.
#include "user_config.h"

#include <cstring>

#include "lock_dialogs.h"
#include "resource.h"

namespace {

const int kLockCodeChars = 4;
const BYTE kLockedBit = 0x01;

// The Option bits that make an action of this type ask; 0xFF: it always asks.
BYTE GuardBits(int type)
{
    switch (type) {
    case CUserConfig::kLockAll: return 0x01;
    case CUserConfig::kLockData: return 0x02;
    case CUserConfig::kLockOutgoing: return 0x04;
    case CUserConfig::kLockInternational: return 0x08 | 0x04;   // any outgoing-call lock
    case CUserConfig::kLockAnswer: return 0x10;
    case CUserConfig::kLockMessages: return 0x20;
    default: return 0xFF;
    }
}

void StoreCode(LockSettings &lock, const CString &code)
{
    std::memset(lock.code, 0, sizeof lock.code);
    std::strncpy(lock.code, code, kLockCodeChars);
}

}  // namespace

bool CUserConfig::CheckLockCode(int type, CWnd *parent)
{
    // The Lock page was just accepted with the locked state on: the next action stays locked.
    if (m_skipLockPromptOnce) {
        m_skipLockPromptOnce = 0;
        return false;
    }
    const BYTE bits = GuardBits(type);
    if (bits != 0xFF && (m_lock.Option & bits) == 0)
        return true;
    if (m_lock.code[0] == '\0')
        StoreCode(m_lock, GetDefaultLockCode());

    // With the link up the modem keeps the lock, so the entry is taken and compared here
    // (one wrong entry refuses); with the link down the prompt checks it, three tries.
    const bool linkUp = m_host != nullptr && m_host->IsLinkUp();
    CPasscheck dlg(parent);
    dlg.caption.LoadString(IDS_LOCK_CAPTION);
    dlg.text.LoadString(IDS_LOCK_TEXT);
    dlg.acceptMode = linkUp ? 1 : 0;
    if (!linkUp)
        dlg.code = m_lock.code;
    if (dlg.DoModal() != IDOK)
        return false;

    const CString entry = dlg.code.Left(kLockCodeChars);
    if (linkUp && entry != m_lock.code) {
        PromptMessage(IDS_LOCK_REFUSED);
        return false;
    }
    if (m_lock.Option & kLockedBit) {
        LockSettings unlocked = m_lock;
        unlocked.Option &= static_cast<BYTE>(~kLockedBit);
        m_lockChanged = 1;
        ApplyLockOptions(unlocked);
    }
    StoreCode(m_lock, entry);
    return true;
}

int CUserConfig::OutgoingCallLockType(const char *number) const
{
    if (number == nullptr)
        return kLockOutgoing;
    if (number[0] == '+')
        return kLockInternational;
    // The prefix the user dials abroad with, as the call settings keep it (the one that also
    // replaces a leading "+").
    const size_t prefix = strnlen(m_call.intcall_code, sizeof m_call.intcall_code);
    if (prefix > 0 && std::strncmp(number, m_call.intcall_code, prefix) == 0)
        return kLockInternational;
    return kLockOutgoing;
}
