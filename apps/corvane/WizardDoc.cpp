/*
 * Builds the wizard's command-line description once and hands out that one copy; main.cpp prints
 * its help text and version line from it. makeDoc fills a ProgramDoc field by field: the synopses,
 * two positional words, the help and version options, the long description, the exit code, the
 * kept files, an example and related pages. wizardDoc keeps the result in a function-local static,
 * so every caller gets a reference to the same object.
 */
#include "WizardDoc.h"

#include "settings/KeptFiles.h"

namespace corvane {

namespace {

ProgramDoc makeDoc()
{
    ProgramDoc doc;
    doc.name = "corvane";
    doc.summary = "synchronise Almanor databases between two locations";
    doc.synopses = { "[FILE.sync] [AUTORUN]", "--help | --version" };
    // FILE.sync is a File word matched by the *.sync pattern. AUTORUN is a Choice whose only
    // allowed word is AUTORUN itself.
    doc.arguments
        = { { "FILE.sync", WordKind::File, {}, "*.sync" }, { "AUTORUN", WordKind::Choice, { "AUTORUN" }, {} } };
    doc.options = { helpOption(), versionOption() };
    doc.description
        = "corvane is a wizard that synchronises the record databases of the Almanor personal-information manager "
          "(Appointments, ToDo Items, Telephone Book) between a Primary folder of live data files and a Secondary "
          "location: another folder of live files, a folder of backup files, or an FTP directory of such backups.\n\n"
          "Started alone it restores the folders and choices of the last run. Named with a .sync file it fills the "
          "first page from that file; with the word AUTORUN as well it runs Next, Analyze and Synchronize without a "
          "question (unless one must be asked: a database password, the Smart Delete question) and ends. The words "
          "after the program's name are read one by one: the file is the first word ending in \".sync\" (a path with "
          "blanks in quotes), and AUTORUN counts only as a word of its own, in any letter case; a path that merely "
          "contains the letters runs nothing. A word that is neither is reported, and then nothing runs unattended. "
          "--help and --version are answered before that and open no window.";
    doc.exitCodes = { { 0, "the wizard ended" } };
    // The settings, record-state and journal entries come from keptFileDocs. The help file is
    // pushed after them, so it is listed last.
    doc.files = keptFileDocs({ KeptFile::Settings, KeptFile::RecordState, KeptFile::Journal });
    doc.files.push_back({ "/usr/share/doc/corvane/Corvane.html", "the help, also looked for beside the program" });
    doc.examples = { "corvane ~/jobs/daily.sync AUTORUN" };
    doc.seeAlso = { "corvane-cli(1)", "corvane-db(1)" };
    return doc;
}

} // namespace

const ProgramDoc& wizardDoc()
{
    // Built on the first call; the language makes that initialisation happen once even with
    // several threads. Later calls return the same object.
    static const ProgramDoc doc = makeDoc();
    return doc;
}

} // namespace corvane
