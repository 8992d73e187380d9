#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace corvane {

// How a remote secondary directory is reached.
enum class RemoteScheme {
    Ftp, // plain FTP, port 21
    Ftps, // FTP with explicit TLS for the whole session, port 21
    Sftp, // SSH file transfer, port 22
};

// A remote secondary location, "scheme://user:password@host:port/folder/",
// taken apart. The FTP dialog builds it, the FTP client reads it, and the
// wizard keeps its password out of the settings file.
//
// The written form is the one the FTP dialog has always written: the user
// name ends at the first ":", the password at the first "@" after it, the
// host at the first "/" after that, so stored addresses with an "@" or "/"
// in the password keep working. Every part is then percent-decoded as URLs
// are: "%XX" is the byte XX (UTF-8), so "Pa55%23w0rd" is "Pa55#w0rd" and
// "%2540" is "%40". A "%" not followed by two hex digits stands for itself.
// This is the one reader of addresses: the client, the dialog and the
// programs all take addresses apart here.
struct RemoteAddress {
    RemoteScheme scheme = RemoteScheme::Ftp;
    std::optional<QString> user; // absent: anonymous
    std::optional<QString> password; // absent: not in the address (ask the keyring, ~/.netrc, the person)
    QString host; // a name, an IPv4 address or an IPv6 address without brackets
    std::optional<std::uint16_t> port; // absent: the scheme's port
    QString folder; // as written after the host, with its leading "/"; "" for none

    // The port the client connects to.
    std::uint16_t effectivePort() const;
    bool operator==(const RemoteAddress&) const = default;
};

// "ftp", "ftps" or "sftp".
QString schemeName(RemoteScheme scheme);
// 21 for FTP and FTPS, 22 for SFTP.
std::uint16_t defaultPort(RemoteScheme scheme);

// True when the text begins with "ftp://", "ftps://" or "sftp://" in any
// letter case.
bool isRemoteAddress(const QString& text);

// Where the password lies in the written address, as parseRemoteAddress
// reads it: [start, end) of the text between "user:" and "@", empty or not.
// nullopt when the text has no "user:...@" part (or is no address at all).
struct PasswordSpan {
    qsizetype start = 0;
    qsizetype end = 0;
};
std::optional<PasswordSpan> passwordSpanOf(const QString& text);
// The password of every address that begins anywhere in text: after an
// option's "=", inside a path, one after another.
std::vector<PasswordSpan> passwordSpansIn(const QString& text);

// Takes an address apart; nullopt when it is not one (no known scheme, no
// host, a port that is not a number from 1 to 65535).
std::optional<RemoteAddress> parseRemoteAddress(const QString& text);

// The written form: "scheme://", then "user:password@" (or "user@" without a
// password, nothing without a user), the host (an IPv6 address in
// brackets), ":port" when one is set, "/", the folder without its leading
// "/" and with a final "/" when it has none. Each part is escaped only where
// it must be to read back as itself: "%" everywhere as "%25", "@" in the
// user name and password, ":" and "/" in the user name.
QString buildRemoteAddress(const RemoteAddress& address);

// The address with this password in it (written escaped).
QString addressWithPassword(const QString& text, const QString& password);

// The address with its password left out: what may be shown, printed or
// stored outside the keyring.
QString addressWithoutPassword(const QString& text);

} // namespace corvane
