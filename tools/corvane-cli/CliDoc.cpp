#include "CliDoc.h"

#include "settings/KeptFiles.h"

namespace corvane::cli {

namespace {

ProgramDoc makeDoc()
{
    const ArgumentDoc syncFile { "JOB.sync", WordKind::File, {}, "*.sync" };
    // "last" or a number of a run the journal holds (the first column of the history).
    const ArgumentDoc run { "RUN", WordKind::Choice, { "last" }, {},
        "\"${words[0]}\" history 2>/dev/null | awk 'NR > 1 { print $1 }'" };
    ProgramDoc doc;
    doc.name = "corvane-cli";
    doc.summary = "synchronise Almanor databases without a window";
    doc.commands = {
        { "run",
            { "JOB.sync [--smart-delete=ask|yes|no] [--conflicts=MODE] [--dry-run] [--json]",
                "--primary DIR --secondary LOCATION [--data-sets appointments,todo,phone] [--smart-delete=ask|yes|no] "
                "[--conflicts=MODE] [--dry-run] [--json]" },
            { syncFile }, "open both sides, analyse every record and (unless --dry-run) synchronise them",
            { "primary", "secondary", "data-sets", "smart-delete", "conflicts", "dry-run", "force-delete", "json" } },
        { "history", { "" }, {}, "list the journalled runs, numbered 1, 2, 3, ... in the order they ran" },
        { "show", { "RUN" }, { run }, "list what run RUN (a number, or last) overwrote, deleted and created" },
        { "undo", { "RUN [--dry-run]" }, { run },
            "put back what run RUN overwrote or deleted and remove what it created; records changed since are left "
            "alone and listed",
            { "dry-run" } },
    };
    doc.options = {
        { "primary", "", { "DIR", WordKind::Directory, {}, {} }, "the Primary folder of live data files" },
        { "secondary", "", { "LOCATION", WordKind::Directory, {}, {} },
            "the Secondary location: a folder of live files, a folder of backup files, or an "
            "ftp://USER:PASSWORD@HOST/DIR/ directory of backup files" },
        { "data-sets", "", { "LIST", WordKind::ChoiceList, { "appointments", "todo", "phone" }, {} },
            "the data sets to synchronise, separated by commas (default: all three)" },
        { "smart-delete", "", { "MODE", WordKind::Choice, { "ask", "yes", "no" }, {} },
            "the answer to the Smart Delete question: ask (on the terminal; without one the run stops with exit code "
            "3), yes, or no (the default is ask)" },
        { "conflicts", "", { "MODE", WordKind::Choice, { "newer", "primary", "secondary", "skip" }, {} },
            "what to do with a record changed on both sides since the last sync (or with equal stamps but different "
            "contents): newer (the newer stamp wins, the default), primary, secondary, or skip (left as it is). Where "
            "the pair's state keeps the record's base version, edits of different fields are merged into one record "
            "on both sides and MODE decides only the fields changed differently on both sides; the merges and the "
            "conflicts are listed, field by field, after the Details rows" },
        { "dry-run", "", {},
            "show what would be done and change nothing: run stops after the analysis, undo lists what it would put "
            "back and remove" },
        { "force-delete", "", {},
            "synchronise even when more than half of a data set's records (and more than 10) would be deleted, or a "
            "side is empty; without it such a run asks on the terminal, or without one stops with exit code 1" },
        { "json", "", {},
            "write one JSON document on standard output (the locations with passwords masked, the Summary's counts, "
            "per data set the rows by direction, the copies applied, the merges and conflicts field by field and "
            "what was left out and why, "
            "and the outcome) and the tables on standard error; the exit code is the same" },
        helpOption(),
        versionOption(),
    };
    doc.description
        = "corvane-cli synchronises the Appointments, ToDo Items and Telephone Book databases of a Primary folder "
          "with a Secondary folder of live files, a folder of backup files or an FTP directory of backup files. It "
          "runs the wizard's steps Next, Analyze and Synchronize without a window and prints the Summary and the "
          "Details rows as tables, then the actual counts. Messages and questions go to standard error.\n\n"
          "A job names the two locations and the data sets in a .sync file, as saved by the wizard corvane(1), or "
          "on the command line. The settings store is the wizard's, so last-sync stamps and saved passwords are "
          "shared. Without a terminal nothing can be asked: the Smart Delete question is answered by "
          "--smart-delete, a database password must be saved in the desktop keyring, and any other question stops "
          "the run with exit code 3.";
    doc.exitCodes = {
        { 0, "synchronised, identical, or (with --dry-run) analysed" },
        { 1, "a failure; its message was printed" },
        { 2, "bad usage" },
        { 3,
            "cancelled, access denied (a database password or the server's login refused), or an answer was "
            "needed" },
    };
    // The settings, state and journal are the wizard's: both programs share them.
    doc.files = keptFileDocs({ KeptFile::Settings, KeptFile::RecordState, KeptFile::Journal, KeptFile::RunLog });
    doc.examples = {
        "corvane-cli run ~/jobs/daily.sync --smart-delete=no",
        "corvane-cli run --primary ~/almanor/ --secondary /media/usb/almanor/ --data-sets appointments,todo",
    };
    doc.seeAlso = { "corvane(1)", "corvane-db(1)" };
    return doc;
}

} // namespace

const ProgramDoc& cliDoc()
{
    static const ProgramDoc doc = makeDoc();
    return doc;
}

} // namespace corvane::cli
