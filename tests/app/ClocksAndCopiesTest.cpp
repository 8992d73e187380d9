// Edits where time stamps cannot be trusted, end to end through corvane-cli:
// computers whose clocks run behind or ahead share one secondary, a folder
// is copied to set up a second computer, a side is put back from an older
// copy or changed by an undo on another computer. No edit is lost to a
// stamp: where one side still carries the pair's mark its changes are
// edits, whatever their stamps; a merge is stamped after what it merged.

#include "SyncHistoryFixture.h"

#include "engine/RecordCodec.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace corvane {
namespace {

using test::CliResult;
using test::Computer;
using test::describe;
using test::hasDeletionOf;
using test::Keys;
using test::replaceFolderContents;
using test::stampOf;

using test::Fields;
using test::fieldsOf;
using test::with;

const Fields& Base = test::BaseAppointment;

double stampDaysOf(const RecordData& data)
{
    std::string stamp;
    engine::RecordCodec::fetch(data, test::AppointmentStampField, stamp);
    return readStamp(stamp).value_or(0);
}

const QString Untrusted = QStringLiteral("does not carry the mark of the pair's last synchronization");

class ClocksAndCopiesTest : public test::SyncHistoryFixture {
protected:
    // One computer sharing the hub: its own settings, state and journal, and
    // its own folder of live files.
    struct Site {
        Computer computer;
        QString files;
    };
    Site site(const QString& name) const
    {
        return Site { computer(name), makeDir(name + QStringLiteral("/files")) + QLatin1Char('/') };
    }

    CliResult run(const Site& at) const
    {
        return sync(at.files, hub, QStringLiteral("yes"), AppointmentsOnly, &at.computer);
    }

    CliResult undoLast(const Site& at) const
    {
        return cli({ QStringLiteral("undo"), QStringLiteral("last") }, &at.computer);
    }

    static void emptyFolder(const QString& folder)
    {
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
            ASSERT_TRUE(QFile::remove(folder + name));
    }

    static RecordData appointment(const QString& folder, const std::string& key)
    {
        const auto records = test::readRecords(folder + "~appt.isd");
        const auto found = records.find(key);
        return found == records.end() ? RecordData {} : found->second;
    }

    void SetUp() override
    {
        SyncHistoryFixture::SetUp();
        hub = makeDir(QStringLiteral("hub")) + QLatin1Char('/');
    }

