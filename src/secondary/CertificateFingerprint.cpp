#include "secondary/CertificateFingerprint.h"

#include <QByteArray>

namespace corvane {

namespace {

const QString Prefix = QStringLiteral("sha256//");
constexpr qsizetype DigestBytes = 32;

} // namespace

std::optional<QString> parseCertificateFingerprint(const QString& text)
{
    QString written = text.trimmed();
    if (written.endsWith(QLatin1Char('.')))
        written.chop(1); // copied with the end of the sentence around it
    if (!written.startsWith(Prefix, Qt::CaseInsensitive))
        return std::nullopt;
    const QByteArray encoded = written.mid(Prefix.size()).toLatin1();
    const QByteArray::FromBase64Result digest
        = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    // Anything else (another digest, a file name) must never reach the TLS
    // library, which would read it as the name of a key file.
    if (!digest || digest.decoded.size() != DigestBytes || written.mid(Prefix.size()) != QLatin1String(encoded))
        return std::nullopt;
    return Prefix + QString::fromLatin1(digest.decoded.toBase64());
}

} // namespace corvane
