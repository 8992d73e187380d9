/*
 * Renders a ProgramDoc as a section-1 troff manual page using man macros. manPage builds the page
 * top to bottom by appending sections, and the helpers above it do the escaping: escaped guards
 * backslashes and leading control characters, and literal also marks hyphens for command-line
 * text. NAME, SYNOPSIS, DESCRIPTION and OPTIONS are always written; the other sections appear only
 * when their list is non-empty.
 */
#include "ManPage.h"

#include <cctype>

namespace corvane {

namespace {

// Text safe inside a troff line: backslashes escaped, a leading control
// character neutralised.
std::string escaped(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        if (c == '\\')
            out += "\\e";
        else
            out += c;
    }
    // A line beginning with a dot or apostrophe would be read as a request; the zero-width \&
    // before it keeps it as text.
    if (!out.empty() && (out.front() == '.' || out.front() == '\''))
        out.insert(0, "\\&");
    return out;
}

// Command-line text: hyphens are minus signs, so they copy into a shell.
std::string literal(const std::string& text)
{
    std::string out;
    // Escaping comes before the hyphen pass, since the reverse order would turn the backslash of
    // each \- into \e.
    for (const char c : escaped(text)) {
        if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    return out;
}

std::string upper(std::string text)
{
    // The cast to unsigned char keeps std::toupper defined for bytes above 127.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// A blank line separates paragraphs, and each one after the first gets .PP. For example, "a\n\nb"
// yields "a\n.PP\nb\n", and empty text yields nothing.
std::string paragraphs(const std::string& text)
{
    std::string out;
    std::size_t from = 0;
    bool first = true;
    while (from < text.size()) {
        std::size_t end = text.find("\n\n", from);
        if (end == std::string::npos)
            end = text.size();
        out += (first ? "" : ".PP\n") + escaped(text.substr(from, end - from)) + "\n";
        first = false;
        from = end + 2;
    }
    return out;
}

std::string synopsis(const ProgramDoc& doc)
{
    // Filled but neither justified nor hyphenated: a long form wraps at a
    // blank, and each form starts a line of its own.
    std::string out = ".SH SYNOPSIS\n.ad l\n.nh\n";
    // Program-wide forms come first, then each command's forms with the command name added in
    // bold. The .br after each form stops the next one from joining its line.
    for (const std::string& form : doc.synopses)
        out += "\\fB" + literal(doc.name) + "\\fR " + literal(form) + "\n.br\n";
    for (const CommandDoc& command : doc.commands)
        for (const std::string& form : command.synopses)
            out += "\\fB" + literal(doc.name) + " " + literal(command.name) + "\\fR " + literal(form) + "\n.br\n";
    // Restores the default adjustment and hyphenation for the rest of the page.
    return out + ".ad\n.hy\n";
}

std::string optionLabel(const OptionDoc& option)
{
    std::string label;
    // For example, short name o, name output and value FILE give \fB\-o\fR,
    // \fB\-\-output\fR=\fIFILE\fR.
    if (!option.shortName.empty())
        label = "\\fB\\-" + literal(option.shortName) + "\\fR, ";
    label += "\\fB\\-\\-" + literal(option.name) + "\\fR";
    if (!option.value.name.empty())
        label += "=\\fI" + literal(option.value.name) + "\\fR";
    return label;
}

std::string seeAlso(const ProgramDoc& doc)
{
    std::string out = ".SH SEE ALSO\n";
    for (std::size_t i = 0; i < doc.seeAlso.size(); ++i) {
        const std::string& page = doc.seeAlso[i];
        // .BR sets the name before the parenthesis in bold and the section in roman. Every entry
        // but the last gets a trailing comma.
        const std::size_t open = page.find('(');
        out += ".BR " + literal(page.substr(0, open)) + " " + page.substr(open)
            + (i + 1 < doc.seeAlso.size() ? "," : "") + "\n";
    }
    return out;
}

} // namespace

std::string manPage(const ProgramDoc& doc)
{
    // The date field of .TH is left empty.
    std::string out
        = ".TH " + upper(literal(doc.name)) + " 1 \"\" \"Corvane " + versionNumber() + "\" \"User Commands\"\n";
    out += ".SH NAME\n" + literal(doc.name) + " \\- " + escaped(doc.summary) + "\n";
    out += synopsis(doc);
    out += ".SH DESCRIPTION\n" + paragraphs(doc.description);
    if (!doc.commands.empty()) {
        out += ".SH COMMANDS\n";
        for (const CommandDoc& command : doc.commands)
            out += ".TP\n.B " + literal(command.name) + "\n" + escaped(command.text) + "\n";
    }
    out += ".SH OPTIONS\n";
    for (const OptionDoc& option : doc.options)
        out += ".TP\n" + optionLabel(option) + "\n" + escaped(option.text) + "\n";
    if (!doc.exitCodes.empty()) {
        out += ".SH EXIT STATUS\n";
        for (const ExitCodeDoc& exit : doc.exitCodes)
            out += ".TP\n.B " + std::to_string(exit.code) + "\n" + escaped(exit.text) + "\n";
    }
    if (!doc.files.empty()) {
        out += ".SH FILES\n";
        for (const FileDoc& file : doc.files)
            out += ".TP\n.I " + literal(file.path) + "\n" + escaped(file.text) + "\n";
    }
    if (!doc.examples.empty()) {
        // Examples are unfilled and indented, so each one keeps its own line.
        out += ".SH EXAMPLES\n.nf\n.RS\n";
        for (const std::string& example : doc.examples)
            out += literal(example) + "\n";
        out += ".RE\n.fi\n";
    }
    if (!doc.seeAlso.empty())
        out += seeAlso(doc);
    return out;
}

} // namespace corvane
