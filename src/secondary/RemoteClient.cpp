#include "secondary/RemoteClient.h"

#include "settings/ProgramModule.h"

namespace corvane {

std::unique_ptr<RemoteClient> makeRemoteClient(FtpTimeouts timeouts, KeepWaiting keepWaiting, QString& error)
{
    QString why;
    const auto make = reinterpret_cast<MakeRemoteClient>(
        programModuleFunction(programModuleFolder() + QLatin1String(RemoteModuleFile), MakeRemoteClientName, why));
    std::unique_ptr<RemoteClient> client(make ? make(timeouts, keepWaiting) : nullptr);
    if (!client)
        error = QStringLiteral("The FTP support of this installation is missing: ") + why;
    return client;
}

} // namespace corvane
