#include "secondary/FtpClass.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>
#include <QUrl>

#include <curl/curl.h>

#include <algorithm>

namespace corvane {

namespace {

constexpr std::int64_t BlockSize = 1024; // bytes between two progress reports
const char* const AgentName = "ostrander"; // told to an HTTP proxy
// An upload lands under this name first and replaces the remote file only
// once the server holds every byte.
const QString UploadSuffix = QStringLiteral(".corvane-upload");

void initialiseCurlOnce()
{
    // once per process; a function-local static is initialised thread-safely
    static const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
    (void)result;
}

bool hasControlCharacter(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

bool hasControlCharacter(const std::optional<QString>& text)
{
    return text && hasControlCharacter(*text);
}

QString transferCaption(const char* verb, const QString& remoteFile, std::int64_t count)
{
    return QLatin1String(verb) + remoteFile + QLatin1Char(' ') + QString::number(count) + QStringLiteral(" bytes");
}

void blankProgress(const TransferProgress& progress)
{
    if (progress)
        progress(0, std::nullopt, QString());
}

} // namespace

// The libcurl easy handle behind InternetHandle, with its error text.
struct ftpClass::Handle {
    CURL* curl = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    QByteArray proxyName;
    long proxyPort = 0; // 0: the proxy's default

    Handle()
        : curl(curl_easy_init())
    {
    }
    ~Handle()
    {
        if (curl)
            curl_easy_cleanup(curl);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
};

// One request on the handle. A head-only request logs in, enters the
// directory of its URL and, when the URL names a file, asks for its size.
struct ftpClass::Request {
    QByteArray url;
    bool headOnly = false;
    std::function<bool(const char* data, std::size_t size)> sink; // download; false aborts
    std::function<std::size_t(char* buffer, std::size_t room)> source; // upload
    std::int64_t uploadSize = -1;
    QList<QByteArray> postQuote; // commands sent after a successful request
    std::int64_t contentLength = -1; // out: the size a head-only request found
};

namespace {

std::size_t writeToRequest(char* data, std::size_t size, std::size_t count, void* userdata)
{
    const std::size_t bytes = size * count;
    auto* sink = static_cast<std::function<bool(const char*, std::size_t)>*>(userdata);
    if (!*sink)
        return bytes; // a head-only request: libcurl reports the size as text, not wanted
    return (*sink)(data, bytes) ? bytes : 0;
}

std::size_t readFromRequest(char* buffer, std::size_t size, std::size_t count, void* userdata)
{
    auto* source = static_cast<std::function<std::size_t(char*, std::size_t)>*>(userdata);
    // at most one block per call, so every block is reported
    return (*source)(buffer, std::min<std::size_t>(size * count, BlockSize));
}

struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

} // namespace

ftpClass::ftpClass(FtpTimeouts timeouts)
    : timeouts_(timeouts)
{
    initialiseCurlOnce();
}

ftpClass::~ftpClass() = default;

bool ftpClass::Internet_Open(const QString& ProxyName, const QString& ProxyPort)
{
    lastError_.clear();
    forgetSession();
    auto handle = std::make_unique<Handle>();
    if (!handle->curl)
        return false;
    if (!ProxyName.isEmpty()) {
        if (hasControlCharacter(ProxyName))
            return false;
        handle->proxyName = ProxyName.trimmed().toUtf8();
        if (!ProxyPort.trimmed().isEmpty()) {
            bool numeric = false;
            const uint port = ProxyPort.trimmed().toUInt(&numeric);
            if (!numeric || port == 0 || port > 65535) {
                lastError_ = QStringLiteral("The proxy port is not a port number.");
                return false;
            }
            handle->proxyPort = static_cast<long>(port);
        }
    }
    internetHandle_ = std::move(handle);
    sessionOpen_ = false;
    return true;
}

std::int16_t ftpClass::Internet_Close()
{
    forgetSession();
    if (!internetHandle_)
        return 0;
    internetHandle_.reset();
    return 1;
}

void ftpClass::Parse_ServerName(const QString& NameIn, std::optional<QString>& retServer,
    std::optional<QString>& retInitDir, std::optional<QString>& retUserName, std::optional<QString>& retPassword)
{
    QString rest = NameIn;
    const QString scheme = QStringLiteral("ftp://");
    const qsizetype schemeAt = rest.indexOf(scheme, 0, Qt::CaseInsensitive);
    if (schemeAt >= 0)
        rest = rest.mid(schemeAt + scheme.size());

    const qsizetype colon = rest.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        retUserName = rest.left(colon);
        rest = rest.mid(colon + 1);
    }
    const qsizetype at = rest.indexOf(QLatin1Char('@'));
    if (at >= 0) {
        retPassword = rest.left(at);
        rest = rest.mid(at + 1);
    }
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    if (slash >= 0) {
        retServer = rest.left(slash);
        retInitDir = rest.mid(slash);
    } else {
        retServer = rest;
        retInitDir = QString();
    }
}

bool ftpClass::FtpSession_Open(const QString& ServerName)
{
    lastError_.clear();
    if (!internetHandle_)
        return false;
    if (sessionOpen_)
        forgetSession();

    std::optional<QString> server, directory, userName, password;
    Parse_ServerName(ServerName, server, directory, userName, password);
    initialDirectory_ = directory.value_or(QString());
    // A line break inside any part would smuggle a second command to the server.
    if (!server || server->isEmpty() || hasControlCharacter(server) || hasControlCharacter(directory)
        || hasControlCharacter(userName) || hasControlCharacter(password)) {
        lastError_ = QStringLiteral("The address cannot be used.");
        return false;
    }
    server_ = *server;
    // No user name (absent or left empty) is an anonymous login, with the
    // password when one is given and libcurl's default otherwise.
    if (userName && !userName->isEmpty()) {
        userName_ = userName;
        password_ = password.value_or(QString());
    } else if (password && !password->isEmpty()) {
        userName_ = QStringLiteral("anonymous");
        password_ = password;
    }
    currentDirectory_.clear();

    // libcurl connects per request; the first one proves that the server
    // answers and accepts the login, and leaves the connection open for the
    // requests that follow.
    Request login;
    login.url = urlFor(QString(), QString());
    login.headOnly = true;
    if (login.url.isEmpty() || !perform(login)) {
        forgetSession();
        return false;
    }
    sessionOpen_ = true;
    if (initialDirectory_.isEmpty())
        return true;
    QString entered = initialDirectory_;
    return ChangeDirectory(entered);
}

std::int16_t ftpClass::FtpSession_Close()
{
    if (!sessionOpen_)
        return 0;
    forgetSession();
    return 1;
}

void ftpClass::forgetSession()
{
    const bool connected = sessionOpen_ || !server_.isEmpty();
    sessionOpen_ = false;
    server_.clear();
    userName_.reset();
    password_.reset();
    currentDirectory_.clear();
    if (!internetHandle_ || !connected)
        return;
    // Only a new handle closes the connection the old one keeps (with QUIT);
    // the proxy choice carries over.
    auto fresh = std::make_unique<Handle>();
    fresh->proxyName = internetHandle_->proxyName;
    fresh->proxyPort = internetHandle_->proxyPort;
    internetHandle_ = std::move(fresh);
}

bool ftpClass::ChangeDirectory(QString& directory)
{
    if (directory.isEmpty())
        directory = QStringLiteral("/");
    if (enterDirectory(directory))
        return true;
    // "/backup/" may be meant relative to the login directory: try "backup".
    if (directory.startsWith(QLatin1Char('/')))
        directory = directory.mid(1, 255);
    if (directory.endsWith(QLatin1Char('/')))
        directory.chop(1);
    enterDirectory(directory);
    return true; // a refused directory leaves the transfers in the login directory
}

bool ftpClass::enterDirectory(const QString& directory)
{
    if (directory.isEmpty()) {
        currentDirectory_.clear();
        return true;
    }
    Request change;
    change.url = urlFor(directory, QString());
    change.headOnly = true;
    if (change.url.isEmpty() || !perform(change))
        return false;
    currentDirectory_ = directory;
    return true;
}

QByteArray ftpClass::urlFor(const QString& directory, const QString& fileName) const
{
    // libcurl (single-CWD method) sends everything up to the path's last "/"
    // as one CWD and the rest as the file name; the leading "/" of the URL
    // path is not part of it. So "/" + "/backup/" + "/" + name enters
    // "/backup/" exactly as written, and "/" + name stays in the login
    // directory.
    QByteArray path = "/";
    if (!directory.isEmpty())
        path += QUrl::toPercentEncoding(directory, "/") + '/';
    path += QUrl::toPercentEncoding(fileName);

    std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
    if (!url)
        return {};
    if (curl_url_set(url.get(), CURLUPART_SCHEME, "ftp", 0) != CURLUE_OK
        || curl_url_set(url.get(), CURLUPART_HOST, server_.toUtf8().constData(), 0) != CURLUE_OK
        || curl_url_set(url.get(), CURLUPART_PORT, "21", 0) != CURLUE_OK
        || curl_url_set(url.get(), CURLUPART_PATH, path.constData(), 0) != CURLUE_OK)
        return {};
    char* text = nullptr;
    if (curl_url_get(url.get(), CURLUPART_URL, &text, 0) != CURLUE_OK)
        return {};
    QByteArray result(text);
    curl_free(text);
    return result;
}

bool ftpClass::perform(Request& request)
{
    CURL* curl = internetHandle_ ? internetHandle_->curl : nullptr;
    if (!curl)
        return false;
    curl_easy_reset(curl); // keeps the open connection, forgets every option
    internetHandle_->errorBuffer[0] = '\0';
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, internetHandle_->errorBuffer);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(curl, CURLOPT_URL, request.url.constData());
    curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
    // Passive mode (no CURLOPT_FTPPORT), image type (libcurl's default).
    curl_easy_setopt(curl, CURLOPT_USERAGENT, AgentName);

