/*
 * Converts model operations between their struct form and the one-line text a replay script uses.
 * kindName and parseOperation both walk the one Names table, so each kind prints as the word that
 * parses back to it. text() writes, per kind, exactly the fields that parseOperation reads back,
 * in the same order. parseScript splits a script at ';' and hands each non-blank part to
 * parseOperation; the first part that does not parse fails the whole script.
 */
#include "model/ModelOperation.h"

#include <array>
#include <sstream>
#include <utility>

namespace corvane::test::model {

namespace {

// The kind-to-word table shared by printing and parsing: a kind missing here prints as "?" and can
// never be parsed, and each word must be unique, since parseOperation keeps the last entry that
// matches.
constexpr std::array<std::pair<OperationKind, const char*>, 13> Names { {
    { OperationKind::Add, "add" },
    { OperationKind::Edit, "edit" },
    { OperationKind::SameStampEdit, "same" },
    { OperationKind::Note, "note" },
    { OperationKind::Delete, "delete" },
    { OperationKind::ReuseKey, "reuse" },
    { OperationKind::Snapshot, "snapshot" },
    { OperationKind::Restore, "restore" },
    { OperationKind::LoseState, "lose" },
    { OperationKind::Run, "run" },
    { OperationKind::LockedRun, "lockrun" },
    { OperationKind::Undo, "undo" },
    { OperationKind::Clone, "clone" },
} };

// Accepts "S", or "P" followed by at least one digit: "P12" passes, "P" and "P1a" do not. Whether
// that computer exists is checked only later, by ModelRunner::perform.
bool isDatabase(const std::string& word)
{
    return word == "S"
        || (word.size() >= 2 && word[0] == 'P' && word.find_first_not_of("0123456789", 1) == std::string::npos);
}

// Only 1 to 9 plain digits pass, so stoi can neither throw nor overflow an int. Signs are refused,
// which is why the -1 that means "last" is written as the word "last".
std::optional<int> number(const std::string& word)
{
    if (word.empty() || word.size() > 9 || word.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoi(word);
}

} // namespace

std::string kindName(OperationKind kind)
{
    // Linear search of Names; the first entry with this kind wins.
    for (const auto& [k, name] : Names)
        if (k == kind)
            return name;
    return "?";
}

std::string Operation::text() const
{
    std::string line = kindName(kind);
    // Cases that fall through share one format, e.g. {Edit, "S", "1004"} gives "edit S 1004" and
    // {Undo, computer 2, number -1} gives "undo 2 last".
    switch (kind) {
    case OperationKind::Add:
    case OperationKind::Edit:
    case OperationKind::SameStampEdit:
    case OperationKind::Note:
    case OperationKind::Delete:
    case OperationKind::ReuseKey:
        return line + ' ' + database + ' ' + key;
    case OperationKind::Snapshot:
        return line + ' ' + database;
    case OperationKind::Restore:
        return line + ' ' + database + ' ' + std::to_string(number);
    case OperationKind::LoseState:
    case OperationKind::Run:
        return line + ' ' + std::to_string(computer);
    case OperationKind::LockedRun:
        return line + ' ' + std::to_string(computer) + ' ' + database;
    case OperationKind::Undo:
        return line + ' ' + std::to_string(computer) + ' ' + (number < 0 ? "last" : std::to_string(number));
    case OperationKind::Clone:
        return line + ' ' + std::to_string(computer) + ' ' + std::to_string(number);
    }
    // Reached only when kind holds a value outside the enumerators.
    return line;
}

std::optional<Operation> parseOperation(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    // Splitting on whitespace lets any run of spaces, tabs or newlines separate the words.
    for (std::string word; in >> word;)
        words.push_back(word);
    if (words.empty())
        return std::nullopt;
    Operation operation;
    bool found = false;
    // No break: every entry is compared, and with a duplicate word the later kind would win.
    for (const auto& [kind, name] : Names)
        if (words[0] == name) {
            operation.kind = kind;
            found = true;
        }
    if (!found)
        return std::nullopt;
    switch (operation.kind) {
    case OperationKind::Add:
    case OperationKind::Edit:
    case OperationKind::SameStampEdit:
    case OperationKind::Note:
    case OperationKind::Delete:
    case OperationKind::ReuseKey:
        // Word counts are exact, so a trailing extra word rejects the line; the key itself may be
        // any non-blank word.
        if (words.size() != 3 || !isDatabase(words[1]))
            return std::nullopt;
        operation.database = words[1];
        operation.key = words[2];
        return operation;
    case OperationKind::Snapshot:
        if (words.size() != 2 || !isDatabase(words[1]))
            return std::nullopt;
        operation.database = words[1];
        return operation;
    case OperationKind::Restore:
        // number() runs once to validate and once more to read the value.
        if (words.size() != 3 || !isDatabase(words[1]) || !number(words[2]))
            return std::nullopt;
        operation.database = words[1];
        operation.number = *number(words[2]);
        return operation;
    case OperationKind::LoseState:
    case OperationKind::Run:
        if (words.size() != 2 || !number(words[1]))
            return std::nullopt;
        operation.computer = *number(words[1]);
        return operation;
    case OperationKind::LockedRun:
        if (words.size() != 3 || !number(words[1]) || !isDatabase(words[2]))
            return std::nullopt;
        operation.computer = *number(words[1]);
        operation.database = words[2];
        return operation;
    case OperationKind::Undo:
        // The second word must be either "last", stored as -1, or a run number.
        if (words.size() != 3 || !number(words[1]) || (words[2] != "last" && !number(words[2])))
            return std::nullopt;
        operation.computer = *number(words[1]);
        operation.number = words[2] == "last" ? -1 : *number(words[2]);
        return operation;
    case OperationKind::Clone:
        // The two computers are compared as text here, so "2" and "02" pass; perform compares the
        // parsed numbers again.
        if (words.size() != 3 || !number(words[1]) || !number(words[2]) || words[1] == words[2])
            return std::nullopt;
        operation.computer = *number(words[1]);
        operation.number = *number(words[2]);
        return operation;
    }
    // Reached only for a kind outside the enumerators.
    return std::nullopt;
}

std::optional<std::vector<Operation>> parseScript(const std::string& script)
{
    std::vector<Operation> operations;
    std::istringstream in(script);
    // Blank parts, as in ";;" or a trailing "; ", are skipped. A script of only blanks therefore
    // gives an empty vector rather than nullopt.
    for (std::string part; std::getline(in, part, ';');) {
        if (part.find_first_not_of(" \t\n") == std::string::npos)
            continue;
        std::optional<Operation> operation = parseOperation(part);
        if (!operation)
            return std::nullopt;
        operations.push_back(*operation);
    }
    return operations;
}

} // namespace corvane::test::model
