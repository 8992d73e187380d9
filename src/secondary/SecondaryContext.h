#pragma once

#include "database/DataSetTable.h"

#include <QString>

#include <functional>

namespace corvane {

class FtpConnection;
class UserInterface;
class SettingsStore;

// Why a backup could not be brought into the temporary folder, where more is
// known than that it failed.
struct FetchFailure {
    enum class Kind {
        Unknown,
        UploadDeclined, // the FTP directory has none, and the person declined to upload one
        CopyFailed, // the copy into the temporary folder failed (no room, ...): detail says why
        LoginRefused, // the server refused the login (or the password typed for it)
    };
    Kind kind = Kind::Unknown;
    QString detail;
};

// What the secondary-side routines need to know of the wizard: the two
// locations as Next normalised them, the private temporary folder, and how to
// reach the person and the settings. Paths end with a separator.
struct SecondaryContext {
    QString primaryPath;
    QString secondaryPath; // a folder, or an "ftp://" address
    QString tempPath; // this run's private temporary folder
    UserInterface& ui;
    const SettingsStore& settings;
    // FTPS: the one server certificate trusted by its fingerprint; "" for none.
    QString trustedCertificate = QString();
    // The run's connection to a remote secondary, shared by its steps; none:
    // each step connects (and logs in) on its own.
    FtpConnection* connection = nullptr;
    // Filled in when a backup could not be fetched, if given.
    FetchFailure* fetchFailure = nullptr;
    // Why a synchronised copy could not be written back (a full disk, the
    // server's reply), if given.
    QString* writeBackProblem = nullptr;
};

} // namespace corvane
