// The compose page's rules and the state of a send.
#include "sms_send.h"

#include <algorithm>
#include <cstdlib>

#include "person.h"
#include "sms_records.h"

namespace smssend {

CString NumberOfLine(const CString& line)
{
    // Only the blank character separates words: "  0170123 (Ann )" gives "0170123", and a line of
    // nothing but blanks gives an empty string, which callers treat as no recipient.
    CString trimmed = line;
    trimmed.TrimLeft(" ");
    return trimmed.SpanExcluding(" ");
}

bool ApplyPlusRule(const CString& number, bool modemTakesPlus, const CString& intlPrefix, CString* out)
{
    *out = number;
    // A number without a leading "+" passes unchanged, even when a "+" stands further in.
    if (number.IsEmpty() || number[0] != '+')
        return true;
    if (modemTakesPlus)
        return number.Find('+', 1) < 0;
    *out = intlPrefix + number.Mid(1);
    // With prefix "00", "+49123" becomes "0049123". The search covers the prefix too, so a prefix
    // that itself holds a "+" rejects the number. The out text is already written when this
    // returns false.
    return out->Find('+') < 0;
}

bool PrepareNumber(const CString& number, bool modemTakesPlus, const CString& intlPrefix, CString* out)
{
    // The work is done on a local, so the caller's string stays untouched on rejection. The length
    // is checked after the prefix went in: "+" and 31 digits are 32 characters, but with "00" they
    // become 33 and are rejected.
    CString prepared;
    if (!ApplyPlusRule(number, modemTakesPlus, intlPrefix, &prepared) || prepared.GetLength() > kRecipientLimit)
        return false;
    *out = prepared;
    return true;
}

int PartCount(int length)
{
    // Rounds up in integer arithmetic: 160 gives 319 / 160 = 1, 161 gives 320 / 160 = 2. Length 0
    // gives 0, which the next line raises to 1 so that an empty message still has a step.
    const int parts = (length + kPartLength - 1) / kPartLength;
    return parts > 0 ? parts : 1;
}

CString PartText(const CString& body, int part, int parts)
{
    // For a body of 350 characters in 3 parts, the parts start at 0, 160 and 320. The last one
    // takes whatever is left, which is at most 160 characters only if parts came from PartCount
    // for this same body.
    const int from = (part - 1) * kPartLength;
    if (from >= body.GetLength())
        return CString();
    return part == parts ? body.Mid(from) : body.Mid(from, kPartLength);
}

CString JoinNumbers(const std::vector<CString>& lines)
{
    CString joined;
    for (const CString& line : lines) {
        const CString number = NumberOfLine(line);
        if (number.IsEmpty())
            continue;
        if (!joined.IsEmpty())
            joined += ';';
        joined += number;
    }
    return joined;
}

std::vector<CString> SplitNumbers(const CString& numbers)
{
    std::vector<CString> parts;
    int start = 0;
    // A start equal to the length is allowed, for a list that ends in ";". "1;;2;" yields "1", an
    // empty part, "2" and an empty part; the empty ones are dropped.
    while (start >= 0 && start <= numbers.GetLength()) {
        const int end = numbers.Find(';', start);
        const CString part = end < 0 ? numbers.Mid(start) : numbers.Mid(start, end - start);
        if (!part.IsEmpty())
            parts.push_back(part);
        if (end < 0)
            break;
        start = end + 1;
    }
    return parts;
}

CString CounterText(int length)
{
    CString text;
    text.Format("%d/%d", length, kPartLength);
    return text;
}

CString MatchSearchText(const CString& typed)
{
    CString search = typed;
    if (search.GetLength() > 2 && search[0] == '+')
        search = search.Mid(3);
    return search.GetLength() < 4 ? CString() : search;
}

std::vector<RecipientMatch> FindMatches(const CPersonList& book, const CString& search)
{
    std::vector<RecipientMatch> matches;
    if (search.IsEmpty())
        return matches;
    int index = 0;
    // The index advances for every contact, matching or not, because it has to stay the contact's
    // position in the book.
    for (POSITION pos = book.GetHeadPosition(); pos != nullptr; ++index) {
        const CPerson& person = book.GetNext(pos);
        for (const CString* field : {&person.m_mobile, &person.m_home, &person.m_office}) {
            CString number = *field;
            // Dashes are removed from a copy of the stored number, not from the search text, so a
            // search typed with a dash finds nothing.
            number.Remove('-');
            if (number.IsEmpty() || number.Find(search) < 0)
                continue;
            RecipientMatch m;
            m.text = number + " (" + person.m_name + " )";
            m.contactIndex = index;
            matches.push_back(m);
        }
    }
    return matches;
}

CString RecipientToAdd(const CString& typed, const CString& highlightedMatch)
{
    if (!highlightedMatch.IsEmpty())
        return MatchToRecipientLine(highlightedMatch);
    CString line = typed;
    line.Trim();
    return line;
}

CString MatchToRecipientLine(const CString& matchText)
{
    const int blank = matchText.Find(' ');
    CString number = blank < 0 ? matchText : matchText.Left(blank);
    number.Remove('-');
    // Only the number word loses its dashes: "0170-123 (Ann-Marie )" becomes "0170123 (Ann-Marie
    // )", the name staying as it was.
    return blank < 0 ? number : number + matchText.Mid(blank);
}

} // namespace smssend

