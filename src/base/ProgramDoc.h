#pragma once

#include <string>
#include <vector>

namespace corvane {

// What a command line word completes to.
enum class WordKind {
    None, // nothing to offer
    File, // a file name, optionally matching ArgumentDoc::pattern
    Directory, // a folder name
    Choice, // one of ArgumentDoc::choices
    ChoiceList // a comma-separated list of ArgumentDoc::choices
};

// A value an option takes, or a positional argument of a command.
struct ArgumentDoc {
    std::string name; // "MODE", "FILE"
    WordKind kind = WordKind::None;
    std::vector<std::string> choices; // Choice, ChoiceList
    std::string pattern; // File: a glob such as "*.sync"; empty for any file
    // Choice: a shell command whose output's words are offered besides the
    // choices (the runs a journal holds); empty for none.
    std::string lister = {};
};

// One option. The parsers of the programs build their options from these
// entries, so what --help, the manual page and the completion offer is what
// the program accepts.
struct OptionDoc {
    std::string name; // the long form without its dashes: "smart-delete"
    std::string shortName; // one letter, or empty
    ArgumentDoc value; // value.name empty: a switch
    std::string text; // what it does, one paragraph
};

// A command word (corvane-cli run, corvane-db create).
struct CommandDoc {
    std::string name;
    std::vector<std::string> synopses; // the words after the command, one usage form each
    std::vector<ArgumentDoc> arguments;
    std::string text;
    // The long names of the options it takes; --help and --version go with
    // every command.
    std::vector<std::string> options = {};
};

struct ExitCodeDoc {
    int code = 0;
    std::string text;
};

struct FileDoc {
    std::string path;
    std::string text;
};

// Everything a program says about its own command line: the one source of
// its --help text, its manual page and its shell completion.
struct ProgramDoc {
    std::string name; // "corvane-cli"
    std::string summary; // one line, for NAME and --help
    std::vector<std::string> synopses; // usage forms without commands (the wizard's)
    std::vector<ArgumentDoc> arguments;
    std::vector<CommandDoc> commands;
    std::vector<OptionDoc> options;
    std::string description; // paragraphs separated by an empty line
    std::vector<ExitCodeDoc> exitCodes;
    std::vector<FileDoc> files;
    std::vector<std::string> examples; // command lines
    std::vector<std::string> seeAlso; // "corvane-cli(1)"
};

// --help and --version are the same on every program.
OptionDoc helpOption();
OptionDoc versionOption();

// The option named name (long form), or nullptr.
const OptionDoc* findOption(const ProgramDoc& doc, const std::string& name);
// The command named name, or nullptr.
const CommandDoc* findCommand(const ProgramDoc& doc, const std::string& name);
// Whether the option goes with the command.
bool takesOption(const CommandDoc& command, const std::string& option);

// The usage lines: "Usage:" and one indented line per form.
std::string usageText(const ProgramDoc& doc);
// usageText, the description, the options and the exit codes, wrapped for a terminal.
std::string helpText(const ProgramDoc& doc);
// One command's usage lines, what it does and the options it takes.
std::string helpText(const ProgramDoc& doc, const CommandDoc& command);
// "corvane-cli 2.12.7".
std::string versionLine(const ProgramDoc& doc);
// "2.12.7".
std::string versionNumber();

} // namespace corvane
