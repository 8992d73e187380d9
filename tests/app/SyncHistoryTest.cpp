// A pair's sync history, end to end through corvane-cli on real files: what
// an undo, a run that failed part-way, a lost record state, a side restored
// from an older copy or a record brought back does to the next run. Smart
// Delete deletes only where the pair's history can be trusted; everywhere
// else a record found on one side only is copied, and the run says so.

#include "SyncHistoryFixture.h"

namespace corvane {
namespace {

using test::bytesOf;
using test::CliResult;
using test::Computer;
using test::describe;
using test::hasDeletionOf;
using test::Keys;
using test::putRecord;
using test::putRecordData;
using test::replaceFolderContents;
using test::rowOf;
using test::SecondaryKind;
using test::SideRecords;
using test::stampOf;
using test::TestRecord;
using test::writeDatabase;

class SyncHistoryTest : public test::SyncHistoryFixture { };

// --- undo, then the next run -------------------------------------------------

// A run copies new records; undo takes the copies back out; the next run
// with Smart Delete copies them again and deletes nothing, whichever side
// held them, however many data sets the run touched, live files or backups.
TEST_F(SyncHistoryTest, RecordsAnUndoTookBackAreCopiedAgainNeverDeleted)
{
    struct Case {
        const char* name;
        SecondaryKind secondaryKind;
        bool newInPrimary; // else in the secondary
        bool everyDataSet; // new records in all three data sets, else appointments only
    };
    const Case cases[] = {
        { "live files, new in the primary", SecondaryKind::LiveFiles, true, false },
        { "live files, new in the secondary", SecondaryKind::LiveFiles, false, false },
        { "live files, every data set, new in the primary", SecondaryKind::LiveFiles, true, true },
        { "live files, every data set, new in the secondary", SecondaryKind::LiveFiles, false, true },
        { "backups, new in the primary", SecondaryKind::Backups, true, false },
        { "backups, every data set, new in the secondary", SecondaryKind::Backups, false, true },
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [name, here, p, s] = caseFolders(++number);
        writeLiveFiles(p,
            { { { "1", stampOf(old) }, { "2", stampOf(old) } }, { { "10", stampOf(old) } },
                { { "20", stampOf(old) } } });
        writeSide(
            s, c.secondaryKind, { { { "1", stampOf(old) } }, { { "10", stampOf(old) } }, { { "20", stampOf(old) } } });
        const CliResult first = sync(p, s, QStringLiteral("no"), {}, &here);
        ASSERT_EQ(first.exitCode, 0) << describe(first);

        // Records entered on one side, with stamps older than the pair's last sync.
        struct NewRecord {
            DataSetKind kind;
            std::string key;
            QString cell;
        };
        std::vector<NewRecord> added { { DataSetKind::Appointments, "77", QStringLiteral("A77") } };
        if (c.everyDataSet) {
            added.push_back({ DataSetKind::ToDoItems, "78", QStringLiteral("T78") });
            added.push_back({ DataSetKind::TelephoneBook, "79", QStringLiteral("P79") });
        }
        const QString holder = c.newInPrimary ? p : s;
        const QString other = c.newInPrimary ? s : p;
        for (const NewRecord& record : added) {
            if (c.newInPrimary || c.secondaryKind == SecondaryKind::LiveFiles) {
                putRecord(holder + rowOf(record.kind).PrimaryFile, record.kind, record.key, old + 1, "new");
                continue;
            }
            // Into the backup: unpacked, changed and packed again.
            const DataSetRow& row = rowOf(record.kind);
            const QString unpacked = makeDir(QStringLiteral("repack")) + QLatin1Char('/');
            ASSERT_TRUE(BackupArchive::unpack(
                s + row.BackupFile, unpacked, { row.PrimaryFile, companionFileName(row.PrimaryFile) }));
            putRecord(unpacked + row.PrimaryFile, record.kind, record.key, old + 1, "new");
            ASSERT_TRUE(QFile::remove(s + row.BackupFile));
            ASSERT_TRUE(CompressToBackup(row, unpacked, s));
            QDir(unpacked).removeRecursively();
        }

        const CliResult copied = sync(p, s, QStringLiteral("yes"), {}, &here);
        ASSERT_EQ(copied.exitCode, 0) << describe(copied);
        for (const NewRecord& record : added)
            ASSERT_EQ(keysIn(other, record.kind).count(record.key), 1u) << record.key << describe(copied);

        const CliResult undone = cli({ QStringLiteral("undo"), QStringLiteral("last") }, &here);
        ASSERT_EQ(undone.exitCode, 0) << describe(undone);
        EXPECT_TRUE(undone.out.contains(QStringLiteral("0 record(s) restored, %1 removed").arg(added.size())))
            << describe(undone);
        for (const NewRecord& record : added) {
            EXPECT_EQ(keysIn(other, record.kind).count(record.key), 0u) << record.key << describe(undone);
            ASSERT_EQ(keysIn(holder, record.kind).count(record.key), 1u) << record.key << describe(undone);
        }

        // The only copies are copied again, not taken for deleted.
        const CliResult next = sync(p, s, QStringLiteral("yes"), {}, &here);
        EXPECT_EQ(next.exitCode, 0) << describe(next);
        for (const NewRecord& record : added) {
            EXPECT_FALSE(hasDeletionOf(next.out, record.cell)) << describe(next);
            EXPECT_TRUE(next.out.contains(QRegularExpression(
                (c.newInPrimary ? QStringLiteral("(^|\n)%1 +--->") : QStringLiteral("<--- +%1(\n|$)"))
                    .arg(record.cell))))
                << record.key << describe(next);
            EXPECT_EQ(keysIn(p, record.kind).count(record.key), 1u) << record.key << describe(next);
            EXPECT_EQ(keysIn(s, record.kind).count(record.key), 1u) << record.key << describe(next);
        }
        EXPECT_EQ(keysIn(p), (Keys { "1", "2", "77" })) << describe(next);
        EXPECT_EQ(keysIn(s), (Keys { "1", "2", "77" })) << describe(next);
    }
}

// The same through the wizard core, as the window runs it.
TEST_F(SyncHistoryTest, TheWizardCopiesWhatItsUndoTookBackAtTheNextRun)
{
    writeLiveFiles(primary, { { { "1", stampOf(old) }, { "2", stampOf(old) } } });
    writeLiveFiles(secondary, { { { "1", stampOf(old) } } });
    runWizard(false);
    putRecord(primary + "~appt.isd", DataSetKind::Appointments, "77", old + 1, "new");
    ASSERT_EQ(runWizard(true), (std::vector<std::string> { "A77 ---> " }));
    ASSERT_EQ(test::appointmentKeys(secondary), (Keys { "1", "2", "77" }));

    Wizard& w = startWizard();
    const UndoPreview preview = w.previewUndoLastSynchronization();
    ASSERT_TRUE(preview.run.has_value()) << preview.error.toStdString();
    EXPECT_EQ(preview.plan.removed, 1);
    const UndoOutcome undone = w.undoSynchronization(preview.run->number);
    EXPECT_TRUE(undone.complete) << undone.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(undone.removed, 1);
    w.finish();
    ASSERT_EQ(test::appointmentKeys(secondary), (Keys { "1", "2" }));

    EXPECT_EQ(runWizard(true), (std::vector<std::string> { "A77 ---> " }));
    EXPECT_EQ(test::appointmentKeys(primary), (Keys { "1", "2", "77" }));
    EXPECT_EQ(test::appointmentKeys(secondary), (Keys { "1", "2", "77" }));
}

// A conflict's loser put back by an undo is a version of its own again: the
// next run shows the conflict rather than overwriting it once more.
TEST_F(SyncHistoryTest, AConflictLoserPutBackByUndoIsShownAsAConflictAgain)
{
    writeLiveFiles(primary, { { { "1", stampOf(old) }, { "2", stampOf(old) } } });
    writeLiveFiles(secondary, { { { "1", stampOf(old) } } });
    ASSERT_EQ(sync(QStringLiteral("no")).exitCode, 0);
    test::putAppointment(primary + "~appt.isd", "1", now + 0.02, "primary's edit, the newer");
    test::putAppointment(secondary + "~appt.isd", "1", now + 0.01, "secondary's edit");
    const RecordData secondaryVersion = test::readRecords(secondary + "~appt.isd").at("1");

    const CliResult won = sync(QStringLiteral("yes"));
    ASSERT_EQ(won.exitCode, 0) << describe(won);
    EXPECT_TRUE(won.out.contains(QStringLiteral("Conflicts: 1"))) << describe(won);
    ASSERT_NE(test::readRecords(secondary + "~appt.isd").at("1"), secondaryVersion) << describe(won);

    const CliResult undone = cli({ QStringLiteral("undo"), QStringLiteral("last") });
    ASSERT_EQ(undone.exitCode, 0) << describe(undone);
    ASSERT_EQ(test::readRecords(secondary + "~appt.isd").at("1"), secondaryVersion) << describe(undone);

    // Conflicts skipped: the loser stays as the undo put it back, and the
    // run lists the conflict, field by field: the undo gave the record its
    // base back.
    const CliResult next = sync(QStringLiteral("yes"), { QStringLiteral("--conflicts=skip") });
    EXPECT_EQ(next.exitCode, 0) << describe(next);
    EXPECT_TRUE(next.out.contains(QStringLiteral("Conflicts: 1"))) << describe(next);
    EXPECT_TRUE(next.out.contains(QStringLiteral("The same field changed differently on both sides")))
        << describe(next);
    EXPECT_EQ(test::readRecords(secondary + "~appt.isd").at("1"), secondaryVersion) << describe(next);
}

// --- a run that failed part-way ----------------------------------------------

// Another program holds the secondary's writer lock: the run reads it, copies
// into the primary, cannot write the secondary and exits 1. The journal lists
// what reached a database and nothing else, so undoing that run later takes
// out only what it wrote.
TEST_F(SyncHistoryTest, ARunThatFailedPartWayJournalsAndUndoesOnlyWhatItChanged)
{
    const QStringList appointmentsOnly { QStringLiteral("--data-sets"), QStringLiteral("appointments") };
    writeLiveFiles(
        primary, { { { "1", stampOf(old) }, { "2", stampOf(old) }, { "3", stampOf(old) }, { "4", stampOf(old) } } });
    writeLiveFiles(secondary, { { { "1", stampOf(old) } } });
    ASSERT_EQ(sync(QStringLiteral("no"), appointmentsOnly).exitCode, 0);

    // Since: 5 new and 2 deleted in the primary, 6 new in the secondary.
    putRecord(primary + "~appt.isd", DataSetKind::Appointments, "5", now + 0.01, "new in the primary");
    test::deleteAppointment(primary + "~appt.isd", "2");
    putRecord(secondary + "~appt.isd", DataSetKind::Appointments, "6", now + 0.01, "new in the secondary");

    const CliResult failed = syncWhileLocked(secondary, primary, secondary, appointmentsOnly);
    EXPECT_EQ(failed.exitCode, 1) << describe(failed);
    // Only appointment 6 reached a database: the primary.
    ASSERT_EQ(test::appointmentKeys(primary), (Keys { "1", "3", "4", "5", "6" })) << describe(failed);
    ASSERT_EQ(test::appointmentKeys(secondary), (Keys { "1", "2", "3", "4", "6" })) << describe(failed);

    const CliResult history = cli({ QStringLiteral("history") });
    EXPECT_EQ(history.exitCode, 0) << describe(history);
    // Run 2: nothing overwritten, nothing deleted, one record created.
    EXPECT_TRUE(history.out.contains(QRegularExpression(QStringLiteral("\n2 +\\S+ \\S+ +0 +0 +1 "))))
        << describe(history);
    const CliResult shown = cli({ QStringLiteral("show"), QStringLiteral("2") });
    EXPECT_EQ(shown.exitCode, 0) << describe(shown);
    const QStringList changes = shown.out.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^  \\S")));
    ASSERT_EQ(changes.size(), 1) << describe(shown);
    EXPECT_TRUE(changes.front().contains(QRegularExpression(QStringLiteral("^  Appointments +primary +created +6 "))))
        << describe(shown);

    // The next run does the rest of the work.
    const CliResult rest = sync(QStringLiteral("yes"), appointmentsOnly);
    ASSERT_EQ(rest.exitCode, 0) << describe(rest);
    ASSERT_EQ(test::appointmentKeys(primary), (Keys { "1", "3", "4", "5", "6" })) << describe(rest);
    ASSERT_EQ(test::appointmentKeys(secondary), (Keys { "1", "3", "4", "5", "6" })) << describe(rest);
    const auto secondaryAfterRest = test::readRecords(secondary + "~appt.isd");

    // Undoing the failed run takes out only its copy of 6 in the primary:
    // it neither removes the next run's 5 nor puts back the 2 the next run deleted.
    const CliResult undone = cli({ QStringLiteral("undo"), QStringLiteral("2") });
    EXPECT_EQ(undone.exitCode, 0) << describe(undone);
    EXPECT_TRUE(undone.out.contains(QStringLiteral("0 record(s) restored, 1 removed"))) << describe(undone);
    EXPECT_EQ(test::readRecords(secondary + "~appt.isd"), secondaryAfterRest) << describe(undone);
    EXPECT_EQ(test::appointmentKeys(primary), (Keys { "1", "3", "4", "5" })) << describe(undone);

    // 6, left in the secondary only, is copied back, not deleted.
    const CliResult after = sync(QStringLiteral("yes"), appointmentsOnly);
    EXPECT_EQ(after.exitCode, 0) << describe(after);
    EXPECT_FALSE(hasDeletionOf(after.out, QStringLiteral("A6"))) << describe(after);
    EXPECT_EQ(test::appointmentKeys(primary), (Keys { "1", "3", "4", "5", "6" })) << describe(after);
    EXPECT_EQ(test::appointmentKeys(secondary), (Keys { "1", "3", "4", "5", "6" })) << describe(after);
}

// A run that could write only one side still gives that side a mark of its
// own. Had it kept its old one, the next run, finding both sides identical
// and no state, would take that old mark as the pair's; a copy of that side
// restored from before the failed run would then pass for the side as it is
// now, and its missing record be deleted from the other side.
TEST_F(SyncHistoryTest, ACopyRestoredFromBeforeARunThatWroteOneSideIsNotTakenForTheWrittenOne)
{
    const auto [here, p, s, aside] = secondaryCopiedAside();
    for (const char* suffix : { "", "-wal", "-shm" })
        QFile::remove(here.recordStateFile() + QLatin1String(suffix));
    const CliResult halfway = syncWhileLocked(p, p, s, AppointmentsOnly, &here);
    ASSERT_EQ(halfway.exitCode, 1) << describe(halfway);
    ASSERT_EQ(keysIn(s), (Keys { "1", "2", "9" })) << describe(halfway);
    const CliResult identical = sync(p, s, QStringLiteral("yes"), AppointmentsOnly, &here);
    ASSERT_EQ(identical.exitCode, 0) << describe(identical);
    ASSERT_TRUE(identical.err.contains(QStringLiteral("Database's are Identical"))) << describe(identical);

    replaceFolderContents(aside, s);
    const CliResult next = sync(p, s, QStringLiteral("yes"), AppointmentsOnly, &here);
    EXPECT_EQ(next.exitCode, 0) << describe(next);
    EXPECT_TRUE(next.err.contains(QStringLiteral("does not carry the mark of the pair's last synchronization")))
        << describe(next);
    EXPECT_FALSE(hasDeletionOf(next.out, QStringLiteral("A9"))) << describe(next);
    EXPECT_EQ(keysIn(p), (Keys { "1", "2", "9" })) << describe(next);
    EXPECT_EQ(keysIn(s), (Keys { "1", "2", "9" })) << describe(next);
}

// A run that finds a side restored from an older copy, and can write only
// that side, gives it a mark of its own; the side is still no copy the state
// speaks of. The next run says so again and decides as that run did: a
// record the restored copy brings back is copied, not taken for one deleted
// on the other side.
TEST_F(SyncHistoryTest, ARestoredSideStaysUntrustedAfterARunThatCouldWriteOnlyIt)
{
    const auto [here, p, s, aside] = secondaryCopiedAside();
    ASSERT_EQ(sync(p, s, QStringLiteral("yes"), AppointmentsOnly, &here).exitCode, 0);
    test::deleteRecords(p + "~appt.isd", { "2" });
    replaceFolderContents(aside, s);

    const QString untrusted = QStringLiteral("The Appointments data in the Secondary Folder does not carry the mark");
    const CliResult halfway = syncWhileLocked(p, p, s, AppointmentsOnly, &here);
    ASSERT_EQ(halfway.exitCode, 1) << describe(halfway);
    ASSERT_TRUE(halfway.err.contains(untrusted)) << describe(halfway);
    ASSERT_EQ(keysIn(s), (Keys { "1", "2", "9" })) << describe(halfway);
    const CliResult next = sync(p, s, QStringLiteral("yes"), AppointmentsOnly, &here);
    EXPECT_EQ(next.exitCode, 0) << describe(next);
    EXPECT_TRUE(next.err.contains(untrusted)) << describe(next);
    EXPECT_FALSE(hasDeletionOf(next.out, QStringLiteral("A2"))) << describe(next);
    EXPECT_EQ(keysIn(p), (Keys { "1", "2", "9" })) << describe(next);
    EXPECT_EQ(keysIn(s), (Keys { "1", "2", "9" })) << describe(next);
}

// --- a lost or damaged record state on one of two computers ---------------------

TEST_F(SyncHistoryTest, AComputerThatLostItsStateDeletesNothingFromTheSharedSecondary)
{
    enum class Loss { Deleted, Overwritten };
    const struct {
        const char* name;
        Loss loss;
    } cases[] = { { "state file deleted", Loss::Deleted }, { "state file overwritten with junk", Loss::Overwritten } };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QStringLiteral("case-%1").arg(++number);
        const Computer a = computer(name + QStringLiteral("/a"));
        const Computer b = computer(name + QStringLiteral("/b"));
        const QString atA = makeDir(name + QStringLiteral("/a/files")) + QLatin1Char('/');
        const QString atB = makeDir(name + QStringLiteral("/b/files")) + QLatin1Char('/');
        const QString hub = makeDir(name + QStringLiteral("/hub")) + QLatin1Char('/');
        writeLiveFiles(atA, { { { "1", stampOf(old) }, { "2", stampOf(old) } } });
        writeLiveFiles(atB, { { { "1", stampOf(old) } } });
        writeLiveFiles(hub, { { { "1", stampOf(old) } } });
        ASSERT_EQ(sync(atA, hub, QStringLiteral("no"), {}, &a).exitCode, 0);
        ASSERT_EQ(sync(atB, hub, QStringLiteral("no"), {}, &b).exitCode, 0);
        ASSERT_EQ(keysIn(atB), (Keys { "1", "2" }));

        // A's new appointment (entered before B's last run) reaches the hub.
        putRecord(atA + "~appt.isd", DataSetKind::Appointments, "9", old + 1, "entered at A");
        const CliResult fromA = sync(atA, hub, QStringLiteral("yes"), {}, &a);
        ASSERT_EQ(fromA.exitCode, 0) << describe(fromA);
        ASSERT_EQ(keysIn(hub), (Keys { "1", "2", "9" })) << describe(fromA);

        const QString stateFile = b.recordStateFile();
        ASSERT_TRUE(QFileInfo::exists(stateFile));
        QString told;
        if (c.loss == Loss::Deleted) {
            for (const char* suffix : { "", "-wal", "-shm" })
                QFile::remove(stateFile + QLatin1String(suffix));
            told = QStringLiteral("Corvane's record of the last synchronization was not found (%1).").arg(stateFile);
        } else {
            QFile::remove(stateFile + QStringLiteral("-wal"));
            QFile::remove(stateFile + QStringLiteral("-shm"));
            QFile junk(stateFile);
            ASSERT_TRUE(junk.open(QIODevice::WriteOnly | QIODevice::Truncate));
            junk.write("no database, just some bytes somebody wrote here");
            junk.close();
            told = QStringLiteral(
                "Corvane's record of the last synchronization was damaged; it was set aside as %1 and a new one "
                "was started.")
                       .arg(stateFile + QStringLiteral(".damaged"));
        }

        const CliResult fromB = sync(atB, hub, QStringLiteral("yes"), {}, &b);
        EXPECT_EQ(fromB.exitCode, 0) << describe(fromB);
        EXPECT_TRUE(fromB.err.contains(told)) << describe(fromB);
        EXPECT_TRUE(fromB.err.contains(QStringLiteral(
            "There is no record of the last synchronization of the Appointments data. Nothing is deleted in it this "
            "time: 1 record(s) found on one side only that would have been taken as deleted on the other side are "
            "copied back instead.")))
            << describe(fromB);
        EXPECT_FALSE(hasDeletionOf(fromB.out, QStringLiteral("A9"))) << describe(fromB);
        EXPECT_EQ(keysIn(hub), (Keys { "1", "2", "9" })) << describe(fromB);
        EXPECT_EQ(keysIn(atB), (Keys { "1", "2", "9" })) << describe(fromB);

        const CliResult againA = sync(atA, hub, QStringLiteral("yes"), {}, &a);
        EXPECT_EQ(againA.exitCode, 0) << describe(againA);
        EXPECT_FALSE(hasDeletionOf(againA.out, QStringLiteral("A9"))) << describe(againA);
        EXPECT_EQ(keysIn(atA), (Keys { "1", "2", "9" })) << describe(againA);
        EXPECT_EQ(keysIn(hub), (Keys { "1", "2", "9" })) << describe(againA);
    }
}

// --- a side put back from an older copy -------------------------------------------

TEST_F(SyncHistoryTest, ASideRestoredFromAnOlderCopyLosesNothingWrittenSince)
{
    const struct {
        const char* name;
        bool primaryRestored; // else the secondary
        const char* folderName;
    } cases[] = { { "secondary restored", false, "Secondary Folder" }, { "primary restored", true, "Primary Folder" } };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [name, here, p, s] = caseFolders(++number);
        const QString aside = makeDir(name + QStringLiteral("/aside")) + QLatin1Char('/');
        writeLiveFiles(p, { { { "1", stampOf(old) }, { "2", stampOf(old) } } });
        writeLiveFiles(s, { { { "1", stampOf(old) } } });
        ASSERT_EQ(sync(p, s, QStringLiteral("no"), {}, &here).exitCode, 0);
        const QString restored = c.primaryRestored ? p : s;
        const QString kept = c.primaryRestored ? s : p;
        replaceFolderContents(restored, aside);

        // Written since on either side, and synchronised.
        putRecord(p + "~appt.isd", DataSetKind::Appointments, "7", now + 0.01, "written in the primary");
        putRecord(s + "~appt.isd", DataSetKind::Appointments, "8", now + 0.01, "written in the secondary");
        const CliResult between = sync(p, s, QStringLiteral("yes"), {}, &here);
        ASSERT_EQ(between.exitCode, 0) << describe(between);
        ASSERT_EQ(keysIn(p), (Keys { "1", "2", "7", "8" })) << describe(between);
        ASSERT_EQ(keysIn(s), (Keys { "1", "2", "7", "8" })) << describe(between);

        replaceFolderContents(aside, restored);
        const CliResult next = sync(p, s, QStringLiteral("yes"), {}, &here);
        EXPECT_EQ(next.exitCode, 0) << describe(next);
        EXPECT_TRUE(next.err.contains(
            QStringLiteral("The Appointments data in the %1 does not carry the mark of the pair's last "
                           "synchronization: it looks replaced or restored from an older copy (or that "
                           "synchronization did not finish). Nothing is deleted in it this time: 2 record(s) found "
                           "on one side only that would have been taken as deleted on the other side are copied "
                           "back instead.")
                .arg(QLatin1String(c.folderName))))
            << describe(next);
        EXPECT_FALSE(hasDeletionOf(next.out, QStringLiteral("A7"))) << describe(next);
        EXPECT_FALSE(hasDeletionOf(next.out, QStringLiteral("A8"))) << describe(next);
        EXPECT_EQ(keysIn(kept), (Keys { "1", "2", "7", "8" })) << describe(next);
        EXPECT_EQ(keysIn(restored), (Keys { "1", "2", "7", "8" })) << describe(next);
    }
}

