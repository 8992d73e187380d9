/*
 * Generates a bash completion script from a program's table of options, commands and arguments.
 * The emitted function relies on bash-completion's _init_completion for cur, prev, words, cword
 * and split. It then completes in a fixed order: first a value for the option in prev, then option
 * names when the current word starts with a dash. Otherwise it completes a positional word chosen
 * by how many positional words come before the cursor, counted per command when the program has
 * commands.
 */
#include "BashCompletion.h"

namespace corvane {

namespace {

std::string joined(const std::vector<std::string>& words, const std::string& separator)
{
    std::string out;
    for (const std::string& word : words)
        out += (out.empty() ? "" : separator) + word;
    return out;
}

// Shell lines that set COMPREPLY for a word of the given kind (indented by
// indent), or an empty text when nothing is offered.
std::string completeWord(const ArgumentDoc& word, const std::string& indent)
{
    const std::string choices = "'" + joined(word.choices, " ") + "'";
    switch (word.kind) {
    case WordKind::None:
        return {};
    case WordKind::File: {
        // Only patterns of the form "*.ext" narrow the file list: "*.json" gives "_filedir json",
        // and anything else gives plain _filedir.
        const std::string extension = word.pattern.rfind("*.", 0) == 0 ? " " + word.pattern.substr(2) : "";
        return indent + "_filedir" + extension + "\n";
    }
    case WordKind::Directory:
        return indent + "_filedir -d\n";
    case WordKind::Choice:
        // With a lister, the word list sits in double quotes, so the lister command runs each time
        // completion is asked and its output joins the fixed choices.
        if (!word.lister.empty())
            return indent + "COMPREPLY=($(compgen -W \"" + joined(word.choices, " ") + " $(" + word.lister
                + ")\" -- \"$cur\"))\n";
        return indent + "COMPREPLY=($(compgen -W " + choices + " -- \"$cur\"))\n";
    case WordKind::ChoiceList:
        // For comma-separated values, the text up to the last comma is kept as a prefix and only
        // the part after it is completed. So "a,b,c" completes "c" and prepends "a,b,", and
        // nospace lets another comma follow without a space.
        return indent + "local prefix=\n" + indent + "[[ $cur == *,* ]] && prefix=${cur%,*},\n" + indent
            + "COMPREPLY=($(compgen -P \"$prefix\" -W " + choices + " -- \"${cur##*,}\"))\n" + indent
            + "compopt -o nospace\n";
    }
    // Reached only for a kind value outside the cases above.
    return {};
}

std::vector<std::string> optionsWithValues(const ProgramDoc& doc)
{
    std::vector<std::string> names;
    for (const OptionDoc& option : doc.options)
        if (!option.value.name.empty())
            names.push_back("--" + option.name);
    return names;
}

std::string optionValues(const ProgramDoc& doc)
{
    std::string out;
    for (const OptionDoc& option : doc.options) {
        if (option.value.name.empty())
            continue;
        // Each case returns after offering the value, so option names and positional words never
        // replace it; an option whose value kind is None returns with nothing offered.
        out += "        --" + option.name + ")\n" + completeWord(option.value, "            ") + "            return\n"
            + "            ;;\n";
    }
    return out.empty() ? std::string() : "    case $prev in\n" + out + "    esac\n";
}

std::string optionNames(const ProgramDoc& doc)
{
    std::vector<std::string> names;
    for (const OptionDoc& option : doc.options) {
        if (!option.shortName.empty())
            names.push_back("-" + option.shortName);
        names.push_back("--" + option.name);
    }
    // Short names are offered alongside long ones.
    return "    if [[ $cur == -* ]]; then\n        COMPREPLY=($(compgen -W '" + joined(names, " ")
        + "' -- \"$cur\"))\n        return\n    fi\n";
}

// Collects the words before the cursor that are neither options nor the
// values of options into the array positional.
std::string positionalWords(const ProgramDoc& doc)
{
    std::string out = "    local i positional=()\n    for ((i = 1; i < cword; i++)); do\n        case ${words[i]} in\n";
    const std::vector<std::string> withValues = optionsWithValues(doc);
    if (!withValues.empty())
        out += "            " + joined(withValues, "|") + ") ((i++)) ;;\n";
    out += "            -*) ;;\n            *) positional+=(\"${words[i]}\") ;;\n        esac\n    done\n";
    return out;
}

std::string arguments(const ProgramDoc& doc)
{
    std::string cases;
    if (doc.commands.empty()) {
        // Without commands, the number of positional words already typed picks the argument: with
        // none typed, arguments[0] is completed.
        for (std::size_t i = 0; i < doc.arguments.size(); ++i) {
            const std::string body = completeWord(doc.arguments[i], "            ");
            if (!body.empty())
                cases += "        " + std::to_string(i) + ")\n" + body + "            ;;\n";
        }
        return cases.empty() ? std::string() : "    case ${#positional[@]} in\n" + cases + "    esac\n";
    }
    std::vector<std::string> names;
    for (const CommandDoc& command : doc.commands) {
        names.push_back(command.name);
        for (std::size_t i = 0; i < command.arguments.size(); ++i) {
            const std::string body = completeWord(command.arguments[i], "            ");
            if (!body.empty())
                cases += "        " + command.name + ":" + std::to_string(i + 1) + ")\n" + body + "            ;;\n";
        }
    }
    return "    if [[ ${#positional[@]} -eq 0 ]]; then\n        COMPREPLY=($(compgen -W '" + joined(names, " ")
        + "' -- \"$cur\"))\n        return\n    fi\n    case ${positional[0]}:${#positional[@]} in\n" + cases
        + "    esac\n";
}

std::string functionName(const ProgramDoc& doc)
{
    // Hyphens become underscores: "corvane-db" gives "_corvane_db".
    std::string name = "_" + doc.name;
    for (char& c : name)
        if (c == '-')
            c = '_';
    return name;
}

} // namespace

std::string bashCompletion(const ProgramDoc& doc)
{
    const std::string function = functionName(doc);
    // The case on prev comes before "$split && return", so a value written as --opt=value is
    // completed there; if no case matched, a split word gets nothing more. The trailing &&
    // registers the function only if its definition succeeds.
    return "# bash completion for " + doc.name + " " + versionNumber()
        + "; made from the program's own option table when it is built.\n\n" + function + "()\n{\n"
        + "    local cur prev words cword split\n    _init_completion -s || return\n\n" + optionValues(doc)
        + "    $split && return\n\n" + optionNames(doc) + "\n" + positionalWords(doc) + arguments(doc) + "} &&\n"
        + "    complete -F " + function + " " + doc.name + "\n";
}

} // namespace corvane
