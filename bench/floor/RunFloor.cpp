// The floor of the whole-run benchmark: the least a program must do to carry
// out the same sync as `corvane-cli run` on one Appointments pair, written
// with raw SQLite (and libzip for a backup secondary) and nothing else, so
// that it starts as a small program does.
//
//   corvane-run-floor folder PRIMARY SECONDARY
//   corvane-run-floor backup PRIMARY BACKUPFOLDER TEMPFOLDER
//   corvane-run-floor check PRIMARY SECONDARY
//
// It reads every key and last-modified stamp (field 6) of both
// "~appt.isd" files, matches them by key, and copies each record whose stamp
// differs, or that one side lacks, to the other side: in one transaction per
// database, with the engine's durability and cache (rollback journal,
// synchronous EXTRA, 32 MiB of page cache). With a backup folder it first unpacks "appt.bak" into TEMPFOLDER,
// syncs with that copy as the engine syncs a temporary copy (not flushed),
// and afterwards packs the copy into a new "appt.bak" that is flushed,
// renamed over the old one, and its folder flushed. "check" does what a run
// that finds both files as it left them must at least do: look at each
// file's status and SQLite header. Exit code 0 on success.
//
// The program's own work (from the start of main to its end, so without the
// process's start and exit) is appended in seconds, one line per run, to the
// file CORVANE_FLOOR_TIME_LOG names: the floor measured inside the process.

#include <sqlite3.h>
#include <zip.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

constexpr unsigned StampField = 6;

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "corvane-run-floor: %s failed\n", what);
    std::exit(1);
}

void check(bool ok, const char* what)
{
    if (!ok)
        fail(what);
}

bool readVarint(std::string_view data, std::size_t& pos, std::uint32_t& value)
{
    value = 0;
    for (int shift = 0; shift < 35 && pos < data.size(); shift += 7) {
        const auto byte = static_cast<std::uint8_t>(data[pos++]);
        value |= static_cast<std::uint32_t>(byte & 0x7Fu) << shift;
        if ((byte & 0x80u) == 0)
            return true;
    }
    return false;
}

// Field 6 of an encoded record: (number, length, bytes) varint fields.
std::string_view stampOf(std::string_view data)
{
    std::size_t pos = 0;
    std::uint32_t number = 0;
    std::uint32_t length = 0;
    while (pos < data.size() && readVarint(data, pos, number) && readVarint(data, pos, length)) {
        if (number == StampField)
            return data.substr(pos, length);
        pos += length;
    }
    return {};
}

sqlite3* openDatabase(const std::string& path, bool durable)
{
    sqlite3* db = nullptr;
    check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK, "open");
    const char* settings = durable
        ? "PRAGMA journal_mode = DELETE; PRAGMA synchronous = EXTRA; PRAGMA cache_size = -32768;"
        : "PRAGMA journal_mode = DELETE; PRAGMA synchronous = OFF; PRAGMA cache_size = -32768;";
    check(sqlite3_exec(db, settings, nullptr, nullptr, nullptr) == SQLITE_OK, "pragmas");
    return db;
}

std::unordered_map<std::string, std::string> keysAndStamps(sqlite3* db)
{
    std::unordered_map<std::string, std::string> stamps;
    sqlite3_stmt* select = nullptr;
    check(sqlite3_prepare_v2(db, "SELECT key, data FROM records", -1, &select, nullptr) == SQLITE_OK, "prepare");
    while (sqlite3_step(select) == SQLITE_ROW) {
        const std::string_view key(
            static_cast<const char*>(sqlite3_column_blob(select, 0)), std::size_t(sqlite3_column_bytes(select, 0)));
        const std::string_view data(
            static_cast<const char*>(sqlite3_column_blob(select, 1)), std::size_t(sqlite3_column_bytes(select, 1)));
        stamps.emplace(key, stampOf(data));
    }
    sqlite3_finalize(select);
    return stamps;
}