    QString hub; // the secondary the computers share
    const double recent = now - 0.001; // stamped by a clock that is right, a minute ago
};

// --- a side that lost the pair's mark ---------------------------------------------

// Computers A and B share the hub. Once B's pair no longer trusts one side
// (an undo on A gave the hub new marks, or a side was put back from a copy
// taken before B's last sync), the side that kept B's mark still holds
// edits: one stamped two days ago by a clock that is behind, or one that
// kept its stamp, is copied over the other side's unchanged version, never
// overwritten by it.
TEST_F(ClocksAndCopiesTest, AnEditOnTheSideThatKeptItsMarkIsCopiedWhateverItsStamp)
{
    enum class Loss { UndoOnA, HubPutBack, PrimaryPutBack };
    const struct {
        const char* name;
        Loss loss;
        bool stampKept; // else stamped two days ago
    } cases[] = {
        { "undo on A, B's edit stamped behind", Loss::UndoOnA, false },
        { "undo on A, B's edit kept its stamp", Loss::UndoOnA, true },
        { "the hub put back from an older copy, B's edit stamped behind", Loss::HubPutBack, false },
        { "the hub put back from an older copy, B's edit kept its stamp", Loss::HubPutBack, true },
        { "B's primary put back from an older copy, the hub's edit stamped behind", Loss::PrimaryPutBack, false },
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QStringLiteral("case-%1").arg(++number);
        const Site a = site(name + QStringLiteral("/a"));
        const Site b = site(name + QStringLiteral("/b"));
        const QString aside = makeDir(name + QStringLiteral("/aside")) + QLatin1Char('/');
        emptyFolder(hub);
        writeLiveFiles(a.files, { { { "1", stampOf(recent) }, { "2", stampOf(recent) }, { "3", stampOf(recent) } } });
        writeLiveFiles(b.files, { {} });
        writeLiveFiles(hub, { {} });
        ASSERT_EQ(run(a).exitCode, 0);
        ASSERT_EQ(run(b).exitCode, 0);
        test::putAppointment(a.files + "~appt.isd", "4", recent, "entered at A");
        ASSERT_EQ(run(a).exitCode, 0);
        // Copies taken before B's last sync.
        replaceFolderContents(c.loss == Loss::PrimaryPutBack ? b.files : hub, aside);
        ASSERT_EQ(run(b).exitCode, 0);
        ASSERT_EQ(keysIn(b.files), (Keys { "1", "2", "3", "4" }));

        switch (c.loss) {
        case Loss::UndoOnA: {
            test::putAppointment(a.files + "~appt.isd", "77", now, "entered at A, then undone");
            ASSERT_EQ(run(a).exitCode, 0);
            const CliResult undone = undoLast(a);
            ASSERT_EQ(undone.exitCode, 0) << describe(undone);
            break;
        }
        case Loss::HubPutBack:
            replaceFolderContents(aside, hub);
            break;
        case Loss::PrimaryPutBack:
            replaceFolderContents(aside, b.files);
            break;
        }
        const QString edited = (c.loss == Loss::PrimaryPutBack ? hub : b.files) + "~appt.isd";
        test::putAppointment(edited, "1", c.stampKept ? stampDaysOf(appointment(hub, "1")) : now - 2, "edited on B");
        const RecordData edit = test::readRecords(edited).at("1");

        const CliResult next = run(b);
        EXPECT_EQ(next.exitCode, 0) << describe(next);
        EXPECT_TRUE(next.err.contains(Untrusted)) << describe(next);
        EXPECT_EQ(appointment(b.files, "1"), edit) << describe(next);
        EXPECT_EQ(appointment(hub, "1"), edit) << describe(next);
        EXPECT_FALSE(next.out.contains(QStringLiteral("Same time stamp, different contents"))) << describe(next);
        // Nothing was deleted on a history that could not be trusted.
        EXPECT_EQ(keysIn(b.files), (Keys { "1", "2", "3", "4" })) << describe(next);
    }
}

// --- a second computer set up by copying the first one's folder ----------------------

// The copy carries the first computer's identity and marks. At its first run
// it gets an identity of its own, said once; from then on each computer's
// deletions reach the other through the hub, and neither takes the hub for
// replaced.
TEST_F(ClocksAndCopiesTest, AFolderCopiedToASecondComputerGetsItsOwnIdentityAndSmartDeleteWorksOnBoth)
{
    const Site a = site(QStringLiteral("a"));
    const Site b = site(QStringLiteral("b"));
    writeLiveFiles(a.files, { { { "1", stampOf(recent) }, { "2", stampOf(recent) }, { "3", stampOf(recent) } } });
    writeLiveFiles(hub, { {} });
    ASSERT_EQ(run(a).exitCode, 0);
    replaceFolderContents(a.files, b.files);

    const QString copied = QStringLiteral("its folder was copied from another computer");
    const CliResult first = run(b);
    ASSERT_EQ(first.exitCode, 0) << describe(first);
    EXPECT_TRUE(first.err.contains(copied)) << describe(first);
    const CliResult again = run(b);
    EXPECT_FALSE(again.err.contains(copied)) << describe(again);

    test::deleteAppointment(a.files + "~appt.isd", "2");
    const CliResult deletedAtA = run(a);
    EXPECT_EQ(deletedAtA.exitCode, 0) << describe(deletedAtA);
    EXPECT_FALSE(deletedAtA.err.contains(Untrusted)) << describe(deletedAtA);
    EXPECT_EQ(keysIn(hub), (Keys { "1", "3" })) << describe(deletedAtA);

    const CliResult reachedB = run(b);
    EXPECT_EQ(reachedB.exitCode, 0) << describe(reachedB);
    EXPECT_FALSE(reachedB.err.contains(Untrusted)) << describe(reachedB);
    EXPECT_TRUE(hasDeletionOf(reachedB.out, QStringLiteral("A2"))) << describe(reachedB);
    EXPECT_EQ(keysIn(b.files), (Keys { "1", "3" })) << describe(reachedB);

    test::deleteAppointment(b.files + "~appt.isd", "3");
    ASSERT_EQ(run(b).exitCode, 0);
    const CliResult reachedA = run(a);
    EXPECT_FALSE(reachedA.err.contains(Untrusted)) << describe(reachedA);
    EXPECT_EQ(keysIn(a.files), (Keys { "1" })) << describe(reachedA);
    EXPECT_EQ(keysIn(hub), (Keys { "1" })) << describe(reachedA);
}

// --- a merge and a clock that runs ahead ---------------------------------------------

// Computer C's clock is a day ahead. C moves the appointment, A edits its
// Text, and A's run merges the two. The merged record is stamped after C's
// version, so a later run that decides by the stamps (C's state lost) or by
// the rule for a replaced side (the hub given new marks by an undo on a
// third computer) never takes C's older content for newer.
TEST_F(ClocksAndCopiesTest, AMergeIsStampedAfterEveryVersionItMerged)
{
    enum class Then { StateLostOnC, UndoOnB };
    const struct {
        const char* name;
        Then then;
    } cases[] = { { "C's state lost", Then::StateLostOnC }, { "an undo on B", Then::UndoOnB } };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QStringLiteral("case-%1").arg(++number);
        const Site a = site(name + QStringLiteral("/a"));
        const Site b = site(name + QStringLiteral("/b"));
        const Site ahead = site(name + QStringLiteral("/c"));
        emptyFolder(hub);
        writeLiveFiles(hub, { {} });
        writeLiveFiles(b.files, { {} });
        writeLiveFiles(ahead.files, { {} });
        writeLiveFiles(a.files, { {} });
        test::putAppointmentFields(a.files + "~appt.isd", "1", recent, Base);
        for (const Site* at : { &a, &b, &ahead })
            ASSERT_EQ(run(*at).exitCode, 0);

        test::putAppointmentFields(ahead.files + "~appt.isd", "1", now + 1, with(Base, { { 4, "Room 2" } }));
        ASSERT_EQ(run(ahead).exitCode, 0);
        test::putAppointmentFields(a.files + "~appt.isd", "1", now, with(Base, { { 7, "Notes" } }));
        const CliResult merged = run(a);
        ASSERT_EQ(merged.exitCode, 0) << describe(merged);
        const Fields both = with(Base, { { 4, "Room 2" }, { 7, "Notes" } });
        ASSERT_EQ(fieldsOf(appointment(hub, "1")), both) << describe(merged);
        EXPECT_GT(stampDaysOf(appointment(hub, "1")), now + 1) << describe(merged);

        if (c.then == Then::StateLostOnC) {
            for (const char* suffix : { "", "-wal", "-shm" })
                QFile::remove(ahead.computer.recordStateFile() + QLatin1String(suffix));
        } else {
            test::putAppointment(b.files + "~appt.isd", "88", now, "entered at B, then undone");
            ASSERT_EQ(run(b).exitCode, 0);
            const CliResult undone = undoLast(b);
            ASSERT_EQ(undone.exitCode, 0) << describe(undone);
        }
        const CliResult atC = run(ahead);
        EXPECT_EQ(atC.exitCode, 0) << describe(atC);
        ASSERT_EQ(run(a).exitCode, 0);
        for (const QString& folder : { ahead.files, hub, a.files })
            EXPECT_EQ(fieldsOf(appointment(folder, "1")), both) << folder.toStdString() << "\n" << describe(atC);
    }
}