// A run that finds both sides identical takes the marks they carry as the
// pair's own, even an old one. A copy made by a sync between that old mark's
// writing and now is still another copy, not the one the state speaks of.
TEST_F(SyncHistoryTest, ACopyRestoredAfterAnIdenticalRunOnOldMarksIsNotTakenForTheStatesCopy)
{
    const Computer here = computer(QStringLiteral("here"));
    const QString p = makeDir(QStringLiteral("primary")) + QLatin1Char('/');
    const QString s = makeDir(QStringLiteral("secondary")) + QLatin1Char('/');
    const QString primaryFirst = makeDir(QStringLiteral("primary-first")) + QLatin1Char('/');
    const QString secondaryFirst = makeDir(QStringLiteral("secondary-first")) + QLatin1Char('/');
    const QString secondarySecond = makeDir(QStringLiteral("secondary-second")) + QLatin1Char('/');
    writeLiveFiles(p, { { { "1", stampOf(old) }, { "2", stampOf(old) } } });
    writeLiveFiles(s, { { { "1", stampOf(old) } } });
    ASSERT_EQ(sync(p, s, QStringLiteral("yes"), {}, &here).exitCode, 0);
    replaceFolderContents(p, primaryFirst);
    replaceFolderContents(s, secondaryFirst);
    putRecord(p + "~appt.isd", DataSetKind::Appointments, "7", now, "written after the first sync");
    const CliResult second = sync(p, s, QStringLiteral("yes"), {}, &here);
    ASSERT_EQ(second.exitCode, 0) << describe(second);
    replaceFolderContents(s, secondarySecond);

    // Both sides back to the first sync's copies, and the same new record
    // typed into each: identical, on the first sync's marks.
    replaceFolderContents(primaryFirst, p);
    replaceFolderContents(secondaryFirst, s);
    for (const QString& folder : { p, s })
        putRecord(folder + "~appt.isd", DataSetKind::Appointments, "5", now + 0.01, "typed on both sides");
    const CliResult identical = sync(p, s, QStringLiteral("yes"), {}, &here);
    ASSERT_EQ(identical.exitCode, 0) << describe(identical);
    ASSERT_TRUE(identical.err.contains(QStringLiteral("Database's are Identical"))) << describe(identical);

    replaceFolderContents(secondarySecond, s);
    const CliResult next = sync(p, s, QStringLiteral("yes"), {}, &here);
    EXPECT_EQ(next.exitCode, 0) << describe(next);
    EXPECT_TRUE(next.err.contains(QStringLiteral("does not carry the mark of the pair's last synchronization")))
        << describe(next);
    EXPECT_FALSE(hasDeletionOf(next.out, QStringLiteral("A5"))) << describe(next);
    EXPECT_EQ(keysIn(p), (Keys { "1", "2", "5", "7" })) << describe(next);
    EXPECT_EQ(keysIn(s), (Keys { "1", "2", "5", "7" })) << describe(next);
}

