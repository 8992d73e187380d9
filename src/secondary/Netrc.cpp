/*
 * Finds the password a netrc file gives for a host and login. The text is split into words, then
 * grouped into entries: each "machine" or "default" word starts one, and later "login" and
 * "password" words fill the latest. A machine entry for the host, matched in any letter case, is
 * preferred over a default entry.
 */
#include "secondary/Netrc.h"

#include "base/RegularFile.h"

#include <QDir>
#include <QStringList>

#include <vector>

namespace corvane {

namespace {

// Words separated by white space; a word may be written in double quotes
// (with \" and \\ inside). A "macdef" body, up to an empty line, is dropped.
QStringList tokensOf(const QString& text)
{
    QStringList tokens;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        while (i < n && text.at(i).isSpace())
            ++i;
        if (i >= n)
            break;
        QString token;
        if (text.at(i) == QLatin1Char('"')) {
            for (++i; i < n && text.at(i) != QLatin1Char('"'); ++i) {
                if (text.at(i) == QLatin1Char('\\') && i + 1 < n)
                    ++i;
                token += text.at(i);
            }
            // An unclosed quote runs to the end of the text.
            ++i; // the closing quote
        } else {
            while (i < n && !text.at(i).isSpace())
                token += text.at(i++);
        }
        tokens << token;
        if (token == QLatin1String("macdef")) {
            // The macro's name goes with its body; with no empty line, the rest of the file is
            // dropped.
            const qsizetype end = text.indexOf(QStringLiteral("\n\n"), i);
            i = end < 0 ? n : end + 2;
        }
    }
    return tokens;
}

struct Entry {
    bool isDefault = false;
    QString machine;
    std::optional<QString> login;
    std::optional<QString> password;
};

} // namespace

QString userNetrcPath()
{
    return QDir::homePath() + QStringLiteral("/.netrc");
}

std::optional<QString> netrcPassword(const QString& netrcPath, const QString& host, const QString& login)
{
    FileProblem problem;
    const std::optional<QByteArray> text = readRegularFile(netrcPath, TextFileBound, problem);
    // A missing or unreadable file gives no password.
    if (!text)
        return std::nullopt;
    const QStringList tokens = tokensOf(QString::fromUtf8(*text));

    std::vector<Entry> entries;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const QString& word = tokens.at(i);
        const bool hasValue = i + 1 < tokens.size();
        if (word == QLatin1String("default")) {
            entries.push_back(Entry { true, {}, {}, {} });
        } else if (word == QLatin1String("machine") && hasValue) {
            entries.push_back(Entry { false, tokens.at(++i), {}, {} });
        } else if (!entries.empty() && hasValue && word == QLatin1String("login")) {
            entries.back().login = tokens.at(++i);
        } else if (!entries.empty() && hasValue && word == QLatin1String("password")) {
            entries.back().password = tokens.at(++i);
        } else if (hasValue && word == QLatin1String("account")) {
            ++i;
        }
    }
    // An entry with no login fits any login.
    const auto fits = [&login](const Entry& entry) { return !entry.login || *entry.login == login; };
    // The first fitting machine entry answers even without a password, so a later default is then
    // not consulted.
    for (const Entry& entry : entries)
        if (!entry.isDefault && entry.machine.compare(host, Qt::CaseInsensitive) == 0 && fits(entry))
            return entry.password;
    for (const Entry& entry : entries)
        if (entry.isDefault && fits(entry))
            return entry.password;
    return std::nullopt;
}

} // namespace corvane
