#pragma once

#include "engine/RecordLayout.h"
#include "settings/PasswordVault.h"

#include <QString>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace corvane::uitest {

// One record to put into a test database: its key, its last-modified stamp
// (days since 1899-12-30 UTC, as text) and any other fields by number.
struct TestRecord {
    std::string key;
    std::string lastModified;
    std::map<std::int16_t, std::string> fields;
};

// A database of the data set's kind in folder (its .isd and .ism files),
// holding the records, with an access password when one is given.
void makeDatabase(
    const QString& folder, DataSetKind kind, const std::vector<TestRecord>& records, const std::string& password = {});
// Writes or replaces one record of an existing database, as the
// personal-information manager does between two runs.
void putRecord(const QString& folder, DataSetKind kind, const TestRecord& record);
// Every record of a database: key -> last-modified stamp.
std::map<std::string, std::string> stampsIn(const QString& folder, DataSetKind kind);
// A dictionary entry of a database, or nothing.
std::optional<std::string> dictionaryEntry(const QString& folder, DataSetKind kind, const std::string& name);

// Saved passwords kept in memory: a keyring that is always there.
class MemoryPasswordVault : public PasswordVault {
public:
    bool available() const override
    {
        ++calls;
        return reachable;
    }
    std::optional<QString> read(const QString& pairSection) const override;
    bool write(const QString& pairSection, const QString& password) override;
    // Some entry holds exactly this password.
    bool holds(const QString& password) const;

    // False plays a desktop without a keyring.
    bool reachable = true;
    // Every call counts: a desktop keyring may answer any of them with a prompt.
    mutable int calls = 0;

private:
    std::map<QString, QString> saved_;
};

} // namespace corvane::uitest
