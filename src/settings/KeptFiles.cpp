/*
 * Holds a table of the files the program keeps, each with its name, whether it lives in the state
 * home or the configuration home, and a description. Every query looks up its entry with a linear
 * scan keyed by the enum value.
 */
#include "settings/KeptFiles.h"

namespace corvane {

namespace {

struct KeptFileEntry {
    KeptFile file;
    bool inStateHome; // else in the configuration home
    const char* name;
    const char* text;
};

constexpr KeptFileEntry Entries[] = {
    { KeptFile::Settings, false, "Corvane.ini",
        "settings: window position, last-used folders, data-set choices, proxy settings and the last-sync moment "
        "of each pair ($XDG_CONFIG_HOME)" },
    { KeptFile::RecordState, true, "record-state.sqlite",
        "per pair of databases, the records both sides held at the last sync, which tells Smart Delete a deleted "
        "record from a new one ($XDG_STATE_HOME)" },
    { KeptFile::Journal, true, "journal.db",
        "the recovery journal: a copy of every record a run overwrote or deleted, which corvane-cli undo puts back "
        "($XDG_STATE_HOME)" },
    { KeptFile::RunLog, true, "corvane-cli.log",
        "one line per corvane-cli run: when, the job, the counts and the outcome ($XDG_STATE_HOME)" },
};

const KeptFileEntry& entryOf(KeptFile file)
{
    for (const KeptFileEntry& entry : Entries)
        if (entry.file == file)
            return entry;
    // An enum value with no entry falls back to the first entry, Settings, instead of failing.
    return Entries[0];
}

} // namespace

const char* keptFileName(KeptFile file)
{
    return entryOf(file).name;
}

bool keptInStateHome(KeptFile file)
{
    return entryOf(file).inStateHome;
}

std::vector<FileDoc> keptFileDocs(std::initializer_list<KeptFile> files)
{
    std::vector<FileDoc> docs;
    for (const KeptFile file : files) {
        const KeptFileEntry& entry = entryOf(file);
        // The path is built from a fixed "~" prefix, not from the XDG variables; for example,
        // Journal gives "~/.local/state/Corvane/journal.db".
        docs.push_back({ std::string(entry.inStateHome ? "~/.local/state/Corvane/" : "~/.config/Corvane/") + entry.name,
            entry.text });
    }
    return docs;
}

} // namespace corvane
