#pragma once

#include "database/DataSetTable.h"
#include "secondary/SecondaryContext.h"

#include <QString>

namespace corvane {

class SettingsStore;

// An FTP directory as the secondary location: the data sets' backup files
// are fetched into TempPath before a pass and sent back after it, each
// transfer over a connection of its own (ftpClass), through the proxy of the
// settings when "Proxy Use" is on. ctx.secondaryPath is the "ftp://" address.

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

} // namespace corvane