// --- a record deleted on both sides and brought back ------------------------

// The run that finds both sides without the record is identical, and still
// saves the pair's state: the record brought back later is new to the pair.
TEST_F(SyncHistoryTest, ARecordDeletedOnBothSidesAndBroughtBackIsNotDeletedAgain)
{
    const struct {
        const char* name;
        bool inPrimary; // brought back in the primary, else in the secondary
    } cases[] = { { "brought back in the primary", true }, { "brought back in the secondary", false } };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [name, here, p, s] = caseFolders(++number);
        writeLiveFiles(p, { { { "1", stampOf(old) }, { "2", stampOf(old) }, { "3", stampOf(old) } } });
        writeLiveFiles(s, { { { "1", stampOf(old) }, { "2", stampOf(old) } } });
        ASSERT_EQ(sync(p, s, QStringLiteral("no"), {}, &here).exitCode, 0);
        const RecordData asItWas = test::readRecords(p + "~appt.isd").at("3");

        test::deleteAppointment(p + "~appt.isd", "3");
        test::deleteAppointment(s + "~appt.isd", "3");
        const CliResult identical = sync(p, s, QStringLiteral("yes"), {}, &here);
        ASSERT_EQ(identical.exitCode, 0) << describe(identical);
        ASSERT_TRUE(identical.err.contains(QStringLiteral("Database's are Identical"))) << describe(identical);

        putRecordData((c.inPrimary ? p : s) + "~appt.isd", "3", asItWas);
        const CliResult next = sync(p, s, QStringLiteral("yes"), {}, &here);
        EXPECT_EQ(next.exitCode, 0) << describe(next);
        EXPECT_FALSE(hasDeletionOf(next.out, QStringLiteral("A3"))) << describe(next);
        EXPECT_EQ(keysIn(p), (Keys { "1", "2", "3" })) << describe(next);
        EXPECT_EQ(keysIn(s), (Keys { "1", "2", "3" })) << describe(next);
        EXPECT_EQ(test::readRecords(s + "~appt.isd").at("3"), asItWas);
    }
}

