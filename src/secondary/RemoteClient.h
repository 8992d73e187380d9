#pragma once

#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace corvane {

// Progress of one transfer: bytes moved so far, the file's size (absent when
// the strip is blanked at the end), and the caption "Downloading appt.bak
// 4096 bytes". Reported after every block the transfer moves (an upload
// reads 256 KiB at a time; a download gets what the connection delivers).
// The receiver draws and lets the window process its pending events.
using TransferProgress
    = std::function<void(std::int64_t count, std::optional<std::int64_t> total, const QString& caption)>;

// Called about every 50 ms while the client waits for the server (and
// between blocks): lets the window process its events. quiet: how long the
// request under way has heard nothing from the server (no reply, no byte of
// a download) nor seen it take a byte of an upload. Answers false when the
// person asked to cancel: the client then ends the step as Cancelled.
using KeepWaiting = std::function<bool(std::chrono::steady_clock::duration quiet)>;

// How long the client waits before it gives a server up. Tests shorten them;
// the program always uses the defaults.
struct FtpTimeouts {
    std::chrono::seconds connect { 20 }; // the TCP connection of a session's first open
    std::chrono::seconds response { 20 }; // any one reply on the control connection, the greeting included
    std::chrono::seconds stall { 30 }; // a transfer with no byte moving
    // Each of the open (connect, login, directory) and every transfer with
    // its checks, from its start: a session kept open between the steps of
    // a run is bounded step by step, never by how long it stayed idle. A
    // caller that runs several of them as one step (the FTP secondary: the
    // open, the transfer and a retry for one data set) sets one deadline
    // for all of them instead (RemoteClient::setStepDeadline).
    std::chrono::seconds total { 300 };
    // The whole login (TLS or SSH handshake, greeting, user, password): on
    // a slow link (a second or more each way) it takes many replies, each
    // within `response`; a server answering each in time is not given up
    // on after `connect`. Bounded all the same by `total`.
    std::chrono::seconds login { 120 };
};

// Why the last step failed, in the words the person is told.
enum class FtpFailure {
    None,
    BadAddress, // the address cannot be used
    HostNotFound,
    ConnectionRefused,
    LoginRefused,
    CertificateNotTrusted, // FTPS: the server's certificate does not check
    HostKeyUnknown, // SFTP: the host is not in ~/.ssh/known_hosts
    HostKeyChanged, // SFTP: the host's key differs from the one in ~/.ssh/known_hosts
    TimedOut,
    NotFound, // the file is not in the directory's listing
    NotReadable, // the file is there, but the server will not send it (permission, a refused transfer)
    EmptyFile, // the file exists and holds no byte
    Cancelled, // the person cancelled (KeepWaiting answered false)
    Other,
};

// A client for remote secondary directories (FTP, FTPS, SFTP), as the core
// uses it. The one implementation is ftpClass, on libcurl, which lives in
// the module corvane-remote.so: the programs do not link libcurl, and a run
// that never reaches a server never loads it. See ftpClass for what each
// step does and the order of the calls.
class RemoteClient {
public:
    virtual ~RemoteClient() = default;

    virtual bool Internet_Open(const QString& ProxyName, const QString& ProxyPort) = 0;
    virtual std::int16_t Internet_Close() = 0;
    virtual void setTrustedCertificate(const QString& publicKeyDigest) = 0;
    virtual bool FtpSession_Open(const QString& ServerName) = 0;
    virtual std::int16_t FtpSession_Close() = 0;
    virtual bool DownloadFile(const QString& RemoteFile, const QString& LocalFile, const TransferProgress& progress)
        = 0;
    virtual bool UploadFile(const QString& LocalFileName, const QString& RemoteFile, const TransferProgress& progress)
        = 0;
    // The last successful UploadFile wrote over the old file in place: the
    // server refused to rename the complete upload over it.
    virtual bool replacedInPlace() const = 0;
    virtual std::int32_t Get_FileSize(const QString& tFileName) = 0;
    // Every later call ends by this moment, however long its own bound;
    // nullopt: each call has its own bound (FtpTimeouts::total) again.
    virtual void setStepDeadline(std::optional<std::chrono::steady_clock::time_point> deadline) = 0;
    virtual QString InitialDirectory() const = 0;
    virtual FtpFailure lastFailure() const = 0;
    virtual QString lastError() const = 0;
};

// A new client from the installation's module corvane-remote.so (opened at
// the first call). nullptr when the module cannot be opened, with error set
// to "The FTP support of this installation is missing: <path>: <reason>".
std::unique_ptr<RemoteClient> makeRemoteClient(FtpTimeouts timeouts, KeepWaiting keepWaiting, QString& error);

// The module's one function: a new ftpClass.
using MakeRemoteClient = RemoteClient* (*)(const FtpTimeouts& timeouts, const KeepWaiting& keepWaiting);
// An upload is stored under the file's name with this added, checked whole,
// and only then put in the file's place; where the server keeps it (an
// account that may not rename or remove), it is a whole copy.
inline constexpr const char* UploadCopySuffix = ".corvane-upload";

inline constexpr const char* MakeRemoteClientName = "corvane_make_remote_client";
inline constexpr const char* RemoteModuleFile = "corvane-remote.so";

} // namespace corvane
