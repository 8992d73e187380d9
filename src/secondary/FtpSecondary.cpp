#include "secondary/FtpSecondary.h"

#include "base/Messages.h"
#include "base/UserInterface.h"
#include "secondary/BackupSecondary.h"
#include "secondary/RemoteAddress.h"
#include "secondary/RemoteClient.h"
#include "secondary/RemoteWaitStrip.h"
#include "settings/ProxySettings.h"

#include <chrono>
#include <functional>

namespace corvane {

namespace {

// What one step came to, read off the client before it may be closed.
struct StepResult {
    bool done = false;
    FtpFailure failure = FtpFailure::None;
    QString error;
    bool supportMissing = false; // the installation's FTP module could not be opened
    bool alreadySaid = false; // a refusal an earlier step of the run met and told
};

// A step for one data set (the open, the transfer, a retry on a fresh
// connection) ends within this bound in all.
constexpr std::chrono::seconds StepBound = FtpTimeouts {}.total;
// Passwords typed for an SSH server that refused the user's keys.
constexpr int PasswordTries = 3;

} // namespace

// The open client and what it was opened for. The client asks the person's
// window whether to keep waiting through `ui`, which each step points at
// its own context's window, and the strip there says what the step waits
// for. A refusal by the server (its host key, its certificate, the login)
// is kept for the run, so that it is met and told once, not once per data
// set; so is a password the person typed for it, and a server the run's
// downloads could not reach.
struct FtpConnection::Session {
    std::unique_ptr<RemoteClient> client;
    QString address;
    QString trustedCertificate;
    QString proxyServer;
    QString proxyPort;
    UserInterface* ui = nullptr;
    RemoteWaitStrip strip;
    std::optional<StepResult> refusal; // for the address, certificate and proxy above
    std::optional<QString> typedPassword; // SSH: what the person typed after the keys were refused
    bool inPlaceSaid = false; // the person was told the server allows no safe replace

