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

// ---- Strings of the user profile -------------------------------------------------------------------
#define IDS_DEFAULT_GROUP           106     // the name of phone-book group 0
#define IDS_PHONEBOOK_UNREADABLE    103     // pbook.dat could not be read (details follow)

// ---- Lock code and card PIN prompts ------------------------------------------------------------
#define IDD_CHANGE_LOCKCODE         203
#define IDD_PASSCHECK               277
#define IDD_UNBLOCK_PIN             337
#define IDD_VERIFY_PIN              338
#define IDC_LOCK_CODE               1168    // the lock code typed
#define IDC_LOCK_TEXT               1169
#define IDC_LOCK_CURRENT            1174    // change of the lock code: current, new, repetition
#define IDC_LOCK_NEW                1175
#define IDC_LOCK_REPEAT             1176
#define IDC_UNBLOCK_PUK             1196
#define IDC_UNBLOCK_NEW_PIN         1175
#define IDC_UNBLOCK_REPEAT          1197    // the new PIN once more
#define IDC_VERIFY_PIN              1199
#define IDS_LOCK_WRONG              47      // wrong code, the prompt checks it (link down)
#define IDS_LOCK_CAPTION            48      // "Lock code": the prompt's caption, found by that text
#define IDS_LOCK_TEXT               49
#define IDS_LOCK_CURRENT_WRONG      81
#define IDS_LOCK_REPEAT_DIFFERS     82
#define IDS_LOCK_REFUSED            151     // wrong code, checked after the prompt (link up)
#define IDS_LOCK_TOO_SHORT          190

// ---- Busy state: progress dialog and its texts; the start-up handshake --------------------------
#define IDD_PROGRESS                331
#define IDC_PROGRESS_TEXT           1007
#define IDC_PROGRESS_BAR            1185
#define IDS_BUSY_DEFAULT            154     // every dialog text starts as this
#define IDS_BUSY_CONNECT            155     // kind 0x2000, and its time-out message 156
#define IDS_BUSY_CONNECT_TIMEOUT    156
#define IDS_HANDSHAKE_REFUSED       163     // the modem refused the device-access handshake
#define IDS_BUSY_GENERIC            168     // kind 0x1000
#define IDS_BUSY_BOOK               169     // kinds 0x3000 and 0x5000
#define IDS_BUSY_SMS                170     // kinds 0x4000 and 0x6000
#define IDS_BUSY_DIAL               171     // kind 0x7000
#define IDS_BUSY_HANGUP             172     // kind 0x7100
#define IDS_BUSY_GENERIC_TIMEOUT    173     // time-out messages of the kinds 0x1000, 0x3000 to 0x6000
#define IDS_BUSY_BOOK_WRITE_TIMEOUT 174
#define IDS_BUSY_SMS_SAVE_TIMEOUT   175
#define IDS_BUSY_BOOK_DELETE_TIMEOUT 176
#define IDS_BUSY_SMS_DELETE_TIMEOUT 177

// ---- Settings sheet: its pages and texts -----------------------------------------------------------
#define IDD_SETTINGS_CARD           166
#define IDD_SETTINGS_LOCK           167
#define IDD_SETTINGS_GENERAL        175
#define IDD_SETTINGS_CALL           176
#define IDD_SETTINGS_SMS            177
#define IDD_SETTINGS_INFO           341
#define IDS_SETTINGS_CAPTION        36      // "Settings": the sheet is found by this caption
#define IDS_RING_TUNE_1             67      // 67-76: the built-in tunes 1-10
#define IDS_RING_FILE               77
#define IDS_RING_FILTER             78
#define IDS_SPAM_FULL               83
#define IDS_SPAM_NUMBER_LONG        84
#define IDS_SPAM_NUMBER_CHARS       85
#define IDS_SPAM_WORD_LONG          86
#define IDS_USER_SWITCH_ASK         109
#define IDS_MODEM_RING_1            203     // 203-207: the modem's rings

