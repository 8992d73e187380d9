#include "secondary/FtpClass.h"

#include "secondary/CertificateFingerprint.h"
#include "secondary/Netrc.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>
#include <QThread>
#include <QUrl>

#include <curl/curl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace corvane {

namespace {

// Bytes libcurl moves per call: an upload reads this much from the file at
// a time (SFTP sends it as one batch of write requests, so fewer round
// trips); a download is handed up to this much per callback.
constexpr long TransferBlockSize = 256 * 1024;
const char* const AgentName = "ostrander"; // told to an HTTP proxy
// An upload lands under this name first and replaces the remote file only
// once the server holds every byte.
const QString UploadSuffix = QString::fromLatin1(UploadCopySuffix);
// SFTP cannot rename over a file: the old backup steps aside under this name
// until the new one is in place.
const QString ReplacedSuffix = QStringLiteral(".corvane-old");
// After ReplacedSuffix, where a file under that name could not be removed.
const QString SecondAsideSuffix = QStringLiteral("-2");
// How often a waiting client lets the window process its events.
constexpr long WaitSliceMs = 50;
// A temporary refusal (4xx) is tried again this often, after this pause.
constexpr int Attempts = 4;
constexpr std::chrono::milliseconds RetryPause { 1000 };
// A fingerprint no key has: pinned while only the server's key is wanted,
// so the handshake ends before any login.
const char* const NoKeyFingerprint = "sha256//AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";
// How libcurl names the key of the certificate it compares with a pinned one.
const QByteArray KeyHashNote = " public key hash: ";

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

QString localUserName()
{
    if (const passwd* entry = getpwuid(geteuid()); entry && entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    return qEnvironmentVariable("USER");
}

QString sshFile(const char* name)
{
    return QDir::homePath() + QStringLiteral("/.ssh/") + QLatin1String(name);
}

// The user's own SSH key, as ssh would pick it; empty when there is none.
QString sshPrivateKey()
{
    for (const char* name : { "id_ed25519", "id_ecdsa", "id_rsa" })
        if (QFileInfo::exists(sshFile(name)))
            return sshFile(name);
    return {};
}

// A path in an SFTP command, quoted so that spaces and quotes survive.
QByteArray quotedPath(const QString& path)
{
    QByteArray quoted = "\"";
    for (const char c : path.toUtf8()) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

// libcurl before 8.9 closes an FTPS data connection of TLS 1.3 without
// reading what the server sent on it (curl's known bug "FTPS upload data
// loss with TLS 1.3"): the new session tickets stay unread and the next
// data connection may offer one the server no longer takes ("522 SSL
// connection failed: session reuse required", from vsftpd with its default
// require_ssl_reuse), so the run would log in again; and a server may lose
// the end of an upload ("426 Failure reading network stream"). TLS 1.2 has
// one session that every data connection resumes: FTPS uses it where the
// server offers it.
bool ftpsTls13Troubled()
{
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    return !info || info->version_num < 0x080900;
}

// Closes a connection only once the server has closed its side (or after
// a short wait), so that no byte the server sent lies unread: the system
// would answer it with a reset, and a server reading the end of an upload
// on a TLS 1.3 data connection (where a server offers nothing older) then
// loses it ("426 Failure reading network stream") and ends the session
// badly.
int closeGently(void*, curl_socket_t socket)
{
    shutdown(socket, SHUT_WR);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    char buffer[4096];
    for (;;) {
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        pollfd waiting { socket, POLLIN, 0 };
        if (left.count() <= 0 || poll(&waiting, 1, static_cast<int>(left.count())) <= 0)
            break;
        if (read(socket, buffer, sizeof buffer) <= 0)
            break;
    }
    return close(socket);
}

long secondsRoundedUp(std::chrono::steady_clock::duration waited)
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(waited).count();
    return static_cast<long>((ms + 999) / 1000);
}

} // namespace

// The libcurl handles behind InternetHandle, with the error text. The multi
// handle keeps the connection between the requests of one session.
struct ftpClass::Handle {
    CURL* curl = nullptr;
    CURLM* multi = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    QByteArray proxyName;
    long proxyPort = 0; // 0: the proxy's default

