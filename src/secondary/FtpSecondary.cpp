#include "secondary/FtpSecondary.h"

#include "base/Messages.h"
#include "base/UserInterface.h"
#include "secondary/BackupSecondary.h"
#include "secondary/FtpClass.h"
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

// Internet_Open (through the proxy when it is on), then FtpSession_Open on
// the secondary address; true when both succeeded.
bool openConnection(const SecondaryContext& ctx, ftpClass& ftp)
{
    QString proxyServer;
    QString proxyPort;
    if (!ReadProxySettings(ctx.settings, proxyServer, proxyPort)) {
        proxyServer.clear();
        proxyPort.clear();
    }
    return ftp.Internet_Open(proxyServer, proxyPort) && ftp.FtpSession_Open(ctx.secondaryPath);
}

void closeConnection(ftpClass& ftp)
{
    ftp.FtpSession_Close();
    ftp.Internet_Close();
}

} // namespace

bool DownloadSecondary(const SecondaryContext& ctx, const DataSetRow& row)
{
    if (ctx.tempPath.isEmpty())
        return false; // no place for the copy
    enum class Outcome { NotOpened, Downloaded, Missing, BrokenOff } outcome = Outcome::NotOpened;
    {
        ftpClass ftp;
        if (openConnection(ctx, ftp)) {
            if (ftp.DownloadFile(row.BackupFile, ctx.tempPath + row.BackupFile, progressOn(ctx.ui)))
                outcome = Outcome::Downloaded;
            // A backup that is there but did not arrive must not be replaced
            // by the primary data under the claim that it is missing.
            else if (ftp.Get_FileSize(row.BackupFile) > 0)
                outcome = Outcome::BrokenOff;
            else
                outcome = Outcome::Missing;
        }
        // closed before any question: some servers allow one connection per user
        closeConnection(ftp);
    }
    switch (outcome) {
    case Outcome::Downloaded:
        return true;
    case Outcome::NotOpened:
    case Outcome::BrokenOff:
        ctx.ui.showMessage(Messages::FtpOpenError());
        return false;
    case Outcome::Missing:
        break;
    }
    if (ctx.ui.ask(Question::UploadOffer, Messages::UploadOffer(row.BackupFile), false) != UserInterface::Answer::Yes)
        return false;
    // Its answer is not needed: with nothing packed, the upload fails.
    CompressToBackup(row, ctx.primaryPath, ctx.tempPath);
    return UploadSecondary(ctx, row);
}

bool UploadSecondary(const SecondaryContext& ctx, const DataSetRow& row)
{
    if (ctx.tempPath.isEmpty())
        return false;
    ftpClass ftp;
    bool sent = false;
    if (openConnection(ctx, ftp))
        sent = ftp.UploadFile(ctx.tempPath + row.BackupFile, row.BackupFile, progressOn(ctx.ui));
    closeConnection(ftp);
    return sent;
}

} // namespace corvane
