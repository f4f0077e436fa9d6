/**
 * @file sms_list.h
 * @brief The message record CSMSMsg and the one list of messages, g_smsList.
 *
 * The list holds the messages read from the modem's memory and from the card (they live as
 * long as the device link), the messages kept on the PC, and those waiting for deferred
 * delivery (storage 3, box 2). Only PC messages (storages 2 and 3) are written to "sms.dat".
 *
 * sms.dat is a framework archive: the message count, then per message storage (byte),
 * box (byte), name, to_number, from_number, time_text, body (strings), priority (byte),
 * read (int32), slot (16-bit), kind (byte), reference (int32) and the 8 bytes of the stamp.
 */
#pragma once

#include <afxcore.h>

#include "data_file.h"
#include "sms_records.h"

using sms::SmsTimeStamp;

/** One short message. */
class CSMSMsg : public CObject {
    DECLARE_SERIAL(CSMSMsg)
public:
    CSMSMsg();
    CSMSMsg(const CSMSMsg& other);
    ~CSMSMsg() override;
    CSMSMsg& operator=(const CSMSMsg& other);

    /** @brief Empty texts and all numbers 0. */
    void Clear();
    /** @brief Writes or reads the message's part of sms.dat. */
    void Serialize(CArchive& ar) override;

    /** @brief The message's addressing record: kind, priority, stamp, to_number first and
     *  from_number second (each cut to 32 characters). */
    sms::SmsRecipientRecord RecipientRecord() const;
    /** @brief Takes kind, priority, stamp and the two numbers from an addressing record. */
    void SetFromRecipientRecord(const sms::SmsRecipientRecord& r);

    /** @brief True for a message kept on the PC (storage 2 or 3). */
    bool IsOnPc() const { return storage == sms::kPc || storage == sms::kPcPending; }
    /** @brief True for a message waiting for deferred delivery (storage 3, box 2). */
    bool IsPending() const { return storage == sms::kPcPending && box == sms::kUnsent; }

    WORD slot;           ///< slot in its modem or card box; a PC message keeps the modem's, else 0
    BYTE storage;        ///< 0 modem, 1 card, 2 PC, 3 PC pending
    BYTE box;            ///< 0 inbox, 1 sent, 2 unsent, 3 spam, 5 voice-mail notices
    CString name;        ///< display name (left empty; the lists look names up)
    CString from_number; ///< the sender's or call-back number
    CString to_number;   ///< the recipient
    CString time_text;   ///< the time as the lists show it
    CString body;        ///< the text; line ends CR LF once received
    BYTE priority;       ///< 0 normal, 1 urgent, 2 emergency, 3 interactive
    int read;            ///< 0 unread, otherwise read
    BYTE kind;           ///< 0 ordinary, non-zero a page, 2 a voice-mail notice
    LONG reference;      ///< tick count when sent or saved to the modem
    SmsTimeStamp stamp;  ///< the time as numbers
};

/**
 * The list of messages. Removing messages through the operations of this class keeps
 * m_pendingList sound; code that changes a message's storage or box rebuilds it with
 * BuildPendingList.
 */
class CSMSList : public CList<CSMSMsg, const CSMSMsg&> {
    typedef CList<CSMSMsg, const CSMSMsg&> Base;

public:
    CSMSList() : Base(10) {}

    /**
     * @brief Replaces the list with the user's sms.dat, then rebuilds the pending list and the
     * unread count. A missing file gives an empty list. A file that cannot be read is moved
     * aside (see CDataFileKeeper); the messages read before the fault stay, and the list saves
     * as a new file. While the last save failed the list is kept as it is (status kept). PC
     * messages filed before the first load are kept after the file's messages.
     */
    DataFileResult Load(const CString& userFolder);
    /**
     * @brief Drops the modem and card messages and writes the rest to sms.dat, by way of a
     * temporary file; when the temporary file cannot be created nothing is dropped. Refused
     * (nothing changed) while the list was not loaded.
     */
    DataFileResult Save();
    bool IsLoaded() const { return m_file.IsLoaded(); }
    /** @brief True while the last save failed: the list holds messages the file lacks. */
    bool LastSaveFailed() const { return m_file.LastSaveFailed(); }
    /** @brief Forgets the user: empties the list and blocks Save until the next Load. */
    void Unload();

    /** @brief Removes every message whose storage is neither 2 nor 3. */
    void PurgeDeviceMessages();
    /** @brief The first message, in list order, with that reference; null when none. */
    POSITION FindByReference(LONG reference) const;
    /** @brief Collects the positions of the pending messages (storage 3, box 2), in list order. */
    void BuildPendingList();
    /** @brief Sets m_unreadCount to the number of messages with box 0 and read 0. */
    void CountUnread();
    /** @brief The first entry of the pending list, or null. Compares no time: the modem
     *  applies each message's deferral. */
    POSITION FirstPending() const;

    /** @brief Removes one message (and its pending-list entry). */
    void RemoveAt(POSITION position);
    /** @brief Removes every message and empties the pending list. */
    void RemoveAll();
    /** @brief Removes the first or the last message (and its pending-list entry). */
    CSMSMsg RemoveHead();
    CSMSMsg RemoveTail();

    /**
     * @brief Writes the count and the messages, or reads them: a message that cannot be read
     * ends the load with an archive exception; those read before it stay in the list.
     */
    void Serialize(CArchive& ar) override;

    CString m_path;                          ///< full path of sms.dat
    CList<POSITION, POSITION> m_pendingList; ///< positions of the pending messages
    int m_pendingCount = 0;                  ///< entries of m_pendingList
    int m_unreadCount = 0;                   ///< unread inbox messages (g_unreadSmsCount)

    /** @brief Counts every removal: a position taken before an unchanged count is still valid. */
    unsigned Removals() const { return m_removals; }

private:
    CDataFileKeeper m_file;
    unsigned m_removals = 0;
};

/** The one list of messages. */
extern CSMSList g_smsList;
/** The unread count the status bar shows: g_smsList's m_unreadCount. */
extern int& g_unreadSmsCount;
