/*
 * Describes corvane-db's command line as one ProgramDoc value: each command with its usage line,
 * the argument documents for its words and a one-line summary, plus the options, description, exit
 * codes, examples and see-also list. dbDoc() builds this value once and returns the same object on
 * every call. DbTool reads it for help text, the version line, the usage text and command lookup.
 */
#include "DbDoc.h"

namespace corvane {

namespace {

ProgramDoc makeDoc()
{
    // Each argument pairs its placeholder with the kind of word it takes. File arguments also
    // carry a name pattern, and SET carries its three allowed names, so completion can offer
    // matching files or the set names instead of free text.
    const ArgumentDoc database { "FILE", WordKind::File, {}, "*.isd" };
    const ArgumentDoc set { "SET", WordKind::Choice, { "appointments", "todo", "phone" }, {} };
    const ArgumentDoc json { "JSONFILE", WordKind::File, {}, "*.json" };
    const ArgumentDoc key { "KEY", WordKind::None, {}, {} };
    const ArgumentDoc name { "NAME", WordKind::None, {}, {} };
    const ArgumentDoc value { "VALUE", WordKind::None, {}, {} };
    const ArgumentDoc moment { "MOMENT", WordKind::None, {}, {} };
    const ArgumentDoc folder { "DIR", WordKind::Directory, {}, {} };

    ProgramDoc doc;
    doc.name = "corvane-db";
    doc.summary = "make and inspect Almanor record databases";
    doc.commands = {
        { "create", { "FILE SET" }, { database, set },
            "make an empty database FILE for SET: appointments, todo or phone" },
        { "import", { "FILE JSONFILE" }, { database, json },
            "add or replace the records and dictionary entries of JSONFILE (- reads standard input): "
            "{\"records\": [{\"key\": \"1001\", \"fields\": {\"1\": \"...\", \"6\": \"46085.5\"}}], "
            "\"dictionary\": {\"ID\": \"A17\"}}" },
        { "export", { "FILE" }, { database },
            "print every record and dictionary entry in that form, records in key order" },
        { "get", { "FILE KEY" }, { database, key }, "print the record KEY" },
        { "delete", { "FILE KEY" }, { database, key }, "delete the record KEY" },
        { "dict", { "FILE [NAME [VALUE]]" }, { database, name, value },
            "print the dictionary, or the entry NAME, or set NAME to VALUE" },
        { "stamp", { "[\"YYYY-MM-DD HH:MM:SS\"]" }, { moment },
            "print the stamp of a local moment (default now): days since 30 December 1899, UTC" },
        { "demo", { "DIR" }, { folder },
            "lay out demo data: DIR/primary, DIR/secondary, DIR/backup, DIR/demo.sync and DIR/demo-backup.sync" },
    };
    // Help and version are the only options. DbTool::run rejects any other dash word that appears
    // before the "--" terminator as an unknown option.
    doc.options = { helpOption(), versionOption() };
    doc.description
        = "corvane-db makes, fills, inspects and changes the record databases that corvane(1) synchronises, without "
          "the manager program. A database is a .isd file with a .ism companion describing its layout. Records and "
          "dictionaries are read and written as JSON. Messages go to standard error.\n\n"
          "Every command answers --help (or -h) and --version wherever they stand, and then does nothing else. Words "
          "after -- are never read as options, so a key or a folder may begin with a dash.";
    // These codes equal DbTool's ExitSuccess, ExitFailure and ExitUsage, so the two lists must
    // change together.
    doc.exitCodes = {
        { 0, "success" },
        { 1, "a failure; its message was printed" },
        { 2, "bad usage" },
    };
    doc.examples = {
        "corvane-db demo ~/corvane-demo",
        "corvane-db export ~/corvane-demo/primary/~appt.isd",
    };
    doc.seeAlso = { "corvane(1)", "corvane-cli(1)" };
    return doc;
}

} // namespace

const ProgramDoc& dbDoc()
{
    // The function-local static is built on the first call. The language guards that
    // initialisation against two threads making the first call at once, and the object lives to
    // program exit, so the returned reference stays valid.
    static const ProgramDoc doc = makeDoc();
    return doc;
}

} // namespace corvane
