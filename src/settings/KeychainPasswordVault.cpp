#include "settings/KeychainPasswordVault.h"

#include "settings/KeychainModule.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QStringList>

namespace corvane {

namespace {

// A key no pair section can take ("@" joins two identities, never at the start).
const QString AvailabilityProbeKey = QStringLiteral("@corvane-availability-probe");

struct KeychainModule {
    keychain::ReadFunction read = nullptr;
    keychain::WriteFunction write = nullptr;
    keychain::DeleteFunction remove = nullptr;
    bool loaded() const { return read && write && remove; }
};

// Where the module may lie: beside an installed program (bin/../lib/corvane),
// and, for a program that runs from the build tree, in the build tree. An
// installed program never looks into the build tree's path: on another
// machine anyone might create it.
QStringList moduleCandidates()
{
    const QString programFolder = QCoreApplication::applicationDirPath();
    QStringList candidates;
    if (programFolder.isEmpty())
        return candidates;
    candidates << programFolder + QStringLiteral("/../lib/corvane/libcorvane_keychain.so");
    const QString buildTree = QStringLiteral(CORVANE_BUILD_TREE "/");
    if (programFolder.startsWith(buildTree))
        candidates << QStringLiteral(CORVANE_BUILD_TREE "/lib/libcorvane_keychain.so");
    return candidates;
}

KeychainModule openModule()
{
    KeychainModule module;
    for (const QString& candidate : moduleCandidates()) {
        QLibrary library(candidate);
        if (!library.load())
            continue;
        module.read = reinterpret_cast<keychain::ReadFunction>(library.resolve(keychain::ReadName));
        module.write = reinterpret_cast<keychain::WriteFunction>(library.resolve(keychain::WriteName));
        module.remove = reinterpret_cast<keychain::DeleteFunction>(library.resolve(keychain::DeleteName));
        if (module.loaded())
            return module; // stays loaded for the rest of the run
        module = {};
        library.unload();
    }
    return module;
}

// The module, opened at the first call that needs the keyring.
const KeychainModule& module()
{
    static const KeychainModule opened = openModule();
    return opened;
}

} // namespace

KeychainPasswordVault::KeychainPasswordVault(QString service)
    : service_(std::move(service))
{
}

bool KeychainPasswordVault::available() const
{
    if (!module().loaded())
        return false;
    const int error = module().read(service_, AvailabilityProbeKey, nullptr);
    return error == keychain::NoError || error == keychain::EntryNotFound;
}

std::optional<QString> KeychainPasswordVault::read(const QString& pairSection) const
{
    if (pairSection.isEmpty() || !module().loaded())
        return std::nullopt;
    QString password;
    if (module().read(service_, pairSection, &password) != keychain::NoError || password.isEmpty())
        return std::nullopt;
    return password;
}

bool KeychainPasswordVault::write(const QString& pairSection, const QString& password)
{
    if (pairSection.isEmpty() || !module().loaded())
        return false;
    if (password.isEmpty()) {
        const int error = module().remove(service_, pairSection);
        return error == keychain::NoError || error == keychain::EntryNotFound;
    }
    return module().write(service_, pairSection, password) == keychain::NoError;
}

} // namespace corvane