    Handle()
        : curl(curl_easy_init())
        , multi(curl_multi_init())
    {
    }
    ~Handle()
    {
        if (curl)
            curl_easy_cleanup(curl);
        if (multi)
            curl_multi_cleanup(multi); // closes the kept connection (FTP: QUIT)
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
};

// One request on the handle. A head-only request logs in, enters the
// directory of its URL and, when the URL names a file, asks for its size.
struct ftpClass::Request {
    QByteArray url;
    bool headOnly = false;
    bool listOnly = false; // the names in the directory of the URL, one a line
    std::function<bool(const char* data, std::size_t size)> sink; // download; false aborts
    std::function<std::size_t(char* buffer, std::size_t room)> source; // upload
    std::int64_t uploadSize = -1;
    QList<QByteArray> postQuote; // commands sent after a successful request
    std::int64_t contentLength = -1; // out: the size a head-only request found
    std::int64_t moved = 0; // bytes of a body moved so far; a request that moved some is not repeated
    // the user data handed to libcurl's callbacks
    std::function<bool(const char*, std::size_t)> countedSink;
    std::function<std::size_t(char*, std::size_t)> countedSource;
};

namespace {

std::size_t writeToRequest(char* data, std::size_t size, std::size_t count, void* userdata)
{
    const std::size_t bytes = size * count;
    auto* sink = static_cast<std::function<bool(const char*, std::size_t)>*>(userdata);
    if (!*sink)
        return bytes; // a head-only request or a listing: not wanted
    return (*sink)(data, bytes) ? bytes : 0;
}

std::size_t readFromRequest(char* buffer, std::size_t size, std::size_t count, void* userdata)
{
    auto* source = static_cast<std::function<std::size_t(char*, std::size_t)>*>(userdata);
    return (*source)(buffer, size * count);
}

// Accepts an SSH host only when ~/.ssh/known_hosts holds its key; records
// what it found for the message.
int checkKnownHost(CURL*, const curl_khkey*, const curl_khkey*, enum curl_khmatch match, void* verdict)
{
    *static_cast<int*>(verdict) = static_cast<int>(match);
    return match == CURLKHMATCH_OK ? CURLKHSTAT_FINE : CURLKHSTAT_REJECT;
}

// What one request heard that libcurl does not otherwise tell: the
// fingerprint it reports while it compares the server's key with a pinned
// one, and the FTP server's last reply line, for a message that quotes it.
struct Heard {
    QString* keyFingerprint;
    QString* lastReply;
    std::chrono::steady_clock::time_point* lastHeard;
};

int noteConversation(CURL*, curl_infotype type, char* data, std::size_t size, void* userdata)
{
    auto* heard = static_cast<Heard*>(userdata);
    // A reply, a byte that arrived or a byte of an upload the server took:
    // the server is not keeping anyone waiting.
    if (type == CURLINFO_HEADER_IN || type == CURLINFO_DATA_IN || type == CURLINFO_SSL_DATA_IN
        || type == CURLINFO_DATA_OUT)
        *heard->lastHeard = std::chrono::steady_clock::now();
    if (type != CURLINFO_TEXT && type != CURLINFO_HEADER_IN)
        return 0; // the data itself, and what was sent (the password), are never looked at
    const QByteArray line(data, static_cast<qsizetype>(size));
    if (type == CURLINFO_HEADER_IN)
        *heard->lastReply = QString::fromUtf8(line.trimmed());
    else if (const qsizetype at = line.indexOf(KeyHashNote); at >= 0)
        *heard->keyFingerprint = QString::fromLatin1(line.mid(at + KeyHashNote.size()).trimmed());
    return 0;
}

// Whether the request's TCP connection is made (libcurl notes the moment).
bool tcpConnected(CURL* curl)
{
    curl_off_t connectTime = 0;
    return curl_easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &connectTime) == CURLE_OK && connectTime > 0;
}

struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

} // namespace

ftpClass::ftpClass(FtpTimeouts timeouts, KeepWaiting keepWaiting)
    : timeouts_(timeouts)
    , keepWaiting_(std::move(keepWaiting))
{
    initialiseCurlOnce();
}

ftpClass::~ftpClass() = default;

void ftpClass::fail(FtpFailure failure, const QString& text)
{
    failure_ = failure;
    lastError_ = text;
}

bool ftpClass::Internet_Open(const QString& ProxyName, const QString& ProxyPort)
{
    fail(FtpFailure::None, {});
    forgetSession();
    auto handle = std::make_unique<Handle>();
    if (!handle->curl || !handle->multi)
        return false;
    if (!ProxyName.isEmpty()) {
        if (hasControlCharacter(ProxyName))
            return false;
        handle->proxyName = ProxyName.trimmed().toUtf8();
        if (!ProxyPort.trimmed().isEmpty()) {
            bool numeric = false;
            const uint port = ProxyPort.trimmed().toUInt(&numeric);
            if (!numeric || port == 0 || port > 65535) {
                fail(FtpFailure::BadAddress, QStringLiteral("The proxy port is not a port number."));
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

bool ftpClass::FtpSession_Open(const QString& ServerName)
{
    fail(FtpFailure::None, {});
    if (!internetHandle_)
        return false;
    if (sessionOpen_)
        forgetSession();

    const std::optional<RemoteAddress> address = parseRemoteAddress(ServerName);
    initialDirectory_ = address ? address->folder : QString();
    // A line break inside any part would smuggle a second command to the server.
    if (!address || hasControlCharacter(address->host) || hasControlCharacter(address->folder)
        || hasControlCharacter(address->user) || hasControlCharacter(address->password)) {
        fail(FtpFailure::BadAddress, QStringLiteral("The address cannot be used."));
        return false;
    }
    address_ = *address;
    pinnedKey_.clear();
    seenKeyFingerprint_.clear();
    if (address_.scheme == RemoteScheme::Ftps && !trustedCertificate_.trimmed().isEmpty()) {
        const std::optional<QString> fingerprint = parseCertificateFingerprint(trustedCertificate_);
        if (!fingerprint) {
            forgetSession();
            fail(FtpFailure::CertificateNotTrusted,
                QStringLiteral("The fingerprint given for the server's certificate cannot be used: it is "
                               "\"sha256//\" and 44 letters, digits, \"+\", \"/\" or \"=\"."));
            return false;
        }
        pinnedKey_ = fingerprint->toLatin1();
    }
    // FTP without a user name (absent or left empty) is an anonymous login,
    // with the password when one is given and libcurl's default otherwise.
    // SSH logs in as the local user, as ssh does.
    if (!address_.user || address_.user->isEmpty()) {
        if (isSftp())
            address_.user = localUserName();
        else if (address_.password && !address_.password->isEmpty())
            address_.user = QStringLiteral("anonymous");
        else {
            address_.user.reset();
            address_.password.reset();
        }
    } else if (!address_.password) {
        // "user@host": the password ~/.netrc keeps for them; SSH may do
        // without one (key, agent), FTP sends an empty one.
        address_.password = netrcPassword(userNetrcPath(), address_.host, *address_.user);
        if (!address_.password && !isSftp())
            address_.password = QString();
    }
    currentDirectory_.clear();
    startStep();

    // libcurl connects with the first request; it proves that the server
    // answers, is trusted and accepts the login, and leaves the connection
    // open for the requests that follow.
    Request login;
    login.url = urlFor(QString(), QString());
    login.headOnly = true;
    tls13Allowed_ = !ftpsTls13Troubled();
    bool loggedIn = !login.url.isEmpty() && perform(login);
    if (!loggedIn && address_.scheme == RemoteScheme::Ftps && !tls13Allowed_
        && lastCurlCode_ == CURLE_SSL_CONNECT_ERROR) {
        // A server that speaks nothing older than TLS 1.3, or no cipher of
        // TLS 1.2 this client knows: TLS 1.3 it is, with its risks above.
        tls13Allowed_ = true;
        loggedIn = perform(login);
    }
    if (!loggedIn) {
        if (login.url.isEmpty())
            fail(FtpFailure::BadAddress, QStringLiteral("The address cannot be used."));
        const FtpFailure failure = failure_;
        QString text = lastError_;
        if (failure == FtpFailure::CertificateNotTrusted) {
            // The person who knows the server can compare and trust this one key.
            const QString fingerprint = pinnedKey_.isEmpty() ? serverKeyFingerprint() : seenKeyFingerprint_;
            if (parseCertificateFingerprint(fingerprint))
                text += QStringLiteral("\nIts fingerprint (to trust this one certificate): ") + fingerprint;
        }
        forgetSession();
        fail(failure, text);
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

// Every step has its own total bound, from its start, unless the caller
// set one deadline for several steps.
void ftpClass::startStep()
{
    deadline_ = std::chrono::steady_clock::now() + timeouts_.total;
    if (stepDeadline_)
        deadline_ = std::min(deadline_, *stepDeadline_);
}

// FTPS: the fingerprint of the certificate the server shows, learnt from a
// handshake that trusts no key at all, so it ends before any login; empty
// when the server cannot be reached again.
QString ftpClass::serverKeyFingerprint()
{
    const FtpFailure failure = failure_;
    const QString text = lastError_;
    seenKeyFingerprint_.clear();
    Request probe;
    probe.url = urlFor(QString(), QString());
    probe.headOnly = true;
    long responseCode = 0;
    probingKey_ = true;
    startStep();
    if (!probe.url.isEmpty())
        performOnce(probe, responseCode);
    probingKey_ = false;
    fail(failure, text);
    return seenKeyFingerprint_;
}

void ftpClass::forgetSession()
{
    const bool connected = sessionOpen_ || !address_.host.isEmpty();
    sessionOpen_ = false;
    address_ = RemoteAddress {};
    currentDirectory_.clear();
    if (!internetHandle_ || !connected)
        return;
    // Only new handles close the connection the old ones keep; the proxy
    // choice carries over.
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
    if (failure_ == FtpFailure::TimedOut || failure_ == FtpFailure::Cancelled)
        return false; // a server that stopped answering is not a refused directory
    // "/backup/" may be meant relative to the login directory: try "backup".
    if (directory.startsWith(QLatin1Char('/')))
        directory = directory.mid(1, 255);
    if (directory.endsWith(QLatin1Char('/')))
        directory.chop(1);
    if (!enterDirectory(directory) && (failure_ == FtpFailure::TimedOut || failure_ == FtpFailure::Cancelled))
        return false;
    fail(FtpFailure::None, {});
    return true; // a refused directory leaves the transfers in the login directory
}

bool ftpClass::enterDirectory(const QString& directory)
{
    if (directory.isEmpty()) {
        currentDirectory_.clear();
        return true;
    }
    const QString previous = currentDirectory_;
    currentDirectory_ = directory;
    Request change;
    change.url = urlFor(directory, QString());
    // An SFTP server is asked for the listing: a head-only request there
    // does not look at the directory at all.
    change.headOnly = !isSftp();
    if (change.url.isEmpty() || !perform(change)) {
        currentDirectory_ = previous;
        return false;
    }
    return true;
}

// The path of a file in the current directory as the server sees it. FTP:
// relative to the directory the URL entered. SFTP: absolute as written, or
// relative to the login directory.
QByteArray ftpClass::remotePath(const QString& fileName) const
{
    if (!isSftp())
        return fileName.toUtf8();
    QString directory = currentDirectory_;
    if (!directory.isEmpty() && !directory.endsWith(QLatin1Char('/')))
        directory += QLatin1Char('/');
    return quotedPath(directory + fileName);
}

QByteArray ftpClass::urlFor(const QString& directory, const QString& fileName) const
{
    QByteArray path = "/";
    if (isSftp()) {
        // SFTP paths are absolute; "~/" is the login directory.
        if (!directory.startsWith(QLatin1Char('/')))
            path += "~/";
        if (!directory.isEmpty()) {
            QString inside = directory.startsWith(QLatin1Char('/')) ? directory.mid(1) : directory;
            if (!inside.isEmpty() && !inside.endsWith(QLatin1Char('/')))
                inside += QLatin1Char('/');
            path += QUrl::toPercentEncoding(inside, "/");
        }
    } else if (!directory.isEmpty()) {
        // libcurl (single-CWD method) sends everything up to the path's last
        // "/" as one CWD and the rest as the file name; the leading "/" of
        // the URL path is not part of it. So "/" + "/backup/" + "/" + name
        // enters "/backup/" exactly as written, and "/" + name stays in the
        // login directory.
        path += QUrl::toPercentEncoding(directory, "/") + '/';
    }
    path += QUrl::toPercentEncoding(fileName);

    std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
    if (!url)
        return {};
    const QByteArray scheme = isSftp() ? "sftp" : "ftp"; // FTPS is FTP with explicit TLS
    const QByteArray host
        = address_.host.contains(QLatin1Char(':')) ? '[' + address_.host.toUtf8() + ']' : address_.host.toUtf8();
    const QByteArray port = QByteArray::number(address_.effectivePort());
    if (curl_url_set(url.get(), CURLUPART_SCHEME, scheme.constData(), 0) != CURLUE_OK
        || curl_url_set(url.get(), CURLUPART_HOST, host.constData(), 0) != CURLUE_OK
        || curl_url_set(url.get(), CURLUPART_PORT, port.constData(), 0) != CURLUE_OK
        || curl_url_set(url.get(), CURLUPART_PATH, path.constData(), 0) != CURLUE_OK)
        return {};
    char* text = nullptr;
    if (curl_url_get(url.get(), CURLUPART_URL, &text, 0) != CURLUE_OK)
        return {};
    QByteArray result(text);
    curl_free(text);
    return result;
}

void ftpClass::setOptions(Request& request)
{
    CURL* curl = internetHandle_->curl;
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, internetHandle_->errorBuffer);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, isSftp() ? "sftp" : "ftp");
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
        // An HTTP proxy carries every connection through CONNECT; a SOCKS
        // proxy ignores this.
        curl_easy_setopt(curl, CURLOPT_HTTPPROXYTUNNEL, 1L);
    }

    if (address_.scheme == RemoteScheme::Ftps) {
        curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
        curl_easy_setopt(curl, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS)); // "AUTH TLS" first
        curl_easy_setopt(curl, CURLOPT_FTP_SSL_CCC, static_cast<long>(CURLFTPSSL_CCC_NONE));
        const long atLeast12 = CURL_SSLVERSION_TLSv1_2;
        const long atMost12 = CURL_SSLVERSION_MAX_TLSv1_2;
        curl_easy_setopt(curl, CURLOPT_SSLVERSION, tls13Allowed_ ? atLeast12 : (atLeast12 | atMost12));
        curl_easy_setopt(curl, CURLOPT_CLOSESOCKETFUNCTION, &closeGently);
        // The system's trusted certificates, or the bundle the environment
        // names for this program's OpenSSL, as other OpenSSL programs do.
        if (const QByteArray bundle = qgetenv("SSL_CERT_FILE"); !bundle.isEmpty())
            curl_easy_setopt(curl, CURLOPT_CAINFO, bundle.constData());
        if (!pinnedKey_.isEmpty() || probingKey_) {
            // One certificate the person chose to trust: its key decides,
            // not who signed it or which names it carries. libcurl tells
            // the key it found, for the message when it is another.
            curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L);
            curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
            curl_easy_setopt(curl, CURLOPT_PINNEDPUBLICKEY, probingKey_ ? NoKeyFingerprint : pinnedKey_.constData());
        }
    }
    if (isSftp()) {
        const QByteArray knownHosts = QFile::encodeName(sshFile("known_hosts"));
        curl_easy_setopt(curl, CURLOPT_SSH_KNOWNHOSTS, knownHosts.constData());
        curl_easy_setopt(curl, CURLOPT_SSH_KEYFUNCTION, &checkKnownHost);
        curl_easy_setopt(curl, CURLOPT_SSH_KEYDATA, &hostKeyVerdict_);
        long methods = CURLSSH_AUTH_AGENT;
        const QString key = sshPrivateKey();
        if (!key.isEmpty()) {
            methods |= CURLSSH_AUTH_PUBLICKEY;
            curl_easy_setopt(curl, CURLOPT_SSH_PRIVATE_KEYFILE, QFile::encodeName(key).constData());
            if (QFileInfo::exists(key + QStringLiteral(".pub")))
                curl_easy_setopt(
                    curl, CURLOPT_SSH_PUBLIC_KEYFILE, QFile::encodeName(key + QStringLiteral(".pub")).constData());
        }
        if (address_.password)
            methods |= CURLSSH_AUTH_PASSWORD | CURLSSH_AUTH_KEYBOARD;
        curl_easy_setopt(curl, CURLOPT_SSH_AUTH_TYPES, methods);
    }

    const QByteArray user = address_.user ? address_.user->toUtf8() : QByteArray();
    const QByteArray password = address_.password ? address_.password->toUtf8() : QByteArray();
    if (address_.user && !probingKey_)
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
    if (address_.password && !probingKey_)
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());

    const auto left
        = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<std::int64_t>(left.count(), 1)));
    // libcurl bounds the whole login by its connect time-out; the TCP
    // connection alone is bounded by timeouts_.connect in performOnce.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(timeouts_.login.count()));
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(timeouts_.response.count()));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L); // bytes per second
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(timeouts_.stall.count()));

    curl_easy_setopt(curl, CURLOPT_NOBODY, request.headOnly ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_DIRLISTONLY, request.listOnly ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, TransferBlockSize);
    request.countedSink = [&request](const char* data, std::size_t size) {
        request.moved += static_cast<std::int64_t>(size);
        return !request.sink || request.sink(data, size);
    };
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &writeToRequest);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &request.countedSink);
    if (request.source) {
        request.countedSource = [&request](char* buffer, std::size_t room) {
            const std::size_t given = request.source(buffer, room);
            if (given != CURL_READFUNC_ABORT)
                request.moved += static_cast<std::int64_t>(given);
            return given;
        };
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(curl, CURLOPT_UPLOAD_BUFFERSIZE, TransferBlockSize);
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, &readFromRequest);
        curl_easy_setopt(curl, CURLOPT_READDATA, &request.countedSource);
        curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(request.uploadSize));
    }
}

