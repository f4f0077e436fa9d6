// The Internet form's and the dial-up layer's view of the program: the device link g_ioman and
// its status record, the card and lock state of g_userConfig, the main window's busy state and
// message boxes, and the usage log.
#pragma once

#include "form_internet.h"

/** @brief Gives the Internet form and the dial-up layer the program's hosts (before the main window). */
void InstallInternetHosts();

/**
 * @brief Hands a finished data session to the usage log; false when there is no log to take it.
 * The Log form keeps the usage log (CFormLog::AddInternetLog).
 */
bool AddInternetUsage(uint64_t received, uint64_t sent, time_t since, uint32_t seconds, const std::string &profile);
