// The one command-line scanner behind every command. Options may stand
// before or after the command word; "--" ends them; "-h"/"--help" anywhere
// asks for help; a word that reads as a whole number (say "-1014") is an
// operand, never an option. "--name VALUE" and "--name=VALUE" are the same.
#pragma once

#include <map>
#include <string>
#include <vector>

struct OptionSpec {
    const char* name;       // "--force"
    const char* shortName;  // "-q", or null
    const char* valueName;  // null for a flag; else what the value is ("FILE")
    const char* help;       // one line
};

struct CommandSyntax {
    const char* name;
    const char* operands;  // "N FILE", for the usage line
    const char* summary;   // one line
    std::vector<OptionSpec> options;
};

struct CommandLine {
    const CommandSyntax* command = nullptr;  // null: no command word was given
    bool help = false;
    std::map<std::string, std::string> options;  // by long name; "" for a flag
    std::vector<std::string> operands;

    bool Has(const std::string& name) const { return options.count(name) != 0; }
    // The option's value, or `fallback` when it was not given.
    std::string Value(const std::string& name, const std::string& fallback = std::string()) const;
};

// Scans `args` (without the program name). False with `error` set for a
// usage fault: an unknown command or option, a value missing or not wanted.
bool ScanCommandLine(const std::vector<std::string>& args, const std::vector<OptionSpec>& global,
                     const std::vector<CommandSyntax>& commands, CommandLine* line, std::string* error);

// Parses a whole decimal int32; false when the text is not one.
bool ParseInt32(const std::string& text, int* value);
