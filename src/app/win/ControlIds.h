#pragma once
// Control identifiers of the main window. Test tools find controls by these numbers, so they
// stay fixed once given.
enum TavrelControlId : int {
  IDC_ACTIONTOOLBAR = 100,
  IDC_PAGECONTROL = 101,
  IDC_STATUSBAR = 102,
  IDC_SPLASHPANEL = 103,
  IDC_TABSHEET1 = 110,  // Keyboards
  IDC_TABSHEET2 = 111,  // Macros
  IDC_TABSHEET3 = 112,  // Debug log
  IDC_TABSHEET4 = 113,  // About
  IDC_LISTVIEW1 = 120,
  IDC_MEMO = 130,
  // Macros tab
  IDC_PANEL1 = 140,
  IDC_ACTIONTOOLBAR1 = 141,
  IDC_MACROSLB = 142,
  IDC_SPLITTER1 = 143,
  IDC_PANEL2 = 144,
  IDC_GROUPBOX1 = 145,
  IDC_LABEL1 = 146,
  IDC_TESTKEYBOARDNAME = 147,
  IDC_LABEL2 = 148,
  IDC_TESTSCANCODE = 149,
  IDC_GROUPBOX2 = 150,
  IDC_LABEL3 = 151,
  IDC_NAMEEDIT = 152,
  IDC_LABEL4 = 153,
  IDC_SETBUTTON = 154,
  IDC_EDITKEYBOARDNAME = 155,
  IDC_EDITSCANCODE = 156,
  IDC_ACTIONGB = 157,
  IDC_KEYBOARDRB = 158,
  IDC_SEQUENCEEDIT = 159,
  IDC_SIMCONNECTRB = 160,
  IDC_SIMCONNECTCB = 161,
  IDC_LABEL5 = 162,
  IDC_SIMEVENTDATAEDIT = 163,
  // About tab
  IDC_ABOUT_TITLE = 170,
  IDC_ABOUT_DESCRIPTION = 171,
  IDC_ABOUT_HOMEPAGE_CAPTION = 172,
  IDC_LABEL11 = 173,
  IDC_ABOUT_VERSION_CAPTION = 174,
  IDC_VERSIONLABEL = 175,
  IDC_STARTWITHWINDOWS = 176,
  IDC_STARTMINIMIZED = 177,
};

// Command identifiers of the actions (tool bar buttons).
enum TavrelActionId : int {
  IDA_STARTEVENT = 200,
  IDA_FILEEXIT = 201,
  IDA_NEWMACRO = 202,
  IDA_DELETEMACRO = 203,
};

// Commands of the notification-area icon's menu.
enum TavrelTrayCommandId : int {
  IDM_TRAY_SHOW = 210,
  IDM_TRAY_EXIT = 211,
};

// Window class of the main window, so test tools can find it.
#define TAVREL_FORM_CLASS "TTavrelForm"
