/*
 * Wizard keeps its page choices, window geometry and the optional current run in a private State
 * reached through d; most getters and setters just read or write it. Page and button flags all
 * come from one buttonsAt lookup keyed by the current stage. Result accessors forward to the run
 * when there is one and otherwise hand back static empty grids, so callers always get a reference.
 * Conflict handling goes through detailsRow's 1-based bounds check: setDirection, setFieldChoice
 * and preferSide change the row, then decide marks it decided once and refreshes the summary's
 * conflict count.
 */
#include "app/Wizard.h"
#include "sync/FieldMerge.h"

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

#include <algorithm>

namespace corvane {

Wizard::Wizard(RecordEngine& engine, SettingsStore& settings, PasswordVault& vault, UserInterface& ui)
    : d(std::make_unique<State>(engine, settings, vault, ui))
{
}

// A view that goes without unloading still leaves no database open and no
// temporary copy behind: the run closes them as it goes.
Wizard::~Wizard() = default;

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
    // Only a real change of destination closes the connection; setting the same text again leaves
    // it open.
    if (text != d->destText && d->run)
        d->run->closeConnection(); // the run's connection was to the other location
    d->destText = text;
}
QString Wizard::trustedCertificate() const
{
    return d->trustedCertificate;
}
void Wizard::setTrustedCertificate(const QString& fingerprint)
{
    // A changed certificate choice closes the run's connection just as a changed destination does;
    // an unchanged one leaves it.
    if (fingerprint != d->trustedCertificate && d->run)
        d->run->closeConnection();
    d->trustedCertificate = fingerprint;
}

QString Wizard::destDisplayText() const
{
    // A password in the address is never shown, from the keyring, a .sync
    // file or typed: the box masks the whole address while it holds one.
    const bool hasPassword = !splitFtpPassword(d->destText).password.isEmpty();
    // The mask keeps the address's length, so a 20-character address shows as 20 asterisks; with
    // encryptFtpPaths on, any FTP address is masked even without a password.
    if (hasPassword || (d->encryptFtpPaths && containsFtpAddress(d->destText)))
        return QString(d->destText.size(), QLatin1Char('*'));
    return d->destText;
}