    bool isFor(const QString& where, const QString& certificate, const QString& server, const QString& port) const
    {
        return address == where && trustedCertificate == certificate && proxyServer == server && proxyPort == port;
    }
};

namespace {

// Transfer progress on the wizard's strip; the window stays responsive.
TransferProgress progressOn(FtpConnection::Session& session, UserInterface& ui)
{
    return [&session, &ui](std::int64_t count, std::optional<std::int64_t> total, const QString& caption) {
        session.strip.showTransfer(ui, count, total.value_or(0), caption); // 0 keeps the strip's scale
        ui.processEvents();
    };
}

// The one place a client is made, by the installation's FTP module; nullptr
// (error says why) when the module cannot be opened. While it waits, the
// window of the step at hand counts the wait and keeps answering, and a
// cancel there ends the step.
std::unique_ptr<RemoteClient> makeClient(FtpConnection::Session& session, QString& error)
{
    return makeRemoteClient(
        FtpTimeouts {},
        [&session](std::chrono::steady_clock::duration quiet) {
            if (!session.ui)
                return true;
            session.strip.waited(*session.ui, quiet);
            session.ui->processEvents();
            return !session.ui->cancelRequested();
        },
        error);
}

void closeClient(RemoteClient& ftp)
{
    ftp.FtpSession_Close();
    ftp.Internet_Close();
}

// Closes the session's client but keeps what the run learnt of the server.
void closeSessionClient(FtpConnection::Session& session)
{
    if (session.client)
        closeClient(*session.client);
    session.client.reset();
}

// A failure that concerns the server or the address, not one file: every
// later step of the run would meet it again.
bool isRefusal(FtpFailure failure)
{
    return failure == FtpFailure::LoginRefused || failure == FtpFailure::CertificateNotTrusted
        || failure == FtpFailure::HostKeyUnknown || failure == FtpFailure::HostKeyChanged
        || failure == FtpFailure::BadAddress;
}

// A server that could not be reached when a connection was opened: the
// other downloads of the run would wait for it again (up to the whole
// bound each) and be told the same. Sending the results back comes later,
// when the server may be back: an upload tries again.
bool isUnreachable(FtpFailure failure)
{
    return failure == FtpFailure::HostNotFound || failure == FtpFailure::ConnectionRefused
        || failure == FtpFailure::TimedOut;
}

// A failure that concerns one file while the server is well.
bool concernsTheFileOnly(FtpFailure failure)
{
    return failure == FtpFailure::NotFound || failure == FtpFailure::EmptyFile || failure == FtpFailure::NotReadable;
}

// A failure a fresh connection may not meet: the connection broke off or
// stopped answering, as one the server dropped while idle does.
bool mayBeAStaleConnection(FtpFailure failure)
{
    return failure == FtpFailure::Other || failure == FtpFailure::TimedOut;
}

// Connects the session's client to `address`; false (result says why) when
// it cannot, leaving no client.
bool connect(FtpConnection::Session& session, const QString& address, StepResult& result)
{
    RemoteClient& ftp = *session.client;
    // A server may take its time to answer: the strip says what is going on
    // (the host only, never the address with its password).
    if (session.ui != nullptr) {
        const std::optional<RemoteAddress> parsed = parseRemoteAddress(address);
        session.strip.showWaitCaption(*session.ui,
            QStringLiteral("Connecting to %1 ... (Escape cancels)")
                .arg(parsed ? parsed->host : QStringLiteral("the server")));
        session.ui->processEvents();
    }
    if (ftp.Internet_Open(session.proxyServer, session.proxyPort) && ftp.FtpSession_Open(address))
        return true;
    result.failure = ftp.lastFailure();
    result.error = ftp.lastError();
    return false;
}

// An SFTP address with no password whose server refused the user's keys
// and agent: the person is asked for the password, as for an FTP login,
// and the login is tried with each entry (a few at most).
bool logInWithTypedPassword(const SecondaryContext& ctx, FtpConnection::Session& session,
    std::chrono::steady_clock::time_point& deadline, StepResult& result)
{
    const std::optional<RemoteAddress> address = parseRemoteAddress(ctx.secondaryPath);
    if (result.failure != FtpFailure::LoginRefused || !address || address->scheme != RemoteScheme::Sftp
        || address->password)
        return false;
    const UserInterface::PasswordRequest request { QStringLiteral(
                                                       "The SSH server refused your keys and asks for a password\n")
            + addressWithoutPassword(ctx.secondaryPath),
        QString(), false };
    bool loggedIn = false;
    int tries = 0;
    ctx.ui.promptPassword(request, [&](const QString& entry, bool) {
        ++tries;
        // the time the person took to type is not the server's
        deadline = std::chrono::steady_clock::now() + StepBound;
        session.client->setStepDeadline(deadline);
        if (connect(session, addressWithPassword(ctx.secondaryPath, entry), result)) {
            session.typedPassword = entry;
            loggedIn = true;
            return UserInterface::PasswordVerdict::Accepted;
        }
        if (result.failure != FtpFailure::LoginRefused || tries >= PasswordTries)
            return UserInterface::PasswordVerdict::Refused;
        ctx.ui.showMessage(QStringLiteral("The server refused the password."));
        return UserInterface::PasswordVerdict::TryAgain;
    });
    return loggedIn;
}

// Opens the connection for the context's location unless it is open for
// it already; answers whether it was open before. A refusal the run met
// before is answered at once, without asking the server again.
bool openFor(const SecondaryContext& ctx, FtpConnection::Session& session,
    std::chrono::steady_clock::time_point& deadline, StepResult& result)
{
    QString proxyServer;
    QString proxyPort;
    if (!ReadProxySettings(ctx.settings, proxyServer, proxyPort)) {
        proxyServer.clear();
        proxyPort.clear();
    }
    session.ui = &ctx.ui;
    const bool sameServer = session.isFor(ctx.secondaryPath, ctx.trustedCertificate, proxyServer, proxyPort);
    if (sameServer && session.client)
        return true;
    if (sameServer && session.refusal) {
        result = *session.refusal;
        result.alreadySaid = true;
        return false;
    }
    closeSessionClient(session);
    if (!sameServer) {
        session.refusal.reset();
        session.typedPassword.reset();
    }
    session.client = makeClient(session, result.error);
    if (!session.client) {
        result.failure = FtpFailure::Other;
        result.supportMissing = true;
        return false;
    }
    session.address = ctx.secondaryPath;
    session.trustedCertificate = ctx.trustedCertificate;
    session.proxyServer = proxyServer;
    session.proxyPort = proxyPort;
    session.client->setTrustedCertificate(ctx.trustedCertificate);
    session.client->setStepDeadline(deadline);
    const QString address
        = session.typedPassword ? addressWithPassword(ctx.secondaryPath, *session.typedPassword) : ctx.secondaryPath;
    if (connect(session, address, result) || logInWithTypedPassword(ctx, session, deadline, result))
        return false;
    if (isRefusal(result.failure) || isUnreachable(result.failure))
        session.refusal = result;
    closeSessionClient(session);
    return false;
}

// Runs one step on the run's connection (opening it when needed). After a
// failure the connection is closed, so the next step starts afresh; where
// the failed step ran on a connection an earlier step opened, it is run
// once more on a new one.
StepResult attemptStep(
    const SecondaryContext& ctx, FtpConnection& connection, const std::function<bool(RemoteClient&)>& step)
{
    FtpConnection::Session& session = connection.session();
    auto deadline = std::chrono::steady_clock::now() + StepBound; // one bound, retry included
    for (int attempt = 1;; ++attempt) {
        StepResult result;
        const bool reused = openFor(ctx, session, deadline, result);
        if (!session.client)
            return result; // could not open: result says why
        RemoteClient& ftp = *session.client;
        ftp.setStepDeadline(deadline);
        result.done = step(ftp);
        result.failure = ftp.lastFailure();
        result.error = ftp.lastError();
        ftp.setStepDeadline(std::nullopt);
        if (result.done)
            return result;
        // a server that answered about the file alone is still there and well
        const bool healthy = concernsTheFileOnly(result.failure);
        if (!healthy)
            closeSessionClient(session);
        if (healthy || !reused || attempt > 1 || !mayBeAStaleConnection(result.failure))
            return result;
    }
}

// A step as above; when it is over, the strip no longer says it waits.
StepResult runStep(
    const SecondaryContext& ctx, FtpConnection& connection, const std::function<bool(RemoteClient&)>& step)
{
    const StepResult result = attemptStep(ctx, connection, step);
    connection.session().strip.stepEnded(ctx.ui);
    return result;
}

// The fixed message, then the cause in plain words.
QString openingError(const StepResult& result)
{
    QString text = Messages::ftpOpenError();
    if (!result.error.isEmpty())
        text += QLatin1Char('\n') + result.error;
    return text;
}

QString unreadableError(const DataSetRow& row, const StepResult& result)
{
    return QStringLiteral("The server holds %1 but will not send it, so it was left as it is.\n").arg(row.BackupFile)
        + result.error;
}

bool upload(const SecondaryContext& ctx, FtpConnection& connection, const DataSetRow& row)
{
    if (ctx.tempPath.isEmpty())
        return false;
    FtpConnection::Session& session = connection.session();
    if (session.refusal && isUnreachable(session.refusal->failure))
        session.refusal.reset();
    bool inPlace = false;
    const StepResult result = runStep(ctx, connection, [&](RemoteClient& ftp) {
        const bool sent = ftp.UploadFile(ctx.tempPath + row.BackupFile, row.BackupFile, progressOn(session, ctx.ui));
        inPlace = sent && ftp.replacedInPlace();
        return sent;
    });
    if (result.supportMissing)
        ctx.ui.showMessage(result.error); // nothing else would say why the backup did not go back
    else if (!result.done && ctx.writeBackProblem)
        *ctx.writeBackProblem = result.error;
    if (inPlace && !session.inPlaceSaid) {
        session.inPlaceSaid = true;
        ctx.ui.showMessage(Messages::noSafeReplace());
    }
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
    closeSessionClient(*session_);
    session_->address.clear();
    session_->refusal.reset();
    session_->typedPassword.reset();
    session_->inPlaceSaid = false;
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
        return ftp.DownloadFile(
            row.BackupFile, ctx.tempPath + row.BackupFile, progressOn(connection.session(), ctx.ui));
    });
    if (result.done)
        return true;
    if (result.failure == FtpFailure::LoginRefused && ctx.fetchFailure)
        ctx.fetchFailure->kind = FetchFailure::Kind::LoginRefused;
    if (result.failure == FtpFailure::Cancelled || result.alreadySaid)
        return false; // the person stopped it, or the run told this refusal before
    // A backup the server holds but will not send is no missing backup: the
    // primary data must not replace it.
    if (result.failure == FtpFailure::NotReadable) {
        ctx.ui.showMessage(unreadableError(row, result));
        return false;
    }
    // Only a directory whose listing lacks the backup has none: a server
    // that stopped answering or broke off may well hold one.
    if (result.failure != FtpFailure::NotFound && result.failure != FtpFailure::EmptyFile) {
        ctx.ui.showMessage(openingError(result));
        return false;
    }
    if (ctx.ui.ask(Question::UploadOffer, Messages::uploadOffer(row.BackupFile), false) != UserInterface::Answer::Yes) {
        if (ctx.fetchFailure)
            ctx.fetchFailure->kind = FetchFailure::Kind::UploadDeclined;
        return false;
    }
    // Its answer is not needed: with nothing packed, the upload fails.
    CompressToBackup(row, ctx.primaryPath, ctx.tempPath);
    // On the same connection: a server allowing one per client accepts no other.
    return upload(ctx, connection, row);
}

bool DownloadWholeCopy(const SecondaryContext& ctx, const DataSetRow& row)
{
    if (ctx.tempPath.isEmpty())
        return false;
    FtpConnection ownConnection;
    FtpConnection& connection = ctx.connection ? *ctx.connection : ownConnection;
    const StepResult result = runStep(ctx, connection, [&](RemoteClient& ftp) {
        return ftp.DownloadFile(row.BackupFile + QString::fromLatin1(UploadCopySuffix), ctx.tempPath + row.BackupFile,
            progressOn(connection.session(), ctx.ui));
    });
    return result.done;
}

bool UploadSecondary(const SecondaryContext& ctx, const DataSetRow& row)
{
    FtpConnection ownConnection;
    return upload(ctx, ctx.connection ? *ctx.connection : ownConnection, row);
}

} // namespace corvane
