/*
 * Reads each database's "Write" dictionary entry and, when one needs asking for, prompts through
 * the user interface. The prompt calls the checking lambda for every entry. Wrong entries add to
 * the run-wide state until the limit refuses, and a right one updates the vault.
 */
#include "database/PasswordCheck.h"

#include "base/Messages.h"
#include "base/UserInterface.h"
#include "engine/RecordEngine.h"
#include "settings/PasswordVault.h"

namespace corvane {

namespace {

// The "Write" entry of a database's dictionary; absent or unreadable is none.
QString databasePassword(RecordEngine& engine, EngineHandle handle)
{
    std::string value;
    if (engine.VmxReadDict(handle, "Write", value, Vmx::DictExact) != Vmx::Ok)
        return QString();
    return QString::fromStdString(value);
}

bool isFresh(const QString& password, const PasswordState& state)
{
    return !password.isEmpty() && password != state.RememberedPassword;
}

} // namespace

bool CheckPairPasswords(RecordEngine& engine, EngineHandle primaryHandle, EngineHandle secondaryHandle,
    const DataSetRow& row, const QString& pairSection, PasswordState& state, PasswordVault& vault, UserInterface& ui)
{
    const QString primary = databasePassword(engine, primaryHandle);
    const QString secondary = databasePassword(engine, secondaryHandle);
    // No password on either side: access is granted without prompting and without touching the
    // state.
    if (primary.isEmpty() && secondary.isEmpty())
        return true;

    QString expected;
    QString heading;
    // Equal passwords (ignoring case) are asked for once under a joint heading. Otherwise the
    // secondary's is asked for, and the primary's only when the secondary's is not fresh.
    if (primary.compare(secondary, Qt::CaseInsensitive) == 0 && isFresh(primary, state)) {
        expected = primary;
        heading = QStringLiteral("Both Primary & Secondary Databases");
    } else if (isFresh(secondary, state)) {
        expected = secondary;
        heading = QStringLiteral("Secondary Database");
    } else if (isFresh(primary, state)) {
        expected = primary;
        heading = QStringLiteral("Primary Database");
    } else {
        // Each side's password is empty or equals the remembered one, so nothing is asked.
        return true;
    }

    state.RememberedPassword = expected;
    const bool canSave = vault.available();
    UserInterface::PasswordRequest request;
    request.description = heading + QLatin1Char('\n') + row.Caption;
    request.savedPassword = canSave ? vault.read(pairSection).value_or(QString()) : QString();
    request.canSavePassword = canSave;

    const auto check = [&](const QString& entry, bool savePassword) {
        // Compared ignoring case, as the two databases' passwords were.
        if (entry.compare(expected, Qt::CaseInsensitive) != 0) {
            ui.showMessage(Messages::invalidPassword());
            // With two wrong entries left from an earlier pair, the third wrong one here brings
            // the count to 5 and refuses.
            ++state.WrongAttempts;
            if (state.WrongAttempts < MaxWrongPasswordAttempts)
                return UserInterface::PasswordVerdict::TryAgain;
            ui.showMessage(Messages::tooManyPasswordAttempts());
            state.PasswordAborted = true;
            return UserInterface::PasswordVerdict::Refused;
        }
        // Saved as typed; an unticked box removes a saved one.
        if (canSave)
            vault.write(pairSection, savePassword ? entry : QString());
        return UserInterface::PasswordVerdict::Accepted;
    };
    // Closing the prompt without an accepted entry also aborts. An abort left from earlier in the
    // run still makes this call return false.
    if (!ui.promptPassword(request, check))
        state.PasswordAborted = true;
    return !state.PasswordAborted;
}

} // namespace corvane