bool ftpClass::perform(Request& request)
{
    if (!internetHandle_ || !internetHandle_->curl)
        return false;
    for (int attempt = 1;; ++attempt) {
        long responseCode = 0;
        if (performOnce(request, responseCode))
            return true;
        // A temporary refusal ("421 too many connections", "450 busy") is
        // worth another try, unless part of a body has moved already.
        const bool temporary = responseCode >= 400 && responseCode < 500 && failure_ != FtpFailure::NotFound;
        if (!temporary || request.moved > 0 || attempt >= Attempts)
            return false;
        const FtpFailure failure = failure_;
        const QString text = lastError_;
        if (!pause(RetryPause)) {
            fail(FtpFailure::Cancelled, QStringLiteral("The transfer was cancelled."));
            return false;
        }
        if (std::chrono::steady_clock::now() >= deadline_) {
            fail(failure, text);
            return false;
        }
    }
}

// Waits without blocking the window; false when the person cancelled.
bool ftpClass::pause(std::chrono::milliseconds length)
{
    const auto until = std::chrono::steady_clock::now() + length;
    while (std::chrono::steady_clock::now() < until) {
        QThread::msleep(WaitSliceMs);
        if (keepWaiting_ && !keepWaiting_(std::chrono::steady_clock::now() - lastHeard_) && !cleaningUp_)
            return false;
    }
    return true;
}

