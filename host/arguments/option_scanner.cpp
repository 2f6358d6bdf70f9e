#include "option_scanner.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

const OptionSpec kHelp = {"--help", "-h", nullptr, "show this help"};

bool LooksLikeOption(const std::string& arg) {
    int number = 0;
    return arg.size() > 1 && arg[0] == '-' && !ParseInt32(arg, &number);
}

const OptionSpec* Find(const std::vector<OptionSpec>& table, const std::string& name) {
    for (const OptionSpec& option : table)
        if (name == option.name || (option.shortName != nullptr && name == option.shortName)) return &option;
    return nullptr;
}

const CommandSyntax* FindCommand(const std::vector<CommandSyntax>& commands, const std::string& name) {
    for (const CommandSyntax& command : commands)
        if (name == command.name) return &command;
    return nullptr;
}

// Where the command word stands: the first word that is neither an option
// nor the value of one. An option whose value would be taken for the command
// word is looked up in every command's table, since the command is not known yet.
size_t CommandPosition(const std::vector<std::string>& args, const std::vector<OptionSpec>& global,
                       const std::vector<CommandSyntax>& commands) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") return i + 1;
        if (!LooksLikeOption(arg)) return i;
        if (arg.find('=') != std::string::npos) continue;
        const OptionSpec* option = Find(global, arg);
        for (size_t c = 0; option == nullptr && c < commands.size(); ++c) option = Find(commands[c].options, arg);
        if (option != nullptr && option->valueName != nullptr) ++i;
    }
    return args.size();
}

std::string OptionList(const CommandSyntax& command) {
    std::string list;
    for (const OptionSpec& option : command.options) list += (list.empty() ? "" : ", ") + std::string(option.name);
    return list;
}

}  // namespace

std::string CommandLine::Value(const std::string& name, const std::string& fallback) const {
    auto found = options.find(name);
    return found == options.end() ? fallback : found->second;
}

bool ParseInt32(const std::string& text, int* value) {
    if (text.empty() || text[0] == ' ' || text[0] == '+') return false;
    char* end = nullptr;
    errno = 0;
    const long long parsed = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || parsed < INT_MIN || parsed > INT_MAX) return false;
    *value = static_cast<int>(parsed);
    return true;
}

bool ScanCommandLine(const std::vector<std::string>& args, const std::vector<OptionSpec>& global,
                     const std::vector<CommandSyntax>& commands, CommandLine* line, std::string* error) {
    *line = CommandLine{};
    const size_t at = CommandPosition(args, global, commands);
    if (at < args.size()) {
        line->command = FindCommand(commands, args[at]);
        if (line->command == nullptr) {
            *error = "unknown command '" + args[at] + "'";
            return false;
        }
    }
    const std::string where = line->command ? std::string(" for ") + line->command->name : std::string();
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (i == at) continue;
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (optionsEnded || !LooksLikeOption(arg)) {
            line->operands.push_back(arg);
            continue;
        }
        const std::string::size_type equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        const OptionSpec* option = Find(global, name);
        if (option == nullptr && line->command != nullptr) option = Find(line->command->options, name);
        if (option == nullptr && Find({kHelp}, name) != nullptr) option = &kHelp;
        if (option == nullptr) {
            *error = "unknown option '" + name + "'" + where;
            if (line->command != nullptr)
                *error += line->command->options.empty() ? std::string(" (it takes no options)")
                                                         : " (it takes " + OptionList(*line->command) + ")";
            return false;
        }
        if (option == &kHelp) {
            line->help = true;
            continue;
        }
        std::string value;
        if (option->valueName == nullptr) {
            if (equals != std::string::npos) {
                *error = std::string(option->name) + " takes no value";
                return false;
            }
        } else if (equals != std::string::npos) {
            value = arg.substr(equals + 1);
        } else if (i + 1 < args.size() && i + 1 != at) {
            value = args[++i];
        } else {
            *error = std::string(option->name) + " needs " + option->valueName;
            return false;
        }
        line->options[option->name] = value;
    }
    return true;
}
