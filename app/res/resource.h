// Resource ids of the language resource library (DEFRES.KVX and the per-language libraries).
// Shared by the library's scripts and the program. Keep ids grouped by kind and in order; a new
// form or dialog adds its block here and its resources in a file of its own included by defres.rc.
#pragma once

// ---- Main window ------------------------------------------------------------------------------
#define IDR_MAINFRAME               128     // frame icon; string: tray tooltip

// ---- Dialog templates -------------------------------------------------------------------------
#define IDD_ABOUTBOX                100

// ---- Controls ---------------------------------------------------------------------------------
#define IDC_ABOUT_TECH_LINK         1098    // technical support link
#define IDC_ABOUT_CUSTOMER_NAME     1099    // caption of the support link
#define IDC_ABOUT_OPERATOR_LINK     1228    // operator's service link

// ---- Strings ----------------------------------------------------------------------------------
// Button texts of message boxes, by button id 1 (OK) to 7 (No).
#define IDS_BUTTON_OK               182
#define IDS_BUTTON_CANCEL           183
#define IDS_BUTTON_ABORT            184
#define IDS_BUTTON_RETRY            185
#define IDS_BUTTON_IGNORE           186
#define IDS_BUTTON_YES              187
#define IDS_BUTTON_NO               188

#ifndef IDC_STATIC
#define IDC_STATIC                  (-1)
#endif