bool ftpClass::performOnce(Request& request, long& responseCode)
{
    CURL* curl = internetHandle_->curl;
    CURLM* multi = internetHandle_->multi;
    curl_easy_reset(curl); // keeps the open connection, forgets every option
    internetHandle_->errorBuffer[0] = '\0';
    hostKeyVerdict_ = -1;
    fail(FtpFailure::None, {});
    if (std::chrono::steady_clock::now() >= deadline_) {
        fail(FtpFailure::TimedOut,
            QStringLiteral("The server did not finish in time: timed out after %1 s.").arg(timeouts_.total.count()));
        return false;
    }
    setOptions(request);
    lastReply_.clear();
    lastHeard_ = std::chrono::steady_clock::now();
    Heard heard { &seenKeyFingerprint_, &lastReply_, &lastHeard_ };
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, &noteConversation);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &heard);
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);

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

    // The request runs in slices of at most 50 ms, so that the window keeps
    // answering and a cancel is seen at once, whatever the server does.
    const auto started = std::chrono::steady_clock::now();
    CURLcode result = CURLE_OK;
    bool cancelled = false;
    curl_multi_add_handle(multi, curl);
    for (bool done = false; !done;) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == curl) {
                result = message->data.result;
                done = true;
            }
        }
        if (done)
            break;
        curl_multi_poll(multi, nullptr, 0, WaitSliceMs, nullptr);
        if (keepWaiting_ && !keepWaiting_(std::chrono::steady_clock::now() - lastHeard_) && !cleaningUp_) {
            cancelled = true;
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        if (!sessionOpen_ && !tcpConnected(curl) && std::chrono::steady_clock::now() - started >= timeouts_.connect) {
            result = CURLE_OPERATION_TIMEDOUT; // a host that is down or out of reach
            break;
        }
    }
    curl_multi_remove_handle(multi, curl);

    curl_off_t length = -1;
    if (result == CURLE_OK && curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK)
        request.contentLength = static_cast<std::int64_t>(length);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &responseCode);
    lastCurlCode_ = result;
    if (cancelled)
        fail(FtpFailure::Cancelled, QStringLiteral("The transfer was cancelled."));
    else if (result != CURLE_OK)
        failFrom(result, responseCode, std::chrono::steady_clock::now() - started, request);
    // nothing of this request (credentials, callbacks, the list) may outlive it in the handle
    curl_easy_reset(curl);
    return result == CURLE_OK && !cancelled;
}

