// The simulator's control knobs, one entry each: what simcam_control.h
// declares, what DIGITACAM.dll exports by name (cmake/digitacam_def.cmake
// reads the names from here) and what simcam/exports/control_exports.cpp forwards.
// A knob is written here and in the Simulator method that does its work.
//
//   SIMCAM_KNOB(RESULT, NAME, (PARAMETERS), (ARGUMENTS), FAILED, METHOD)
//
// NAME is the export, called with PARAMETERS; it answers what
// Simulator::METHOD answers for ARGUMENTS, or FAILED when that throws (no
// memory): control calls throw nothing out of the library. They are not
// camera-library calls either: neither logged nor counted by the failure
// plan. Each entry starts a line of its own, NAME on that line.
//
// Included only by simcam_control.h (the declarations) and the simulator's
// exports, each with its own SIMCAM_KNOB.
// clang-format off

// Back to the default sample camera (simcam_control.h); closes every camera
// handle and clears quirks, failures, the link, the log, the messages and a
// setup error.
SIMCAM_KNOB(void, SimCam_Reset, (void), (), void(), Reset)

// Whether FindCamera finds a camera.
SIMCAM_KNOB(void, SimCam_SetCameraFound, (int32_t found), (found != 0), void(), SetCameraFound)

// Removes every picture; the camera then holds none.
SIMCAM_KNOB(void, SimCam_ClearPictures, (void), (), void(), ClearPictures)

// Adds a picture at the end; returns its new handle (never reused). Null,
// or no memory for the copy: 0, a handle no picture ever has.
SIMCAM_KNOB(PictureHandle, SimCam_AddPicture, (const SimPicture* picture), (picture), 0, AddPicture)

// Replaces the pictures with the image files (.jpg, .jpeg, .png, .bmp, .tif,
// .tiff) under a folder: any wide path (relative, drive, UNC or "\\?\", of
// any length). Each folder's own files come in name order, then its
// subfolders in name order, as a camera's folders would; hidden subfolders
// are left out. Only names, sizes and times are read here: a picture's bytes
// and its thumbnail are read from its file when asked for. Names are served
// as a camera gives them: in the ANSI code page (a character it cannot hold,
// or a FAT name cannot: a control character or one of \ / : * ? " < > |,
// becomes '_'), at most 51 bytes with the extension kept, and unique ignoring
// case (a clash gets "~2", "~3", ... before the extension). Every file served
// under another name, or left out, gets a message (SimCam_TakeMessage), one
// of "FILE is served as NAME: WHY", "FILE is left out: WHY" (WHY "it is not
// an image file (...)" for a file of another kind), "the folder FOLDER is
// left out: WHY" or "the hidden folder FOLDER is left out".
// Returns the number of pictures served, or -1 when the folder itself cannot
// be read: the camera then keeps what it had, and a message says why.
SIMCAM_KNOB(int32_t, SimCam_LoadFolderW, (const wchar_t* folder), (folder), -1, LoadFolder)

// The simulator's messages for its user, oldest first: one sentence each,
// with no line end, naming the file or picture it concerns. They say what
// SimCam_LoadFolderW served otherwise than the folder holds, and why a
// camera-library operation failed where the library's code alone does not
// say it (a picture too large for this process, a file that can no longer be
// read, an image that cannot be decoded into a thumbnail).
// Takes the oldest message: when it fits (its length is below `size`) it is
// copied NUL-terminated and removed; otherwise nothing is copied and it stays.
// Returns its length without the NUL, 0 when there is none.
SIMCAM_KNOB(int32_t, SimCam_TakeMessage, (wchar_t* buffer, int32_t size), (buffer, size), 0, TakeMessage)

// Non-empty when the simulator refuses to run as it was set up (a malformed
// DIGITACAM_SIM_FAIL, DIGITACAM_SIM_LINK or DIGITACAM_SIM_LOG): every
// camera-library operation then answers -1010 and does nothing, until
// SimCam_Reset. Copies the text NUL-terminated, cut to `size` - 1
// characters, and returns its whole length; 0 when the simulator is set up
// fine. The environment is read when the library is first used, so a
// program that calls this first learns of the error before any camera call.
SIMCAM_KNOB(int32_t, SimCam_SetupError, (wchar_t* buffer, int32_t size), (buffer, size), 0, SetupError)

// Number of pictures the camera holds now.
SIMCAM_KNOB(int32_t, SimCam_PictureCount, (void), (), 0, PictureCount)

// Makes the operation with this ordinal return `code` on its nth call from
// now (1 = the next call), doing nothing else. Several may be armed at once.
SIMCAM_KNOB(void, SimCam_FailCall, (int32_t ordinal, int32_t nth, int32_t code), (ordinal, nth, code), void(), FailCall)

