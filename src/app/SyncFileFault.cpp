#include "app/SyncFileFault.h"

#include "settings/IniDocument.h"
#include "settings/SettingsKeys.h"

#include <algorithm>

namespace corvane {

namespace {

// A byte-order mark may hold NULs: its length is given.
template <qsizetype N> bool startsWith(const QByteArray& raw, const char (&mark)[N])
{
    return raw.startsWith(QByteArray(mark, N - 1));
}

// Wide text without its byte-order mark: ASCII letters with a NUL beside
// each, most of them in the same place.
bool looksLikeUtf16(const QByteArray& raw)
{
    qsizetype evenNuls = 0;
    qsizetype oddNuls = 0;
    for (qsizetype i = 0; i < raw.size(); ++i)
        if (raw[i] == '\0')
            ++((i % 2 == 0) ? evenNuls : oddNuls);
    const qsizetype pairs = raw.size() / 2;
    return pairs > 0 && std::max(evenNuls, oddNuls) * 4 >= pairs * 3;
}

// A byte no text file holds: NUL or a control character other than tab,
// line and page breaks. A DOS end-of-file mark at the very end is text.
bool holdsControlBytes(const QByteArray& raw)
{
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const auto c = static_cast<unsigned char>(raw[i]);
        const bool layout = c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
        const bool endMark = c == 0x1A && i == raw.size() - 1;
        if ((c < 0x20 && !layout && !endMark) || c == 0x7F)
            return true;
    }
    return false;
}

} // namespace

std::optional<QString> syncFileFault(const QByteArray& raw, const IniDocument& document)
{
    const QString primary = SettingsKeys::SyncFilePrimary;
    if (raw.trimmed().isEmpty())
        return QStringLiteral("is empty, so it has no %1 entry").arg(primary);
    if (startsWith(raw, "\xFF\xFE\0\0") || startsWith(raw, "\0\0\xFE\xFF"))
        return QStringLiteral("is in UTF-32, not in 8-bit text; save it as UTF-8");
    if (startsWith(raw, "\xFF\xFE") || startsWith(raw, "\xFE\xFF") || looksLikeUtf16(raw))
        return QStringLiteral("is in UTF-16, not in 8-bit text; save it as UTF-8");
    if (holdsControlBytes(raw))
        return QStringLiteral("is not text (it holds NUL bytes or control characters)");
    // A missing key reads as empty, as it always has: a job written by hand
    // may name one folder only. A file naming neither is no job at all.
    const QString& section = SettingsKeys::SyncFileSection;
    if (!document.value(section, primary) && !document.value(section, SettingsKeys::SyncFileSecondary))
        return QStringLiteral("has no %1 entry (nor a %2 entry) in a [%3] section")
            .arg(primary, SettingsKeys::SyncFileSecondary, section);
    return std::nullopt;
}

} // namespace corvane