// --- an edit not stamped after the synchronised version ---------------------------

// An edit that kept its stamp, or one stamped earlier than the version both
// sides held at the last sync (made on a computer whose clock is behind the
// one that wrote that version), is still the one change since: the other
// side, unchanged, takes it.
TEST_F(SyncHistoryTest, AnEditIsCopiedWhereTheStateShowsOneSideChangedWhateverItsStamp)
{
    const struct {
        const char* name;
        bool inPrimary;
        double daysAfterTheSyncedVersion; // the edit's stamp
        const char* row; // the Details row
    } cases[] = {
        { "edited in the primary, the stamp kept", true, 0, "A1 +---> +A1" },
        { "edited in the secondary, the stamp kept", false, 0, "A1 +<--- +A1" },
        { "edited in the primary, stamped earlier", true, -0.5, "A1 +---> +A1" },
        { "edited in the secondary, stamped earlier", false, -0.5, "A1 +<--- +A1" },
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [name, here, p, s] = caseFolders(++number);
        writeLiveFiles(p, { { { "1", stampOf(old) }, { "2", stampOf(old) } } });
        writeLiveFiles(s, { { { "1", stampOf(old) } } });
        ASSERT_EQ(sync(p, s, QStringLiteral("no"), {}, &here).exitCode, 0);

        const QString edited = (c.inPrimary ? p : s) + "~appt.isd";
        test::putAppointment(edited, "1", old + c.daysAfterTheSyncedVersion, "edited");
        const RecordData editedVersion = test::readRecords(edited).at("1");
        const CliResult next = sync(p, s, QStringLiteral("yes"), {}, &here);
        EXPECT_EQ(next.exitCode, 0) << describe(next);
        EXPECT_TRUE(next.out.contains(QRegularExpression(QLatin1String(c.row)))) << describe(next);
        EXPECT_FALSE(next.out.contains(QStringLiteral("Same time stamp, different contents"))) << describe(next);
        EXPECT_EQ(test::readRecords(p + "~appt.isd").at("1"), editedVersion) << describe(next);
        EXPECT_EQ(test::readRecords(s + "~appt.isd").at("1"), editedVersion) << describe(next);
    }
}

