// The busy state of the main window (see busy_state.h).
#include "busy_state.h"

namespace {

const BusyKindInfo kKinds[] = {
    {kBusyGeneric, 168, 30000, false, 173},
    {kBusyConnect, 155, 120000, false, 156},
    {kBusyBookWrite, 169, 30000, false, 174},
    {kBusySmsSave, 170, 30000, false, 175},
    {kBusyBookDelete, 169, 30000, false, 176},
    {kBusySmsDelete, 170, 30000, false, 177},
    {kBusyDial, 171, 120000, true, 0},
    {kBusyHangUp, 172, 30000, false, 0},
};

}  // namespace

const BusyKindInfo& GetBusyKindInfo(int kind)
{
    for (const BusyKindInfo& k : kKinds)
        if (k.kind == kind) return k;
    return kKinds[0];
}

void CBusyState::Begin(int kind)
{
    ++m_count;
    const BusyKindInfo& info = GetBusyKindInfo(kind);
    // Every begin re-arms the time-out, one second more for each open operation.
    m_window.ArmBusyTimer(info.timeoutMs + unsigned(m_count) * 1000u);
    if (m_count == 1) {
        ++m_operation;
        m_kind = kind;
        m_window.OpenProgress(info.textId, kind == kBusyDial, info.timeoutMs);
    }
    m_window.EnableForms(false);
}

void CBusyState::End()
{
    if (m_count > 0) --m_count;
    if (m_count > 0) return;
    if (m_window.HasProgress()) {
        m_window.CloseProgress();
        m_window.KillBusyTimer();
    }
    if (m_kind == kBusyConnect || m_pollAfterLateEnd) {
        m_pollAfterLateEnd = false;
        if (!m_window.IsStatusPollRunning()) m_window.StartStatusPoll();
    }
    m_kind = kBusyNone;
    m_window.EnableForms(true);
}

void CBusyState::OnTimeout()
{
    const BusyKindInfo& info = GetBusyKindInfo(m_kind);
    if (m_kind != kBusyNone && info.timeoutMessageId != 0) m_window.ShowTimeoutMessage(info.timeoutMessageId);
    // The answer that ends the start-up connection may still come; the status poll must start then.
    if (m_kind == kBusyConnect && !m_window.IsStatusPollRunning()) m_pollAfterLateEnd = true;
    ToIdle();
}

void CBusyState::Cancel()
{
    // Only the wait ends: requests already queued to the device link stay queued and go out.

    if (m_kind == kBusyDial) m_window.HangUpDataConnection();
    m_count = 0;
    m_kind = kBusyNone;
    m_window.EnableForms(true);
    if (m_window.HasProgress()) {
        m_window.CloseProgress();
        m_window.KillBusyTimer();
    }
}

bool CBusyState::CancelOperation(unsigned operation)
{
    if (operation != m_operation || m_kind == kBusyNone)
        return false;
    Cancel();
    return true;
}

void CBusyState::Reset()
{
    m_pollAfterLateEnd = false;
    m_window.KillBusyTimer();
    // Only an operation whose dialog is shown gives the forms back; otherwise they stay as they
    // are (with the link gone they are out of use).
    const bool shown = m_window.HasProgress();
    if (shown) m_window.CloseProgress();
    m_kind = kBusyNone;
    m_count = 0;
    if (shown) m_window.EnableForms(true);
}

void CBusyState::ToIdle()
{
    if (m_window.HasProgress()) m_window.CloseProgress();
    m_kind = kBusyNone;
    m_count = 0;
    m_window.EnableForms(true);
}
