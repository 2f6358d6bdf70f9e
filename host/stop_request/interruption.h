// Ctrl+C, Ctrl+Break and a closing console window, for every command: the
// first one asks the command to stop at its next safe point (a download
// through the progress function's result, anything else once the camera call
// in hand returns); none of them ends the process on the spot, so the clean-up
// (removing a half-written file, disconnecting) always runs to its end.
#pragma once

// Shells report a process ended by SIGINT as 128 + 2.
constexpr int kExitInterrupted = 130;

// Installed first thing in main().
void InstallInterruptHandler();

bool Interrupted();