// ---- Internet form: connection profiles, the profile dialog and the dial-up texts --------------------
#define IDD_NETWORK_PROFILE         165
#define IDM_PROFILE_MENU            311
#define IDC_PROFILE_NAME            1107
#define IDC_PROFILE_NUMBER          1104
#define IDC_PROFILE_USER            1105
#define IDC_PROFILE_PASSWORD        1106
#define IDC_PROFILE_ADD             1020
#define IDC_PROFILE_DELETE          1024
#define IDC_PROFILE_EDIT            1027
#define IDC_INTERNET_STATUS         1218
#define IDS_PROFILE_NAME_MISSING    45
#define IDS_PROFILE_NUMBER_MISSING  46
#define IDS_PROFILE_COLUMN_NAME     89
#define IDS_PROFILE_COLUMN_USER     90
#define IDS_PROFILE_COLUMN_NUMBER   91
#define IDS_DISCONNECT              92
#define IDS_CONNECT                 93
#define IDS_DIAL_FAILED             100
#define IDS_DISCONNECTED            143
#define IDS_NO_MODEM_DEVICE         144
#define IDS_ENTRY_FAILED            145
#define IDS_CONFIRM_DELETE          189   // asked before profiles, log entries or contacts are deleted
#define IDS_PROFILE_IN_USE          200

#ifndef IDC_STATIC
#define IDC_STATIC                  (-1)
#endif

// ---- Log form (IDD_FORM_LOG) and call-history dialog ------------------------------------------
#define IDD_CALL_HISTORY            173
#define IDC_LOG_SEARCH_EDIT         1019
#define IDC_LOG_DELETE_ONE          1024    // call-history dialog: delete
#define IDC_LOG_SEARCH              1026
#define IDC_LOG_DIAL                1017
#define IDC_LOG_SEND_SMS            1022
#define IDC_LOG_DELETE              1037
#define IDC_LOG_DELETE_ALL          1038
#define IDC_LOG_PREV_MONTH          1039
#define IDC_LOG_NEXT_MONTH          1040
#define IDC_LOG_SAVE_EXPORT         1051    // "Save" on call tabs, "Export" on the data-usage tab
#define IDC_LOG_SUMMARY             1205
#define IDC_LOG_DISCLAIMER          1227
#define IDS_LOG_TAB_ALL             1
#define IDS_LOG_TAB_DIALLED         2
#define IDS_LOG_TAB_RECEIVED        3
#define IDS_LOG_TAB_MISSED          4
#define IDS_LOG_COL_DATE            6
#define IDS_LOG_COL_PARTY           7
#define IDS_LOG_COL_LENGTH          8
#define IDS_LOG_TAB_USAGE           98
#define IDS_LOG_CSV_FILTER          105
#define IDS_LOG_COL_USAGE           198
#define IDS_LOG_DATA_CALL_ON        201
#define IDR_LOG_MENU                178     // context menu of a call row
#define IDC_LOG_SAVE_NUMBER         1020    // ... its item that saves the number to the phone book
#define IDB_CALL_KINDS              224     // 16-pixel images: all, dialled, received, missed, data, row
#define IDB_MENU_SAVE_NUMBER        237     // images of the context menu's items
#define IDB_MENU_DELETE             239
#define IDB_MENU_SEND_SMS           251

// ---- Phone book: copy and move, groups, search dialog, CSV exchange -----------------------------
#define IDD_PB_CSV_FIELDS           160     // column-mapping dialog of the CSV import
#define IDC_PB_FIELD_NAME           1037    // ... its nine combo boxes, 1037-1045 in field order
#define IDC_PB_FIELD_GROUP          1038
#define IDC_PB_FIELD_MOBILE         1039
#define IDC_PB_FIELD_HOME           1040
#define IDC_PB_FIELD_OFFICE         1041
#define IDC_PB_FIELD_NUMBER4        1042
#define IDC_PB_FIELD_TEXT1          1043
#define IDC_PB_FIELD_TEXT2          1044
#define IDC_PB_FIELD_MEMO           1045
#define IDS_PB_CSV_FILTER           105     // the same text as the Log's CSV filter
#define IDS_PB_CSV_HEADER           129     // the header line of a phone-book CSV file
#define ID_PB_IMPORT_CSV            32773
#define ID_PB_EXPORT_CSV            32774
#define IDD_PB_SEARCH               172     // search dialog
#define IDC_PB_SEARCH_FIELD_BOX     1018
#define IDC_PB_SEARCH_TEXT_EDIT     1019
#define IDC_PB_SEARCH_GO            1026
#define IDC_PB_SEARCH_LIST          1030
#define IDC_PB_SEARCH_COUNT         1092
#define IDS_PB_COL_GROUP            18
#define IDS_PB_NO_RECIPIENT_NUMBER  104     // the form's text of the same id
#define IDS_PB_NO_NUMBER            196
#define IDB_PB_STORAGE              310     // the storage images of the contact lists (by storage)
#define IDB_PB_TABS                 260     // the phone-book form's tab images: all, PC, modem, card
#define ID_PB_PICK_MOBILE           32822   // number menus: a call (voice) ...
#define ID_PB_PICK_HOME             32823
#define ID_PB_PICK_OFFICE           32824
#define ID_PB_ADD_MOBILE            32881   // ... and a message's recipients
#define ID_PB_ADD_HOME              32882
#define ID_PB_ADD_OFFICE            32883
#define IDD_PB_SELECT_NUM           339     // field choice of a card contact's number
#define IDC_PB_SELECT_MOBILE        1031
#define IDC_PB_SELECT_HOME          1032
#define IDC_PB_SELECT_OFFICE        1033

