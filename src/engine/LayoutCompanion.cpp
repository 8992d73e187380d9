/*
 * Describes a data file in a small text companion and reads that text back. textFor builds the
 * text from the kind's layout, and createFile writes it to a draft beside the final name, syncs
 * the draft, then publishes it without replacing anything. read accepts the file only when its
 * first line is the exact signature and version and its second line names a data set whose number
 * and name agree. Lines after the second are not checked.
 */
#include "engine/LayoutCompanion.h"

#include "base/RegularFile.h"
#include "engine/AtomicFiles.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <unistd.h>

namespace corvane::engine {

namespace {

constexpr const char* Signature = "CorvaneLayout";
constexpr int FormatVersion = 1;
// The size cap goes to readRegularFile, which reports a larger file as TooLarge; read maps that to
// Malformed.
constexpr qint64 MaxCompanionBytes = 64 * 1024; // a layout lists at most 999 short field names

// The comparison ignores case, so "a.ISD" and "a.isd" both qualify. A path shorter than four
// characters never does.
bool endsWithIsd(const std::string& path)
{
    if (path.size() < 4)
        return false;
    const auto ending = QString::fromStdString(path.substr(path.size() - 4));
    return ending.compare(QStringLiteral(".isd"), Qt::CaseInsensitive) == 0;
}

// Both the number and the name must match one layout. For example, "DataSet 1 appointments" passes
// only if layoutNamed("appointments") exists and its kind converts to 1. A count other than three
// words fails.
std::optional<DataSetKind> kindFromLine(const QStringList& words)
{
    if (words.size() != 3 || words[0] != QLatin1String("DataSet"))
        return std::nullopt;
    const auto* layout = layoutNamed(words[2].toStdString());
    bool isNumber = false;
    const int number = words[1].toInt(&isNumber);
    if (!layout || !isNumber || number != static_cast<int>(layout->kind))
        return std::nullopt;
    return layout->kind;
}

} // namespace

std::string LayoutCompanion::pathFor(const std::string& dataPath)
{
    if (!endsWithIsd(dataPath))
        return dataPath + ".ism";
    std::string companion = dataPath;
    // Only the last letter changes, and the case of the trailing "D" is kept: "x.ISD" becomes
    // "x.ISM" and "x.isd" becomes "x.ism". Any other name gets ".ism" appended, so "x.db" becomes
    // "x.db.ism".
    companion.back() = companion.back() == 'D' ? 'M' : 'm';
    return companion;
}

std::string LayoutCompanion::textFor(DataSetKind kind)
{
    const auto& layout = layoutOf(kind);
    std::string text = std::string(Signature) + " " + std::to_string(FormatVersion) + "\n";
    text += "DataSet " + std::to_string(static_cast<int>(kind)) + " " + std::string(layout.setName) + "\n";
    for (const auto& field : layout.fields)
        text += "Field " + std::to_string(field.number) + " " + std::string(field.name) + "\n";
    return text;
}

LayoutCompanion::ReadResult LayoutCompanion::read(const std::string& companionPath)
{
    FileProblem problem;
    const std::optional<QByteArray> content
        = readRegularFile(QString::fromStdString(companionPath), MaxCompanionBytes, problem);
    if (!content) {
        switch (problem.kind) {
        case FileProblem::Kind::Missing:
            return { ReadStatus::Missing, std::nullopt };
        case FileProblem::Kind::TooLarge:
            return { ReadStatus::Malformed, std::nullopt };
        case FileProblem::Kind::NotRegular:
        case FileProblem::Kind::Unreadable:
            break;
        }
        return { ReadStatus::Unreadable, std::nullopt };
    }
    // Blank lines are dropped before the checks. The first line is trimmed and the second is
    // simplified, so a trailing "\r" or runs of spaces do not make the file malformed.
    const auto lines = QString::fromUtf8(*content).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QString firstLine = QString::fromLatin1(Signature) + QLatin1Char(' ') + QString::number(FormatVersion);
    if (lines.size() < 2 || lines[0].trimmed() != firstLine)
        return { ReadStatus::Malformed, std::nullopt };
    const auto kind = kindFromLine(lines[1].simplified().split(QLatin1Char(' ')));
    if (!kind)
        return { ReadStatus::Malformed, std::nullopt };
    return { ReadStatus::Ok, kind };
}

EngineResult LayoutCompanion::createFile(const std::string& companionPath, DataSetKind kind)
{
    // The draft is built under its own ".new" name, so a crash part-way never leaves a partial
    // file under companionPath. An empty result means the draft name could not be claimed.
    const auto draft = claimNewFile(companionPath + ".new");
    if (draft.empty())
        return Vmx::IoError;
    if (!writeAndSync(draft, textFor(kind))) {
        ::unlink(draft.c_str());
        return Vmx::IoError;
    }
    // A non-zero result means the companion was not published. Removing the draft keeps a failed
    // call from leaving a stray ".new" file, and EEXIST means another file already holds the name.
    const int error = publishNoReplace(draft, companionPath);
    if (error != 0) {
        ::unlink(draft.c_str());
        return error == EEXIST ? Vmx::AlreadyExists : Vmx::IoError;
    }
    syncParentFolder(companionPath);
    return Vmx::Ok;
}

} // namespace corvane::engine