// ---------------------------------------------------------------------------------------------
// CSmsSend

CSmsSend::Start CSmsSend::Begin(const SmsSendOrder& order, CString* badLine)
{
    // Up to the check for an empty list no member is changed, so a Begin turned down there leaves
    // the previous send's state and its pending outcome intact.
    if (!IsReady())
        return Start::NotReady;
    std::vector<CString> lines;
    std::vector<CString> numbers;
    for (const CString& line : order.lines) {
        const CString word = smssend::NumberOfLine(line);
        if (word.IsEmpty())
            continue;   // a blank line is no recipient
        CString number;
        // Every recipient is checked before anything goes out, so that a bad number further down
        // the list cannot stop a send half-way.
        if (!smssend::PrepareNumber(word, order.modemTakesPlus, order.intlPrefix, &number)) {
            if (badLine != nullptr)
                *badLine = line;
            return Start::InvalidNumber;
        }
        // Both lists grow together, so one recipient index serves the line as shown and the
        // prepared number.
        lines.push_back(line);
        numbers.push_back(number);
    }
    if (lines.empty())
        return Start::NoRecipient;

    // A stopped step may still report; its copy is kept for that.
    if (m_state == State::Stopped && m_reference != 0) {
        // This has to happen before QueueStep, which overwrites both m_reference and m_sent. There
        // is room for one such step: a later one replaces it.
        m_lateReference = m_reference;
        m_lateCopy = m_sent;
    }
    m_order = order;
    m_order.lines = lines;
    m_numbers = numbers;
    m_parts = smssend::PartCount(order.body.GetLength());
    m_total = m_parts * static_cast<int>(lines.size());
    m_part = 1;
    m_recipientIndex = 0;
    m_done = 0;
    m_lastSent = false;
    // QueueStep has already set Running and cleared m_ready when it fails, so both are put back
    // here; otherwise the next Begin would be turned down.
    if (!QueueStep()) {
        m_state = State::Idle;
        m_reference = 0;
        m_ready = true;
        return Start::QueueFailed;
    }
    return Start::Started;
}

bool CSmsSend::QueueStep()
{
    m_reference = m_ticks();
    if (m_reference == 0 || m_reference == m_lateReference)
        ++m_reference;   // 0 stands for "no step"; a new step never shares a stopped one's name
    m_step = (m_recipientIndex + 1) * m_part;
    const CString& number = m_numbers[static_cast<size_t>(m_recipientIndex)];
    const CString text = smssend::PartText(m_order.body, m_part, m_parts);

    sms::SmsSendHeader header;
    header.step = static_cast<uint16_t>(m_step);
    header.total = static_cast<uint16_t>(m_total);
    header.reference = m_reference;
    header.options = {1, 0, m_order.option3};
    header.record.priority = m_order.priority;
    if (!m_order.deferText.IsEmpty()) {
        // The text is read as decimal, so "08" gives 8.
        header.record.stamp.second = static_cast<uint8_t>(std::atoi(m_order.deferText));
        header.record.stamp.extra = 1;
    }
    header.record.first = number.str();
    // An overlong call-back number is cut to the field, whereas an overlong recipient number is
    // rejected in PrepareNumber. The stored copy keeps the call-back number uncut.
    header.record.second = m_order.callback.Left(smssend::kRecipientLimit).str();

    sms::SmsSendBody part;
    part.step = header.step;
    part.total = header.total;
    part.reference = m_reference;
    part.text = text.str();

    // The copy is made now, while the step's data are at hand. OnResult later overwrites its box,
    // slot and storage with what the modem reports.
    m_sent.Clear();
    m_sent.box = sms::kSent;
    m_sent.to_number = number;
    m_sent.from_number = m_order.callback;
    m_sent.time_text = m_order.clockText;
    m_sent.body = text;
    m_sent.priority = m_order.priority;
    m_sent.read = 1;
    m_sent.reference = static_cast<LONG>(m_reference);
    m_sent.storage = m_order.saveLocation;

    m_ready = false;
    m_state = State::Running;
    // The body goes only behind its header: a header the link refused sends nothing.
    return m_queue(sms::BuildSendHeader(header)) && m_queue(sms::BuildSendBody(part));
}

