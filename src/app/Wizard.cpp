#include "app/Wizard.h"

#include "app/LocationText.h"
#include "app/WizardMessages.h"
#include "app/WizardState.h"
#include "base/UserInterface.h"
#include "database/DatabaseIdentity.h"
#include "database/TimeStamps.h"
#include "engine/RecordEngine.h"
#include "settings/PasswordVault.h"
#include "sync/RecordSummary.h"
#include "sync/ResultGridsSetUp.h"

namespace corvane {

Wizard::Wizard(RecordEngine& engine, SettingsStore& settings, PasswordVault& vault, UserInterface& ui)
    : d(std::make_unique<State>(engine, settings, vault, ui))
{
}

Wizard::~Wizard()
{
    // A view that goes without unloading still leaves no database open and
    // no temporary copy behind.
    if (!d->ended)
        d->CloseAllDatabases();
}

void Wizard::State::CloseAllDatabases()
{
    for (int i = 1; i <= DataSetTable::RowCount; ++i) {
        engine.VmxClose(table.row(i).PrimaryHandle);
        engine.VmxClose(table.row(i).SecondaryHandle);
    }
    removeTemporaryCopies();
    ftpConnection.close();
}

// --- selection page -------------------------------------------------------

QString Wizard::sourceText() const
{
    return d->sourceText;
}
void Wizard::setSourceText(const QString& text)
{
    d->sourceText = text;
}
QString Wizard::destText() const
{
    return d->destText;
}
void Wizard::setDestText(const QString& text)
{
    if (text != d->destText)
        d->ftpConnection.close(); // the run's connection was to the other location
    d->destText = text;
}
QString Wizard::trustedCertificate() const
{
    return d->trustedCertificate;
}
void Wizard::setTrustedCertificate(const QString& fingerprint)
{
    if (fingerprint != d->trustedCertificate)
        d->ftpConnection.close();
    d->trustedCertificate = fingerprint;
}

QString Wizard::destDisplayText() const
{
    if (d->encryptFtpPaths && containsFtpAddress(d->destText))
        return QString(d->destText.size(), QLatin1Char('*'));
    return d->destText;
}

CheckState Wizard::dataSetCheck(int row) const
{
    return d->checks.at(static_cast<std::size_t>(row - 1));
}
QString Wizard::dataSetCaption(int row) const
{
    return d->table.row(row).Caption;
}
void Wizard::setDataSetCheck(int row, CheckState state)
{
    d->checks.at(static_cast<std::size_t>(row - 1)) = state;
}
bool Wizard::smartDeleteChecked() const
{
    return d->smartDeleteChecked;
}
void Wizard::setSmartDeleteChecked(bool checked)
{
    d->smartDeleteChecked = checked;
}
bool Wizard::smartDeleteEnabled() const
{
    return d->smartDeleteEnabled;
}
bool Wizard::encryptFtpPaths() const
{
    return d->encryptFtpPaths;
}
void Wizard::setEncryptFtpPaths(bool on)
{
    d->encryptFtpPaths = on;
}
bool Wizard::keepFtpPassword() const
{
    return d->keepFtpPassword;
}

bool Wizard::setKeepFtpPassword(bool keep)
{
    if (keep && !d->vault.available()) {
        const QString problem = d->vault.problem();
        d->ui.showMessage(
            WizardMessages::ftpPasswordCannotBeKept() + (problem.isEmpty() ? QString() : QLatin1Char('\n') + problem));
        keep = false;
    }
    d->keepFtpPassword = keep;
    return keep;
}
int Wizard::windowLeft() const
{
    return d->windowLeft;
}
int Wizard::windowTop() const
{
    return d->windowTop;
}

void Wizard::setWindowPosition(int left, int top)
{
    d->windowLeft = left;
    d->windowTop = top;
}

// --- leaving and restarting -------------------------------------------------

void Wizard::back()
{
    d->CloseAllDatabases();
    clearResultGrids(d->summary, d->details);
    d->tabsVisible = false;
    d->nextEnabled = true;
    d->analyzeEnabled = true;
    d->synchronizeEnabled = true;
    d->page = WizardPage::Selection;
}

void Wizard::finish()
{
    d->CloseAllDatabases();
    unload();
}

void Wizard::exit()
{
    unload();
}

// --- pages and buttons ------------------------------------------------------

WizardPage Wizard::page() const
{
    return d->page;
}
ActionButton Wizard::actionOnTop() const
{
    return d->actionOnTop;
}
bool Wizard::nextEnabled() const
{
    return d->nextEnabled;
}
bool Wizard::analyzeEnabled() const
{
    return d->analyzeEnabled;
}
bool Wizard::synchronizeEnabled() const
{
    return d->synchronizeEnabled;
}
bool Wizard::backEnabled() const
{
    return d->backEnabled;
}
bool Wizard::tabsVisible() const
{
    return d->tabsVisible;
}
ResultTab Wizard::tab() const
{
    return d->tab;
}
void Wizard::selectTab(ResultTab tab)
{
    d->tab = tab;
}

// --- results ----------------------------------------------------------------

const SummaryGrid& Wizard::summary() const
{
    return d->summary;
}
const DetailsGrid& Wizard::details() const
{
    return d->details;
}

DirectionChoices Wizard::directionChoices(int detailsRow) const
{
    if (detailsRow < 1 || static_cast<std::size_t>(detailsRow) > d->details.rows.size())
        return {};
    return directionChoicesFor(d->details.rows[static_cast<std::size_t>(detailsRow - 1)]);
}

void Wizard::setDirection(int detailsRow, Direction direction)
{
    if (detailsRow < 1 || static_cast<std::size_t>(detailsRow) > d->details.rows.size())
        return;
    d->details.rows[static_cast<std::size_t>(detailsRow - 1)].direction = direction;
}

QString Wizard::recordSummary(int detailsRow, int column) const
{
    if (detailsRow < 1 || static_cast<std::size_t>(detailsRow) > d->details.rows.size() || column == 1)
        return QString();
    const DetailsRow& row = d->details.rows[static_cast<std::size_t>(detailsRow - 1)];
    const auto summaryOf = [&](RecordSide side) {
        const std::optional<std::string>& key = row.key(side);
        if (!key || row.dataSet < 1 || row.dataSet > DataSetTable::RowCount)
            return QString();
        const DataSetRow& dataSet = d->table.row(row.dataSet);
        const EngineHandle handle = side == RecordSide::Primary ? dataSet.PrimaryHandle : dataSet.SecondaryHandle;
        return corvane::recordSummary(d->engine, handle, row.dataSet, *key, userLocale());
    };
    if (row.conflict == Conflict::None || !row.primaryKey || !row.secondaryKey)
        return summaryOf(column == 0 ? RecordSide::Primary : RecordSide::Secondary);
    // A conflict shows both versions, whichever cell the pointer is on.
    return QString::fromLatin1(conflictText(row.conflict)) + QStringLiteral(" | Primary: ")
        + summaryOf(RecordSide::Primary) + QStringLiteral(" | Secondary: ") + summaryOf(RecordSide::Secondary);
}

// --- shared state -------------------------------------------------------------

QString Wizard::syncFilePath() const
{
    return d->syncFilePath;
}

QString Wizard::windowCaption() const
{
    const QString base = QStringLiteral("Corvane v") + VersionText();
    return d->syncFileTitle.isEmpty() ? base : base + QStringLiteral(" - ") + d->syncFileTitle;
}

const DataSetTable& Wizard::dataSetTable() const
{
    return d->table;
}
QString Wizard::primaryPath() const
{
    return d->primaryPath;
}
QString Wizard::secondaryPath() const
{
    return d->secondaryPath;
}
QString Wizard::tempPath() const
{
    return d->tempPath;
}
QString Wizard::pairSection() const
{
    return d->pairSection;
}
bool Wizard::autoRunRequested() const
{
    return d->autoRunRequested;
}
bool Wizard::autoRunMode() const
{
    return d->autoRunMode;
}
bool Wizard::passwordAborted() const
{
    return d->passwords.PasswordAborted;
}
bool Wizard::ended() const
{
    return d->ended;
}

void Wizard::setDryRun(bool on)
{
    d->dryRun = on;
}
void Wizard::setSavesSelection(bool on)
{
    d->savesSelection = on;
}
void Wizard::setForceDelete(bool on)
{
    d->forceDelete = on;
}

bool Wizard::settingsUnreadable() const
{
    return d->settingsUnreadable;
}

bool Wizard::analysisIncomplete() const
{
    if (d->stateNotSaved)
        return true;
    for (bool leftOut : d->leftOut)
        if (leftOut)
            return true;
    return false;
}

const std::vector<LeftOutDataSet>& Wizard::leftOutDataSets() const
{
    return d->leftOutSets;
}

bool Wizard::pairUnchanged(int row) const
{
    return row >= 1 && row <= DataSetTable::RowCount && d->unchanged.at(static_cast<std::size_t>(row));
}

} // namespace corvane
