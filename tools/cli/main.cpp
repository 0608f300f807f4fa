// orvane-cli: the search library and the camera tools from a terminal.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "base/settings.h"
#include "base/version.h"
#include "tools/cli/commands.h"

namespace {

// Lists every command that Commands() holds, with its help text, names padded to twelve columns.
void PrintUsage(std::FILE* out) {
    std::fprintf(
        out, "usage: orvane-cli COMMAND [ARGUMENTS]\n       orvane-cli --version\n\ncommands:\n");
    for (const CliCommand& command : Commands()) {
        std::fprintf(out, "  %-12s %s\n", command.name, command.help);
    }
    std::fprintf(out,
                 "\n'orvane-cli COMMAND --help' shows the arguments of a command.\n"
                 "The camera password may come from the environment variable ORVANE_PASSWORD\n"
                 "instead of --password.\n");
}

// An exact-name linear search; it returns a pointer into the list from Commands(), or null when no
// command has that name.
const CliCommand* FindCommand(std::string_view name) {
    for (const CliCommand& command : Commands()) {
        if (name == command.name) return &command;
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    // Each result line reaches a pipe as soon as it is printed.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    g_strModuleDir = GetModuleDirectory();
    // With no command word, the usage goes to stderr with kExitUsage; an explicit help request
    // prints it on stdout with kExitOk.
    if (argc < 2) {
        PrintUsage(stderr);
        return kExitUsage;
    }
    const std::string_view name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        PrintUsage(stdout);
        return kExitOk;
    }
    if (name == "--version") {
        std::printf("orvane-cli %s\n", kOrvaneVersion);
        return kExitOk;
    }
    const CliCommand* command = FindCommand(name);
    if (command == nullptr) {
        std::fprintf(stderr, "orvane-cli: unknown command '%s'\n", argv[1]);
        PrintUsage(stderr);
        return kExitUsage;
    }
    // The command sees only the words after its name; argv[0] and argv[1] are dropped.
    Arguments arguments(std::vector<std::string>(argv + 2, argv + argc));
    // A help request among the arguments is answered here, so the command's run is never called
    // with it.
    if (arguments.WantsHelp()) {
        std::printf("usage: orvane-cli %s %s\n  %s\n", command->name, command->usage,
                    command->help);
        return kExitOk;
    }
    return command->run(arguments);
}
