// The tool's commands, one entry each, in the order --help lists them:
//   TESSALY_COMMAND(RUN_FUNCTION, NAME, OPERANDS, SUMMARY, {OPTIONS...})
// commands.h declares each run function from this list and main.cpp makes
// of it the table the command line is scanned by and the help printed
// from (the tests take the commands from that help). A new command is an
// entry here and its cmd_NAME.cpp. The options shared by several commands
// (kForce, kName, ...) are main.cpp's. Read once by each expansion, so no
// include guard.
// clang-format off
TESSALY_COMMAND(RunInfo,
    "info", "[N]",
    "without N: the plug-in descriptor before and after DCP_Init; with N: picture N's size, time and "
    "attributes",
    {{"--thumbnail", nullptr, "FILE", "with N: write the camera's thumbnail of picture N to FILE"}, kForce, kJson})
TESSALY_COMMAND(RunList,
    "list", "", "list the pictures on the camera with their indices",
    {{"--long", nullptr, nullptr, "also each picture's size, time and attributes"}, kJson})
TESSALY_COMMAND(RunGet,
    "get", "N FILE | N - | LIST DIR",
    "download picture N into FILE (into DIR/NAME when FILE is a folder that exists), or to standard output "
    "with -, or the pictures of LIST (3-7, 2,4, 5- for 5 to the last, all ...) into the folder DIR",
    {kForce, kName, kNoSpaceCheck})
TESSALY_COMMAND(RunPull,
    "pull", "DIR", "download every picture into DIR (created if missing); existing files are kept",
    {{"--thumbnails", nullptr, nullptr, "also save each thumbnail beside its picture"}, kForce, kName,
     {"--delete-after", nullptr, nullptr,
      "delete each picture from the camera once its file is flushed, read back and found identical"},
     {"--verify", nullptr, nullptr, "read every saved file back and compare it with what the camera delivered"},
     {"--since", nullptr, "DATE",
      "only pictures taken on or after DATE (YYYY-MM-DD[THH:MM[:SS]], the camera's clock)"},
     {"--dry-run", nullptr, nullptr, "show the file each picture would get, reading no picture data"},
     kNoSpaceCheck, kJson})
TESSALY_COMMAND(RunDelete,
    "delete", "LIST", "delete the pictures of LIST (2, 3-7, 2,4, 5- for 5 to the last, all) from the camera", {})
TESSALY_COMMAND(RunCapture,
    "capture", "[COUNT]", "make the camera take COUNT new pictures (default 1) and show them",
    {{"--download", nullptr, "DIR", "also download the new pictures into DIR"}, kForce, kName, kNoSpaceCheck})
TESSALY_COMMAND(RunError,
    "error", "CODE", "show the message DCP_GetError gives for a status code", {})
TESSALY_COMMAND(RunDialog,
    "dialog", "[MODE]", "show the plug-in dialog over a host window (MODE -2..1, default 0)",
    {{"--close-after", nullptr, "MS", "press OK after MS milliseconds"}})
// clang-format on
