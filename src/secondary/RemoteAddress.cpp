#include "secondary/RemoteAddress.h"

#include <array>
#include <utility>

namespace corvane {

namespace {

struct SchemeText {
    RemoteScheme scheme;
    const char* prefix;
};
// "ftps://" before "ftp://" would not matter (no prefix of the other), but
// "sftp://" must be tried as itself, not found inside.
constexpr std::array<SchemeText, 3> Schemes { { { RemoteScheme::Sftp, "sftp://" }, { RemoteScheme::Ftps, "ftps://" },
    { RemoteScheme::Ftp, "ftp://" } } };

const SchemeText* schemeOf(const QString& text)
{
    for (const SchemeText& s : Schemes)
        if (text.startsWith(QLatin1String(s.prefix), Qt::CaseInsensitive))
            return &s;
    return nullptr;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Every "%XX" stands for the byte XX, as in URLs; the bytes are UTF-8. A "%"
// not followed by two hex digits is itself.
QString decodePart(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    QByteArray plain;
    plain.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '%' && i + 2 < bytes.size()) {
            const int first = hexValue(bytes[i + 1]);
            const int second = hexValue(bytes[i + 2]);
            if (first >= 0 && second >= 0) {
                plain += static_cast<char>(first * 16 + second);
                i += 2;
                continue;
            }
        }
        plain += bytes[i];
    }
    return QString::fromUtf8(plain);
}

// The written form of a part: "%" always escaped, so that the part reads
// back as itself, and the characters that would end the part early.
QString encodePart(const QString& text, const QString& ending)
{
    QString written;
    written.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('%') || ending.contains(c))
            written
                += QLatin1Char('%') + QString::number(c.unicode(), 16).toUpper().rightJustified(2, QLatin1Char('0'));
        else
            written += c;
    }
    return written;
}

// "host", "host:port", "[v6]", "[v6]:port" or a bare IPv6 address.
bool parseHostPort(const QString& text, RemoteAddress& address)
{
    QString portText;
    if (text.startsWith(QLatin1Char('['))) {
        const qsizetype close = text.indexOf(QLatin1Char(']'));
        if (close < 0)
            return false;
        address.host = text.mid(1, close - 1);
        const QString after = text.mid(close + 1);
        if (!after.isEmpty() && !after.startsWith(QLatin1Char(':')))
            return false;
        portText = after.mid(1);
    } else if (text.count(QLatin1Char(':')) == 1) {
        const qsizetype colon = text.indexOf(QLatin1Char(':'));
        address.host = text.left(colon);
        portText = text.mid(colon + 1);
    } else {
        address.host = text;
    }
    if (address.host.isEmpty())
        return false;
    if (portText.isEmpty())
        return true;
    bool numeric = false;
    const uint port = portText.toUInt(&numeric);
    if (!numeric || port == 0 || port > 65535)
        return false;
    address.port = static_cast<std::uint16_t>(port);
    return true;
}

} // namespace

std::uint16_t RemoteAddress::effectivePort() const
{
    return port.value_or(defaultPort(scheme));
}

QString schemeName(RemoteScheme scheme)
{
    switch (scheme) {
    case RemoteScheme::Ftps:
        return QStringLiteral("ftps");
    case RemoteScheme::Sftp:
        return QStringLiteral("sftp");
    case RemoteScheme::Ftp:
        break;
    }
    return QStringLiteral("ftp");
}

std::uint16_t defaultPort(RemoteScheme scheme)
{
    return scheme == RemoteScheme::Sftp ? 22 : 21;
}

bool isRemoteAddress(const QString& text)
{
    return schemeOf(text) != nullptr;
}

