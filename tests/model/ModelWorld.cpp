/*
 * Builds and drives the on-disk world the model tests run against. It lays out one folder tree per
 * computer beside one shared secondary, which is either a live database or a single backup
 * archive. Records are read and written straight through RecordEngine, bypassing corvane-cli.
 * Whole databases can be snapshotted, restored or copied between computers, and a computer can
 * lose its record state. Each corvane-cli call gets its own environment, and the journal output it
 * prints is parsed. Only the snapshot counters live in memory; everything else sits under root_,
 * so create() must run before any other call.
 */
#include "model/ModelWorld.h"

#include "engine/RecordEngine.h"
#include "engine/RecordLayout.h"
#include "secondary/BackupArchive.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace corvane::test::model {

namespace {

// A live database is the pair DataFile plus CompanionFile, and lock() locks the companion; a
// backup-folder secondary holds only BackupFile, which packs that pair.
const QString DataFile = QStringLiteral("~appt.isd");
const QString CompanionFile = QStringLiteral("~appt.ism");
const QString BackupFile = QStringLiteral("appt.bak");
constexpr std::int16_t TextField = 7; // Appointments: Text
constexpr std::int16_t NoteField = 4; // Appointments: Location

void copyFile(const QString& from, const QString& to)
{
    // QFile::copy refuses to overwrite an existing file, so without this removal every restore or
    // clone after the first would fail.
    QFile::remove(to);
    // A fatal assertion here returns only from copyFile, so the caller carries on with its next
    // file.
    ASSERT_TRUE(QFile::copy(from, to)) << from.toStdString() << " -> " << to.toStdString();
}

// Each database gets its own identity under the "ID" entry: primaries get "A" followed by 1000
// plus the computer number (computer 2 gives "A1002"), and the secondary gets "A2000".
void createEmpty(const QString& path, const std::string& identity)
{
    RecordEngine engine;
    ASSERT_EQ(engine.VmxCreate(path.toStdString(), DataSetKind::Appointments), Vmx::Ok) << path.toStdString();
    EngineHandle handle = 0;
    ASSERT_EQ(engine.VmxOpen(path.toStdString(), 0, Vmx::OpenReadWrite, handle), Vmx::Ok);
    ASSERT_EQ(engine.VmxWriteDict(handle, "ID", identity), Vmx::Ok);
    engine.VmxClose(handle);
}

Contents readFile(const QString& path)
{
    Contents contents;
    RecordEngine engine;
    EngineHandle handle = 0;
    // An unreadable file is recorded as a non-fatal failure, and the caller gets empty contents
    // rather than stopping.
    if (engine.VmxOpen(path.toStdString(), 0, Vmx::OpenReadOnly, handle) != Vmx::Ok) {
        ADD_FAILURE() << "cannot open " << path.toStdString();
        return contents;
    }
    const RecordLayout& layout = layoutOf(DataSetKind::Appointments);
    std::string key;
    std::string recordKey;
    RecordData data;
    // Walks from the start with GetNext until the engine stops returning Ok, which is how the end
    // of the records shows up.
    EngineResult status = engine.VmxBOF(handle, 0);
    while (status == Vmx::Ok) {
        status = engine.VmxGet(handle, 0, Vmx::GetNext, key, std::string(), recordKey, data);
        if (status != Vmx::Ok)
            break;
        StoredRecord record;
        // Stamp, Text and Location are fetched as strings so they can be compared; the raw data is
        // kept as well, so checks can cover the fields not fetched. A second record with the same
        // key would replace the first in the map.
        engine.VmxFetchField(handle, std::string(), data, layout.lastModifiedField, "$", record.stamp);
        engine.VmxFetchField(handle, std::string(), data, TextField, "$", record.text);
        engine.VmxFetchField(handle, std::string(), data, NoteField, "$", record.note);
        record.data = data;
        contents[recordKey] = record;
    }
    engine.VmxClose(handle);
    return contents;
}

std::string text(const QByteArray& bytes)
{
    return QString::fromUtf8(bytes).toStdString();
}

} // namespace

