/**
 * @file csv_commands.h
 * @brief The phone book's CSV commands (export 32774, import 32773) as the phone-book form runs
 *        them: the file dialogs, the column mapping, the messages.
 */
#pragma once

#include "afxwin.h"

#include <functional>

#include "group_ops.h"

/**
 * Asks the user for a file: @p save true for the save dialog (with the overwrite prompt), false
 * for the open dialog. Returns false when the user cancels. Tests replace it.
 */
using CsvPathChooser = std::function<bool(CWnd* owner, bool save, CString& path)>;
/** @brief Sets the chooser; an empty one restores the standard file dialogs. */
void SetCsvPathChooser(CsvPathChooser chooser);

/**
 * @brief Export (command 32774): every contact of g_phoneBook to a file the user picks. A file
 * that cannot be written is told. Does nothing unless the card is ready.
 */
void ExportPhoneBookCsvCommand(CWnd* owner);

/**
 * @brief Import (command 32773): a file the user picks, checked, mapped in the column dialog
 * and taken into g_phoneBook as PC contacts. Groups the import names go to g_phoneBookGroups
 * and, through @p writeGroupName (request 71 by the device link), to the card, so that the next connect keeps them. Rows that
 * could not be taken and files that are no phone book are told. Does nothing unless the card
 * is ready.
 * @return true when the book or the groups changed: the caller refills its list and tree
 */
bool ImportPhoneBookCsvCommand(CWnd* owner, const GroupNameWriter& writeGroupName);