CheckState Wizard::dataSetCheck(int row) const
{
    // Rows are 1-based and the checks array 0-based, hence row - 1; at() throws std::out_of_range
    // for a row outside the array.
    return d->selection.checks.at(static_cast<std::size_t>(row - 1));
}
QString Wizard::dataSetCaption(int row) const
{
    return d->table.row(row).Caption;
}
void Wizard::setDataSetCheck(int row, CheckState state)
{
    d->selection.checks.at(static_cast<std::size_t>(row - 1)) = state;
}
bool Wizard::smartDeleteChecked() const
{
    return d->selection.smartDeleteChecked;
}
void Wizard::setSmartDeleteChecked(bool checked)
{
    d->selection.smartDeleteChecked = checked;
}
bool Wizard::smartDeleteEnabled() const
{
    return d->selection.smartDeleteEnabled;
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
    // Keeping the password needs a usable vault; otherwise the message gets the vault's own
    // problem on a second line when it gives one, and keep is forced to false.
    if (keep && !d->vault.available()) {
        const QString problem = d->vault.problem();
        d->ui.showMessage(
            WizardMessages::ftpPasswordCannotBeKept() + (problem.isEmpty() ? QString() : QLatin1Char('\n') + problem));
        keep = false;
    }
    d->keepFtpPassword = keep;
    // Returns the setting actually taken, so a caller can untick its box when the request was
    // refused.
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
int Wizard::windowWidth() const
{
    return d->windowWidth;
}
int Wizard::windowHeight() const
{
    return d->windowHeight;
}
void Wizard::setWindowSize(int width, int height)
{
    d->windowWidth = width;
    d->windowHeight = height;
}

// --- pages and buttons ------------------------------------------------------

WizardPage Wizard::page() const
{
    // Every page and button query is answered from the same buttonsAt entry for the current stage.
    return buttonsAt(d->stage).page;
}
ActionButton Wizard::actionOnTop() const
{
    return buttonsAt(d->stage).onTop;
}
bool Wizard::nextEnabled() const
{
    return buttonsAt(d->stage).next;
}
bool Wizard::analyzeEnabled() const
{
    return buttonsAt(d->stage).analyze;
}
bool Wizard::synchronizeEnabled() const
{
    return buttonsAt(d->stage).synchronize;
}
bool Wizard::backEnabled() const
{
    return buttonsAt(d->stage).back;
}
bool Wizard::tabsVisible() const
{
    return buttonsAt(d->stage).tabs;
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
    // Without a run the grid keeps its captions and labels, and no value.
    static const SummaryGrid blank = [] {
        SummaryGrid summary;
        DetailsGrid details;
        // SetUpResultGrids fills both grids; only the summary is kept, built once on the first
        // call with empty paths.
        SetUpResultGrids(summary, details, QString(), QString());
        return summary;
    }();
    return d->run ? d->run->summary() : blank;
}
const DetailsGrid& Wizard::details() const
{
    // An empty grid: its rows are empty, so without a run every detailsRow lookup gives nullptr.
    static const DetailsGrid none;
    return d->run ? d->run->details() : none;
}

// Details row r (1-based), or nullptr outside the grid.
const DetailsRow* Wizard::detailsRow(int r) const
{
    const std::vector<DetailsRow>& rows = details().rows;
    // With three rows, r = 3 gives rows[2]; r = 0 or r = 4 gives nullptr.
    return r >= 1 && static_cast<std::size_t>(r) <= rows.size() ? &rows[static_cast<std::size_t>(r - 1)] : nullptr;
}

DirectionChoices Wizard::directionChoices(int detailsRow) const
{
    const DetailsRow* row = this->detailsRow(detailsRow);
    // A row outside the grid gets default-constructed choices.
    return row ? directionChoicesFor(*row) : DirectionChoices {};
}

void Wizard::setDirection(int detailsRow, Direction direction)
{
    const DetailsRow* row = this->detailsRow(detailsRow);
    // Only a row whose record can merge takes "MERGE".
    if (row != nullptr && (direction != Direction::Merge || row->merge >= 0)) {
        // A non-null row implies a run, since without one details() has no rows; the write goes to
        // the run's grid, which detailsRow reads through a const view.
        d->run->details().rows[static_cast<std::size_t>(detailsRow - 1)].direction = direction;
        decide(detailsRow);
    }
}

int Wizard::undecidedConflicts() const
{
    const std::vector<DetailsRow>& rows = details().rows;
    // Counts rows that have a conflict not yet decided; rows without a conflict never count.
    return static_cast<int>(std::count_if(rows.begin(), rows.end(),
        [](const DetailsRow& row) { return row.conflict != Conflict::None && !row.decided; }));
}

void Wizard::acceptRecommendation(int detailsRow)
{
    // Keeps the row's current direction and only marks its conflict decided.
    if (this->detailsRow(detailsRow) != nullptr)
        decide(detailsRow);
}

void Wizard::decide(int detailsRow)
{
    // Precondition: the caller has checked detailsRow with detailsRow(), so the run exists and the
    // index is in range.
    DetailsRow& row = d->run->details().rows[static_cast<std::size_t>(detailsRow - 1)];
    // A row without a conflict, or one already decided, leaves the summary's conflict count
    // untouched, so each row lowers it at most once.
    if (row.conflict == Conflict::None || row.decided)
        return;
    row.decided = true;
    ShowConflictCount(d->run->summary(), d->run->details());
}

RecordComparison Wizard::compareRecord(int detailsRow) const
{
    const DetailsRow* row = this->detailsRow(detailsRow);
    return row ? d->run->compareRecord(*row) : RecordComparison {};
}

namespace {

RecordMerge* mergeOf(DetailsGrid& details, const DetailsRow& row)
{
    // A negative merge index or one past the merges list gives nullptr, so rows that cannot merge
    // ignore field and side choices.
    return row.merge >= 0 && static_cast<std::size_t>(row.merge) < details.merges.size()
        ? &details.merges[static_cast<std::size_t>(row.merge)]
        : nullptr;
}

} // namespace

void Wizard::setFieldChoice(int detailsRow, std::int16_t field, RecordSide side)
{
    const DetailsRow* row = this->detailsRow(detailsRow);
    RecordMerge* merge = row ? mergeOf(d->run->details(), *row) : nullptr;
    if (!merge)
        return;
    // Erasing before appending keeps at most one choice per field; the latest choice wins.
    std::erase_if(merge->choices, [field](const FieldChoice& choice) { return choice.field == field; });
    merge->choices.push_back(FieldChoice { field, side });
    // Choosing a field's value is asking for the merge.
    d->run->details().rows[static_cast<std::size_t>(detailsRow - 1)].direction = Direction::Merge;
    // Decided once every field changed differently on both sides has its value chosen.
    const RecordComparison comparison = compareRecord(detailsRow);
    // For example, with two conflicting fields, choosing one leaves the row undecided, though its
    // direction is already Merge; choosing the second decides it.
    const bool allChosen = std::all_of(comparison.fields.begin(), comparison.fields.end(), [&](const ComparedField& f) {
        return f.field.outcome != FieldOutcome::Conflict
            || std::any_of(merge->choices.begin(), merge->choices.end(),
                [&](const FieldChoice& choice) { return choice.field == f.field.number; });
    });
    if (allChosen)
        decide(detailsRow);
}

void Wizard::preferSide(int detailsRow, RecordSide side)
{
    const DetailsRow* row = this->detailsRow(detailsRow);
    RecordMerge* merge = row ? mergeOf(d->run->details(), *row) : nullptr;
    if (!merge)
        return;
    // Clearing the per-field choices lets the preferred side apply to every field, and the row's
    // direction then follows mergeDirection for that preference.
    merge->choices.clear();
    merge->preferred = side;
    d->run->details().rows[static_cast<std::size_t>(detailsRow - 1)].direction = mergeDirection(*merge);
    decide(detailsRow);
}

QString Wizard::recordContent(int detailsRow, RecordSide side) const
{
    const DetailsRow* row = this->detailsRow(detailsRow);
    // No record on that side gives an empty text.
    if (row == nullptr || !row->key(side))
        return QString();
    // The versions the comparison pane shows: for a row that merges, those
    // the analysis read; otherwise only this side's record is read.
    const RecordComparison comparison = d->run->compareRecord(*row, side);
    const auto field = [&](std::int16_t number) {
        for (const ComparedField& compared : comparison.fields)
            if (compared.field.number == number)
                return side == RecordSide::Primary ? compared.field.primary : compared.field.secondary;
        return std::string();
    };
    return corvane::recordSummary(row->dataSet, field, userLocale());
}

QString Wizard::differingContent(int detailsRow, RecordSide side) const
{
    const DetailsRow* row = this->detailsRow(detailsRow);
    // Without a record on both sides there is nothing to compare, so the whole record's summary is
    // given.
    if (row == nullptr || !row->primaryKey || !row->secondaryKey)
        return recordContent(detailsRow, side);
    QStringList differing;
    for (const ComparedField& compared : d->run->compareRecord(*row).fields) {
        // Stamp fields and fields equal on both sides are skipped; each other field shows as
        // "name: value", with its whitespace collapsed by simplified().
        if (compared.field.outcome == FieldOutcome::Stamp || compared.field.primary == compared.field.secondary)
            continue;
        const std::string& value = side == RecordSide::Primary ? compared.field.primary : compared.field.secondary;
        differing << compared.name + QStringLiteral(": ") + QString::fromStdString(value).simplified();
    }
    // If only skipped fields differ, the whole record's summary is given instead of an empty text.
    return differing.isEmpty() ? recordContent(detailsRow, side) : differing.join(QStringLiteral("; "));
}

QString Wizard::recordSummary(int detailsRow, int column) const
{
    const DetailsRow* found = this->detailsRow(detailsRow);
    // Column 1 gets no text; column 0 summarises the primary record and any other column the
    // secondary one.
    if (found == nullptr || column == 1)
        return QString();
    const DetailsRow& row = *found;
    const auto summaryOf = [&](RecordSide side) { return recordContent(detailsRow, side); };
    // Without a conflict, or with a record on one side only, just the pointed-at side is
    // summarised.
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
    // With no sync file title the caption is just the program name and version.
    return d->syncFileTitle.isEmpty() ? base : base + QStringLiteral(" - ") + d->syncFileTitle;
}

const DataSetTable& Wizard::dataSetTable() const
{
    // Without a run the table comes from the wizard's own state.
    return d->run ? d->run->table() : d->table;
}
QString Wizard::primaryPath() const
{
    return d->run ? d->run->primaryPath() : QString();
}
QString Wizard::secondaryPath() const
{
    return d->run ? d->run->secondaryPath() : QString();
}
QString Wizard::tempPath() const
{
    return d->tempPath;
}
QString Wizard::pairSection() const
{
    return d->run ? d->run->pairSection() : QString();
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
    return d->selection.passwords.PasswordAborted;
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
    // False while there is no run.
    return d->run && d->run->analysisIncomplete();
}

const std::vector<LeftOutDataSet>& Wizard::leftOutDataSets() const
{
    static const std::vector<LeftOutDataSet> none;
    // Without a run, an empty list shared by all callers.
    return d->run ? d->run->leftOutDataSets() : none;
}

bool Wizard::pairUnchanged(int row) const
{
    // False while there is no run, whatever the row.
    return d->run && d->run->pairUnchanged(row);
}

} // namespace corvane
