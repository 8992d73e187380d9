#pragma once

#include <QString>

#include <gtest/gtest.h>

namespace corvane::test {

// The test servers listen where the product looks for them: port 21 (FTP,
// FTPS) and port 22 (SFTP) of loopback addresses. Only root may open those
// ports on the machine; a test program run by an ordinary user moves itself
// at start into a network namespace of its own (inside a user namespace that
// maps the user to itself, so files and names stay theirs), brings its
// loopback up and lets every port be opened there. Nothing outside the
// program sees its servers, and it reaches no other network.

// Called first thing in main, while the program still has one thread.
// Every test program (root's too) also gets a mount namespace of its own,
// where a fixture may lay a file over a system file for itself and its
// children only (overlayFile).
void prepareServerPorts();

// Whether servers can listen on ports 21 and 22 here; when not, why
// (printed once at start).
bool serverPortsUsable();
QString serverPortsProblem();

// Lays `replacement` over the file `target` for this program and the
// programs it starts (SshServer: /etc/shadow, so that sshd checks a test
// password without any account of the machine being touched). False when
// the program has no mount namespace of its own.
bool overlayFile(const QString& replacement, const QString& target);
void removeOverlay(const QString& target);

} // namespace corvane::test

// Skips a test that starts FTP or SSH servers where they cannot listen.
#define CORVANE_SKIP_WITHOUT_SERVER_PORTS()                                                                            \
    do {                                                                                                               \
        if (!::corvane::test::serverPortsUsable())                                                                     \
            GTEST_SKIP() << ::corvane::test::serverPortsProblem().toStdString();                                       \
    } while (false)
