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
// 4096 bytes". Reported after every 1024-byte block. The receiver draws and
// lets the window process its pending events.
using TransferProgress
    = std::function<void(std::int64_t count, std::optional<std::int64_t> total, const QString& caption)>;

// How long the client waits before it gives a server up. Tests shorten them;
// the program always uses the defaults.
struct FtpTimeouts {
    std::chrono::seconds connect { 30 }; // TCP connect, greeting and login
    std::chrono::seconds response { 60 }; // any one reply on the control connection
    std::chrono::seconds stall { 60 }; // a transfer with no byte moving
};

// The program's FTP client: one object serves one connection to one server
// directory and transfers single files through it (passive mode, image type,
// port 21). Built on libcurl with an easy handle of its own.
//
// Calling order: Internet_Open, FtpSession_Open, one DownloadFile or
// UploadFile, then always FtpSession_Close and Internet_Close. Remote names
// are relative to the directory the session entered.
//
// A download replaces the local file only once every byte has arrived; an
// upload goes to a temporary remote name and is renamed over the remote file
// only once the server holds every byte. Credentials are kept only while the
// session is open and are never written anywhere.
class ftpClass {
public:
    explicit ftpClass(FtpTimeouts timeouts = {});
    ~ftpClass();
    ftpClass(const ftpClass&) = delete;
    ftpClass& operator=(const ftpClass&) = delete;

    // Prepares the client, directly or through ProxyName:ProxyPort. A proxy
    // name is an HTTP proxy (FTP tunnelled through CONNECT) unless it carries
    // a scheme such as "socks5://". An empty port means the proxy's default.
    bool Internet_Open(const QString& ProxyName, const QString& ProxyPort);
    // 1 when a client was closed, 0 when there was none.
    std::int16_t Internet_Close();

    // Connects and logs in to the server of an "ftp://" address and enters
    // its directory; false when the server cannot be reached or refuses the
    // login. A directory the server refuses does not fail the open: the
    // transfers then use the login directory.
    bool FtpSession_Open(const QString& ServerName);
    // 1 when a session was closed, 0 when there was none.
    std::int16_t FtpSession_Close();

    // True when LocalFile holds the whole remote file afterwards. An empty,
    // missing or broken-off download leaves LocalFile as it was.
    bool DownloadFile(const QString& RemoteFile, const QString& LocalFile, const TransferProgress& progress);
    // True when the server holds the whole local file under RemoteFile.
    // A failed upload leaves the earlier RemoteFile as it was.
    bool UploadFile(const QString& LocalFileName, const QString& RemoteFile, const TransferProgress& progress);

    // Splits "ftp://user:password@server/dir/". A part the address does not
    // hold stays absent (not empty). No part is unescaped.
    static void Parse_ServerName(const QString& NameIn, std::optional<QString>& retServer,
        std::optional<QString>& retInitDir, std::optional<QString>& retUserName, std::optional<QString>& retPassword);

    // The remote file's size in bytes, 0 when it is not found. Files of
    // 2 GiB and more lie outside the design.
    std::int32_t Get_FileSize(const QString& tFileName);

    // The directory part of the address last given to FtpSession_Open.
    QString InitialDirectory() const { return initialDirectory_; }
    // The last failure as libcurl described it (for diagnostics); never
    // holds a password.
    QString lastError() const { return lastError_; }

private:
    struct Request;
    enum class RemoteSize { Found, Missing, Unknown };

    bool ChangeDirectory(QString& directory);
    bool enterDirectory(const QString& directory);
    RemoteSize remoteSize(const QString& fileName, std::int64_t& size);
    bool renameRemote(const QString& from, const QString& to);
    void deleteRemote(const QString& fileName);
    bool perform(Request& request);
    QByteArray urlFor(const QString& directory, const QString& fileName) const;
    void forgetSession();

    FtpTimeouts timeouts_;
    struct Handle;
    std::unique_ptr<Handle> internetHandle_;
    bool sessionOpen_ = false;
    QString server_;
    std::optional<QString> userName_;
    std::optional<QString> password_;
    QString initialDirectory_;
    QString currentDirectory_; // where transfers happen; "" is the login directory
    QString lastError_;
};

} // namespace corvane
