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

// ---- Main window: menu, toolbar, tray, images --------------------------------------------------
// Menu 128 (IDR_MAINFRAME) is the menu bar; its first three entries are shown and hidden by the
// device's state. Toolbar 300 has one 32x32 image per button in each of the four strips.
#define IDR_TOOLBAR_MAIN            300
#define IDR_TRAY_MENU               296
#define IDB_TOOLBAR_NORMAL          179     // PNG strips, one per button state
#define IDB_TOOLBAR_HOT             180
#define IDB_TOOLBAR_PRESSED         181
#define IDB_TOOLBAR_DISABLED        200
#define IDR_AVI_IDLE                184     // the toolbar's animation while the link is up
#define IDI_DEVICE_READY            142     // tray: modem ready
#define IDI_NO_DEVICE               195     // tray: no modem
#define IDI_DEVICE_ANIM             197     // tray: second frame of the alert animation
#define IDI_MISSED_CALLS            187     // status bar icons
#define IDI_SIGNAL_1                189
#define IDI_SIGNAL_2                190
#define IDI_SIGNAL_3                191
#define IDI_SIGNAL_4                192
#define IDI_UNREAD_SMS              193
#define IDI_NO_SIGNAL               194
#define IDI_NO_DATA                 225
#define IDI_DATA_1                  291
#define IDI_DATA_2                  292
#define IDI_DATA_3                  333

// ---- Tab forms of the main window ---------------------------------------------------------------
#define IDD_FORM_PHONEBOOK          131
#define IDD_FORM_LOG                163
#define IDD_FORM_VOICECALL          164
#define IDD_FORM_SMS                170
#define IDD_FORM_INTERNET           171
#define IDD_FORM_INBOX              174
#define IDD_FORM_SETTINGS           182

// ---- Commands of the main window -----------------------------------------------------------------
// Toolbar buttons (their strings: "description\nlabel").
#define ID_TB_INTERNET              1000
#define ID_TB_VOICECALL             1001
#define ID_TB_SMS                   1002
#define ID_TB_PHONEBOOK             1003
#define ID_TB_LOG                   1004
#define ID_TB_SETTINGS              1006
#define ID_TB_ANIMATION             1008
// Menu entries.
#define ID_MENU_IMPORT_CONTACTS     32773
#define ID_MENU_EXPORT_CONTACTS     32774
#define ID_RESTORE_WINDOW           32795
#define ID_MENU_WEB                 32802
#define ID_MENU_MAIL                32803
#define ID_MENU_CONNECT             32811
#define ID_VIEW_INTERNET            32842
#define ID_VIEW_SMS                 32843
#define ID_VIEW_PHONEBOOK           32844
#define ID_VIEW_LOG                 32845
#define ID_VIEW_SETTINGS            32846
#define ID_VIEW_WEB                 32847
#define ID_VIEW_MAIL                32848
#define ID_VIEW_VOICECALL           32849
#define ID_EMERGENCY_1              32864
#define ID_EMERGENCY_2              32865
#define ID_EMERGENCY_3              32866
#define IDM_ABOUT                   57664
#define IDM_EXIT                    57665
#define IDM_HELP_GUIDE              57670

// ---- Form controls the main window reaches --------------------------------------------------------
#define IDC_LIST                    1030
#define IDC_TABS                    1035
#define IDC_CONNECT                 1066
#define IDC_AUTO_CONNECT            1183
#define IDC_CALLER_LABEL            1080
#define IDC_STATUS_LABEL            1092

// ---- Strings of the main window ---------------------------------------------------------------------
#define IDS_SMS_NOTICE              41      // format: the modem's notice code
#define IDS_USER_CHANGED            108
#define IDS_CARD_GROUP_FAILED       167
#define IDS_PB_DEVICE_NOTICE        20744   // answers 73 and 74 of the modem's phone book

#ifndef IDC_STATIC
#define IDC_STATIC                  (-1)
#endif