    if (internetHandle_->proxyName.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_PROXY, ""); // direct, whatever the environment says
    } else {
        curl_easy_setopt(curl, CURLOPT_PROXY, internetHandle_->proxyName.constData());
        if (internetHandle_->proxyPort)
            curl_easy_setopt(curl, CURLOPT_PROXYPORT, internetHandle_->proxyPort);
        // An HTTP proxy carries both FTP connections through CONNECT; a
        // SOCKS proxy ignores this.
        curl_easy_setopt(curl, CURLOPT_HTTPPROXYTUNNEL, 1L);
    }
    const QByteArray user = userName_ ? userName_->toUtf8() : QByteArray();
    const QByteArray password = password_ ? password_->toUtf8() : QByteArray();
    if (userName_)
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
    if (password_)
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());

    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(timeouts_.connect.count()));
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(timeouts_.response.count()));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L); // bytes per second
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(timeouts_.stall.count()));

    curl_easy_setopt(curl, CURLOPT_NOBODY, request.headOnly ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &writeToRequest);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &request.sink);
    if (request.source) {
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, &readFromRequest);
        curl_easy_setopt(curl, CURLOPT_READDATA, &request.source);
        curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(request.uploadSize));
    }
    curl_slist* commands = nullptr;
    for (const QByteArray& command : request.postQuote) {
        curl_slist* longer = curl_slist_append(commands, command.constData());
        if (!longer) {
            curl_slist_free_all(commands);
            return false;
        }
        commands = longer;
    }
    const std::unique_ptr<curl_slist, SlistDeleter> postQuote(commands);
    if (postQuote)
        curl_easy_setopt(curl, CURLOPT_POSTQUOTE, postQuote.get());

    const CURLcode result = curl_easy_perform(curl);
    curl_off_t length = -1;
    if (result == CURLE_OK && curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK)
        request.contentLength = static_cast<std::int64_t>(length);
    if (result != CURLE_OK) {
        const char* text = internetHandle_->errorBuffer[0] ? internetHandle_->errorBuffer : curl_easy_strerror(result);
        lastError_ = QString::fromUtf8(text);
    }
    // nothing of this request (credentials, callbacks, the list) may outlive it in the handle
    curl_easy_reset(curl);
    return result == CURLE_OK;
}

