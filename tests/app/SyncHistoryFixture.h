#pragma once

// What the sync-history tests share: computers of their own (settings,
// state, journal and temporary folders), pairs of folders of live files or
// backups, and unattended runs of corvane-cli on them.

#include "RecordEdits.h"
#include "WizardFixture.h"

#include "app/WizardMessages.h"
#include "secondary/BackupArchive.h"
#include "secondary/BackupSecondary.h"
#include "sync/RecordState.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace corvane::test {

using Keys = std::set<std::string>;

struct CliResult {
    int exitCode = -1;
    QString out;
    QString err;
};

inline std::string describe(const CliResult& result)
{
    return "exit " + std::to_string(result.exitCode) + "\n--- stdout\n" + result.out.toStdString() + "--- stderr\n"
        + result.err.toStdString();
}

// Another computer sharing the same files: its own settings, record state,
// journal and temporary folders.
struct Computer {
    QString configHome;
    QString stateHome;
    QString tempDir;

    QString recordStateFile() const { return stateHome + QStringLiteral("/Corvane/record-state.sqlite"); }
};

enum class SecondaryKind { LiveFiles, Backups };

inline constexpr DataSetKind AllKinds[]
    = { DataSetKind::Appointments, DataSetKind::ToDoItems, DataSetKind::TelephoneBook };

inline const DataSetRow& rowOf(DataSetKind kind)
{
    static const DataSetTable table;
    return table.row(static_cast<int>(kind));
}

// A data set's records as a side holds them: each by key, with a stamp.
struct SideRecords {
    std::vector<TestRecord> appointments;
    std::vector<TestRecord> todo {};
    std::vector<TestRecord> phone {};

    const std::vector<TestRecord>& of(DataSetKind kind) const
    {
        return kind == DataSetKind::Appointments ? appointments : kind == DataSetKind::ToDoItems ? todo : phone;
    }
};

// Puts back a record exactly as it was read before.
inline void putRecordData(const QString& file, const std::string& key, const RecordData& data)
{
    RecordEngine direct;
    EngineHandle handle = 0;
    ASSERT_EQ(direct.VmxOpen(file.toStdString(), 0, Vmx::OpenReadWrite, handle), Vmx::Ok) << file.toStdString();
    ASSERT_EQ(direct.VmxPut(handle, key, data, Vmx::PutAddOrReplace), Vmx::Ok);
    direct.VmxClose(handle);
}

inline QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return {};
    }
    return file.readAll();
}

// Empties folder `to` and copies every file of folder `from` into it.
inline void replaceFolderContents(const QString& from, const QString& to)
{
    for (const QString& name : QDir(to).entryList(QDir::Files | QDir::Hidden))
        ASSERT_TRUE(QFile::remove(to + name)) << name.toStdString();
    for (const QString& name : QDir(from).entryList(QDir::Files | QDir::Hidden))
        ASSERT_TRUE(QFile::copy(from + name, to + name)) << name.toStdString();
}

inline bool hasDeletionOf(const QString& output, const QString& cell)
{
    return output.contains(
        QRegularExpression(QStringLiteral("(^|\n)%1 +DELETE|DELETE +%1(\n|$)").arg(QRegularExpression::escape(cell))));
}

class SyncHistoryFixture : public WizardFixture {
protected:
    static QString program() { return QStringLiteral(CORVANE_BINARY_DIR "/tools/corvane-cli/corvane-cli"); }

    // A computer of its own below the test's folder.
    Computer computer(const QString& name) const
    {
        return Computer { makeDir(name + QStringLiteral("/config")), makeDir(name + QStringLiteral("/state")),
            makeDir(name + QStringLiteral("/tmp")) };
    }

    // A table case's own computer and pair of folders ("case-3/primary/").
    struct CaseFolders {
        QString name;
        Computer here;
        QString primary;
        QString secondary;
    };
    CaseFolders caseFolders(int number) const
    {
        const QString name = QStringLiteral("case-%1").arg(number);
        return CaseFolders { name, computer(name), makeDir(name + QStringLiteral("/primary")) + QLatin1Char('/'),
            makeDir(name + QStringLiteral("/secondary")) + QLatin1Char('/') };
    }

