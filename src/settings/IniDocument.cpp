/*
 * Parses raw bytes into lines_, remembering a leading byte-order mark and whether the first line
 * ended in "\r\n", so that serialise can rebuild the same bytes. Each lookup first finds the first
 * matching section header and where that section ends, then scans only that range for the key.
 * setValue edits, replaces or adds single entries in lines_ and leaves every other line as it was.
 * Names and values are decoded from UTF-8 only when a line is examined, never when it is stored.
 */
#include "settings/IniDocument.h"

#include <QList>

namespace corvane {

namespace {

const QByteArray ByteOrderMark("\xEF\xBB\xBF");

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The name of a "[section]" line, blanks inside the brackets trimmed.
std::optional<QString> sectionOf(const QByteArray& line)
{
    const QByteArray trimmed = line.trimmed();
    if (!trimmed.startsWith('['))
        return std::nullopt;
    // Text after the first "]" is ignored, so "[Net] ; proxy" still names the section "Net".
    const qsizetype close = trimmed.indexOf(']');
    if (close < 0)
        return std::nullopt;
    return QString::fromUtf8(trimmed.mid(1, close - 1)).trimmed();
}

bool isComment(const QByteArray& line)
{
    const QByteArray trimmed = line.trimmed();
    return trimmed.startsWith(';') || trimmed.startsWith('#');
}

// The key of a "key=value" line; nullopt for comments and other lines.
std::optional<QString> keyOf(const QByteArray& line)
{
    const qsizetype equals = line.indexOf('=');
    // equals <= 0 rejects lines with no "=" and lines that start with one, such as "=x". A comment
    // line is never a key, even when it holds "=".
    if (equals <= 0 || isComment(line))
        return std::nullopt;
    const QString key = QString::fromUtf8(line.left(equals)).trimmed();
    if (key.isEmpty())
        return std::nullopt;
    return key;
}

bool isQuote(QChar c)
{
    return c == QLatin1Char('"') || c == QLatin1Char('\'');
}

bool quotedAtBothEnds(const QString& text)
{
    // The size check keeps a lone quote from counting as a pair.
    return text.size() >= 2 && isQuote(text.front()) && text.back() == text.front();
}

QString decodeValue(const QByteArray& raw)
{
    QString text = QString::fromUtf8(raw).trimmed();
    if (quotedAtBothEnds(text))
        text = text.mid(1, text.size() - 2);
    return text;
}

QString singleLine(QString text)
{
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

QByteArray encodeValue(const QString& value)
{
    const QString text = singleLine(value);
    const bool needsQuotes
        = !text.isEmpty() && (text.front().isSpace() || text.back().isSpace() || quotedAtBothEnds(text));
    return needsQuotes ? '"' + text.toUtf8() + '"' : text.toUtf8();
}

QByteArray entryLine(const QString& key, const QString& value)
{
    return singleLine(key).toUtf8() + '=' + encodeValue(value);
}

} // namespace

IniDocument IniDocument::parse(const QByteArray& text)
{
    IniDocument document;
    QByteArray body = text;
    if (body.startsWith(ByteOrderMark)) {
        document.byteOrderMark_ = true;
        body.remove(0, ByteOrderMark.size());
    }
    // Only the first line break decides the style: "a\r\nb\nc" makes serialise end every line with
    // "\r\n".
    const qsizetype firstBreak = body.indexOf('\n');
    if (firstBreak > 0 && body.at(firstBreak - 1) == '\r')
        document.newline_ = "\r\n";
    // The final newline is dropped so that "a\nb\n" splits into two lines, not three with an empty
    // last one; serialise puts a newline after every line again.
    if (body.endsWith('\n'))
        body.chop(1);
    // Empty input, or input that is only a mark, gives no lines at all. "\n" alone still gives one
    // empty line, so it serialises back to "\n".
    if (body.isEmpty() && !text.contains('\n'))
        return document;
    for (QByteArray line : body.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        document.lines_.push_back(line);
    }
    return document;
}

QByteArray IniDocument::serialise() const
{
    QByteArray text = byteOrderMark_ ? ByteOrderMark : QByteArray();
    for (const QByteArray& line : lines_)
        text += line + newline_;
    return text;
}

std::optional<IniDocument::Range> IniDocument::findSection(const QString& section) const
{
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const auto name = sectionOf(lines_[i]);
        if (!name || !sameName(*name, section))
            continue;
        // The range stops at the next header or at the end of the text; with headers at 0 and 4 it
        // is {0, 4}.
        std::size_t end = i + 1;
        while (end < lines_.size() && !sectionOf(lines_[end]))
            ++end;
        return Range { i, end };
    }
    return std::nullopt;
}

std::optional<std::size_t> IniDocument::findKey(const Range& range, const QString& key) const
{
    // The search starts after the header, and the first match wins, so a repeated key later in the
    // section is never read or changed.
    for (std::size_t i = range.header + 1; i < range.end; ++i) {
        const auto name = keyOf(lines_[i]);
        if (name && sameName(*name, key))
            return i;
    }
    return std::nullopt;
}

std::optional<QString> IniDocument::value(const QString& section, const QString& key) const
{
    const auto range = findSection(singleLine(section).trimmed());
    if (!range)
        return std::nullopt;
    const auto line = findKey(*range, singleLine(key).trimmed());
    if (!line)
        return std::nullopt;
    const QByteArray& text = lines_[*line];
    // The value starts after the first "=", so "url=a=b" yields "a=b".
    return decodeValue(text.mid(text.indexOf('=') + 1));
}

void IniDocument::setValue(const QString& section, const QString& key, const QString& value)
{
    const QString sectionName = singleLine(section).trimmed();
    const QString keyName = singleLine(key).trimmed();
    // A blank name would write a "[]" header or an "=value" line, and keyOf never reads a line
    // starting with "=" as a key.
    if (sectionName.isEmpty() || keyName.isEmpty())
        return;

    const auto range = findSection(sectionName);
    if (!range) {
        // The new section is appended straight after the last line, with no blank line in front of
        // it.
        lines_.push_back('[' + sectionName.toUtf8() + ']');
        lines_.push_back(entryLine(keyName, value));
        return;
    }
    if (const auto line = findKey(*range, keyName)) {
        // In place, under the key's own spelling in the file.
        lines_[*line] = entryLine(*keyOf(lines_[*line]), value);
        return;
    }
    // After the section's last non-blank line, so the blank lines that
    // separate it from the next section stay where they are.
    std::size_t insertAt = range->end;
    // Example: header at 2, "a=1" at 3, a blank at 4, end 5: insertAt moves back to 4, before the
    // blank. The loop stops at header + 1, so in an empty section the entry goes right after the
    // header.
    while (insertAt > range->header + 1 && lines_[insertAt - 1].trimmed().isEmpty())
        --insertAt;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt), entryLine(keyName, value));
}

} // namespace corvane
