// The main window's services to the message compose form (see ISmsFormHost in form_sms.h).
#pragma once

class CMainFrame;

/** @brief Gives the compose form the main window's link, settings and inbox; called once the
 *  main window exists. A second main window replaces the first. */
void InstallSmsFormHost(CMainFrame* pFrame);
/** @brief The main window goes away: the compose form is left without a host. */
void RemoveSmsFormHost(CMainFrame* pFrame);