    // Runs corvane-cli without a terminal, on this test's computer or on
    // another one.
    static CliResult cli(const QStringList& arguments, const Computer* on = nullptr)
    {
        if (!QFileInfo(program()).isExecutable()) {
            ADD_FAILURE() << "corvane-cli is not built: " << program().toStdString();
            return {};
        }
        QProcess process;
        if (on != nullptr) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("XDG_CONFIG_HOME"), on->configHome);
            environment.insert(QStringLiteral("XDG_STATE_HOME"), on->stateHome);
            environment.insert(QStringLiteral("TMPDIR"), on->tempDir);
            process.setProcessEnvironment(environment);
        }
        process.setStandardInputFile(QProcess::nullDevice());
        process.start(program(), arguments);
        EXPECT_TRUE(process.waitForFinished(120'000));
        CliResult result;
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = QString::fromUtf8(process.readAllStandardOutput());
        result.err = QString::fromUtf8(process.readAllStandardError());
        return result;
    }

    // One unattended run on a pair of folders, every data set, Smart Delete
    // as given ("yes" or "no").
    static CliResult sync(const QString& primaryFolder, const QString& secondaryFolder, const QString& smartDelete,
        const QStringList& extra = {}, const Computer* on = nullptr)
    {
        return cli(QStringList { QStringLiteral("run"), QStringLiteral("--primary"), primaryFolder,
                       QStringLiteral("--secondary"), secondaryFolder, QStringLiteral("--smart-delete=") + smartDelete }
                + extra,
            on);
    }

    CliResult sync(const QString& smartDelete, const QStringList& extra = {})
    {
        return sync(primary, secondary, smartDelete, extra);
    }

    // One run with Smart Delete while another program holds the writer lock
    // of lockedFolder's appointments.
    static CliResult syncWhileLocked(const QString& lockedFolder, const QString& primaryFolder,
        const QString& secondaryFolder, const QStringList& extra = {}, const Computer* on = nullptr)
    {
        const int fd = ::open((lockedFolder + "~appt.ism").toLocal8Bit().constData(), O_RDWR | O_CLOEXEC);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        CliResult result = sync(primaryFolder, secondaryFolder, QStringLiteral("yes"), extra, on);
        ::close(fd);
        return result;
    }

    // A pair of appointments folders on a computer of their own, synchronised
    // once (appointments 1 and 2), a copy of the secondary set aside, and
    // appointment 9 entered in the primary since.
    struct CopiedAside {
        Computer here;
        QString p;
        QString s;
        QString aside;
    };
    CopiedAside secondaryCopiedAside() const
    {
        CopiedAside pair { computer(QStringLiteral("here")), makeDir(QStringLiteral("primary")) + QLatin1Char('/'),
            makeDir(QStringLiteral("secondary")) + QLatin1Char('/'),
            makeDir(QStringLiteral("aside")) + QLatin1Char('/') };
        writeLiveFiles(pair.p, { { { "1", stampOf(old) }, { "2", stampOf(old) } } });
        writeLiveFiles(pair.s, { { { "1", stampOf(old) } } });
        EXPECT_EQ(sync(pair.p, pair.s, QStringLiteral("yes"), AppointmentsOnly, &pair.here).exitCode, 0);
        replaceFolderContents(pair.s, pair.aside);
        putRecord(pair.p + "~appt.isd", DataSetKind::Appointments, "9", now + 0.01, "entered after the copy");
        return pair;
    }

    inline static const QStringList AppointmentsOnly { QStringLiteral("--data-sets"), QStringLiteral("appointments") };

    static void writeLiveFiles(const QString& folder, const SideRecords& records)
    {
        for (const DataSetKind kind : AllKinds)
            writeDatabase(folder + rowOf(kind).PrimaryFile, kind, records.of(kind));
    }

    // A folder of backup files: each data set's live files made in a folder
    // of their own and packed into the data set's backup file.
    void writeBackups(const QString& folder, const SideRecords& records) const
    {
        for (const DataSetKind kind : AllKinds) {
            const QString staging = makeDir(QStringLiteral("staging")) + QLatin1Char('/');
            writeDatabase(staging + rowOf(kind).PrimaryFile, kind, records.of(kind));
            ASSERT_TRUE(CompressToBackup(rowOf(kind), staging, folder));
            QDir(staging).removeRecursively();
        }
    }

    void writeSide(const QString& folder, SecondaryKind as, const SideRecords& records) const
    {
        if (as == SecondaryKind::Backups)
            writeBackups(folder, records);
        else
            writeLiveFiles(folder, records);
    }

    // Every record of a data set in a folder: its live file, or the one
    // packed in its backup file.
    std::map<std::string, RecordData> recordsIn(const QString& folder, DataSetKind kind) const
    {
        const DataSetRow& row = rowOf(kind);
        if (QFileInfo::exists(folder + row.PrimaryFile) || !QFileInfo::exists(folder + row.BackupFile))
            return test::readRecords(folder + row.PrimaryFile);
        const QString unpacked = makeDir(QStringLiteral("unpacked")) + QLatin1Char('/');
        EXPECT_TRUE(BackupArchive::unpack(
            folder + row.BackupFile, unpacked, { row.PrimaryFile, companionFileName(row.PrimaryFile) }));
        auto records = test::readRecords(unpacked + row.PrimaryFile);
        QDir(unpacked).removeRecursively();
        return records;
    }

    Keys keysIn(const QString& folder, DataSetKind kind = DataSetKind::Appointments) const
    {
        Keys keys;
        for (const auto& [key, data] : recordsIn(folder, kind))
            keys.insert(key);
        return keys;
    }

    // What a run on the wizard core with a scripted person sees and does:
    // Next, Analyze with Smart Delete as given and, unless told otherwise,
    // Synchronize. The Details rows as "A2 ---> A2".
    std::vector<std::string> runWizard(bool smartDelete, bool synchronise = true)
    {
        Wizard& w = startWizard();
        EXPECT_EQ(w.next(), NextOutcome::Opened);
        w.setSmartDeleteChecked(smartDelete);
        const AnalyzeOutcome outcome = w.analyze();
        std::vector<std::string> rows;
        for (const DetailsRow& row : w.details().rows)
            rows.push_back(recordCellText(row, RecordSide::Primary) + " " + directionText(row.direction) + " "
                + recordCellText(row, RecordSide::Secondary));
        if (outcome == AnalyzeOutcome::Recommendations && synchronise) {
            EXPECT_EQ(w.synchronize().status, SynchronizeOutcome::Status::Synchronized);
        }
        w.finish();
        return rows;
    }

    const double old = 45000.5; // a stamp long before any run of these tests
    const double now = readStamp(currentUtcStamp()).value();
};

} // namespace corvane::test
