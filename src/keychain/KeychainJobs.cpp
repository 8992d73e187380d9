// The keyring module (libcorvane_keychain.so): the QtKeychain jobs behind
// KeychainPasswordVault, in a module of their own that the vault opens at its
// first use, so that a run which never needs a saved password never loads
// QtKeychain, Qt D-Bus or libsecret, nor talks to the session bus.
//
// Each function runs one job to its end and answers its QKeychain::Error.

#include "settings/KeychainModule.h"

#include <QEventLoop>

#include <qt6keychain/keychain.h>

namespace {

// Runs a job to its end; the job's error code.
int runToCompletion(QKeychain::Job& job, const QString& key)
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

extern "C" Q_DECL_EXPORT int corvane_keychain_read(const QString& service, const QString& key, QString* text)
{
    QKeychain::ReadPasswordJob job(service);
    const int error = runToCompletion(job, key);
    if (error == QKeychain::NoError && text)
        *text = job.textData();
    return error;
}

extern "C" Q_DECL_EXPORT int corvane_keychain_write(const QString& service, const QString& key, const QString& text)
{
    QKeychain::WritePasswordJob job(service);
    job.setTextData(text);
    return runToCompletion(job, key);
}

extern "C" Q_DECL_EXPORT int corvane_keychain_delete(const QString& service, const QString& key)
{
    QKeychain::DeletePasswordJob job(service);
    return runToCompletion(job, key);
}
