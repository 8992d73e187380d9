#include "secondary/FtpSecondary.h"

#include "base/Messages.h"
#include "base/UserInterface.h"
#include "secondary/BackupSecondary.h"
#include "secondary/RemoteClient.h"
#include "settings/ProxySettings.h"

namespace corvane {

namespace {

// Transfer progress on the wizard's strip; the window stays responsive.
TransferProgress progressOn(UserInterface& ui)
{
    return [&ui](std::int64_t count, std::optional<std::int64_t> total, const QString& caption) {
        ui.showProgress(count, total.value_or(0), caption); // 0 keeps the strip's scale
        ui.processEvents();
    };
}

// While a transfer waits the window keeps answering, and a cancel ends it.
KeepWaiting keepWaitingOn(UserInterface& ui)
{
    return [&ui] {
        ui.processEvents();
        return !ui.cancelRequested();
    };
}

// Internet_Open (through the proxy when it is on), then FtpSession_Open on
// the secondary address; true when both succeeded.
bool openConnection(const SecondaryContext& ctx, RemoteClient& ftp)
{
    QString proxyServer;
    QString proxyPort;
    if (!ReadProxySettings(ctx.settings, proxyServer, proxyPort)) {
        proxyServer.clear();
        proxyPort.clear();
    }
    return ftp.Internet_Open(proxyServer, proxyPort) && ftp.FtpSession_Open(ctx.secondaryPath);
}

void closeConnection(RemoteClient& ftp)
{
    ftp.FtpSession_Close();
    ftp.Internet_Close();
}

// The fixed message, then the cause in plain words.
QString openingError(const RemoteClient& ftp)
{
    QString text = Messages::ftpOpenError();
    if (!ftp.lastError().isEmpty())
        text += QLatin1Char('\n') + ftp.lastError();
    return text;
}

} // namespace

bool DownloadSecondary(const SecondaryContext& ctx, const DataSetRow& row)
{
    if (ctx.tempPath.isEmpty())
        return false; // no place for the copy
    enum class Outcome { Failed, Downloaded, Missing, Cancelled } outcome = Outcome::Failed;
    QString error;
    {
        const std::unique_ptr<RemoteClient> client = makeRemoteClient({}, keepWaitingOn(ctx.ui), error);
        if (!client) {
            ctx.ui.showMessage(Messages::ftpOpenError() + QLatin1Char('\n') + error);
            return false;
        }
        RemoteClient& ftp = *client;
        if (openConnection(ctx, ftp)
            && ftp.DownloadFile(row.BackupFile, ctx.tempPath + row.BackupFile, progressOn(ctx.ui))) {
            outcome = Outcome::Downloaded;
        } else if (ftp.lastFailure() == FtpFailure::Cancelled) {
            outcome = Outcome::Cancelled;
        } else if (ftp.lastFailure() == FtpFailure::NotFound || ftp.lastFailure() == FtpFailure::EmptyFile) {
            // Only a server that says so has no backup: one that stopped
            // answering or broke off may well hold one, which the primary
            // data must not replace.
            outcome = Outcome::Missing;
        } else {
            error = openingError(ftp);
        }
        // closed before any question: some servers allow one connection per user
        closeConnection(ftp);
    }
    switch (outcome) {
    case Outcome::Downloaded:
        return true;
    case Outcome::Cancelled:
        return false; // the person stopped it: no error to tell
    case Outcome::Failed:
        ctx.ui.showMessage(error);
        return false;
    case Outcome::Missing:
        break;
    }
    if (ctx.ui.ask(Question::UploadOffer, Messages::uploadOffer(row.BackupFile), false) != UserInterface::Answer::Yes)
        return false;
    // Its answer is not needed: with nothing packed, the upload fails.
    CompressToBackup(row, ctx.primaryPath, ctx.tempPath);
    return UploadSecondary(ctx, row);
}

bool UploadSecondary(const SecondaryContext& ctx, const DataSetRow& row)
{
    if (ctx.tempPath.isEmpty())
        return false;
    QString missing;
    const std::unique_ptr<RemoteClient> client = makeRemoteClient({}, keepWaitingOn(ctx.ui), missing);
    if (!client) {
        ctx.ui.showMessage(missing); // nothing else would say why the backup did not go back
        return false;
    }
    RemoteClient& ftp = *client;
    bool sent = false;
    if (openConnection(ctx, ftp))
        sent = ftp.UploadFile(ctx.tempPath + row.BackupFile, row.BackupFile, progressOn(ctx.ui));
    closeConnection(ftp);
    return sent;
}

} // namespace corvane