// Names the failure in plain words; libcurl's own text only where it says
// more than a person needs (it never holds the password).
void ftpClass::failFrom(
    int curlCode, long responseCode, std::chrono::steady_clock::duration waited, const Request& request)
{
    const auto code = static_cast<CURLcode>(curlCode);
    const QString detail
        = QString::fromUtf8(internetHandle_->errorBuffer[0] ? internetHandle_->errorBuffer : curl_easy_strerror(code));
    const QString where = address_.host + QStringLiteral(" port ") + QString::number(address_.effectivePort());
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return fail(FtpFailure::HostNotFound, QStringLiteral("The host %1 was not found.").arg(address_.host));
    case CURLE_COULDNT_CONNECT:
        return fail(FtpFailure::ConnectionRefused, QStringLiteral("The connection to %1 was refused.").arg(where));
    case CURLE_LOGIN_DENIED:
        return fail(FtpFailure::LoginRefused, QStringLiteral("The server %1 refused the login.").arg(address_.host));
    case CURLE_OPERATION_TIMEDOUT:
        if (responseCode == 421) // libcurl files the server's "421 not available" under time-outs
            return fail(FtpFailure::Other,
                QStringLiteral("The server turned the connection away for now (too many connections?)."));
        if (request.moved > 0) {
            // Some bytes came, too slowly: say what was measured.
            const QString verb = request.source ? QStringLiteral("sent") : QStringLiteral("received");
            const bool atTheBound = std::chrono::steady_clock::now() + std::chrono::milliseconds(100) >= deadline_;
            return fail(FtpFailure::TimedOut,
                atTheBound ? QStringLiteral("The server was too slow: %1 %2 bytes in %3 s.")
                                 .arg(verb)
                                 .arg(request.moved)
                                 .arg(secondsRoundedUp(waited))
                           : QStringLiteral("The transfer stalled: %1 %2 bytes, then nothing for %3 s.")
                                 .arg(verb)
                                 .arg(request.moved)
                                 .arg(timeouts_.stall.count()));
        }
        return fail(FtpFailure::TimedOut, unansweredText(waited));
    case CURLE_REMOTE_FILE_NOT_FOUND:
        return fail(FtpFailure::NotFound, QStringLiteral("The file is not on the server."));
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
        return fail(FtpFailure::Other, QStringLiteral("The connection broke off during the transfer."));
    case CURLE_USE_SSL_FAILED:
        return fail(FtpFailure::Other, QStringLiteral("The server does not offer TLS."));
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
        if (isSftp())
            break;
        return fail(FtpFailure::CertificateNotTrusted,
            QStringLiteral("The server's certificate is not trusted (%1).").arg(detail));
    default:
        break;
    }
    if (isSftp() && hostKeyVerdict_ == CURLKHMATCH_MISMATCH)
        return fail(FtpFailure::HostKeyChanged,
            QStringLiteral("The server's host key differs from the one in ~/.ssh/known_hosts."));
    if (isSftp() && hostKeyVerdict_ == CURLKHMATCH_MISSING)
        return fail(FtpFailure::HostKeyUnknown,
            QStringLiteral("The server's host key is not in ~/.ssh/known_hosts (connect once with ssh to add it)."));
    fail(FtpFailure::Other, refusalText(responseCode, detail));
}

