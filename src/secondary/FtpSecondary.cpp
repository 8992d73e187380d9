#include "secondary/FtpSecondary.h"

#include "base/Messages.h"
#include "base/UserInterface.h"
#include "secondary/BackupSecondary.h"
#include "secondary/RemoteClient.h"
#include "settings/ProxySettings.h"

#include <functional>

namespace corvane {

// The open client and what it was opened for. The client asks the person's
// window whether to keep waiting through `ui`, which each step points at
// its own context's window.
struct FtpConnection::Session {
    std::unique_ptr<RemoteClient> client;
    QString address;
    QString trustedCertificate;
    QString proxyServer;
    QString proxyPort;
    UserInterface* ui = nullptr;
};

namespace {

// Transfer progress on the wizard's strip; the window stays responsive.
TransferProgress progressOn(UserInterface& ui)
{
    return [&ui](std::int64_t count, std::optional<std::int64_t> total, const QString& caption) {
        ui.showProgress(count, total.value_or(0), caption); // 0 keeps the strip's scale
        ui.processEvents();
    };
}

// The one place a client is made, by the installation's FTP module; nullptr
// (error says why) when the module cannot be opened. While it waits, the
// window of the step at hand keeps answering, and a cancel there ends the step.
std::unique_ptr<RemoteClient> makeClient(UserInterface* const& ui, QString& error)
{
    return makeRemoteClient(
        FtpTimeouts {},
        [&ui] {
            if (!ui)
                return true;
            ui->processEvents();
            return !ui->cancelRequested();
        },
        error);
}

void closeClient(RemoteClient& ftp)
{
    ftp.FtpSession_Close();
    ftp.Internet_Close();
}

// What one step came to, read off the client before it may be closed.
struct StepResult {
    bool done = false;
    FtpFailure failure = FtpFailure::None;
    QString error;
    bool supportMissing = false; // the installation's FTP module could not be opened
};

// A failure a fresh connection may not meet: the connection broke off or
// stopped answering, as one the server dropped while idle does.
bool mayBeAStaleConnection(FtpFailure failure)
{
    return failure == FtpFailure::Other || failure == FtpFailure::TimedOut;
}

// Opens the connection for the context's location unless it is open for
// it already; answers whether it was open before.
bool openFor(const SecondaryContext& ctx, FtpConnection::Session& session, StepResult& result)
{
    QString proxyServer;
    QString proxyPort;
    if (!ReadProxySettings(ctx.settings, proxyServer, proxyPort)) {
        proxyServer.clear();
        proxyPort.clear();
    }
    session.ui = &ctx.ui;
    if (session.client && session.address == ctx.secondaryPath && session.trustedCertificate == ctx.trustedCertificate
        && session.proxyServer == proxyServer && session.proxyPort == proxyPort)
        return true;
    if (session.client)
        closeClient(*session.client);
    session.client = makeClient(session.ui, result.error);
    if (!session.client) {
        result.failure = FtpFailure::Other;
        result.supportMissing = true;
        return false;
    }
    session.address = ctx.secondaryPath;
    session.trustedCertificate = ctx.trustedCertificate;
    session.proxyServer = proxyServer;
    session.proxyPort = proxyPort;
    RemoteClient& ftp = *session.client;
    ftp.setTrustedCertificate(ctx.trustedCertificate);
    if (!ftp.Internet_Open(proxyServer, proxyPort) || !ftp.FtpSession_Open(ctx.secondaryPath)) {
        result.failure = ftp.lastFailure();
        result.error = ftp.lastError();
        closeClient(ftp);
        session.client.reset();
    }
    return false;
}

// Runs one step on the run's connection (opening it when needed). After a
// failure the connection is closed, so the next step starts afresh; where
// the failed step ran on a connection an earlier step opened, it is run
// once more on a new one.
StepResult runStep(
    const SecondaryContext& ctx, FtpConnection& connection, const std::function<bool(RemoteClient&)>& step)
{
    FtpConnection::Session& session = connection.session();
    for (int attempt = 1;; ++attempt) {
        StepResult result;
        const bool reused = openFor(ctx, session, result);
        if (!session.client)
            return result; // could not open: result says why
        RemoteClient& ftp = *session.client;
        result.done = step(ftp);
        result.failure = ftp.lastFailure();
        result.error = ftp.lastError();
        if (result.done)
            return result;
        // a server that answered "no such file" is still there and well
        const bool healthy = result.failure == FtpFailure::NotFound || result.failure == FtpFailure::EmptyFile;
        if (!healthy)
            connection.close();
        if (healthy || !reused || attempt > 1 || !mayBeAStaleConnection(result.failure))
            return result;
    }
}

// The fixed message, then the cause in plain words.
QString openingError(const StepResult& result)
{
    QString text = Messages::ftpOpenError();
    if (!result.error.isEmpty())
        text += QLatin1Char('\n') + result.error;
    return text;
}

bool upload(const SecondaryContext& ctx, FtpConnection& connection, const DataSetRow& row)
{
    if (ctx.tempPath.isEmpty())
        return false;
    const StepResult result = runStep(ctx, connection, [&](RemoteClient& ftp) {
        return ftp.UploadFile(ctx.tempPath + row.BackupFile, row.BackupFile, progressOn(ctx.ui));
    });
    if (result.supportMissing)
        ctx.ui.showMessage(result.error); // nothing else would say why the backup did not go back
    return result.done;
}

} // namespace

FtpConnection::FtpConnection()
    : session_(std::make_unique<Session>())
{
}

FtpConnection::~FtpConnection()
{
    close();
}

void FtpConnection::close()
{
    if (session_->client)
        closeClient(*session_->client);
    session_->client.reset();
    session_->address.clear();
}

bool FtpConnection::isOpen() const
{
    return session_->client != nullptr;
}

bool DownloadSecondary(const SecondaryContext& ctx, const DataSetRow& row)
{
    if (ctx.tempPath.isEmpty())
        return false; // no place for the copy
    FtpConnection ownConnection;
    FtpConnection& connection = ctx.connection ? *ctx.connection : ownConnection;
    const StepResult result = runStep(ctx, connection, [&](RemoteClient& ftp) {
        return ftp.DownloadFile(row.BackupFile, ctx.tempPath + row.BackupFile, progressOn(ctx.ui));
    });
    if (result.done)
        return true;
    if (result.failure == FtpFailure::Cancelled)
        return false; // the person stopped it: no error to tell
    // Only a server that says so has no backup: one that stopped answering
    // or broke off may well hold one, which the primary data must not
    // replace.
    if (result.failure != FtpFailure::NotFound && result.failure != FtpFailure::EmptyFile) {
        ctx.ui.showMessage(openingError(result));
        return false;
    }
    if (ctx.ui.ask(Question::UploadOffer, Messages::uploadOffer(row.BackupFile), false) != UserInterface::Answer::Yes)
        return false;
    // Its answer is not needed: with nothing packed, the upload fails.
    CompressToBackup(row, ctx.primaryPath, ctx.tempPath);
    // On the same connection: a server allowing one per client accepts no other.
    return upload(ctx, connection, row);
}

bool UploadSecondary(const SecondaryContext& ctx, const DataSetRow& row)
{
    FtpConnection ownConnection;
    return upload(ctx, ctx.connection ? *ctx.connection : ownConnection, row);
}

} // namespace corvane
