// Identifiers of the picture window's menus, commands, controls, dialogs and
// private messages: one home for the numbers the window, its resource script
// and the tests that drive it share. Plain #defines, as the resource
// compiler reads this file too.
#pragma once

// Menu and accelerators.
#define IDR_MAIN_MENU 100
#define IDR_ACCELERATORS 101

// Commands (menu items, accelerators, buttons of the main window).
#define IDM_IMPORT 200
#define IDM_OPEN_FOLDER 201
#define IDM_EXIT 202
#define IDM_SELECT_ALL 210
#define IDM_DELETE 211
#define IDM_VIEW_THUMBNAILS 220
#define IDM_VIEW_DETAILS 221
#define IDM_VIEW_TOGGLE 222
#define IDM_REFRESH 223
#define IDM_CAPTURE 230
#define IDM_CAMERA_SETTINGS 231
#define IDM_RETRY 232

// Controls of the main window.
#define IDC_PICTURES 300
#define IDC_MESSAGE 301
#define IDC_RETRY 302
#define IDC_STATUS 303

// The import options dialog.
#define IDD_IMPORT_OPTIONS 400
#define IDC_DESTINATION 401
#define IDC_BROWSE 402
#define IDC_PATTERN 403
#define IDC_EXAMPLE 404
#define IDC_DATED_FOLDERS 405
#define IDC_DELETE_AFTER 406
#define IDC_IMPORT_COUNT 407

// The import progress dialog.
#define IDD_IMPORT_PROGRESS 500
#define IDC_OVERALL_TEXT 501
#define IDC_OVERALL_BAR 502
#define IDC_PICTURE_TEXT 503
#define IDC_PICTURE_BAR 504
#define IDC_TIME_LEFT 505

// The import summary dialog.
#define IDD_IMPORT_SUMMARY 600
#define IDC_SUMMARY_TEXT 601
#define IDC_FAILURES 602
#define IDC_OPEN_FOLDER 603

// Private messages of the main window. The camera thread's results wait in
// a queue that this message tells the window to run; the second answers 1
// when the camera thread has nothing in hand or waiting, every result is
// shown, and no message or paint waits on the window's thread (the tests and
// the benchmark wait for it).
#define WM_IMPORT_WINDOW_DELIVER (WM_APP + 1)
#define WM_IMPORT_WINDOW_IDLE (WM_APP + 2)
