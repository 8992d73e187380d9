/*
 * Opens and prunes the recovery journal, and gives Synchronize what it journals against: the job's
 * name, each ticked pair's identities and files, and a callback for a record's state before it is
 * overwritten. keepStatesOfRecordsOnBothSides must run after the analysis and before pairStates_
 * is cleared, since stateBefore reads only what it kept.
 */
#include "app/LocationText.h"
#include "app/RecordStateMessages.h"
#include "app/SyncRun.h"
#include "base/UserInterface.h"
#include "database/DatabaseIdentity.h"
#include "database/RecordCellText.h"
#include "settings/SettingsKeys.h"

#include <QFileInfo>

namespace corvane {

namespace {

// A setting that is missing, not a number, zero or negative gives fallback: "abc" or "0" both
// yield it.
int settingNumber(const SettingsStore& settings, const SettingsKeys::Key& key, int fallback)
{
    bool ok = false;
    const int value = readSetting(settings, key).toInt(&ok);
    return ok && value > 0 ? value : fallback;
}

} // namespace

std::unique_ptr<RecoveryJournal> openPrunedJournal(const SettingsStore& settings, UserInterface& ui, QString& error)
{
    std::unique_ptr<RecoveryJournal> journal = RecoveryJournal::open(error);
    if (journal && !journal->setAsidePath().isEmpty())
        ui.showMessage(RecordStateMessages::journalSetAside(journal->setAsidePath()));
    // A journal that failed to open comes back null with error as open set it, and nothing is
    // pruned.
    if (journal)
        journal->prune(settingNumber(settings, SettingsKeys::journalKeepRuns(), DefaultJournalKeepRuns),
            settingNumber(settings, SettingsKeys::journalKeepDays(), DefaultJournalKeepDays));
    return journal;
}

QString SyncRun::journalJobName() const
{
    const QString locations
        = maskFtpPassword(choices_.sourceText) + QStringLiteral(" -> ") + maskFtpPassword(choices_.destText);
    // With the title "Nightly" the name reads "Nightly: <source> -> <dest>", with FTP passwords
    // masked on both sides.
    return choices_.syncFileTitle.isEmpty() ? locations : choices_.syncFileTitle + QStringLiteral(": ") + locations;
}

JournalTarget SyncRun::journalTarget(RecoveryJournal& journal, std::int64_t run)
{
    JournalTarget target;
    target.journal = &journal;
    target.run = run;
    for (int i = 1; i <= DataSetTable::RowCount; ++i) {
        if (!ticked(i))
            continue;
        const DataSetRow& row = table_.row(i);
        auto& sides = target.databases.at(static_cast<std::size_t>(i));
        // The identities were settled when the pair opened; nothing is written here.
        sides[0].identity = databaseIdentity(engine_, row.PrimaryHandle, row.TypeCode, false);
        sides[1].identity = databaseIdentity(engine_, row.SecondaryHandle, row.TypeCode, false);
        // Both sides carry one section name: the primary's identity, then "@", then the
        // secondary's.
        const QString section = sides[0].identity + QLatin1Char('@') + sides[1].identity;
        sides[0].pairSection = section;
        sides[1].pairSection = section;
        sides[0].file = QFileInfo(primaryPath_ + row.PrimaryFile).absoluteFilePath();
        // A secondary read from a backup is journalled under its masked location and backup file
        // name, not under the temporary copy's path.
        if (row.SecondaryIsTemp) {
            sides[1].file = maskFtpPassword(secondaryPath_) + row.BackupFile;
            sides[1].fromBackup = true;
        } else {
            sides[1].file = QFileInfo(secondaryPath_ + row.PrimaryFile).absoluteFilePath();
        }
    }
    // The callback captures this, so the target must not be used after the run is destroyed.
    target.stateBefore = [this](int dataSet, const std::string& key, std::uint64_t overwritten) {
        return stateBefore(dataSet, key, overwritten);
    };
    return target;
}

void SyncRun::keepStatesOfRecordsOnBothSides()
{
    // Only a state that speaks of both sides as they were read is worth
    // giving back, and only a record on both sides is overwritten.
    statesBefore_.clear();
    for (const DetailsRow& row : details_.rows) {
        // A row without a key on either side, or with a data set outside 1..RowCount, keeps
        // nothing.
        if (row.dataSet < 1 || row.dataSet > DataSetTable::RowCount || !row.primaryKey || !row.secondaryKey)
            continue;
        const auto index = static_cast<std::size_t>(row.dataSet);
        const std::optional<PairState>& state = pairStates_.at(index);
        if (!state || pairHistories_.at(index) != PairHistory::Trusted)
            continue;
        // Kept entries are keyed by the primary side's key text; stateBefore rebuilds the same
        // text from the data set and key.
        const std::string stateKey = recordCellText(row, RecordSide::Primary);
        if (const StateEntry* entry = state->find(stateKey))
            statesBefore_.emplace(std::pair { row.dataSet, stateKey }, KeptState { *entry, false, std::nullopt });
    }
}

std::optional<StateBefore> SyncRun::stateBefore(int dataSet, const std::string& key, std::uint64_t overwritten)
{
    const std::string stateKey = recordCellText(dataSet, key);
    const auto found = statesBefore_.find(std::pair { dataSet, stateKey });
    // Without the record state store no base could be loaded, so nothing is answered.
    if (found == statesBefore_.end() || !recordStates_)
        return std::nullopt;
    KeptState& kept = found->second;
    StateBefore before { kept.entry.stamp, kept.entry.digest, std::nullopt };
    // The version overwritten is the base where the side had not changed
    // since (the journal has it already); otherwise it is read.
    if (overwritten != kept.entry.digest) {
        // The base is loaded at most once per record, even when it comes back empty, because a
        // merge overwrites both sides and asks twice.
        if (!kept.baseRead)
            kept.base
                = recordStates_->loadBase(storedPairSection(engine_, table_.row(dataSet)), stateKey, kept.entry.digest);
        kept.baseRead = true;
        before.base = kept.base;
    }
    return before;
}

} // namespace corvane