ftpClass::RemoteSize ftpClass::remoteSize(const QString& fileName, std::int64_t& size)
{
    size = 0;
    Request ask;
    ask.url = urlFor(currentDirectory_, fileName);
    ask.headOnly = true;
    if (ask.url.isEmpty() || !perform(ask))
        return RemoteSize::Missing;
    if (ask.contentLength < 0)
        return RemoteSize::Unknown; // the server has no SIZE command
    size = ask.contentLength;
    return RemoteSize::Found;
}

std::int32_t ftpClass::Get_FileSize(const QString& tFileName)
{
    lastError_.clear();
    if (!sessionOpen_)
        return 0;
    std::int64_t size = 0;
    if (remoteSize(tFileName, size) != RemoteSize::Found)
        return 0;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(size)); // the low 32-bit word
}

bool ftpClass::DownloadFile(const QString& RemoteFile, const QString& LocalFile, const TransferProgress& progress)
{
    lastError_.clear();
    if (!sessionOpen_ || RemoteFile.isEmpty())
        return false;
    std::int64_t total = 0;
    const bool sizeKnown = remoteSize(RemoteFile, total) == RemoteSize::Found;

    // The bytes go to a temporary file beside LocalFile, which replaces it
    // only when the download is complete.
    QSaveFile local(LocalFile);
    local.setDirectWriteFallback(false);
    if (!local.open(QIODevice::WriteOnly)) {
        lastError_ = local.errorString();
        return false;
    }
    std::int64_t received = 0;
    std::int64_t reported = 0;
    const auto report = [&](std::int64_t count) {
        reported = count;
        if (progress)
            progress(count, total, transferCaption("Downloading ", RemoteFile, count));
    };
    Request download;
    download.url = urlFor(currentDirectory_, RemoteFile);
    download.sink = [&](const char* data, std::size_t size) {
        if (local.write(data, static_cast<qint64>(size)) != static_cast<qint64>(size))
            return false;
        received += static_cast<std::int64_t>(size);
        while (reported + BlockSize <= received)
            report(reported + BlockSize);
        return true;
    };
    const bool transferred = !download.url.isEmpty() && perform(download);
    if (received > reported)
        report(received);
    blankProgress(progress);

    if (!transferred || received == 0) {
        if (transferred)
            lastError_ = QStringLiteral("The remote file is empty.");
        local.cancelWriting();
        return false;
    }
    if (sizeKnown && received != total) {
        lastError_ = QStringLiteral("The remote file arrived incomplete.");
        local.cancelWriting();
        return false;
    }
    if (!local.commit()) {
        lastError_ = local.errorString();
        return false;
    }
    return QFileInfo::exists(LocalFile);
}