// --- a sync that did not finish, then a secondary put back ---------------------------

// A run with the primary held by another program copies the new
// appointment 9 into the secondary only. The secondary is then put back from
// a copy taken before that run: its mark is the one the pair's state held
// before, but the state now says both sides hold 9. The next run must not
// take that copy for the state's and delete 9 from the primary, the only
// place it was ever entered.
TEST_F(ClocksAndCopiesTest, ASecondaryPutBackAfterASyncThatDidNotFinishLosesNothingItCopied)
{
    const auto [here, p, s, aside] = secondaryCopiedAside();
    ASSERT_EQ(sync(p, s, QStringLiteral("yes"), AppointmentsOnly, &here).exitCode, 0);
    replaceFolderContents(s, aside);
    test::putAppointment(p + "~appt.isd", "10", now, "entered after the copy");
    const CliResult halfway = syncWhileLocked(p, p, s, AppointmentsOnly, &here);
    ASSERT_EQ(halfway.exitCode, 1) << describe(halfway);
    ASSERT_EQ(keysIn(s), (Keys { "1", "2", "9", "10" })) << describe(halfway);

    replaceFolderContents(aside, s);
    const CliResult next = sync(p, s, QStringLiteral("yes"), AppointmentsOnly, &here);
    EXPECT_EQ(next.exitCode, 0) << describe(next);
    EXPECT_TRUE(next.err.contains(Untrusted)) << describe(next);
    EXPECT_FALSE(hasDeletionOf(next.out, QStringLiteral("A10"))) << describe(next);
    EXPECT_EQ(keysIn(p), (Keys { "1", "2", "9", "10" })) << describe(next);
    EXPECT_EQ(keysIn(s), (Keys { "1", "2", "9", "10" })) << describe(next);
}

