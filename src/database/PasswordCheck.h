#pragma once

#include "database/DataSetTable.h"
#include "engine/EngineTypes.h"

#include <QString>

namespace corvane {

class PasswordVault;
class RecordEngine;
class UserInterface;

// What the password prompt remembers for the whole run: neither Back nor a
// new Next resets it, so wrong entries add up over every prompt of a run.
struct PasswordState {
    // The last expected password a prompt was shown for; a database password
    // equal to it is not asked for again.
    QString RememberedPassword;
    int WrongAttempts = 0;
    // Set when the person gives up the prompt or enters a wrong password the
    // fifth time; Next clears it.
    bool PasswordAborted = false;
};

inline constexpr int MaxWrongPasswordAttempts = 5;

// Asks for a database password of the pair when one is set and has not been
// given in this run. True when access is granted. A correct entry with
// "Save Password" ticked is kept in the vault under pairSection; unticked, a
// saved one is removed. Without a reachable keyring nothing is read or saved.
bool CheckPairPasswords(RecordEngine& engine, EngineHandle primaryHandle, EngineHandle secondaryHandle,
    const DataSetRow& row, const QString& pairSection, PasswordState& state, PasswordVault& vault, UserInterface& ui);

} // namespace corvane