// Computer A's edit that kept its stamp goes through the shared secondary to
// computer B, whose state still holds the version before the edit.
TEST_F(SyncHistoryTest, AnEditThatKeptItsStampReachesTheOtherComputer)
{
    const Computer a = computer(QStringLiteral("a"));
    const Computer b = computer(QStringLiteral("b"));
    const QString atA = makeDir(QStringLiteral("a/files")) + QLatin1Char('/');
    const QString atB = makeDir(QStringLiteral("b/files")) + QLatin1Char('/');
    const QString hub = makeDir(QStringLiteral("hub")) + QLatin1Char('/');
    writeLiveFiles(atA, { { { "1", stampOf(old) }, { "2", stampOf(old) } } });
    writeLiveFiles(atB, { { { "1", stampOf(old) } } });
    writeLiveFiles(hub, { { { "1", stampOf(old) } } });
    ASSERT_EQ(sync(atA, hub, QStringLiteral("no"), {}, &a).exitCode, 0);
    ASSERT_EQ(sync(atB, hub, QStringLiteral("no"), {}, &b).exitCode, 0);

    test::putAppointment(atA + "~appt.isd", "2", old, "edited at A, the stamp kept");
    const RecordData editedVersion = test::readRecords(atA + "~appt.isd").at("2");
    const CliResult fromA = sync(atA, hub, QStringLiteral("yes"), {}, &a);
    EXPECT_EQ(fromA.exitCode, 0) << describe(fromA);
    EXPECT_TRUE(fromA.out.contains(QRegularExpression(QStringLiteral("A2 +---> +A2")))) << describe(fromA);
    const CliResult toB = sync(atB, hub, QStringLiteral("yes"), {}, &b);
    EXPECT_EQ(toB.exitCode, 0) << describe(toB);
    EXPECT_TRUE(toB.out.contains(QRegularExpression(QStringLiteral("A2 +<--- +A2")))) << describe(toB);
    const CliResult againA = sync(atA, hub, QStringLiteral("yes"), {}, &a);
    EXPECT_EQ(againA.exitCode, 0) << describe(againA);
    EXPECT_TRUE(againA.err.contains(QStringLiteral("Database's are Identical"))) << describe(againA);
    for (const QString& folder : { atA, hub, atB })
        EXPECT_EQ(test::readRecords(folder + "~appt.isd").at("2"), editedVersion) << folder.toStdString();
}

