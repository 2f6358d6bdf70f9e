// Identifiers of the module's resources, shared by the resource script and
// the code that loads them.
#pragma once

// Descriptor strings.
#define IDS_BLANK 0
#define IDS_PLUGIN_NAME 100
#define IDS_MODEL_NAME 114
#define IDS_ABOUT 120

// The general message; those of the camera library's codes are in
// camera_messages.h.
#define IDS_ERR_INTERNAL 200

// Dialog.
#define IDD_GENERAL 101
#define IDI_PLATFORM 102
#define IDC_CAMERA_SETTINGS 1000
