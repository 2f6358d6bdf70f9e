/* The camera library's status codes that have messages of their own, in
 * order from DCP_CAMERA_CODE_FIRST to DCP_CAMERA_CODE_LAST (the error
 * lookup indexes by position and checks both at compile time): code, string
 * resource, US English text. Read by the resource script (its string table),
 * by DCP_GetError and by the tests; every other code gets IDS_ERR_INTERNAL.
 * Plain C preprocessor only: windres reads it too.
 *
 * X(code, string id, text) */
#pragma once

#define TESSALY_CAMERA_MESSAGES(X)                                                                                    \
    X(-1020, 203, "The required function is not supported by the camera.")                                            \
    X(-1019, 201, "The memory card is missing from the camera.")                                                      \
    X(-1018, 202, "A communications error has occurred.")                                                             \
    X(-1017, 206, "An error occurred while the camera was processing the imamge.")                                    \
    X(-1016, 207, "Failed to allocated required memory.")                                                             \
    X(-1015, 208, "The camera could not take the picture because the memory is full.")                                \
    X(-1014, 209, "The connection with the camera was lost.")                                                         \
    X(-1013, 210, "The specified image is corrupt and/or cannot be processed.")                                       \
    X(-1012, 211, "The existing connection to the camera must be closed before a new connection can be established.") \
    X(-1011, 212, "Incompatible camera driver version.")                                                              \
    X(-1010, 204,                                                                                                     \
      "General low-level operating system error.  The camera support modules may not be installed correctly.")