// --- the mass-deletion guard --------------------------------------------------------

// An emptied side refilled without Smart Delete deletes nothing: the run
// goes through unattended, without a question.
TEST_F(SyncHistoryTest, AnEmptiedSideIsRefilledWithoutAQuestion)
{
    enum class Emptied { EveryRecordDeleted, NewEmptyFile };
    const struct {
        const char* name;
        bool primaryEmptied;
        int records;
        Emptied how;
    } cases[] = {
        { "primary, 5 records deleted", true, 5, Emptied::EveryRecordDeleted },
        { "secondary, 5 records deleted", false, 5, Emptied::EveryRecordDeleted },
        { "primary, 20 records deleted", true, 20, Emptied::EveryRecordDeleted },
        { "secondary, 20 records deleted", false, 20, Emptied::EveryRecordDeleted },
        { "secondary, a new empty file", false, 20, Emptied::NewEmptyFile },
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [name, here, p, s] = caseFolders(++number);
        std::vector<TestRecord> records;
        for (int i = 1; i <= c.records; ++i)
            records.push_back({ std::to_string(i), stampOf(old) });
        writeLiveFiles(p, { records });
        writeLiveFiles(s, { { records.back() } });
        ASSERT_EQ(sync(p, s, QStringLiteral("no"), {}, &here).exitCode, 0);
        const QString emptied = (c.primaryEmptied ? p : s) + "~appt.isd";
        const auto before = test::readRecords((c.primaryEmptied ? s : p) + "~appt.isd");
        ASSERT_EQ(before.size(), static_cast<std::size_t>(c.records));
        if (c.how == Emptied::EveryRecordDeleted) {
            for (const TestRecord& record : records)
                test::deleteAppointment(emptied, record.key);
        } else {
            ASSERT_TRUE(QFile::remove(emptied));
            ASSERT_TRUE(QFile::remove(companionFileName(emptied)));
            writeDatabase(emptied, DataSetKind::Appointments, {});
        }

        const CliResult refilled = sync(p, s, QStringLiteral("no"), {}, &here);
        EXPECT_EQ(refilled.exitCode, 0) << describe(refilled);
        EXPECT_FALSE(refilled.err.contains(QStringLiteral("would delete"))) << describe(refilled);
        EXPECT_FALSE(refilled.err.contains(QStringLiteral("holds no record"))) << describe(refilled);
        EXPECT_FALSE(refilled.err.contains(QStringLiteral("no terminal to answer on"))) << describe(refilled);
        EXPECT_EQ(test::readRecords(p + "~appt.isd"), before) << describe(refilled);
        EXPECT_EQ(test::readRecords(s + "~appt.isd"), before) << describe(refilled);
    }
}

