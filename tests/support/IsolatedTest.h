#pragma once

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace corvane::test {

// Base fixture for every test that touches files or settings. Each test gets
// a folder of its own, and XDG_CONFIG_HOME, XDG_STATE_HOME and TMPDIR point
// inside it, so no test sees another's settings store, run log, temporary
// copies or databases. SSL_CERT_FILE is unset; useOwnHome points HOME
// (~/.netrc, ~/.ssh) inside too. Both come back as they were after the test.
class IsolatedTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The test's own folder; everything a test writes belongs below it.
    QString workDir() const;
    // workDir() joined with a relative name (no separator handling needed).
    QString path(const QString& relative) const;
    // A subfolder of workDir(), created when missing.
    QString makeDir(const QString& relative) const;
    QString configHome() const;
    QString stateHome() const;
    QString homeDir() const;
    void useOwnHome() const;
    QString tempDir() const;

private:
    std::unique_ptr<QTemporaryDir> root_;
    QByteArray savedConfigHome_;
    QByteArray savedStateHome_;
    QByteArray savedTmpDir_;
    std::vector<std::pair<const char*, std::optional<QByteArray>>> savedVariables_;
};

} // namespace corvane::test
