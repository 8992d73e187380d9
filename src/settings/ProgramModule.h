#pragma once

#include <QString>

namespace corvane {

// This installation's own modules: corvane-remote.so (the FTP, FTPS and SFTP
// client, on libcurl), corvane-keyring.so (the password vault, on
// QtKeychain) and corvane-zip.so (backup files, on libzip). The programs do not link those libraries, so a run that
// never needs them never loads them nor the many libraries they bring; the modules link them and are opened at their
// first use.
//
// A module is opened only from the folder fixed when the program was built:
// the installation's module folder, or, for a program that lies in the tree
// it was built in (tests, benchmarks), that tree's module folder. Nothing is
// searched for, and the loader's search paths are never used.

// The module folder of the running program, with a trailing slash.
QString programModuleFolder();

// The exported function `symbol` of the module file (a full path), opening
// the module on its first use; a module stays open until the program ends.
// nullptr, with error set to "<path>: <reason>", when the module cannot be
// opened or lacks the function.
void* programModuleFunction(const QString& modulePath, const char* symbol, QString& error);

} // namespace corvane
