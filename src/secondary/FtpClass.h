#pragma once

#include "secondary/RemoteAddress.h"
#include "secondary/RemoteClient.h"

#include <QFile>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace corvane {

// The program's client for remote secondary directories: FTP, FTPS
// (explicit TLS on the control port, the whole session protected, the
// certificate checked against the system's trusted certificates, or against
// the file SSL_CERT_FILE names) and SFTP (the host key checked against
// ~/.ssh/known_hosts; the user's SSH key, agent or password). One object
// serves one connection to one server directory and transfers single files
// through it (passive mode, image type). Built on libcurl.
//
// Calling order: Internet_Open, FtpSession_Open, transfers, then always
// FtpSession_Close and Internet_Close. Remote names are relative to the
// directory the session entered. Every step is bounded (FtpTimeouts); a
// temporary refusal (a 4xx reply, such as "421 too many connections") is
// tried again a few times after a short pause.
//
// A download replaces the local file only once every byte has arrived; an
// upload goes to a temporary remote name and replaces the remote file only
// once the server holds every byte. A file is missing only when the
// directory's listing lacks it: one the server lists (or sizes) but will not
// send is NotReadable. Credentials are kept only while the session is open
// and are never written anywhere.
class ftpClass : public RemoteClient {
public:
    explicit ftpClass(FtpTimeouts timeouts = {}, KeepWaiting keepWaiting = {});
    ~ftpClass() override;
    ftpClass(const ftpClass&) = delete;
    ftpClass& operator=(const ftpClass&) = delete;

    // Prepares the client, directly or through ProxyName:ProxyPort. A proxy
    // name is an HTTP proxy (tunnelled through CONNECT) unless it carries a
    // scheme such as "socks5://". An empty port means the proxy's default.
    bool Internet_Open(const QString& ProxyName, const QString& ProxyPort) override;
    // 1 when a client was closed, 0 when there was none.
    std::int16_t Internet_Close() override;

    // FTPS only: trust the server's certificate when its public key has this
    // SHA-256 digest ("sha256//" and base64, as shown after a refusal;
    // CertificateFingerprint), whoever signed it. Empty: the system's trusted
    // certificates decide. Text that is no such digest refuses the open.
    void setTrustedCertificate(const QString& publicKeyDigest) override { trustedCertificate_ = publicKeyDigest; }

    // Connects and logs in to the server of an "ftp://", "ftps://" or
    // "sftp://" address (RemoteAddress) and enters its directory; false when
    // the server cannot be reached, is not trusted or refuses the login. A
    // directory the server refuses does not fail the open: the transfers
    // then use the login directory.
    bool FtpSession_Open(const QString& ServerName) override;
    // 1 when a session was closed, 0 when there was none.
    std::int16_t FtpSession_Close() override;

    // True when LocalFile holds the whole remote file afterwards. An empty,
    // missing, unreadable or broken-off download leaves LocalFile as it
    // was; lastFailure tells which (NotFound only when the directory's
    // listing lacks the file, EmptyFile only when the server said so). A
    // replace that broke off between its two renames (SFTP) is first
    // finished, or undone, so the file is in place again.
    bool DownloadFile(const QString& RemoteFile, const QString& LocalFile, const TransferProgress& progress) override;
    // True when the server holds the whole local file under RemoteFile.
    // It goes to a temporary name first and is renamed over RemoteFile, so
    // a failed upload leaves the earlier RemoteFile as it was; where the
    // server refuses that rename (FTP), it is written over RemoteFile in
    // place instead (replacedInPlace).
    bool UploadFile(const QString& LocalFileName, const QString& RemoteFile, const TransferProgress& progress) override;
    bool replacedInPlace() const override { return replacedInPlace_; }

    // The remote file's size in bytes, 0 when it is not found. Files of
    // 2 GiB and more lie outside the design.
    std::int32_t Get_FileSize(const QString& tFileName) override;
    void setStepDeadline(std::optional<std::chrono::steady_clock::time_point> deadline) override
    {
        stepDeadline_ = deadline;
    }

    // The directory part of the address last given to FtpSession_Open.
    QString InitialDirectory() const override { return initialDirectory_; }
    // Why the last call failed; None after a success.
    FtpFailure lastFailure() const override { return failure_; }
    // The last failure in plain words ("The connection to host port 21 was
    // refused."); never holds a password.
    QString lastError() const override { return lastError_; }

private:
    struct Request;
    enum class RemoteSize { Found, Missing, Unknown, Failed };
    enum class LeftOver { None, PutBack, Stuck };

    bool ChangeDirectory(QString& directory);
    bool enterDirectory(const QString& directory);
    RemoteSize remoteSize(const QString& fileName, std::int64_t& size);
    RemoteSize locate(const QString& fileName, std::int64_t& size, bool& listed);
    std::optional<QStringList> listNames();
    LeftOver finishInterruptedReplace(const QString& fileName, const QStringList& names);
    void failRefusedDownload(const QString& fileName, bool seen);
    bool storeWhole(
        QFile& local, const QString& remoteName, const QString& shownName, const TransferProgress& progress);
    bool replaceRemote(const QString& from, const QString& to);
    bool renameRemote(const QString& from, const QString& to);
    // False when the server would not remove it (or could not be asked).
    bool deleteRemote(const QString& fileName);
    bool perform(Request& request);
    bool performOnce(Request& request, long& responseCode);
    void setOptions(Request& request);
    bool pause(std::chrono::milliseconds length);
    void fail(FtpFailure failure, const QString& text);
    void failFrom(int curlCode, long responseCode, std::chrono::steady_clock::duration waited, const Request& request);
    QString unansweredText(std::chrono::steady_clock::duration waited) const;
    QString refusalText(long responseCode, const QString& detail) const;
    QByteArray urlFor(const QString& directory, const QString& fileName) const;
    QByteArray remotePath(const QString& fileName) const;
    void forgetSession();
    QString serverKeyFingerprint();
    void startStep();
    bool isSftp() const { return address_.scheme == RemoteScheme::Sftp; }

    FtpTimeouts timeouts_;
    KeepWaiting keepWaiting_;
    QString trustedCertificate_;
    struct Handle;
    std::unique_ptr<Handle> internetHandle_;
    bool sessionOpen_ = false;
    bool cleaningUp_ = false; // removing what a failed step left: a cancel does not stop that
    bool replacedInPlace_ = false; // the last upload was written over the old file (no rename allowed)
    RemoteAddress address_;
    QString initialDirectory_;
    QString currentDirectory_; // where transfers happen; "" is the login directory
    std::chrono::steady_clock::time_point deadline_;
    std::optional<std::chrono::steady_clock::time_point> stepDeadline_; // set by the caller for several calls
    int lastCurlCode_ = 0; // libcurl's result of the last request
    bool tls13Allowed_ = true; // FTPS: TLS 1.3 may be negotiated (see ftpsTls13Troubled)
    QString lastReply_; // FTP: the server's last reply line ("550 Failed to open file.")
    std::chrono::steady_clock::time_point lastHeard_; // the request's start, or the server's latest reply or byte
    FtpFailure failure_ = FtpFailure::None;
    QString lastError_;
    int hostKeyVerdict_ = 0; // what the known_hosts check found, for the message
    QByteArray pinnedKey_; // FTPS: the trusted certificate's fingerprint, checked; empty for none
    bool probingKey_ = false; // a handshake only to learn the server's key, no login
    QString seenKeyFingerprint_; // the server's key as the last pinned handshake found it
};

} // namespace corvane
