/*
 * Builds the terminal help, usage and version texts of a program from its ProgramDoc. A word
 * wrapper lays text out to 80 columns, and option and command labels are padded so their text
 * starts at column 26. The program-wide help puts together the usage lines, the summary, the
 * description's paragraphs, the commands, the options and the exit codes. A command's help lists
 * only the options that takesOption lets it take.
 */
#include "base/ProgramDoc.h"

#include "Version.h"

#include <algorithm>
#include <sstream>

namespace corvane {

namespace {

// Only a line that already holds a word is broken, so a word wider than this stays whole on a line
// of its own.
constexpr std::size_t TerminalWidth = 80;
constexpr std::size_t LabelWidth = 26; // option labels, then their text

// Words of text laid out in lines of at most TerminalWidth, every line after
// the first indented by indent; the first continues at column start.
std::string wrapped(const std::string& text, std::size_t start, std::size_t indent)
{
    std::istringstream words(text);
    std::string word;
    std::string out;
    std::size_t column = start;
    bool lineEmpty = true;
    while (words >> word) {
        // Example: at column 70, a 10-letter word needs 70 + 1 + 10 = 81 > 80 columns, so it
        // starts the next line at column indent.
        if (!lineEmpty && column + 1 + word.size() > TerminalWidth) {
            out += '\n' + std::string(indent, ' ');
            column = indent;
            lineEmpty = true;
        }
        if (!lineEmpty) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        lineEmpty = false;
    }
    return out;
}

std::string optionLabel(const OptionDoc& option)
{
    // Four spaces stand where "-h, " would be, so long names line up under the options that have a
    // short one.
    std::string label = option.shortName.empty() ? "    " : "-" + option.shortName + ", ";
    label += "--" + option.name;
    if (!option.value.name.empty())
        label += "=" + option.value.name;
    return label;
}

// An option's line (or lines) in a help text.
std::string optionHelp(const OptionDoc& option)
{
    std::string label = "  " + optionLabel(option);
    // Example: "  -h, --help" is 12 characters and is padded to 26. A label of 25 or more
    // characters ends its own line, and the text starts on the next line at column 26. The + 1
    // keeps at least one space before the text.
    if (label.size() + 1 > LabelWidth)
        label += "\n" + std::string(LabelWidth, ' ');
    else
        label.resize(LabelWidth, ' ');
    return label + wrapped(option.text, LabelWidth, LabelWidth) + "\n";
}

// The description's paragraphs, each wrapped.
std::string paragraphs(const std::string& text)
{
    std::string out;
    std::size_t from = 0;
    // Each "\n\n" ends a paragraph, and from skips both newlines. Single newlines inside a
    // paragraph become spaces, since wrapped reads whitespace-separated words.
    while (from < text.size()) {
        std::size_t end = text.find("\n\n", from);
        if (end == std::string::npos)
            end = text.size();
        out += wrapped(text.substr(from, end - from), 0, 0) + "\n\n";
        from = end + 2;
    }
    return out;
}

} // namespace

OptionDoc helpOption()
{
    // Fields in order: name, shortName, value (empty, so a switch), text.
    return { "help", "h", {}, "show this help and exit" };
}

OptionDoc versionOption()
{
    // With no short name, its label begins with four spaces.
    return { "version", "", {}, "show the version and exit" };
}

const OptionDoc* findOption(const ProgramDoc& doc, const std::string& name)
{
    // The first match wins. The pointer points into doc.options and is valid only while that
    // vector is unchanged.
    for (const OptionDoc& option : doc.options)
        if (option.name == name)
            return &option;
    return nullptr;
}

const CommandDoc* findCommand(const ProgramDoc& doc, const std::string& name)
{
    for (const CommandDoc& command : doc.commands)
        if (command.name == name)
            return &command;
    return nullptr;
}

bool takesOption(const CommandDoc& command, const std::string& option)
{
    // --help and --version pass for every command, whether or not they are listed.
    return option == helpOption().name || option == versionOption().name
        || std::find(command.options.begin(), command.options.end(), option) != command.options.end();
}

std::string usageText(const ProgramDoc& doc)
{
    std::string out = "Usage:\n";
    // An empty synopsis gives a line holding only the program name.
    for (const std::string& synopsis : doc.synopses)
        out += "  " + doc.name + (synopsis.empty() ? "" : " " + synopsis) + "\n";
    for (const CommandDoc& command : doc.commands)
        for (const std::string& synopsis : command.synopses)
            out += "  " + doc.name + " " + command.name + (synopsis.empty() ? "" : " " + synopsis) + "\n";
    return out;
}

std::string helpText(const ProgramDoc& doc)
{
    // A full stop is appended to the summary, so the summary is written without one.
    std::string out = usageText(doc) + "\n" + doc.name + ": " + doc.summary + ".\n\n" + paragraphs(doc.description);
    if (!doc.commands.empty()) {
        out += "Commands:\n";
        for (const CommandDoc& command : doc.commands) {
            std::string label = "  " + command.name;
            // The label is at least 26 columns, or one column longer than a longer name. The first
            // line continues at the label's end, and later lines wrap to column 26.
            label.resize(std::max(LabelWidth, label.size() + 1), ' ');
            out += label + wrapped(command.text, label.size(), LabelWidth) + "\n";
        }
        out += "\n";
    }
    // The heading is printed even when there are no options.
    out += "Options:\n";
    for (const OptionDoc& option : doc.options)
        out += optionHelp(option);
    if (!doc.exitCodes.empty()) {
        out += "\nExit codes:\n";
        for (const ExitCodeDoc& exit : doc.exitCodes)
            out += "  " + std::to_string(exit.code) + "  " + wrapped(exit.text, 5, 5) + "\n";
    }
    return out;
}

std::string helpText(const ProgramDoc& doc, const CommandDoc& command)
{
    std::string out = "Usage:\n";
    for (const std::string& synopsis : command.synopses)
        out += "  " + doc.name + " " + command.name + (synopsis.empty() ? "" : " " + synopsis) + "\n";
    // command.text gets a full stop, and the whole line wraps from column 0.
    out += "\n" + wrapped(doc.name + " " + command.name + ": " + command.text + ".", 0, 0) + "\n\nOptions:\n";
    // Options come in doc.options order, not in the order of command.options.
    for (const OptionDoc& option : doc.options)
        if (takesOption(command, option.name))
            out += optionHelp(option);
    return out;
}

std::string versionNumber()
{
    // Example: major 2, minor 12, revision 7 gives "2.12.7".
    return std::to_string(VersionMajor) + "." + std::to_string(VersionMinor) + "." + std::to_string(VersionRevision);
}

std::string versionLine(const ProgramDoc& doc)
{
    return doc.name + " " + versionNumber() + "\n";
}

} // namespace corvane