// An FTP server's refusal in its own words ("451 Failure writing to local
// file."), said to be a full disk where its code says so; libcurl's text
// (which holds the SFTP status) otherwise.
QString ftpClass::refusalText(long responseCode, const QString& detail) const
{
    if (isSftp() || responseCode < 400 || lastReply_.isEmpty())
        return detail;
    // 452 and 552: no room for the file, by RFC 959.
    if (responseCode == 452 || responseCode == 552)
        return QStringLiteral("The disk on the server is full (the server answered \"%1\").").arg(lastReply_);
    return QStringLiteral("The server answered \"%1\".").arg(lastReply_);
}

// "The server ftp.example.org did not answer within 20 s (connection timed
// out)." Whether the connection itself was made tells a server that is
// down or out of reach from one that took the connection and said nothing.
QString ftpClass::unansweredText(std::chrono::steady_clock::duration waited) const
{
    curl_off_t connectTime = 0;
    curl_easy_getinfo(internetHandle_->curl, CURLINFO_CONNECT_TIME_T, &connectTime);
    const bool connected = sessionOpen_ || connectTime > 0;
    const auto seconds = std::chrono::round<std::chrono::seconds>(waited).count();
    return QStringLiteral("The server %1 did not answer within %2 s (%3).")
        .arg(address_.host)
        .arg(seconds)
        .arg(connected ? QStringLiteral("connected, but no reply came") : QStringLiteral("connection timed out"));
}

ftpClass::RemoteSize ftpClass::remoteSize(const QString& fileName, std::int64_t& size)
{
    size = 0;
    Request ask;
    ask.url = urlFor(currentDirectory_, fileName);
    ask.headOnly = true;
    if (ask.url.isEmpty())
        return RemoteSize::Failed;
    if (!perform(ask))
        return failure_ == FtpFailure::NotFound ? RemoteSize::Missing : RemoteSize::Failed;
    if (ask.contentLength < 0)
        return RemoteSize::Unknown; // the server has no SIZE command
    size = ask.contentLength;
    return RemoteSize::Found;
}

// Where a file stands before its download. The server's "no such file" to
// a size request is not taken at its word: only the directory's listing
// says that a file is missing. A backup that a broken-off replace left set
// aside is put back first. `listed`: the listing showed the file.
ftpClass::RemoteSize ftpClass::locate(const QString& fileName, std::int64_t& size, bool& listed)
{
    listed = false;
    const RemoteSize state = remoteSize(fileName, size);
    if (state != RemoteSize::Missing)
        return state;
    const std::optional<QStringList> names = listNames();
    if (!names)
        return RemoteSize::Failed; // cannot tell: never "missing"
    if (names->contains(fileName)) {
        listed = true;
        return RemoteSize::Unknown; // there, though the server would not size it
    }
    switch (finishInterruptedReplace(fileName, *names)) {
    case LeftOver::None:
        fail(FtpFailure::NotFound, QStringLiteral("The file is not on the server."));
        return RemoteSize::Missing;
    case LeftOver::Stuck:
        return RemoteSize::Failed;
    case LeftOver::PutBack:
        break;
    }
    listed = true;
    const RemoteSize again = remoteSize(fileName, size);
    return again == RemoteSize::Missing ? RemoteSize::Unknown : again;
}

