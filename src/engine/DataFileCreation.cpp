/*
 * Creates a fresh data file: the database is built in a claimed draft beside the target, the
 * companion is written, and the draft is then moved onto the final name without replacing
 * anything. A failure removes what this call made.
 */
#include "engine/DataFileCreation.h"

#include "engine/AtomicFiles.h"
#include "engine/FileSchema.h"
#include "engine/LayoutCompanion.h"
#include "engine/SqliteResult.h"

#include <sqlite3.h>

#include <cerrno>
#include <unistd.h>

namespace corvane::engine {

namespace {

bool exists(const std::string& path)
{
    return ::access(path.c_str(), F_OK) == 0;
}

bool isKnownKind(DataSetKind kind)
{
    return kind == DataSetKind::Appointments || kind == DataSetKind::ToDoItems || kind == DataSetKind::TelephoneBook;
}

// Fills the claimed empty file at draft with the tables of kind.
EngineResult buildDatabase(const std::string& draft, DataSetKind kind)
{
    sqlite3* db = nullptr;
    // No CREATE flag: the draft already exists as the empty file claimed for it.
    int rc = sqlite3_open_v2(draft.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK)
        rc = FileSchema::applyConnectionSettings(db);
    if (rc == SQLITE_OK)
        rc = FileSchema::create(db, kind);
    // The close result counts only when every earlier step succeeded, so the first failure is
    // reported.
    const int closed = sqlite3_close(db);
    if (rc == SQLITE_OK)
        rc = closed;
    return rc == SQLITE_OK ? Vmx::Ok : engineResultOf(rc);
}

EngineResult publishResult(int error)
{
    return error == EEXIST ? Vmx::AlreadyExists : Vmx::IoError;
}

} // namespace

EngineResult createDataFile(const std::string& path, DataSetKind kind)
{
    if (path.empty() || !isKnownKind(kind))
        return Vmx::BadArgument;
    const auto companionPath = LayoutCompanion::pathFor(path);
    // An early answer for a file already there; publishNoReplace still refuses one that appears
    // meanwhile.
    if (exists(path) || exists(companionPath))
        return Vmx::AlreadyExists;
    const auto draft = claimNewFile(path + ".new");
    if (draft.empty())
        return Vmx::IoError;
    EngineResult result = buildDatabase(draft, kind);
    if (result == Vmx::Ok)
        result = LayoutCompanion::createFile(companionPath, kind);
    if (result != Vmx::Ok) {
        ::unlink(draft.c_str());
        return result;
    }
    const int error = publishNoReplace(draft, path);
    if (error != 0) {
        ::unlink(draft.c_str());
        ::unlink(companionPath.c_str()); // ours: it was published a moment ago
        return publishResult(error);
    }
    // Flushes the folder so the rename survives a power cut.
    syncParentFolder(path);
    return Vmx::Ok;
}

} // namespace corvane::engine
