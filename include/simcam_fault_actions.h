// The failure plan's actions, one entry each: the SIM_ACTION_* constant
// simcam_control.h declares, the name DIGITACAM_SIM_FAIL gives it, the
// operation it belongs to (0: any operation) and whether it fails the call
// (then with the CODE the arming gives, -1010 when none is given). The
// operation consults its call's action where it matters; a new action is an
// entry here and the code in that operation that takes it.
//
//   SIMCAM_ACTION(CONSTANT, NUMBER, "NAME", ORDINAL, FAILS)
//
// Included only by simcam_control.h (the constants) and the failure plan's
// parser, each with its own SIMCAM_ACTION.
// clang-format off

// Lies: the call does its work and, when that succeeds, misreports what it
// hands over.
// ListPictures, "count-beyond-array": reports ARG more than the array's
// block holds (the camera's pictures, or more under the count-override
// quirk); the array stays the real one, so the count runs past its block.
SIMCAM_ACTION(SIM_ACTION_COUNT_BEYOND_ARRAY, 1, "count-beyond-array", kOrdinalListPictures, 0)
// ListPictures, "array-again": hands over the array of the listing before
// (the one its caller was given last, whatever became of it) instead of a
// new one, with the count ARG.
SIMCAM_ACTION(SIM_ACTION_ARRAY_AGAIN, 2, "array-again", kOrdinalListPictures, 0)
// ReadPictureData, "size-beyond-block": the size word says ARG bytes more
// than the block holds.
SIMCAM_ACTION(SIM_ACTION_SIZE_BEYOND_BLOCK, 3, "size-beyond-block", kOrdinalReadPictureData, 0)
// ReadPictureData, "block-larger" and "block-smaller": a block and size word
// of the picture's GetPictureInfo size plus, or minus, ARG bytes (not below
// 0), the picture's bytes followed by the pattern (SimPatternByte).
SIMCAM_ACTION(SIM_ACTION_BLOCK_LARGER, 4, "block-larger", kOrdinalReadPictureData, 0)
SIMCAM_ACTION(SIM_ACTION_BLOCK_SMALLER, 5, "block-smaller", kOrdinalReadPictureData, 0)

// Faults inside the call.
// ReadPictureData, "fail-after-bytes": the read moves the first ARG bytes
// (all of them when it has fewer), reporting progress for the steps up to
// there as usual, and then answers CODE, handing over no block.
SIMCAM_ACTION(SIM_ACTION_FAIL_AFTER_BYTES, 6, "fail-after-bytes", kOrdinalReadPictureData, 1)
// ReadPictureData, "fail-after-steps": the read reports its first ARG
// progress steps (0: none) with the bytes up to them, and then answers CODE,
// handing over no block.
SIMCAM_ACTION(SIM_ACTION_FAIL_AFTER_STEPS, 7, "fail-after-steps", kOrdinalReadPictureData, 1)
// Any operation, "hang": the call waits ARG milliseconds (none when ARG is
// not above 0) before it does its work as usual.
SIMCAM_ACTION(SIM_ACTION_HANG, 8, "hang", 0, 0)
// ReadPictureData, "notify-after-return": this read's progress reports go
// out after it has returned, as SIM_PROGRESS_AFTER_READ delivers them.
SIMCAM_ACTION(SIM_ACTION_NOTIFY_AFTER_RETURN, 9, "notify-after-return", kOrdinalReadPictureData, 0)

// clang-format on