// ---- Commands, device arrival and shut-down ------------------------------------------------------
#define IDS_MENU_CONNECT            42      // the connect command's text without a connection
#define IDS_MENU_DISCONNECT         43      // ... with one
#define IDS_HANGUP_ASK              44      // before a data connection is hung up
#define IDS_EXIT_ASK                158     // the exit question
#define IDS_END_CALL_ASK            208     // before a voice call is ended
#define IDD_EXIT                    353     // the exit dialog
#define IDC_EXIT_POWER_DOWN         1052    // its check box: power the modem down
// ---- Messages: inbox form (IDD_FORM_INBOX), reception and the compose form's pickers ----------
#define IDD_EMOTICONS               186
#define IDD_SPECIAL_CHARS           208
#define IDD_TEMPLATES               314
#define IDC_INBOX_PREVIEW           1019
#define IDC_INBOX_COUNT             1092
#define IDC_INBOX_CALL_BACK         1017
#define IDC_INBOX_SAVE_NUMBER       1020
#define IDC_INBOX_EDIT              1027
#define IDC_INBOX_DELETE            1037
#define IDC_INBOX_REPLY             1068
#define IDC_INBOX_FORWARD           1069
#define IDC_INBOX_MARK_UNREAD       1070
#define IDC_INBOX_RESEND            1101
#define IDC_INBOX_RESTORE           1102
// The inbox's context menu (five submenus, tabs 1-5); its move and copy commands share the ids
// of the phone book's.
#define IDR_INBOX_MENU              162
#define ID_INBOX_COPY_PC            ID_PB_COPY_PC
#define ID_INBOX_COPY_DEVICE        ID_PB_COPY_DEVICE
#define ID_INBOX_COPY_CARD          ID_PB_COPY_CARD
#define ID_INBOX_MOVE_PC            ID_PB_MOVE_PC
#define ID_INBOX_MOVE_DEVICE        ID_PB_MOVE_DEVICE
#define ID_INBOX_MOVE_CARD          ID_PB_MOVE_CARD
#define IDS_INBOX_NO_ROW            2600    // a command found no message to act on
#define IDS_INBOX_MODEM_FULL        2601    // move or copy: the modem's box has no room
#define IDS_INBOX_CARD_FULL         2602    // ... the card's box
#define IDS_INBOX_NOT_SAVED         2603    // a moved or copied message was not kept there
#define IDC_PICKER_ADD              1020
#define IDC_PICKER_DELETE           1024
#define IDC_PICKER_EDIT             1027
#define IDC_PICKER_INSERT           1153
#define IDC_PICKER_LIST             1030
#define IDC_SPECIAL_LIST            1095
#define IDC_SPECIAL_TARGET          1096
#define IDC_SPECIAL_EDIT            1097
#define IDC_SMS_BODY                1092    // the compose form's message text
#define IDS_NEW_EMOTICON            15
// ---- Sending messages: compose form, send progress, deferred delivery ----------------------------
#define IDD_SMS_PROGRESS            209
#define IDD_SMS_DEFER               359
// The box tabs and the number column are the inbox form's (above).
#define IDS_TAB_COMPOSE             23
#define IDS_TAB_INBOX               24
#define IDS_TAB_SENT                25
#define IDS_TAB_UNSENT              26
#define IDS_TAB_SPAM                27
#define IDS_COL_TIME                28
#define IDS_COL_NUMBER              29
#define IDS_COL_MESSAGE             30
#define IDS_PRIORITY                131
#define IDS_PRIORITY_NORMAL         135
#define IDS_PRIORITY_URGENT         142
#define IDS_PRIORITY_EMERGENCY      149
#define IDS_TAB_VOICE_MAIL          191
#define IDS_COL_NOTICE              192
#define IDS_NEW_TEMPLATE            305
#define IDS_TARGET_MESSAGE          315
#define IDS_TARGET_EDIT             316
#define IDS_PRIORITY_INTERACTIVE    359
// ---- Voice Call form (IDD_FORM_VOICECALL) -------------------------------------------------------
#define IDS_VOICE_COL_DATE          2017    // 17 is the phone book's name caption
#define IDS_VOICE_COL_PARTY         297     // one caption with the phone book's number column
#define IDS_VOICE_NUMBER_TOO_LONG   122
#define IDS_VOICE_TOGGLE_OFF        124
#define IDS_VOICE_TOGGLE_ON         125
#define IDC_VOICE_ROW_COUNT         1093
#define IDC_VOICE_EMERGENCY         1202
#define IDC_VOICE_VOLUME_LABEL      1203
#define IDC_VOICE_CALL_HINT         1204
#define IDS_SMS_TIMED_OUT           87
#define IDS_SMS_SENT                88
#define IDS_SMS_SAVED               112
#define IDS_SMS_NO_RECIPIENT        114
#define IDS_SMS_CANNOT_SEND         116
#define IDS_SMS_PROGRESS            117     // format: recipient line, step, total
#define IDS_SMS_NOT_SENT            199
#define IDS_SMS_CANCELLED           317
#define IDS_SMS_EMPTY_BODY          330
#define IDS_SMS_KEPT_ON_PC          2701
#define IDS_SMS_PENDING_FAILED      2702
// ---- Phone book: form (IDD_FORM_PHONEBOOK), contact dialog, list menu --------------------------
#define IDD_PB_ADD                  308
#define IDR_PB_MENU                 161
#define IDC_PB_LIST                 1015
#define IDC_PB_GROUPS               1030
#define IDC_PB_TABS                 1035
#define IDC_PB_SEARCH_TEXT          1222
#define IDC_PB_SEARCH_FIELD         1018
#define IDC_PB_SEARCH               1026
#define IDC_PB_CALL                 1017
#define IDC_PB_SMS                  1022
#define IDC_PB_ADD                  1020
#define IDC_PB_EDIT                 1027
#define IDC_PB_DELETE               1024
#define IDC_PB_DELETE2              1037
#define IDC_PB_ROWS                 1092
#define ID_PB_CALL_MOBILE           32822
#define ID_PB_CALL_HOME             32823
#define ID_PB_CALL_OFFICE           32824
#define ID_PB_SMS_MOBILE            32881
#define ID_PB_SMS_HOME              32882
#define ID_PB_SMS_OFFICE            32883
#define ID_PB_COPY_PC               32807
#define ID_PB_COPY_DEVICE           32808
#define ID_PB_COPY_CARD             32809
#define ID_PB_MOVE_PC               32832
#define ID_PB_MOVE_DEVICE           32833
#define ID_PB_MOVE_CARD             32858
#define ID_PB_NEW_GROUP             32852   // the group tree's menu (sub-menu 1 of IDR_PB_MENU)
#define ID_PB_RENAME_GROUP          32853
#define ID_PB_DELETE_GROUP          32854
#define ID_PB_SMS_GROUP             32815
// Contact dialog controls
#define IDC_PB_NAME                 1034
#define IDC_PB_GROUP                1038
#define IDC_PB_STORE_PC             1031
#define IDC_PB_STORE_DEVICE         1032
#define IDC_PB_STORE_CARD           1033
#define IDC_PB_MOBILE               1025
#define IDC_PB_HOME                 1020
#define IDC_PB_OFFICE               1021
#define IDC_PB_NUMBER4              1026
#define IDC_PB_TEXT1                1022
#define IDC_PB_TEXT2                1023
#define IDC_PB_MEMO                 1027
#define IDC_PB_MOBILE_CAPTION       1206
#define IDC_PB_CAPTION_FIRST        1207    // 1207-1213: captions of the fields the card lacks
#define IDC_PB_CAPTION_LAST         1213
// Texts
#define IDS_PB_NO_ROW               12
#define IDS_PB_COL_NAME             17
#define IDS_PB_COL_MOBILE           19
#define IDS_PB_TAB_PC               20
#define IDS_PB_TAB_DEVICE           21
#define IDS_PB_TAB_CARD             22
#define IDS_PB_COL_TEXT1            61
#define IDS_PB_COL_HOME             62
#define IDS_PB_COL_OFFICE           63
#define IDS_PB_COL_NUMBER4          64
#define IDS_PB_COL_TEXT2            65
#define IDS_PB_COL_MEMO             66
#define IDS_PB_TAB_ALL              99
#define IDS_PB_NO_RECIPIENT         104
#define IDS_PB_WRITE_FAILED         166
#define IDS_PB_EDIT_CAPTION         197
#define IDS_PB_COL_CARD_NUMBER      297
#define IDS_PB_REGISTERED           328
#define IDS_PB_NO_FREE_SLOT         329
#define IDS_PB_CONTACT_GONE         2401
#define IDS_PB_NEW_GROUP            2710    // the label a new group's item starts from
#define IDS_PB_DEFAULT_GROUP_KEPT   2711
// ---- Status display, popups, alerts, look and splash ----------------------------------------
#define IDR_AVI_DATA                336     // the toolbar's animation while a data session runs
#define IDS_STATUS_SEARCHING        50      // general texts of the status bar by phone state
#define IDS_STATUS_IN_CALL          51
#define IDS_STATUS_STATE3           52
#define IDS_STATUS_RINGING          53      // also the call popup's state line
#define IDS_STATUS_STATE7           54
#define IDS_POPUP_CALL_TITLE        59
#define IDS_POPUP_SMS_TOTAL         40      // format: the number of new messages
#define IDS_POPUP_SMS_PLAIN         110
#define IDS_POPUP_SMS_TITLE         304
#define IDS_POPUP_VM_COUNT          193     // format: the number of new voice mails
#define IDS_POPUP_VM_NOTICE         194
#define IDS_POPUP_VM_TITLE          195
#define IDS_STORE_NOTICE            153     // format: the modem inbox's free share in percent
#define IDB_POPUP_CLOSE             196     // three images: normal, hot, pressed
#define IDB_SPLASH                  199
#define IDB_TOOLBAR_BACK            309
#define IDB_TOOLBAR_LOGO            188     // drawn on the toolbar while the device mode is 2: the card picture
#define IDB_STATUSBAR_BACK          183
#define IDR_TUNE_RING1              212     // MIDI tunes: rings 1-10 are 212-221, the chime 221
#define IDR_TUNE_MESSAGE            221

