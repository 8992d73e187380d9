#include "app/CheckStateText.h"
#include "app/SyncFileFault.h"
#include "app/WizardMessages.h"
#include "app/WizardState.h"
#include "base/RegularFile.h"
#include "base/UserInterface.h"
#include "settings/FileTitle.h"
#include "settings/IniDocument.h"
#include "settings/IniFile.h"
#include "settings/SettingsKeys.h"

#include <QFileInfo>

namespace corvane {

namespace {

const QString& kSection = SettingsKeys::SyncFileSection;

// A .sync file's trusted certificate: kept only where the file has one, so
// a file without it reads and writes as before.
bool saveTrustedCertificate(const QString& path, const QString& fingerprint)
{
    const QString absent = QStringLiteral("\n"); // no value read from a file can be this
    if (fingerprint.isEmpty()
        && ReadIniValue(path, kSection, SettingsKeys::SyncFileSecondaryCertificate, absent) == absent)
        return true;
    return WriteIniValue(path, kSection, SettingsKeys::SyncFileSecondaryCertificate, fingerprint);
}

} // namespace

LoadOutcome Wizard::loadSyncFile(const QString& path)
{
    // A missing file is said to be missing, not read as empty folder boxes
    // (which would only be refused later as "the same" folders); a file that
    // cannot be read whole is said to be what it is.
    FileProblem problem;
    const std::optional<QByteArray> raw = readRegularFile(path, TextFileBound, problem);
    if (!raw) {
        const bool missing = problem.kind == FileProblem::Kind::Missing;
        d->ui.showMessage(missing ? WizardMessages::syncFileMissing(path)
                                  : fileProblemText(QStringLiteral("The settings file"), path, problem));
        return missing ? LoadOutcome::Missing : LoadOutcome::Unreadable;
    }
    // An empty file, a binary one or one in a wide encoding would load as
    // empty folder boxes, refused later for a reason that is not the cause.
    const IniDocument file = IniDocument::parse(*raw);
    if (const std::optional<QString> fault = syncFileFault(*raw, file)) {
        d->ui.showMessage(WizardMessages::syncFileNotAJob(path, *fault));
        return LoadOutcome::NotAJob;
    }
    const auto valueOf = [&file](const QString& key, const QString& defaultValue) {
        return file.value(kSection, key).value_or(defaultValue);
    };
    d->sourceText = valueOf(SettingsKeys::SyncFilePrimary, QString());
    setDestText(valueOf(SettingsKeys::SyncFileSecondary, QString()));
    setTrustedCertificate(valueOf(SettingsKeys::SyncFileSecondaryCertificate, QString()).trimmed());
    for (int i = 1; i <= DataSetTable::RowCount; ++i) {
        const QString value = valueOf(d->table.row(i).Caption, QStringLiteral("1"));
        const std::optional<CheckState> state = checkStateFromText(value);
        // A value that is not a box state ends the load here: the later boxes
        // and the caption stay as they were.
        if (!state)
            return LoadOutcome::BadDataSetValue;
        setDataSetCheck(i, *state);
    }
    d->syncFileTitle = FileTitleOf(path);
    d->syncFilePath = path;
    return LoadOutcome::Loaded;
}

SaveOutcome Wizard::saveSyncFile(const QString& path)
{
    bool saved = WriteIniValue(path, kSection, SettingsKeys::SyncFilePrimary, d->sourceText);
    saved = saved && WriteIniValue(path, kSection, SettingsKeys::SyncFileSecondary, d->destText);
    saved = saved && saveTrustedCertificate(path, d->trustedCertificate);
    for (int i = 1; saved && i <= DataSetTable::RowCount; ++i)
        saved = WriteIniValue(
            path, kSection, d->table.row(i).Caption, QString::number(static_cast<int>(dataSetCheck(i))));
    // The caption names the file only when the file holds these settings.
    if (!saved) {
        d->ui.showMessage(WizardMessages::syncFileNotSaved(path));
        return SaveOutcome::NotWritten;
    }
    d->syncFileTitle = FileTitleOf(path);
    d->syncFilePath = path;
    return SaveOutcome::Saved;
}

} // namespace corvane