std::optional<PasswordSpan> passwordSpanOf(const QString& text)
{
    const SchemeText* scheme = schemeOf(text);
    if (!scheme)
        return std::nullopt;
    // "user:password@": the first ":" (before any "/"), then the first "@"
    // after it, as the dialog has always written it; a password may hold "/".
    const auto restStart = qsizetype(qstrlen(scheme->prefix));
    const qsizetype firstSlash = text.indexOf(QLatin1Char('/'), restStart);
    const qsizetype colon = text.indexOf(QLatin1Char(':'), restStart);
    if (colon < 0 || (firstSlash >= 0 && colon > firstSlash))
        return std::nullopt;
    const qsizetype at = text.indexOf(QLatin1Char('@'), colon + 1);
    if (at < 0)
        return std::nullopt;
    return PasswordSpan { colon + 1, at };
}

std::vector<PasswordSpan> passwordSpansIn(const QString& text)
{
    std::vector<PasswordSpan> spans;
    for (qsizetype at = 0; (at = text.indexOf(QLatin1String("://"), at)) >= 0; at += 3)
        for (const SchemeText& s : Schemes) {
            const auto length = qsizetype(qstrlen(s.prefix));
            const qsizetype start = at + 3 - length;
            if (start < 0
                || !QStringView(text).mid(start, length).startsWith(QLatin1String(s.prefix), Qt::CaseInsensitive))
                continue;
            if (const std::optional<PasswordSpan> span = passwordSpanOf(text.mid(start)))
                spans.push_back(PasswordSpan { start + span->start, start + span->end });
            break;
        }
    return spans;
}

std::optional<RemoteAddress> parseRemoteAddress(const QString& text)
{
    const SchemeText* scheme = schemeOf(text);
    if (!scheme)
        return std::nullopt;
    RemoteAddress address;
    address.scheme = scheme->scheme;
    const auto restStart = qsizetype(qstrlen(scheme->prefix));
    const QString rest = text.mid(restStart);

    // "user:password@", or else "user@" before the first "/".
    qsizetype hostStart = 0;
    const qsizetype firstSlash = rest.indexOf(QLatin1Char('/'));
    if (const std::optional<PasswordSpan> span = passwordSpanOf(text)) {
        address.user = decodePart(text.mid(restStart, span->start - 1 - restStart));
        address.password = decodePart(text.mid(span->start, span->end - span->start));
        hostStart = span->end + 1 - restStart;
    } else {
        const qsizetype at = rest.indexOf(QLatin1Char('@'));
        if (at >= 0 && (firstSlash < 0 || at < firstSlash)) {
            address.user = decodePart(rest.left(at));
            hostStart = at + 1;
        }
    }
    const qsizetype slash = rest.indexOf(QLatin1Char('/'), hostStart);
    const QString hostPort = slash < 0 ? rest.mid(hostStart) : rest.mid(hostStart, slash - hostStart);
    address.folder = slash < 0 ? QString() : decodePart(rest.mid(slash));
    if (!parseHostPort(hostPort, address))
        return std::nullopt;
    address.host = decodePart(address.host);
    return address;
}

QString buildRemoteAddress(const RemoteAddress& address)
{
    QString text = schemeName(address.scheme) + QStringLiteral("://");
    if (address.user || address.password) {
        text += encodePart(address.user.value_or(QString()), QStringLiteral("@:/"));
        if (address.password)
            text += QLatin1Char(':') + encodePart(*address.password, QStringLiteral("@"));
        text += QLatin1Char('@');
    }
    const QString host = encodePart(address.host, QStringLiteral("@/"));
    text += host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    if (address.port)
        text += QLatin1Char(':') + QString::number(*address.port);
    QString folder = address.folder;
    if (folder.startsWith(QLatin1Char('/')))
        folder.remove(0, 1);
    text += QLatin1Char('/') + encodePart(folder, QString());
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        text += QLatin1Char('/');
    return text;
}

QString addressWithPassword(const QString& text, const QString& password)
{
    std::optional<RemoteAddress> address = parseRemoteAddress(text);
    if (!address)
        return text;
    address->password = password;
    return buildRemoteAddress(*address);
}

QString addressWithoutPassword(const QString& text)
{
    std::optional<RemoteAddress> address = parseRemoteAddress(text);
    if (!address || !address->password)
        return text;
    address->password.reset();
    return buildRemoteAddress(*address);
}

} // namespace corvane
