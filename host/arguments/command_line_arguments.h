// The command line as UTF-8 arguments (argv[0] dropped); main()'s own argv
// is in the ANSI code page and loses what it cannot hold.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> CommandLineArguments();
