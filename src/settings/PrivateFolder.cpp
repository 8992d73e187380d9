#include "settings/PrivateFolder.h"

#include <QDir>
#include <QFileInfo>

namespace corvane {

bool makePrivateFolder(const QString& folder)
{
    constexpr QFileDevice::Permissions ownerOnly
        = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    if (!QDir(folder).exists()) {
        const QString parent = QFileInfo(folder).absolutePath();
        if (parent != folder && !makePrivateFolder(parent))
            return false;
        if (!QDir().mkdir(folder, ownerOnly))
            return QDir(folder).exists(); // made meanwhile by another process
    }
    return true;
}

QString corvaneStateFolder()
{
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    // The XDG rules ignore a relative XDG_STATE_HOME.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    const QString folder = base + QStringLiteral("/Corvane");
    return makePrivateFolder(folder) ? folder : QString();
}

} // namespace corvane
