// Identifiers of the module's resources, shared by the resource script and
// the code that loads them.
#pragma once

// Descriptor strings.
#define IDS_BLANK 0
#define IDS_PLUGIN_NAME 100
#define IDS_MODEL_NAME 114
#define IDS_ABOUT 120

// Message strings (no 205).
#define IDS_ERR_INTERNAL 200
#define IDS_ERR_NO_CARD 201
#define IDS_ERR_COMMS 202
#define IDS_ERR_NOT_SUPPORTED 203
#define IDS_ERR_OS 204
#define IDS_ERR_PROCESSING 206
#define IDS_ERR_MEMORY 207
#define IDS_ERR_CARD_FULL 208
#define IDS_ERR_LOST 209
#define IDS_ERR_CORRUPT 210
#define IDS_ERR_ALREADY_OPEN 211
#define IDS_ERR_DRIVER_VERSION 212

// Dialog.
#define IDD_GENERAL 101
#define IDI_PLATFORM 102
#define IDC_CAMERA_SETTINGS 1000