// The names in the current directory; nullopt (failure set) when the server
// would not list it.
std::optional<QStringList> ftpClass::listNames()
{
    QByteArray text;
    Request list;
    list.url = urlFor(currentDirectory_, QString());
    list.listOnly = true;
    list.sink = [&text](const char* data, std::size_t size) {
        text.append(data, static_cast<qsizetype>(size));
        return true;
    };
    if (list.url.isEmpty() || !perform(list)) {
        fail(failure_ == FtpFailure::None ? FtpFailure::Other : failure_,
            QStringLiteral("The server would not list the directory, so whether the file is there cannot be told: ")
                + lastError_);
        return std::nullopt;
    }
    QStringList names;
    for (const QByteArray& line : text.split('\n')) {
        const QString name = QString::fromUtf8(line.trimmed());
        if (!name.isEmpty())
            names.push_back(name.mid(name.lastIndexOf(QLatin1Char('/')) + 1)); // some servers list "dir/name"
    }
    return names;
}

// SFTP cannot rename over a file, so its replace sets the old file aside
// first (replaceRemote). A run that ended between the two renames left no
// file under its name: the old one set aside and the new one, complete,
// under its upload name (an upload only steps the old file aside once the
// server holds every byte of the new one). Finishes that replace; without
// the new file, puts the old one back. Stuck (failure set) when a
// set-aside file is there and cannot be put back.
ftpClass::LeftOver ftpClass::finishInterruptedReplace(const QString& fileName, const QStringList& names)
{
    // The second set-aside name is only taken while the first is: it is the newer.
    const QString second = fileName + ReplacedSuffix + SecondAsideSuffix;
    const QString aside = names.contains(second) ? second : fileName + ReplacedSuffix;
    const QString uploaded = fileName + UploadSuffix;
    if (!names.contains(aside))
        return LeftOver::None;
    if (names.contains(uploaded) && renameRemote(uploaded, fileName)) {
        deleteRemote(aside);
        return LeftOver::PutBack;
    }
    if (renameRemote(aside, fileName))
        return LeftOver::PutBack;
    fail(FtpFailure::Other,
        QStringLiteral("A replace that broke off left %1 set aside as %2, and it cannot be put back: %3")
            .arg(fileName, aside, lastError_));
    return LeftOver::Stuck;
}

// The server refused to send a file: it is not readable when the server
// sized or listed it, missing only when the listing lacks it.
void ftpClass::failRefusedDownload(const QString& fileName, bool seen)
{
    // FTP: the server's own reply says why ("550 Failed to open file.").
    const QString why = !isSftp() && !lastReply_.isEmpty() ? lastReply_ : lastError_;
    if (!seen) {
        const std::optional<QStringList> names = listNames();
        if (!names)
            return;
        if (!names->contains(fileName))
            return fail(FtpFailure::NotFound, QStringLiteral("The file is not on the server."));
    }
    fail(FtpFailure::NotReadable, QStringLiteral("The server will not send %1: %2").arg(fileName, why));
}

std::int32_t ftpClass::Get_FileSize(const QString& tFileName)
{
    fail(FtpFailure::None, {});
    startStep();
    if (!sessionOpen_)
        return 0;
    std::int64_t size = 0;
    if (remoteSize(tFileName, size) != RemoteSize::Found)
        return 0;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(size)); // the low 32-bit word
}

bool ftpClass::DownloadFile(const QString& RemoteFile, const QString& LocalFile, const TransferProgress& progress)
{
    fail(FtpFailure::None, {});
    startStep();
    if (!sessionOpen_ || RemoteFile.isEmpty())
        return false;
    std::int64_t total = 0;
    bool listed = false;
    const RemoteSize state = locate(RemoteFile, total, listed);
    if (state == RemoteSize::Missing || state == RemoteSize::Failed)
        return false; // told why: not listed, or no answer
    const bool sizeKnown = state == RemoteSize::Found;

    // The bytes go to a temporary file beside LocalFile, which replaces it
    // only when the download is complete.
    QSaveFile local(LocalFile);
    local.setDirectWriteFallback(false);
    if (!local.open(QIODevice::WriteOnly)) {
        fail(FtpFailure::Other, local.errorString());
        return false;
    }
    std::int64_t received = 0;
    Request download;
    download.url = urlFor(currentDirectory_, RemoteFile);
    download.sink = [&](const char* data, std::size_t size) {
        if (local.write(data, static_cast<qint64>(size)) != static_cast<qint64>(size))
            return false;
        received += static_cast<std::int64_t>(size);
        if (progress)
            progress(received, total, transferCaption("Downloading ", RemoteFile, received));
        return true;
    };
    const bool transferred = !download.url.isEmpty() && perform(download);
    blankProgress(progress);

    if (!transferred && received == 0
        && (failure_ == FtpFailure::NotFound || lastCurlCode_ == CURLE_REMOTE_ACCESS_DENIED))
        failRefusedDownload(RemoteFile, sizeKnown || listed);
    if (!transferred || received == 0) {
        if (transferred)
            fail(FtpFailure::EmptyFile, QStringLiteral("The file on the server is empty."));
        local.cancelWriting();
        return false;
    }
    if (sizeKnown && received != total) {
        fail(FtpFailure::Other, QStringLiteral("The file arrived incomplete."));
        local.cancelWriting();
        return false;
    }
    // Flushed first: commit() misses a write its own flush fails (a full disk).
    if (!local.flush() || !local.commit()) {
        fail(FtpFailure::Other, local.errorString());
        local.cancelWriting();
        return false;
    }
    return QFileInfo::exists(LocalFile);
}

