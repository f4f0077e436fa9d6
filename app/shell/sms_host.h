// The message forms' view of the program: the device link g_ioman, the user's SMS settings and
// folder in g_userConfig, and the main window's message page.
#pragma once

/** @brief Gives the message forms the program's host (before the main window). */
void InstallSmsHost();
