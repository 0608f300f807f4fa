#pragma once
// The arguments of one command: options "--name VALUE" and "--flag" in any order, and
// positional values. A command takes what it knows, then Finish() reports anything left over.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class Arguments {
public:
    explicit Arguments(std::vector<std::string> words);

    // The value of --name; nothing when absent. A --name without a value is an error.
    std::optional<std::string> Value(std::string_view name);
    // Like Value, but a missing option is an error.
    std::string Required(std::string_view name);
    // True when --name is given.
    bool Flag(std::string_view name);
    // The next positional value; an error when there is none (what names it).
    std::string Positional(std::string_view what);
    // The next positional value; nothing when there is none.
    std::optional<std::string> OptionalPositional();
    // A number option within [low, high], fallback when absent.
    double Number(std::string_view name, double fallback, double low, double high);

    // Records an error of the command's own checks.
    void Reject(std::string message);

    // True when the command asked for help (--help or -h anywhere).
    bool WantsHelp() const;
    // False, with Error() set, when an error happened or words were left over. An option the
    // command does not know is named first ("unknown option --gatway; did you mean
    // --gateway?"), as it is the likely cause of any other error.
    bool Finish();
    const std::string& Error() const { return m_error; }

private:
    std::vector<std::string> m_words;  // not taken yet
    std::vector<std::string> m_known;  // every option the command asked for, "--name"
    std::string m_error;
};
