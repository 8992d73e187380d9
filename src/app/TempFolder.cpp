#include "app/TempFolder.h"

#include "app/LocationText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <paths.h>

namespace corvane {

namespace {

// An absolute path naming an existing folder.
bool isUsableFolder(const QString& path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return false;
    const QFileInfo info(path);
    return info.isDir();
}

// A new private folder in parent; nullptr when none can be made there.
std::unique_ptr<QTemporaryDir> makeFolderIn(const QString& parent)
{
    if (!isUsableFolder(parent))
        return nullptr;
    auto dir = std::make_unique<QTemporaryDir>(
        QDir::cleanPath(parent) + QLatin1Char('/') + QLatin1String(TempFolderPrefix) + QStringLiteral("XXXXXX"));
    return dir->isValid() ? std::move(dir) : nullptr;
}

// Where the folder may go, in order.
QStringList temporaryFolderCandidates()
{
    QStringList candidates;
    // QDir::tempPath() is not enough: it answers an empty path for a TMPDIR
    // that does not exist, and a folder made "in" it lands at the root.
    const QString configured = qEnvironmentVariable("TMPDIR");
    if (!configured.isEmpty())
        candidates << configured;
    const QString system = QString::fromLatin1(_PATH_TMP);
    if (!candidates.contains(system))
        candidates << system;
    return candidates;
}

} // namespace

TempFolder::TempFolder()
{
    const QStringList candidates = temporaryFolderCandidates();
    for (const QString& parent : candidates) {
        if (isUsableFolder(parent))
            removeStaleTempFolders(parent);
    }
    // A folder goes on only with its lock placed: a folder without one is
    // another run's to remove once it is a few minutes old.
    for (const QString& parent : candidates) {
        dir_ = makeFolderIn(parent);
        if (!dir_)
            continue;
        // QTemporaryDir makes it owner-only already; say so rather than rely on it.
        QFile::setPermissions(dir_->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        lock_ = std::make_unique<RunLock>(dir_->path());
        if (lock_->held())
            break;
        remove();
    }
}

QString TempFolder::path() const
{
    return dir_ ? AddPathSeparator(dir_->path()) : QString();
}

void TempFolder::remove()
{
    if (dir_)
        dir_->remove();
    dir_.reset();
    lock_.reset();
}

} // namespace corvane

namespace corvane {

std::unique_ptr<TempFolder> GetTempFolder()
{
    return std::make_unique<TempFolder>();
}

} // namespace corvane
