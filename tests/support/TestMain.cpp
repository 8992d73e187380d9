#include "support/ServerPorts.h"

#include <QCoreApplication>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

// Core tests run with a QCoreApplication so that code needing an event loop
// (the keyring jobs, FTP progress) behaves as it does in the programs.
int main(int argc, char** argv)
{
    corvane::test::prepareServerPorts(); // before any thread starts
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