// --- another data set's file under the appointments' name ------------------------

TEST_F(SyncHistoryTest, AnotherDataSetsFileUnderTheAppointmentsNameIsRefusedAndLeftAsItWas)
{
    enum class Foreign { PhoneBookFiles, PhoneBookBackup, IdentityOfThePhoneBook };
    const struct {
        const char* name;
        Foreign foreign;
    } cases[] = {
        { "a telephone book's files named ~appt.isd and ~appt.ism", Foreign::PhoneBookFiles },
        { "a telephone book's files packed as appt.bak", Foreign::PhoneBookBackup },
        { "an appointments file whose identity is a telephone book's", Foreign::IdentityOfThePhoneBook },
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [name, here, p, s] = caseFolders(++number);
        const QString phoneBook = makeDir(name + QStringLiteral("/phone-book")) + QLatin1Char('/');
        const SideRecords primaryRecords { { { "1", stampOf(old) } }, { { "10", stampOf(old) } },
            { { "20", stampOf(old) } } };
        const SideRecords secondaryRecords { { { "2", stampOf(old) } }, { { "11", stampOf(old) } },
            { { "21", stampOf(old) } } };
        writeLiveFiles(p, primaryRecords);
        // A telephone book as the manager keeps it: its layout and its identity.
        writeDatabase(
            phoneBook + "~phone.isd", DataSetKind::TelephoneBook, { { "30", stampOf(old) } }, { { "ID", "P424242" } });

        QStringList appointmentFiles { p + "~appt.isd", p + "~appt.ism" };
        QString refused = s + "~appt.isd";
        switch (c.foreign) {
        case Foreign::PhoneBookFiles:
            writeLiveFiles(s, secondaryRecords);
            for (const char* file : { "~appt.isd", "~appt.ism" })
                ASSERT_TRUE(QFile::remove(s + file));
            ASSERT_TRUE(QFile::copy(phoneBook + "~phone.isd", s + "~appt.isd"));
            ASSERT_TRUE(QFile::copy(phoneBook + "~phone.ism", s + "~appt.ism"));
            appointmentFiles << s + "~appt.isd" << s + "~appt.ism";
            break;
        case Foreign::PhoneBookBackup: {
            writeBackups(s, secondaryRecords);
            const QString staging = makeDir(name + QStringLiteral("/staging")) + QLatin1Char('/');
            ASSERT_TRUE(QFile::copy(phoneBook + "~phone.isd", staging + "~appt.isd"));
            ASSERT_TRUE(QFile::copy(phoneBook + "~phone.ism", staging + "~appt.ism"));
            ASSERT_TRUE(QFile::remove(s + "appt.bak"));
            ASSERT_TRUE(CompressToBackup(rowOf(DataSetKind::Appointments), staging, s));
            appointmentFiles << s + "appt.bak";
            refused = QStringLiteral("appt.bak in the Secondary Folder");
            break;
        }
        case Foreign::IdentityOfThePhoneBook:
            writeLiveFiles(s, secondaryRecords);
            ASSERT_TRUE(QFile::remove(s + "~appt.isd"));
            ASSERT_TRUE(QFile::remove(s + "~appt.ism"));
            writeDatabase(
                s + "~appt.isd", DataSetKind::Appointments, { { "2", stampOf(old) } }, { { "ID", "P424242" } });
            appointmentFiles << s + "~appt.isd" << s + "~appt.ism";
            break;
        }
        std::map<QString, QByteArray> before;
        for (const QString& file : appointmentFiles)
            before[file] = bytesOf(file);

        const CliResult result = sync(p, s, QStringLiteral("no"), {}, &here);
        EXPECT_EQ(result.exitCode, 1) << describe(result);
        EXPECT_TRUE(result.err.contains(
            QStringLiteral("%1 holds Telephone Book records, not Appointments; the Appointments are left out of "
                           "this run.")
                .arg(refused)))
            << describe(result);
        EXPECT_TRUE(result.err.contains(QStringLiteral("Appointments was left out: file holds another data set")))
            << describe(result);
        for (const auto& [file, bytes] : before)
            EXPECT_EQ(bytesOf(file), bytes) << file.toStdString() << " was written\n" << describe(result);
        // The other data sets were synchronised.
        EXPECT_EQ(keysIn(p, DataSetKind::ToDoItems), (Keys { "10", "11" })) << describe(result);
        EXPECT_EQ(keysIn(s, DataSetKind::ToDoItems), (Keys { "10", "11" })) << describe(result);
        EXPECT_EQ(keysIn(p, DataSetKind::TelephoneBook), (Keys { "20", "21" })) << describe(result);
        EXPECT_EQ(keysIn(s, DataSetKind::TelephoneBook), (Keys { "20", "21" })) << describe(result);
    }
}

} // namespace
} // namespace corvane
