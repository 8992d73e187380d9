#pragma once

#include <QStringList>

namespace corvane {

// The program's arguments, the program's name first, decoded as Qt decodes
// them, taken before anything else has run. Every password of a remote
// address among them ("--secondary=ftp://user:password@host/", a bare
// address, an address inside a path) is then overwritten with '*' in the
// process's own argument memory: that memory is what /proc/PID/cmdline and
// so the process list show every local user. Qt, started after this, sees
// the masked arguments; the program reads the copy returned here.
QStringList takeArgumentsHidingPasswords(int argc, char** argv);

} // namespace corvane
