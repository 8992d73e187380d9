#pragma once

#include <QString>

#include <cstdint>
#include <optional>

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
// The written form is the one the FTP dialog has always written, with the
// parts copied as typed, so stored addresses keep working: the user name
// ends at the first ":", the password at the first "@" after it, the host at
// the first "/" after that. Only what would be misread is escaped: "@" in
// either part as "%40", ":" in the user name as "%3A", and a "%" that would
// otherwise read as one of these (or as "%25") as "%25". Nothing else in the
// parts is decoded, so a typed "%20" stays "%20".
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

// Takes an address apart; nullopt when it is not one (no known scheme, no
// host, a port that is not a number from 1 to 65535).
std::optional<RemoteAddress> parseRemoteAddress(const QString& text);

// The written form: "scheme://", then "user:password@" (or "user@" without a
// password, nothing without a user), the host (an IPv6 address in
// brackets), ":port" when one is set, "/", the folder without its leading
// "/" and with a final "/" when it has none.
QString buildRemoteAddress(const RemoteAddress& address);

// The address with its password left out: what may be shown, printed or
// stored outside the keyring.
QString addressWithoutPassword(const QString& text);

} // namespace corvane