// Takes an exclusive, non-blocking flock on the companion for as long as this object lives. If the
// file cannot be opened or another process already holds the lock, fd_ is -1 and no lock is held.
// O_CLOEXEC keeps the descriptor out of the corvane-cli processes started meanwhile.
HeldLock::HeldLock(const QString& companion)
{
    fd_ = ::open(QFile::encodeName(companion).constData(), O_RDWR | O_CLOEXEC);
    if (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

HeldLock::~HeldLock()
{
    if (fd_ >= 0)
        ::close(fd_);
}

ModelWorld::ModelWorld(const QString& root, int computers, SecondaryKind kind, const QString& program)
    : root_(root)
    , computers_(computers)
    , kind_(kind)
    , program_(program)
{
}

// Primaries come first, in computer order, and the secondary "S" comes last.
std::vector<std::string> ModelWorld::databaseNames() const
{
    std::vector<std::string> names;
    for (int c = 1; c <= computers_; ++c)
        names.push_back(primaryName(c));
    names.push_back("S");
    return names;
}

QString ModelWorld::computerRoot(int computer) const
{
    return root_ + QStringLiteral("/computer") + QString::number(computer);
}

// Any name other than "S" must carry its computer number after the first character: "X12" maps to
// root/computer12/primary/, and a name with no number makes stoi throw.
QString ModelWorld::folderOf(const std::string& database) const
{
    if (database == "S")
        return root_ + QStringLiteral("/secondary/");
    return computerRoot(std::stoi(database.substr(1))) + QStringLiteral("/primary/");
}

QString ModelWorld::liveFileOf(const std::string& database) const
{
    return folderOf(database) + DataFile;
}

// These are the files that snapshot, restore and clone copy; a backup-folder secondary is the
// archive alone.
QStringList ModelWorld::sideFiles(const std::string& database) const
{
    if (database == "S" && kind_ == SecondaryKind::BackupFolder)
        return { BackupFile };
    return { DataFile, CompanionFile };
}

void ModelWorld::create()
{
    for (int c = 1; c <= computers_; ++c) {
        // These folders become HOME, the XDG folders and TMPDIR in cli(), so each computer keeps
        // its own settings, state and journal; the primary folder holds its database.
        for (const char* sub : { "primary", "home", "config", "state", "data", "cache", "tmp" })
            ASSERT_TRUE(QDir().mkpath(computerRoot(c) + QLatin1Char('/') + QLatin1String(sub)));
        createEmpty(liveFileOf(primaryName(c)), "A" + std::to_string(1000 + c));
    }
    ASSERT_TRUE(QDir().mkpath(folderOf("S")));
    ASSERT_TRUE(QDir().mkpath(root_ + QStringLiteral("/snapshots")));
    // A live secondary starts as its own empty database. Otherwise the empty database is built in
    // made/ and packed, so the secondary folder only ever holds the archive.
    if (kind_ == SecondaryKind::LiveFolder) {
        createEmpty(liveFileOf("S"), "A2000");
        return;
    }
    // The backup a person made once of an empty database: the runs start from it.
    const QString made = root_ + QStringLiteral("/made/");
    ASSERT_TRUE(QDir().mkpath(made));
    createEmpty(made + DataFile, "A2000");
    QString error;
    ASSERT_TRUE(BackupArchive::pack({ made + DataFile, made + CompanionFile }, folderOf("S") + BackupFile, &error))
        << error.toStdString();
}

Contents ModelWorld::read(const std::string& database) const
{
    // For a backup secondary, the archive is unpacked afresh on every read, after the previous
    // unpack is removed, so no stale file can be read. On failure the caller gets empty contents
    // along with a non-fatal failure.
    if (database != "S" || kind_ == SecondaryKind::LiveFolder)
        return readFile(liveFileOf(database));
    const QString scratch = root_ + QStringLiteral("/unpacked/");
    QDir(scratch).removeRecursively();
    QDir().mkpath(scratch);
    QString error;
    if (!BackupArchive::unpack(folderOf("S") + BackupFile, scratch, { DataFile, CompanionFile }, &error,
            BackupArchive::DefaultMaxEntrySize, FileDurability::Scratch)) {
        ADD_FAILURE() << "the secondary's backup cannot be unpacked: " << error.toStdString();
        return {};
    }
    return readFile(scratch + DataFile);
}

// Writes a whole record, replacing any record under the key. Because the data starts empty, only
// the stamp, the deletion-log field ("Logged " followed by the key), Location and Text are set.
void ModelWorld::put(const std::string& database, const std::string& key, const std::string& stamp,
    const std::string& text, const std::string& note)
{
    RecordEngine direct;
    EngineHandle handle = 0;
    ASSERT_EQ(direct.VmxOpen(liveFileOf(database).toStdString(), 0, Vmx::OpenReadWrite, handle), Vmx::Ok);
    const RecordLayout& layout = layoutOf(DataSetKind::Appointments);
    RecordData data;
    RecordEngine::VmxStoreField(data, layout.lastModifiedField, stamp);
    RecordEngine::VmxStoreField(data, layout.deletionLogField, "Logged " + key);
    RecordEngine::VmxStoreField(data, NoteField, note);
    RecordEngine::VmxStoreField(data, TextField, text);
    ASSERT_EQ(direct.VmxPut(handle, key, data, Vmx::PutAddOrReplace), Vmx::Ok);
    direct.VmxClose(handle);
}

void ModelWorld::remove(const std::string& database, const std::string& key)
{
    RecordEngine direct;
    EngineHandle handle = 0;
    ASSERT_EQ(direct.VmxOpen(liveFileOf(database).toStdString(), 0, Vmx::OpenReadWrite, handle), Vmx::Ok);
    ASSERT_EQ(direct.VmxDelete(handle, key), Vmx::Ok);
    direct.VmxClose(handle);
}

// Numbers count from 0 for each database: the first snapshot of "S" goes to snapshots/S-0 and
// returns 0, and snapshotCount then gives 1, so the valid numbers are 0 to count-1.
int ModelWorld::snapshot(const std::string& database)
{
    const int number = snapshots_[database]++;
    const QString folder = root_ + QStringLiteral("/snapshots/") + QString::fromStdString(database) + QLatin1Char('-')
        + QString::number(number);
    QDir().mkpath(folder);
    for (const QString& file : sideFiles(database))
        copyFile(folderOf(database) + file, folder + QLatin1Char('/') + file);
    return number;
}

int ModelWorld::snapshotCount(const std::string& database) const
{
    const auto found = snapshots_.find(database);
    return found == snapshots_.end() ? 0 : found->second;
}

// Copies the snapshot's files back over the live ones; the number must be one that snapshot()
// returned for this database.
void ModelWorld::restore(const std::string& database, int snapshot)
{
    const QString folder = root_ + QStringLiteral("/snapshots/") + QString::fromStdString(database) + QLatin1Char('-')
        + QString::number(snapshot);
    for (const QString& file : sideFiles(database))
        copyFile(folder + QLatin1Char('/') + file, folderOf(database) + file);
}

// Removes every file whose name starts with record-state.sqlite from the computer's state folder,
// so its next run has no record state, while its settings and journal stay.
void ModelWorld::loseState(int computer)
{
    QDir folder(computerRoot(computer) + QStringLiteral("/state/Corvane"));
    for (const QString& name : folder.entryList({ QStringLiteral("record-state.sqlite*") }, QDir::Files))
        folder.remove(name);
}

void ModelWorld::cloneComputer(int to, int from)
{
    // The target's own folders are wiped, leaving it with no state, settings or journal. Its
    // primary is not wiped but overwritten file by file with the source's primary.
    for (const char* sub : { "home", "config", "state", "data", "cache", "tmp" }) {
        const QString folder = computerRoot(to) + QLatin1Char('/') + QLatin1String(sub);
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
    }
    for (const QString& file : sideFiles(primaryName(from)))
        copyFile(folderOf(primaryName(from)) + file, folderOf(primaryName(to)) + file);
}

// The lock lasts as long as the returned object, and may not be held at all (see HeldLock).
std::unique_ptr<HeldLock> ModelWorld::lock(const std::string& database) const
{
    return std::make_unique<HeldLock>(folderOf(database) + CompanionFile);
}

ProgramResult ModelWorld::cli(int computer, const QStringList& arguments) const
{
    const QString home = computerRoot(computer);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Points every per-user location at this computer's folders, so each computer's runs see only
    // their own configuration, state and journal.
    environment.insert(QStringLiteral("HOME"), home + QStringLiteral("/home"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/state"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    environment.insert(QStringLiteral("TMPDIR"), home + QStringLiteral("/tmp"));
    QProcess process;
    process.setProcessEnvironment(environment);
    // A null stdin makes any prompt read end-of-file instead of waiting.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program_, arguments);
    ProgramResult result;
    // A process still running after 120 seconds is killed. For a kill or a crash, exitCode keeps
    // ProgramResult's default, and the output gathered so far is still returned.
    if (!process.waitForFinished(120'000)) {
        process.kill();
        process.waitForFinished();
    } else if (process.exitStatus() == QProcess::NormalExit) {
        result.exitCode = process.exitCode();
    }
    result.out = text(process.readAllStandardOutput());
    result.err = text(process.readAllStandardError());
    return result;
}

ProgramResult ModelWorld::run(int computer, const QStringList& options) const
{
    return cli(computer,
        QStringList { QStringLiteral("run"), QStringLiteral("--primary"), folderOf(primaryName(computer)),
            QStringLiteral("--secondary"), folderOf("S"), QStringLiteral("--data-sets"),
            QStringLiteral("appointments") }
            + options);
}

std::int64_t ModelWorld::lastJournalRun(int computer, std::vector<ListedChange>& changes, std::string& listing) const
{
    changes.clear();
    // A nonzero exit from "show last" returns 0 with no changes; the printed output is still
    // returned in listing.
    const ProgramResult shown = cli(computer, { QStringLiteral("show"), QStringLiteral("last") });
    listing = shown.output();
    if (shown.exitCode != 0)
        return 0;
    // The number comes from the last line of the form "Run N, ". An entry line such as "
    // Appointments  secondary  deleted 1003 ..." yields the side "secondary", the action "deleted"
    // and the key "1003".
    static const QRegularExpression header(QStringLiteral("^Run (\\d+), "));
    static const QRegularExpression entry(
        QStringLiteral("^\\s+Appointments\\s+(primary|secondary)\\s+(overwritten|deleted|created)\\s*(\\S+)\\s"));
    std::int64_t number = 0;
    for (const QString& line : QString::fromStdString(shown.out).split(QLatin1Char('\n'))) {
        if (const QRegularExpressionMatch match = header.match(line); match.hasMatch())
            number = match.captured(1).toLongLong();
        else if (const QRegularExpressionMatch match = entry.match(line); match.hasMatch())
            changes.push_back(ListedChange {
                match.captured(1).toStdString(), match.captured(2).toStdString(), match.captured(3).toStdString() });
    }
    return number;
}

std::vector<std::int64_t> ModelWorld::journalRuns(int computer) const
{
    std::vector<std::int64_t> runs;
    const ProgramResult listed = cli(computer, { QStringLiteral("history") });
    // Every line that begins with digits followed by whitespace counts as a run number; the exit
    // code of "history" is not checked, so a failure gives an empty list.
    static const QRegularExpression line(QStringLiteral("^(\\d+)\\s"));
    for (const QString& row : QString::fromStdString(listed.out).split(QLatin1Char('\n')))
        if (const QRegularExpressionMatch match = line.match(row); match.hasMatch())
            runs.push_back(match.captured(1).toLongLong());
    return runs;
}

} // namespace corvane::test::model