// Makes the operation with this ordinal take the action (SIM_ACTION_*, with
// its argument) on its nth call from now; an action that fails the call
// answers `code`. An action that is not the operation's arms nothing.
// Arming a call already armed, with a code or an action, replaces what was
// armed.
SIMCAM_KNOB(void, SimCam_ArmFault, (int32_t ordinal, int32_t nth, int32_t action, int32_t arg, int32_t code), (ordinal, nth, action, arg, code), void(), ArmAction)
// SimCam_ArmFault with the code -1010, the library's general failure.
SIMCAM_KNOB(void, SimCam_ArmAction, (int32_t ordinal, int32_t nth, int32_t action, int32_t arg), (ordinal, nth, action, arg, simcam::kGeneralFailure), void(), ArmAction)

// Progress: `steps` notifications per ReadPictureData (0 = none), delivered
// as SIM_PROGRESS_*, to the kind-7 registration of the camera handle read on.
SIMCAM_KNOB(void, SimCam_SetProgress, (int32_t steps, int32_t delivery), (steps, delivery), void(), SetProgress)

// The link, SIM_LINK_*; an unknown value means the instant link.
SIMCAM_KNOB(void, SimCam_SetLink, (int32_t link), (link), void(), SetLink)

// Captured notification delivery, SIM_CAPTURE_*; delayMs for OWN_THREAD.
SIMCAM_KNOB(void, SimCam_SetCaptureDelivery, (int32_t delivery, int32_t delayMs), (delivery, delayMs), void(), SetCaptureDelivery)

// Delivers a captured notification right now through whatever callback is
// registered for kind 1 on each open camera handle, from a thread of the
// simulator (delayMs later); returns at once. Nothing happens when none is
// registered. The notification after StartCapture goes to the handle that
// started the capture.
SIMCAM_KNOB(void, SimCam_SendCaptured, (int32_t delayMs), (delayMs), void(), SendCaptured)

// Waits until every notification thread the simulator started has ended.
SIMCAM_KNOB(void, SimCam_WaitIdle, (void), (), void(), WaitIdle)

// The quirks (SimQuirks); null turns every quirk off.
SIMCAM_KNOB(void, SimCam_SetQuirks, (const SimQuirks* quirks), (quirks), void(), SetQuirks)

// The log: one line per camera-library call in call order, with its result,
// and one per notification the simulator delivered:
//   FindCamera() -> 0
//   OpenCamera() -> 0
//   CloseCamera(CAM) -> R
//   ReadPictureData(CAM, PIC, SELECTOR) -> R
//   GetPictureName(CAM, PIC) -> R
//   ReleasePicture(CAM, PIC) -> R
//   RegisterNotification(CAM, KIND, null|user) -> R
//   UnregisterNotification(CAM, KIND) -> R
//   StartCapture(CAM, W0, W1, W2, W3) -> R
//   DeletePicture(CAM, PIC) -> R
//   GetPictureInfo(CAM, PIC) -> R
//   ListPictures(CAM) -> R
//   GetTransferProgress(EVENT) -> R
//   GetCapturedPictures(CAM) -> R
//   StartLibrary(MODE) -> R
//   StopLibrary() -> R
//   notify(KIND, EVENT) -> R          (R: what the registered callback returned)
// Every line ends in "\n". A line is written when its call returns, so the
// lines of calls made from inside a callback come before the line of the
// call that delivered the notification.
// All numbers decimal. Copies the log, NUL-terminated and cut to `size`, and
// returns the length of the whole log (without the NUL). The log holds the
// latest lines only, from 256 KiB to twice that: a long run's oldest go.
//
// A whole program can have its log written to a file too:
// DIGITACAM_SIM_LOG=FILE in the environment appends every line, as it is
// logged, to FILE (made when missing, never emptied by the simulator, so the
// runs of several programs follow each other in it), from the library's
// first use on. SimCam_ClearLog and SimCam_Reset leave the file as it is. A
// file that cannot be opened is a setup error (SimCam_SetupError).
SIMCAM_KNOB(int32_t, SimCam_ReadLog, (char* buffer, int32_t size), (buffer, size), 0, ReadLog)
SIMCAM_KNOB(void, SimCam_ClearLog, (void), (), void(), ClearLog)

// The handle of the camera opened last that is still open. When none is
// open, opens one as OpenCamera would (not logged), so that a test may drive
// the library without FindCamera and OpenCamera.
SIMCAM_KNOB(CameraHandle, SimCam_CameraHandle, (void), (), 0, LatestCamera)

// Number of registrations currently held for a notification kind, over
// every open camera handle, and on one handle (0 for camera 0).
SIMCAM_KNOB(int32_t, SimCam_RegistrationCount, (int32_t kind), (0, kind), 0, RegistrationCount)
SIMCAM_KNOB(int32_t, SimCam_CameraRegistrationCount, (CameraHandle camera, int32_t kind), (camera, kind), 0, CameraRegistrationCount)

// Number of times StartLibrary minus StopLibrary was called.
SIMCAM_KNOB(int32_t, SimCam_LibraryStarts, (void), (), 0, LibraryStarts)

// clang-format on
