// corvane-docs: writes the manual pages and the bash completion scripts of
// the three programs from their own option tables, at build time.
//     corvane-docs OUTDIR
// makes OUTDIR/man/{corvane,corvane-cli,corvane-db}.1 and
// OUTDIR/completion/{corvane-cli,corvane-db}.

#include "BashCompletion.h"
#include "ManPage.h"

#include "../../apps/corvane/WizardDoc.h"
#include "../corvane-cli/CliDoc.h"
#include "../corvane-db/DbDoc.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace {

bool write(const std::filesystem::path& path, const std::string& text)
{
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        std::cerr << "corvane-docs: cannot write " << path << "\n";
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const char usage[] = "usage: corvane-docs OUTDIR\n";
    // Asked for help, it writes nothing: not even into a folder named "--help".
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::cout << usage
                  << "Writes the manual pages and bash completion scripts of corvane, corvane-cli and "
                     "corvane-db into OUTDIR/man and OUTDIR/completion.\n";
        return 0;
    }
    if (argc != 2 || argv[1][0] == '-') {
        std::cerr << usage;
        return 2;
    }
    const std::filesystem::path out(argv[1]);
    bool ok = true;
    for (const corvane::ProgramDoc* doc : { &corvane::wizardDoc(), &corvane::cli::cliDoc(), &corvane::dbDoc() })
        ok = write(out / "man" / (doc->name + ".1"), corvane::manPage(*doc)) && ok;
    for (const corvane::ProgramDoc* doc : { &corvane::cli::cliDoc(), &corvane::dbDoc() })
        ok = write(out / "completion" / doc->name, corvane::bashCompletion(*doc)) && ok;
    return ok ? 0 : 1;
}
