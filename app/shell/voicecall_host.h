// The Voice Call form's view of the program: the device link g_ioman and its status record, the
// card, call and lock settings of g_userConfig, the main window's call fields, emergency numbers
// and timers, and the dialogs the form opens.
#pragma once

/** @brief Gives the Voice Call form the program's host (before the main window). */
void InstallVoiceCallHost();
