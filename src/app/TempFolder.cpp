#include "app/TempFolder.h"

#include "app/LocationText.h"

#include <QDir>
#include <QFile>

namespace corvane {

TempFolder::TempFolder()
    : dir_(std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/corvane-XXXXXX")))
{
    if (!dir_->isValid()) {
        dir_.reset();
        return;
    }
    // QTemporaryDir makes it owner-only already; say so rather than rely on it.
    QFile::setPermissions(dir_->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QString TempFolder::path() const { return dir_ ? AddPathSeparator(dir_->path()) : QString(); }

void TempFolder::remove()
{
    if (dir_)
        dir_->remove();
    dir_.reset();
}

} // namespace corvane

namespace corvane {

std::unique_ptr<TempFolder> GetTempFolder() { return std::make_unique<TempFolder>(); }

} // namespace corvane
