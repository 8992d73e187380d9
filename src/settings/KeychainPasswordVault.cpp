#include "settings/KeychainPasswordVault.h"

#include <QEventLoop>

#include <qt6keychain/keychain.h>

namespace corvane {

namespace {

// A key no pair section can take ("@" joins two identities, never at the start).
const QString AvailabilityProbeKey = QStringLiteral("@corvane-availability-probe");

// Runs a job to its end; the job's error code.
QKeychain::Error runToCompletion(QKeychain::Job& job, const QString& key)
{
    job.setAutoDelete(false);
    job.setInsecureFallback(false); // never a plain-text settings file
    job.setKey(key);
    bool finished = false;
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&finished, &loop] {
        finished = true;
        loop.quit();
    });
    job.start();
    // A job may finish before the loop runs; a quit then would be lost.
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return job.error();
}

} // namespace

KeychainPasswordVault::KeychainPasswordVault(QString service)
    : service_(std::move(service))
{
}

bool KeychainPasswordVault::available() const
{
    QKeychain::ReadPasswordJob job(service_);
    const QKeychain::Error error = runToCompletion(job, AvailabilityProbeKey);
    return error == QKeychain::NoError || error == QKeychain::EntryNotFound;
}

std::optional<QString> KeychainPasswordVault::read(const QString& pairSection) const
{
    if (pairSection.isEmpty())
        return std::nullopt;
    QKeychain::ReadPasswordJob job(service_);
    if (runToCompletion(job, pairSection) != QKeychain::NoError)
        return std::nullopt;
    const QString password = job.textData();
    if (password.isEmpty())
        return std::nullopt;
    return password;
}

bool KeychainPasswordVault::write(const QString& pairSection, const QString& password)
{
    if (pairSection.isEmpty())
        return false;
    if (password.isEmpty()) {
        QKeychain::DeletePasswordJob job(service_);
        const QKeychain::Error error = runToCompletion(job, pairSection);
        return error == QKeychain::NoError || error == QKeychain::EntryNotFound;
    }
    QKeychain::WritePasswordJob job(service_);
    job.setTextData(password);
    return runToCompletion(job, pairSection) == QKeychain::NoError;
}

} // namespace corvane