// ---- Pictures of lists, tabs, list headers and menu items (pictures.rc, make_pictures.sh) -------
// White is the transparent colour of each. Strips hold 16-pixel images side by side; the headers'
// and menu items' pictures are 13x13. Ids named above: IDB_CALL_KINDS (224), IDB_PB_TABS (260),
// IDB_PB_STORAGE (310), IDB_MENU_SAVE_NUMBER (237), IDB_MENU_DELETE (239), IDB_MENU_SEND_SMS (251).
//   224 call kinds: 0 all, 1 dialled, 2 received, 3 missed, 4 data usage, 5 a row of the list
//   260 phone-book tabs: 0 all, 1 PC, 2 modem, 3 card; 310 a contact's storage: 0 PC, 1 modem, 2 card
#define IDB_SMS_LIST                223     // 32-pixel images: 0 read, 1 unread, 2 modem, 3 card, 4 PC,
                                            // 5 PC pending, 6 a row of the list
#define IDB_SMS_TABS                261     // 0 compose, 1 inbox, 2 sent, 3 unsent, 4 spam, 5 voice mail
// List headers: what each column holds.
#define IDB_HDR_STORAGE             155     // where a message is kept
#define IDB_HDR_READ                156     // read or unread
#define IDB_HDR_CHECK               157     // the check-box column
#define IDB_HDR_NUMBER              226     // a number (a card contact's, a profile's) or a call's kind
#define IDB_HDR_NAME                227     // a contact's name
#define IDB_HDR_GROUP               228     // a contact's group
#define IDB_HDR_TEXT1               229     // the first free text
#define IDB_HDR_MOBILE              230     // a mobile number, the party; also the menus' mobile number
                                            // and their copy or move to the modem
#define IDB_HDR_HOME                231     // the home number (also its menu item)
#define IDB_HDR_OFFICE              232     // the office number (also its menu item); a profile's user
#define IDB_HDR_NUMBER4             233     // the fourth number
#define IDB_HDR_TEXT2               234     // the second free text
#define IDB_HDR_MEMO                235     // a memo, a message's text, a profile's name
#define IDB_HDR_LENGTH              236     // a call's length
#define IDB_HDR_TIME                286     // a date and time
#define IDB_HDR_USAGE               347     // the bytes of a data session
// Menu items. 237 (IDB_MENU_SAVE_NUMBER) is also "add" and "new group", 239 every delete,
// 251 every message command.
#define IDB_MENU_EDIT               238     // edit, rename
#define IDB_MENU_PC                 252     // copy or move to the PC
#define IDB_MENU_CONNECT            289     // connect a profile
#define IDB_MENU_CARD               188     // copy or move to the card (the same picture as IDB_TOOLBAR_LOGO)