// Copies the records with these keys from one database into the other, in
// one transaction on the target.
void copyRecords(sqlite3* from, sqlite3* to, const std::vector<std::string>& keys)
{
    if (keys.empty())
        return;
    sqlite3_stmt* select = nullptr;
    sqlite3_stmt* upsert = nullptr;
    check(sqlite3_prepare_v2(from, "SELECT data FROM records WHERE key = ?1", -1, &select, nullptr) == SQLITE_OK,
        "prepare");
    check(sqlite3_prepare_v2(to,
              "INSERT INTO records(key, data) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET data = excluded.data", -1,
              &upsert, nullptr)
            == SQLITE_OK,
        "prepare");
    check(sqlite3_exec(to, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK, "begin");
    for (const std::string& key : keys) {
        sqlite3_bind_blob(select, 1, key.data(), int(key.size()), SQLITE_STATIC);
        check(sqlite3_step(select) == SQLITE_ROW, "select");
        sqlite3_bind_blob(upsert, 1, key.data(), int(key.size()), SQLITE_STATIC);
        sqlite3_bind_blob(upsert, 2, sqlite3_column_blob(select, 0), sqlite3_column_bytes(select, 0), SQLITE_STATIC);
        check(sqlite3_step(upsert) == SQLITE_DONE, "upsert");
        sqlite3_reset(upsert);
        sqlite3_reset(select);
    }
    check(sqlite3_exec(to, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK, "commit");
    sqlite3_finalize(select);
    sqlite3_finalize(upsert);
}

void syncFolders(const std::string& primaryFolder, const std::string& secondaryFolder, bool secondaryIsCopy)
{
    sqlite3* primary = openDatabase(primaryFolder + "/~appt.isd", true);
    sqlite3* secondary = openDatabase(secondaryFolder + "/~appt.isd", !secondaryIsCopy);
    const auto primaryStamps = keysAndStamps(primary);
    auto secondaryStamps = keysAndStamps(secondary);
    std::vector<std::string> toSecondary;
    std::vector<std::string> toPrimary;
    for (const auto& [key, stamp] : primaryStamps) {
        const auto other = secondaryStamps.find(key);
        if (other == secondaryStamps.end() || stamp > other->second)
            toSecondary.push_back(key);
        else if (stamp < other->second)
            toPrimary.push_back(key);
        if (other != secondaryStamps.end())
            secondaryStamps.erase(other);
    }
    for (const auto& [key, stamp] : secondaryStamps)
        toPrimary.push_back(key);
    copyRecords(primary, secondary, toSecondary);
    copyRecords(secondary, primary, toPrimary);
    sqlite3_close(primary);
    sqlite3_close(secondary);
}

void unpack(const std::string& archivePath, const std::string& folder)
{
    int code = 0;
    zip_t* archive = zip_open(archivePath.c_str(), ZIP_RDONLY, &code);
    check(archive != nullptr, "zip_open");
    std::vector<char> block(256 * 1024);
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_file_t* entry = zip_fopen_index(archive, zip_uint64_t(i), 0);
        check(entry != nullptr, "zip_fopen_index");
        const std::string path = folder + "/" + zip_get_name(archive, zip_uint64_t(i), 0);
        FILE* out = std::fopen(path.c_str(), "wb");
        check(out != nullptr, "fopen");
        zip_int64_t got = 0;
        while ((got = zip_fread(entry, block.data(), block.size())) > 0)
            check(std::fwrite(block.data(), 1, std::size_t(got), out) == std::size_t(got), "fwrite");
        check(got == 0, "zip_fread");
        check(std::fclose(out) == 0, "fclose");
        zip_fclose(entry);
    }
    zip_discard(archive);
}

// Packs the two files into a new archive beside the old one, flushes it and
// renames it into place.
void pack(const std::string& folder, const std::string& archivePath)
{
    const std::string building = archivePath + ".new";
    int code = 0;
    zip_t* archive = zip_open(building.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    check(archive != nullptr, "zip_open");
    for (const char* name : { "~appt.isd", "~appt.ism" }) {
        zip_source_t* source = zip_source_file(archive, (folder + "/" + name).c_str(), 0, -1);
        check(source != nullptr && zip_file_add(archive, name, source, ZIP_FL_ENC_UTF_8) >= 0, "zip_file_add");
    }
    check(zip_close(archive) == 0, "zip_close");
    const int fd = ::open(building.c_str(), O_RDONLY | O_CLOEXEC);
    check(fd >= 0 && ::fdatasync(fd) == 0 && ::close(fd) == 0, "fdatasync");
    check(std::rename(building.c_str(), archivePath.c_str()) == 0, "rename");
    const std::string parent = archivePath.substr(0, archivePath.find_last_of('/'));
    const int parentFd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    check(parentFd >= 0 && ::fsync(parentFd) == 0 && ::close(parentFd) == 0, "fsync folder");
}

void checkFile(const std::string& path)
{
    struct stat status { };
    unsigned char header[100];
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    check(fd >= 0 && ::fstat(fd, &status) == 0 && ::pread(fd, header, sizeof header, 0) == sizeof header
            && ::close(fd) == 0,
        "header");
    check(std::memcmp(header, "SQLite format 3", 16) == 0, "header");
}

bool run(const std::string& mode, int argc, char** argv)
{
    if (mode == "folder" && argc == 4) {
        syncFolders(argv[2], argv[3], false);
        return true;
    }
    if (mode == "backup" && argc == 5) {
        const std::string archive = std::string(argv[3]) + "/appt.bak";
        unpack(archive, argv[4]);
        syncFolders(argv[2], argv[4], true);
        pack(argv[4], archive);
        return true;
    }
    if (mode == "check" && argc == 4) {
        checkFile(std::string(argv[2]) + "/~appt.isd");
        checkFile(std::string(argv[3]) + "/~appt.isd");
        return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    const auto start = std::chrono::steady_clock::now();
    if (!run(argc > 1 ? argv[1] : "", argc, argv)) {
        std::fprintf(stderr,
            "usage: corvane-run-floor folder PRIMARY SECONDARY\n"
            "       corvane-run-floor backup PRIMARY BACKUPFOLDER TEMPFOLDER\n"
            "       corvane-run-floor check PRIMARY SECONDARY\n");
        return 2;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (const char* log = std::getenv("CORVANE_FLOOR_TIME_LOG"); log && *log) {
        if (std::FILE* out = std::fopen(log, "a")) {
            std::fprintf(out, "%.9f\n", seconds);
            std::fclose(out);
        }
    }
    return 0;
}
