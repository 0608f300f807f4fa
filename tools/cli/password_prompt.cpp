#include "tools/cli/password_prompt.h"

#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <iostream>

namespace {

termios g_saved{};

// Ctrl-C at the prompt: the terminal gets its echo back before the program ends as it would.
void RestoreAndRaise(int signal) {
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_saved);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

}  // namespace

std::optional<std::string> AskPassword(const std::string& prompt) {
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &g_saved) != 0) return std::nullopt;
    termios quiet = g_saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ECHONL;
    auto* previousInt = std::signal(SIGINT, RestoreAndRaise);
    auto* previousTerm = std::signal(SIGTERM, RestoreAndRaise);
    // The echo goes off before the prompt shows: a password typed as soon as the prompt is
    // there is neither shown nor thrown away with what was typed before it.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    std::fprintf(stderr, "%s", prompt.c_str());
    std::fflush(stderr);
    std::string password;
    const bool read = static_cast<bool>(std::getline(std::cin, password));
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_saved);
    std::signal(SIGINT, previousInt);
    std::signal(SIGTERM, previousTerm);
    if (!read) {
        std::fprintf(stderr, "\n");
        return std::nullopt;
    }
    return password;
}
