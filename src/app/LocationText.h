#pragma once

#include <QString>

namespace corvane {

// Texts of the two locations as the person types them: a folder, or an FTP
// address "ftp://user:password@server/directory/".

// Appends "/" unless the text is empty or already ends with it. Nothing else
// changes: no trimming, no change of case, no collapsing of separators.
QString AddPathSeparator(const QString& path);

// True when the text holds "ftp://" in any letter case: the secondary box
// then hides it behind asterisks while "Encrypt Ftp Paths" is on.
bool containsFtpAddress(const QString& text);

// The address with its password replaced by "***" (ftp://user:***@host/dir/),
// for anything shown or printed; other texts unchanged.
QString maskFtpPassword(const QString& location);

// An FTP address split into the address without its password
// (ftp://user:@host/dir/) and the password; other texts have no password.
struct SplitAddress {
    QString withoutPassword;
    QString password;
};
SplitAddress splitFtpPassword(const QString& location);
// The reverse: puts password into an address that has an empty one.
QString joinFtpPassword(const QString& withoutPassword, const QString& password);
// True for an FTP address with a place for a password (a ":" after the user
// and an "@" after it), empty or not: only such an address has a password
// to keep or to fetch from the keyring.
bool hasFtpPasswordPlace(const QString& location);

// True when the two normalised locations name the same place: equal texts,
// or two spellings of one existing folder (the same canonical path). Letter
// case counts, as it does on this file system.
bool SameLocation(const QString& first, const QString& second);

} // namespace corvane