// --- a pair found identical at its first run ------------------------------------------

// Two folders already equal (one copied to a stick): the first run finds
// them identical and marks both, so the next run trusts the pair: an edit
// that kept its stamp is copied, and a deletion reaches the other side.
TEST_F(ClocksAndCopiesTest, APairFoundIdenticalAtItsFirstRunIsTrustedAtItsNext)
{
    int number = 0;
    for (const test::SecondaryKind kind : { test::SecondaryKind::LiveFiles, test::SecondaryKind::Backups }) {
        SCOPED_TRACE(kind == test::SecondaryKind::LiveFiles ? "live files" : "backups");
        const auto [name, here, p, s] = caseFolders(++number);
        const test::SideRecords records { { { "1", stampOf(old) }, { "2", stampOf(old) }, { "3", stampOf(old) } },
            { { "10", stampOf(old) } }, { { "20", stampOf(old) } } };
        writeLiveFiles(p, records);
        writeSide(s, kind, records);
        const CliResult first = sync(p, s, QStringLiteral("yes"), {}, &here);
        ASSERT_EQ(first.exitCode, 0) << describe(first);
        ASSERT_TRUE(first.err.contains(QStringLiteral("Database's are Identical"))) << describe(first);

        test::putAppointment(p + "~appt.isd", "1", old, "edited, the stamp kept");
        test::deleteAppointment(p + "~appt.isd", "2");
        const RecordData edit = test::readRecords(p + "~appt.isd").at("1");
        const CliResult next = sync(p, s, QStringLiteral("yes"), {}, &here);
        EXPECT_EQ(next.exitCode, 0) << describe(next);
        EXPECT_TRUE(next.out.contains(QRegularExpression(QStringLiteral("A1 +---> +A1")))) << describe(next);
        EXPECT_TRUE(hasDeletionOf(next.out, QStringLiteral("A2"))) << describe(next);
        EXPECT_EQ(keysIn(s), (Keys { "1", "3" })) << describe(next);
        EXPECT_EQ(recordsIn(s, DataSetKind::Appointments).at("1"), edit) << describe(next);
    }
}

// --- what a run overwrote ------------------------------------------------------------

// A field changed differently on both sides is decided by the newer stamp;
// the other side's value was an edit. The run says so, and where it is kept.
TEST_F(ClocksAndCopiesTest, ARunThatOverwroteAnEditSaysWhereItIsKept)
{
    const auto [name, here, p, s] = caseFolders(1);
    writeLiveFiles(p, { { { "1", stampOf(old) }, { "2", stampOf(old) } } });
    writeLiveFiles(s, { { { "1", stampOf(old) } } });
    ASSERT_EQ(sync(p, s, QStringLiteral("yes"), AppointmentsOnly, &here).exitCode, 0);
    test::putAppointment(p + "~appt.isd", "1", now, "edited in the primary");
    test::putAppointment(s + "~appt.isd", "1", now + 0.01, "edited in the secondary");
    test::putAppointment(p + "~appt.isd", "2", now, "edited in the primary only");

    const CliResult run
        = sync(p, s, QStringLiteral("yes"), AppointmentsOnly + QStringList { QStringLiteral("--json") }, &here);
    ASSERT_EQ(run.exitCode, 0) << describe(run);
    const QJsonObject report = QJsonDocument::fromJson(run.out.toUtf8()).object();
    const QJsonObject overwritten = report.value(QStringLiteral("overwritten")).toObject();
    EXPECT_EQ(overwritten.value(QStringLiteral("changes")).toInt(), 1) << describe(run);
    const int journalRun = overwritten.value(QStringLiteral("run")).toInt();
    EXPECT_TRUE(run.err.contains(QStringLiteral("each is kept in the history: corvane-cli show %1").arg(journalRun)))
        << describe(run);
    const CliResult shown = cli({ QStringLiteral("show"), QString::number(journalRun) }, &here);
    EXPECT_EQ(shown.exitCode, 0) << describe(shown);
    EXPECT_TRUE(shown.out.contains(QRegularExpression(QStringLiteral("primary +overwritten +1 ")))) << describe(shown);

    const CliResult quiet
        = sync(p, s, QStringLiteral("yes"), AppointmentsOnly + QStringList { QStringLiteral("--json") }, &here);
    EXPECT_TRUE(QJsonDocument::fromJson(quiet.out.toUtf8()).object().value(QStringLiteral("overwritten")).isNull())
        << describe(quiet);
}

} // namespace
} // namespace corvane
