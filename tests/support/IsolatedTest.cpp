#include "support/IsolatedTest.h"

#include <QDir>

namespace corvane::test {

namespace {
// Saved before and restored after every test: a test may point them at its
// own home (useOwnHome) or certificates.
const char* const IsolatedVariables[] = { "HOME", "SSL_CERT_FILE" };
} // namespace

void IsolatedTest::SetUp()
{
    savedConfigHome_ = qgetenv("XDG_CONFIG_HOME");
    savedStateHome_ = qgetenv("XDG_STATE_HOME");
    savedTmpDir_ = qgetenv("TMPDIR");
    for (const char* name : IsolatedVariables)
        savedVariables_.emplace_back(
            name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
    root_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/corvane-test-XXXXXX"));
    ASSERT_TRUE(root_->isValid());
    QDir(root_->path()).mkpath(QStringLiteral("work"));
    QDir(root_->path()).mkpath(QStringLiteral("config"));
    QDir(root_->path()).mkpath(QStringLiteral("tmp"));
    QDir(root_->path()).mkpath(QStringLiteral("home"));
    qunsetenv("SSL_CERT_FILE");
    qputenv("XDG_CONFIG_HOME", configHome().toLocal8Bit());
    qputenv("XDG_STATE_HOME", stateHome().toLocal8Bit());
    qputenv("TMPDIR", tempDir().toLocal8Bit());
}

void IsolatedTest::TearDown()
{
    qputenv("XDG_CONFIG_HOME", savedConfigHome_);
    qputenv("XDG_STATE_HOME", savedStateHome_);
    qputenv("TMPDIR", savedTmpDir_);
    if (savedConfigHome_.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    if (savedStateHome_.isEmpty())
        qunsetenv("XDG_STATE_HOME");
    if (savedTmpDir_.isEmpty())
        qunsetenv("TMPDIR");
    for (const auto& [name, value] : savedVariables_) {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    savedVariables_.clear();
    root_.reset();
}

QString IsolatedTest::workDir() const
{
    return root_->path() + QStringLiteral("/work");
}
QString IsolatedTest::configHome() const
{
    return root_->path() + QStringLiteral("/config");
}
QString IsolatedTest::stateHome() const
{
    return root_->path() + QStringLiteral("/state");
}
QString IsolatedTest::tempDir() const
{
    return root_->path() + QStringLiteral("/tmp");
}
QString IsolatedTest::path(const QString& relative) const
{
    return workDir() + QLatin1Char('/') + relative;
}
QString IsolatedTest::homeDir() const
{
    return root_->path() + QStringLiteral("/home");
}
void IsolatedTest::useOwnHome() const
{
    qputenv("HOME", homeDir().toLocal8Bit());
}

QString IsolatedTest::makeDir(const QString& relative) const
{
    QDir().mkpath(path(relative));
    return path(relative);
}

} // namespace corvane::test