bool CSmsSend::OnAck(uint32_t reference, int status)
{
    // Acknowledgements of a stopped or earlier step end here, so they can neither change m_ready
    // nor cancel the step in flight.
    if (reference != m_reference || m_state != State::Running)
        return false;
    if (status == 0) {
        m_ready = true;
        return false;
    }
    // m_reference is kept, so that OnResult still recognises an outcome of the stopped step.
    m_state = State::Stopped;
    // Its answer makes the road ready again; a cancel the link refused has no answer to wait for.
    m_ready = !m_queue(MakePacket(kReqCancelSms, sms::kBareRequestSize));
    return true;
}

CSmsSend::Outcome CSmsSend::OnResult(uint32_t reference, int slot, int storage, int box, bool sent,
                                     CSMSList& list, POSITION* stored)
{
    CSMSMsg* copy = nullptr;
    // Stopped counts as well as Running: a cancelled or timed-out step may still have gone out,
    // and its copy has to be stored.
    if (reference != 0 && reference == m_reference && m_state != State::Idle)
        copy = &m_sent;
    else if (reference != 0 && reference == m_lateReference)
        copy = &m_lateCopy;
    if (copy == nullptr)
        return Outcome::Ignored;

    copy->box = sent ? static_cast<BYTE>(box) : static_cast<BYTE>(sms::kUnsent);
    copy->slot = static_cast<WORD>(slot);
    copy->storage = static_cast<BYTE>(storage);
    const POSITION pos = list.AddTail(*copy);
    if (stored != nullptr)
        *stored = pos;

    // Only the late reference is cleared, so a repeat of this outcome is ignored, while the state
    // and counters of the current send stay as they are.
    if (copy == &m_lateCopy) {
        m_lateReference = 0;
        return Outcome::Late;
    }
    // Cleared before anything else follows, so the same outcome arriving twice finds no match.
    m_reference = 0;
    m_ready = true;
    m_lastSent = sent;
    // A step reported as not sent counts as finished too, and the send goes on with the next one.
    ++m_done;
    if (m_state == State::Stopped) {
        m_state = State::Idle;
        return Outcome::Stored;
    }
    // Parts run inside recipients: with 2 parts and 2 recipients, the first gets parts 1 and 2
    // before the second gets part 1. After the last step the index equals the number of lines,
    // which leaves CurrentLine and Unfinished empty.
    if (++m_part > m_parts) {
        m_part = 1;
        if (++m_recipientIndex >= static_cast<int>(m_order.lines.size())) {
            m_state = State::Idle;
            return Outcome::Ended;
        }
    }
    if (!QueueStep()) {
        // The link went away between steps: nothing of this step reached the modem.
        m_state = State::Stopped;
        m_reference = 0;
        m_ready = true;
        return Outcome::Stored;
    }
    return Outcome::NextStep;
}

void CSmsSend::Cancel()
{
    // Without a running step there is nothing to cancel, and a second call queues no second
    // request.
    if (m_state != State::Running)
        return;
    m_state = State::Stopped;
    m_ready = !m_queue(MakePacket(kReqCancelSms, sms::kBareRequestSize));
}

void CSmsSend::TimeOut()
{
    // m_ready keeps its value, so a step already acknowledged leaves the road open for a new
    // Begin. The reference stays for a late outcome.
    if (m_state == State::Running)
        m_state = State::Stopped;
}

void CSmsSend::OnCancelResult()
{
    // The state is left alone: Begin needs only that it is not Running, and it moves a still
    // pending reference to the late slot.
    m_ready = true;
}

void CSmsSend::OnLinkDown()
{
    // With both references at 0 no later outcome can match. The order and the recipient index
    // stay, so Unfinished can still name the lines that remain.
    m_state = State::Idle;
    m_reference = 0;
    m_lateReference = 0;
    m_ready = true;
}

CString CSmsSend::CurrentLine() const
{
    const size_t i = static_cast<size_t>(m_recipientIndex);
    return i < m_order.lines.size() ? m_order.lines[i] : CString();
}

std::vector<CString> CSmsSend::Unfinished() const
{
    std::vector<CString> rest;
    // A recipient who already got some of the parts is listed too, as a line stands for the whole
    // message.
    for (size_t i = static_cast<size_t>(m_recipientIndex); i < m_order.lines.size(); ++i)
        rest.push_back(m_order.lines[i]);
    return rest;
}
