/*
 * Finds the XDG config and state folders and Corvane's kept files in them, and makes owner-only
 * folders for those files. Paths are built from the environment at each call; only
 * makePrivateFolder and its two callers here create anything on disk.
 */
#include "settings/PrivateFolder.h"

#include "settings/KeptFiles.h"

#include <QDir>
#include <QFileInfo>

namespace corvane {

bool makePrivateFolder(const QString& folder)
{
    constexpr QFileDevice::Permissions ownerOnly
        = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    if (!QDir(folder).exists()) {
        const QString parent = QFileInfo(folder).absolutePath();
        // Parents are made first, recursively; the absolute path of "/" is "/" itself, so the
        // comparison stops the recursion at the root.
        if (parent != folder && !makePrivateFolder(parent))
            return false;
        // A folder that already exists keeps its permissions; only folders made here are
        // owner-only.
        if (!QDir().mkdir(folder, ownerOnly))
            return QDir(folder).exists(); // made meanwhile by another process
    }
    return true;
}

namespace {

// The XDG rules ignore a relative value.
QString xdgFolder(const char* variable, const QString& fallback)
{
    const QString configured = qEnvironmentVariable(variable);
    // An empty or relative value falls back: XDG_STATE_HOME=state gives $HOME/.local/state.
    return !configured.isEmpty() && QDir::isAbsolutePath(configured) ? configured : QDir::homePath() + fallback;
}

} // namespace

QString configHomeFolder()
{
    return xdgFolder("XDG_CONFIG_HOME", QStringLiteral("/.config"));
}

QString stateHomeFolder()
{
    return xdgFolder("XDG_STATE_HOME", QStringLiteral("/.local/state"));
}

QString keptFilePath(KeptFile file)
{
    return (keptInStateHome(file) ? stateHomeFolder() : configHomeFolder()) + QStringLiteral("/Corvane/")
        + QLatin1String(keptFileName(file));
}

QString corvaneStateFolder()
{
    const QString folder = stateHomeFolder() + QStringLiteral("/Corvane");
    return makePrivateFolder(folder) ? folder : QString();
}

QString keptFileInPrivateFolder(KeptFile file)
{
    const QString path = keptFilePath(file);
    return makePrivateFolder(QFileInfo(path).absolutePath()) ? path : QString();
}

} // namespace corvane
