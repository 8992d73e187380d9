#pragma once

#include "database/DataSetTable.h"
#include "secondary/SecondaryContext.h"

#include <QString>

#include <memory>

namespace corvane {

class SettingsStore;

// An FTP directory as the secondary location: the data sets' backup files
// are fetched into TempPath before a pass and sent back after it, through
// the proxy of the settings when "Proxy Use" is on. ctx.secondaryPath is the
// "ftp://", "ftps://" or "sftp://" address. The steps of a run share one
// connection (ctx.connection) where the wizard keeps one; otherwise each
// call connects on its own.

// The connection the steps of one run share (Next's downloads, Synchronize's
// uploads), so that a server allowing one connection per client is logged
// in to once a run. The first step opens it; it serves every later step for
// the same address, trusted certificate and proxy, and is opened afresh for
// another. A step that fails on a connection an earlier step opened is tried
// once more on a new one: the server may have dropped it while it was idle.
// Closed by close() and when it goes.
class FtpConnection {
public:
    FtpConnection();
    ~FtpConnection();
    FtpConnection(const FtpConnection&) = delete;
    FtpConnection& operator=(const FtpConnection&) = delete;

    void close();
    bool isOpen() const;

    // Internal to the FTP secondary (FtpSecondary.cpp).
    struct Session;
    Session& session() { return *session_; }

private:
    std::unique_ptr<Session> session_;
};

// Fetches row.BackupFile from the FTP directory into ctx.tempPath. When the
// server cannot be reached, is not trusted, stops answering or breaks off:
// "Error opening ftp site." followed by the cause, and false. Only when the
// server says the backup is not there (or it is empty) does it offer to
// upload the primary data instead; after Yes it packs the primary files into
// TempPath and answers whether they were sent. A transfer the person
// cancelled answers false without a message. True when the backup file is in
// TempPath.
bool DownloadSecondary(const SecondaryContext& ctx, const DataSetRow& row);

// Sends ctx.tempPath + row.BackupFile to the FTP directory, replacing the
// backup there only once the server holds all of it. Shows nothing but
// that the FTP support of this installation is missing.
bool UploadSecondary(const SecondaryContext& ctx, const DataSetRow& row);

// Brings the whole copy an upload left beside the backup (its name and
// UploadCopySuffix) into tempPath under the backup's name, for a backup
// found damaged. False, silently, when there is none or it cannot be had.
bool DownloadWholeCopy(const SecondaryContext& ctx, const DataSetRow& row);

} // namespace corvane
