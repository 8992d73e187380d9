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
void prepareServerPorts();

// Whether servers can listen on ports 21 and 22 here; when not, why
// (printed once at start).
bool serverPortsUsable();
QString serverPortsProblem();

} // namespace corvane::test

// Skips a test that starts FTP or SSH servers where they cannot listen.
#define CORVANE_SKIP_WITHOUT_SERVER_PORTS()                                                                            \
    do {                                                                                                               \
        if (!::corvane::test::serverPortsUsable())                                                                     \
            GTEST_SKIP() << ::corvane::test::serverPortsProblem().toStdString();                                       \
    } while (false)