bool ftpClass::UploadFile(const QString& LocalFileName, const QString& RemoteFile, const TransferProgress& progress)
{
    lastError_.clear();
    QFile local(LocalFileName);
    if (!local.open(QIODevice::ReadOnly)) {
        lastError_ = local.errorString();
        return false;
    }
    if (!sessionOpen_ || RemoteFile.isEmpty() || hasControlCharacter(RemoteFile))
        return false;
    const std::int64_t length = local.size();
    const QString temporary = RemoteFile + UploadSuffix;

    std::int64_t sent = 0;
    bool readFailed = false;
    bool reportedEmpty = false;
    const auto report = [&](std::int64_t count) {
        if (progress)
            progress(count, length, transferCaption("Uploading ", RemoteFile, count));
    };
    Request upload;
    upload.url = urlFor(currentDirectory_, temporary);
    upload.uploadSize = length;
    upload.source = [&](char* buffer, std::size_t room) -> std::size_t {
        const std::int64_t wanted = std::min<std::int64_t>(static_cast<std::int64_t>(room), length - sent);
        if (wanted <= 0) {
            if (length == 0 && !reportedEmpty) {
                reportedEmpty = true;
                report(0); // an empty file is one empty write
            }
            return 0;
        }
        if (local.read(buffer, wanted) != wanted) {
            readFailed = true;
            return CURL_READFUNC_ABORT;
        }
        sent += wanted;
        report(sent);
        return static_cast<std::size_t>(wanted);
    };
    bool complete = !upload.url.isEmpty() && perform(upload) && !readFailed && sent == length;
    local.close();

    if (complete) {
        // The server must hold every byte before its copy replaces the old one.
        std::int64_t held = 0;
        const RemoteSize state = remoteSize(temporary, held);
        complete = state == RemoteSize::Unknown || (state == RemoteSize::Found && held == length);
        if (!complete && lastError_.isEmpty())
            lastError_ = QStringLiteral("The server holds %1 of %2 bytes.").arg(held).arg(length);
    }
    if (complete)
        complete = renameRemote(temporary, RemoteFile);
    if (!complete)
        deleteRemote(temporary);
    blankProgress(progress);
    return complete;
}

bool ftpClass::renameRemote(const QString& from, const QString& to)
{
    Request rename;
    rename.url = urlFor(currentDirectory_, QString());
    rename.headOnly = true;
    rename.postQuote = { "RNFR " + from.toUtf8(), "RNTO " + to.toUtf8() };
    return !rename.url.isEmpty() && perform(rename);
}

void ftpClass::deleteRemote(const QString& fileName)
{
    const QString failure = lastError_; // the first failure is the one worth telling
    Request remove;
    remove.url = urlFor(currentDirectory_, QString());
    remove.headOnly = true;
    remove.postQuote = { "DELE " + fileName.toUtf8() };
    if (!remove.url.isEmpty())
        perform(remove);
    lastError_ = failure;
}

} // namespace corvane
