/*
 * Sets the wizard up from stored settings and the command line, runs one unattended pass on
 * request, and writes the settings back at exit. startUp fills the shared state, loading a job
 * file instead of the last-used folders when one is named, and decides whether an unattended run
 * is wanted. runUnattended wraps one sync pass in auto-run mode. unload ends the run, saves the
 * selection and keyring password when asked to, and removes the temporary folder; the ended flag
 * makes every later call do nothing.
 */
#include "app/CheckStateText.h"
#include "app/CommandLine.h"
#include "app/LocationText.h"
#include "app/SyncPass.h"
#include "app/WizardMessages.h"
#include "app/WizardState.h"
#include "base/UserInterface.h"
#include "settings/PasswordVault.h"
#include "settings/SettingsKeys.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace corvane {

namespace {

// Trims first, so " 42 " gives 42, while "4x" or an empty string gives nullopt.
std::optional<int> numberFrom(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// "True", "False" or a number (0 is false); nullopt for anything else.
std::optional<bool> booleanFrom(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (trimmed.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    // Any integer counts, so "2" reads as true and "0" as false.
    if (const std::optional<int> number = numberFrom(trimmed))
        return *number != 0;
    return std::nullopt;
}

} // namespace

void Wizard::startUp(const QStringList& arguments)
{
    const CommandLine parsed = parseCommandLine(arguments);
    // The temporary folder comes first: its path is handed to each run that Next starts.
    d->tempFolder = GetTempFolder();
    d->tempPath = d->tempFolder->path();
    d->syncFileTitle.clear();

    // A stored value that does not read as its kind leaves the control as designed.
    const SettingsStore& settings = d->settings;
    d->windowLeft = numberFrom(readSetting(settings, SettingsKeys::windowLeft())).value_or(0);
    d->windowTop = numberFrom(readSetting(settings, SettingsKeys::windowTop())).value_or(0);
    // A stored negative size is raised to 0, which means as designed; "-5" becomes 0.
    d->windowWidth = std::max(0, numberFrom(readSetting(settings, SettingsKeys::windowWidth())).value_or(0));
    d->windowHeight = std::max(0, numberFrom(readSetting(settings, SettingsKeys::windowHeight())).value_or(0));
    d->encryptFtpPaths = booleanFrom(readSetting(settings, SettingsKeys::encryptFtpPaths())).value_or(false);

    d->table.BuildDataSetTable();
    // Rows are numbered from 1; a stored value that is not a box state leaves the box ticked.
    for (int i = 1; i <= DataSetTable::RowCount; ++i) {
        const QString stored = readSetting(settings, SettingsKeys::dataSetChoice(d->table.row(i).Caption));
        setDataSetCheck(i, checkStateFromText(stored).value_or(CheckState::Ticked));
    }
    // This reads a number, not a boolean: "1" checks the box, while "True" is not a number and
    // leaves it unchecked.
    d->selection.smartDeleteChecked
        = numberFrom(readSetting(settings, SettingsKeys::smartDeleteChoice())).value_or(0) != 0;
    d->selection.smartDeleteEnabled = false;

    const QString storedDest = readSetting(settings, SettingsKeys::lastUsedDest());
    // The keyring (a session service) is reached only for an address that
    // can hold a password, never for a folder.
    d->storedDestHasPasswordPlace = hasFtpPasswordPlace(storedDest);
    // Without a job file the last-used source is restored, falling back to the manager's data
    // folder when that is empty.
    if (parsed.syncFile.isEmpty()) {
        d->sourceText = readSetting(settings, SettingsKeys::lastUsedSource());
        if (d->sourceText.isEmpty())
            d->sourceText = readSetting(settings, SettingsKeys::managerDataFolder());
        const std::optional<QString> password = d->storedDestHasPasswordPlace && d->vault.available()
            ? d->vault.read(SettingsKeys::LastUsedDestVaultKey)
            : std::nullopt;
        // With no keyring password the stored address is joined with an empty one.
        d->destText = joinFtpPassword(storedDest, password.value_or(QString()));
        d->trustedCertificate = readSetting(settings, SettingsKeys::lastUsedDestCertificate());
        reportSettingsProblems();
        reportStrayWords(parsed);
        // A password kept before was asked for then: it stays wanted.
        d->ftpPasswordWasKept = password.has_value() && !password->isEmpty();
        d->keepFtpPassword = d->ftpPasswordWasKept;
    } else {
        reportSettingsProblems();
        reportStrayWords(parsed);
        // The name is used as given when it is a file, or when the current folder does not hold it
        // either; otherwise the path in the current folder is used.
        const QString inCurrentFolder = AddPathSeparator(QDir::currentPath()) + parsed.syncFile;
        const QString found = QFileInfo(parsed.syncFile).isFile() || !QFileInfo(inCurrentFolder).isFile()
            ? parsed.syncFile
            : inCurrentFolder;
        // A job file that is not there runs nothing unattended: the pass
        // would only work on empty folder boxes.
        const LoadOutcome loaded = loadSyncFile(found);
        // Loaded and BadDataSetValue both go on to the unattended check, so a job whose data set
        // value is bad can still run.
        if (loaded == LoadOutcome::Missing || loaded == LoadOutcome::Unreadable || loaded == LoadOutcome::NotAJob) {
            d->autoRunRequested = false;
            return;
        }
    }
    d->autoRunRequested = parsed.autoRun();
}

void Wizard::reportStrayWords(const CommandLine& parsed)
{
    if (!parsed.strayWords.isEmpty())
        d->ui.showMessage(WizardMessages::commandLineWordsLeftOut(parsed.strayWords, parsed.autoRunAsked));
}

void Wizard::reportSettingsProblems()
{
    // Each problem taken is shown on its own; the flag is set only when there is at least one.
    for (const QString& problem : d->settings.takeProblems()) {
        d->ui.showMessage(WizardMessages::settingsUnreadable(problem));
        d->settingsUnreadable = true;
    }
}

void Wizard::runUnattended()
{
    // Auto-run mode lets the steps act without asking, and analyze unloads by itself when both
    // sides are identical.
    d->autoRunMode = true;
    d->ui.setBusy(true);
    SyncPassSteps nothingBetweenSteps;
    runSyncPass(*this, nothingBetweenSteps);
    d->autoRunMode = false;
    d->ui.setBusy(false);
    // The pass may already have unloaded, so unload is called only while the wizard has not ended.
    if (!d->ended)
        unload();
}

void Wizard::unload()
{
    // Finish, Exit and an access-denied Next all reach unload; a second call does nothing.
    if (d->ended)
        return;
    d->endRun();
    // Without savesSelection nothing is written, but the temporary folder is still removed.
    if (d->savesSelection) {
        SettingsStore& settings = d->settings;
        writeSetting(settings, SettingsKeys::lastUsedSource(), d->sourceText);
        // An FTP address is stored without its password. The keyring keeps
        // that only when the person asked for it; one kept before and no
        // longer wanted is taken out. Otherwise the keyring is not touched.
        const SplitAddress dest = splitFtpPassword(d->destText);
        writeSetting(settings, SettingsKeys::lastUsedDest(), dest.withoutPassword);
        writeSetting(settings, SettingsKeys::lastUsedDestCertificate(), d->trustedCertificate);
        if (d->keepFtpPassword)
            d->vault.write(SettingsKeys::LastUsedDestVaultKey, dest.password);
        else if (d->ftpPasswordWasKept)
            d->vault.write(SettingsKeys::LastUsedDestVaultKey, QString());
        // Box states are written as settingsTextOf gives them, so checkStateFromText reads them
        // back at the next start.
        for (int i = 1; i <= DataSetTable::RowCount; ++i)
            writeSetting(
                settings, SettingsKeys::dataSetChoice(d->table.row(i).Caption), settingsTextOf(dataSetCheck(i)));
        writeSetting(settings, SettingsKeys::smartDeleteChoice(),
            d->selection.smartDeleteChecked ? QStringLiteral("1") : QStringLiteral("0"));
        writeSetting(settings, SettingsKeys::windowLeft(), QString::number(d->windowLeft));
        writeSetting(settings, SettingsKeys::windowTop(), QString::number(d->windowTop));
        writeSetting(settings, SettingsKeys::windowWidth(), QString::number(d->windowWidth));
        writeSetting(settings, SettingsKeys::windowHeight(), QString::number(d->windowHeight));
        writeSetting(settings, SettingsKeys::encryptFtpPaths(),
            d->encryptFtpPaths ? QStringLiteral("True") : QStringLiteral("False"));
    }
    // The run has already ended, so the temporary folder is removed only after its databases are
    // closed.
    if (d->tempFolder)
        d->tempFolder->remove();
    d->tempPath.clear();
    d->ended = true;
}

} // namespace corvane
