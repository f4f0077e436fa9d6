// Message boxes with the language library's button texts, and closing the program's dialogs.
#pragma once

#include "afxwin.h"

/**
 * @brief Shows a message box (caption: the application's name) whose buttons carry the language
 * library's texts; returns the button pressed. Any thread may call it.
 */
int ShowMessage(LPCTSTR lpszText, UINT nFlags = MB_OK);
/** @brief The same with a string of the language library's string table. */
int ShowMessage(UINT nIDPrompt, UINT nFlags = MB_OK);

/** @brief The hook that relabels the buttons of the box being activated, then removes itself. */
LRESULT CALLBACK MsgBoxHookProc(int nCode, WPARAM wParam, LPARAM lParam);

/**
 * @brief Ends, as cancelled, every open dialog of the program with one of the known captions
 * (before a device-driven prompt replaces them).
 */
void CloseAppDialogs();

/** @brief The captions CloseAppDialogs looks for, in order (null-terminated list). */
extern const char *const g_appDialogCaptions[];