bool ftpClass::UploadFile(const QString& LocalFileName, const QString& RemoteFile, const TransferProgress& progress)
{
    fail(FtpFailure::None, {});
    startStep();
    replacedInPlace_ = false;
    QFile local(LocalFileName);
    if (!local.open(QIODevice::ReadOnly)) {
        fail(FtpFailure::Other, local.errorString());
        return false;
    }
    if (!sessionOpen_ || RemoteFile.isEmpty() || hasControlCharacter(RemoteFile))
        return false;
    const QString temporary = RemoteFile + UploadSuffix;
    bool complete = storeWhole(local, temporary, RemoteFile, progress);
    if (complete && !replaceRemote(temporary, RemoteFile)) {
        // A server that lets its users store but not rename: the backup is
        // written in place, as a plain upload does, and checked by its size.
        // A transfer that breaks off now leaves it cut; the server offers no
        // way to avoid that.
        complete = !isSftp() && lastCurlCode_ == CURLE_QUOTE_ERROR;
        if (complete) {
            fail(FtpFailure::None, {});
            complete = storeWhole(local, RemoteFile, RemoteFile, progress);
            replacedInPlace_ = complete;
        }
    }
    // What can be removed of the temporary copy goes (a store-only account
    // may not delete it either; the next upload overwrites it).
    if (!complete || replacedInPlace_)
        deleteRemote(temporary);
    blankProgress(progress);
    return complete;
}

bool ftpClass::storeWhole(
    QFile& local, const QString& remoteName, const QString& shownName, const TransferProgress& progress)
{
    if (!local.seek(0)) {
        fail(FtpFailure::Other, local.errorString());
        return false;
    }
    const std::int64_t length = local.size();
    std::int64_t sent = 0;
    bool readFailed = false;
    bool reportedEmpty = false;
    const auto report = [&](std::int64_t count) {
        if (progress)
            progress(count, length, transferCaption("Uploading ", shownName, count));
    };
    Request upload;
    upload.url = urlFor(currentDirectory_, remoteName);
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
    if (upload.url.isEmpty() || !perform(upload) || readFailed || sent != length)
        return false;
    // The server must hold every byte before its copy replaces the old one.
    std::int64_t held = 0;
    const RemoteSize state = remoteSize(remoteName, held);
    const bool complete = state == RemoteSize::Unknown || (state == RemoteSize::Found && held == length);
    if (!complete && failure_ == FtpFailure::None)
        fail(FtpFailure::Other, QStringLiteral("The server holds %1 of %2 bytes.").arg(held).arg(length));
    return complete;
}

// Puts the uploaded file in the place of the old one. FTP renames over it;
// SFTP cannot, so the old file steps aside first and comes back if the new
// one cannot take its place.
bool ftpClass::replaceRemote(const QString& from, const QString& to)
{
    if (!isSftp())
        return renameRemote(from, to);
    // Left over from an earlier run that broke off, or that a server
    // refusing removal kept: the second name is free then.
    QString aside = to + ReplacedSuffix;
    deleteRemote(aside);
    bool movedAside = renameRemote(to, aside);
    if (!movedAside) {
        aside = to + ReplacedSuffix + SecondAsideSuffix;
        deleteRemote(aside);
        movedAside = renameRemote(to, aside);
    }
    if (renameRemote(from, to)) {
        // A server that refuses removal keeps the old file: it goes under
        // the upload's name, which the next upload writes over, so no run
        // leaves one more file behind, nor a set-aside name taken.
        if (movedAside && !deleteRemote(aside))
            renameRemote(aside, from);
        return true;
    }
    const FtpFailure failure = failure_;
    const QString text = lastError_;
    if (movedAside) {
        cleaningUp_ = true;
        renameRemote(aside, to);
        cleaningUp_ = false;
    }
    fail(failure, text);
    return false;
}

bool ftpClass::renameRemote(const QString& from, const QString& to)
{
    Request rename;
    rename.url = urlFor(currentDirectory_, QString());
    rename.headOnly = true;
    if (isSftp())
        rename.postQuote = { "rename " + remotePath(from) + ' ' + remotePath(to) };
    else
        rename.postQuote = { "RNFR " + from.toUtf8(), "RNTO " + to.toUtf8() };
    return !rename.url.isEmpty() && perform(rename);
}

bool ftpClass::deleteRemote(const QString& fileName)
{
    // the first failure is the one worth telling
    const FtpFailure failure = failure_;
    const QString text = lastError_;
    cleaningUp_ = true;
    Request remove;
    remove.url = urlFor(currentDirectory_, QString());
    remove.headOnly = true;
    remove.postQuote = { isSftp() ? "rm " + remotePath(fileName) : "DELE " + fileName.toUtf8() };
    const bool removed = !remove.url.isEmpty() && perform(remove);
    cleaningUp_ = false;
    fail(failure, text);
    return removed;
}

} // namespace corvane
