#pragma once

#include "engine/RecordEngine.h"
#include "support/IsolatedTest.h"

#include <sqlite3.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace corvane::test {

// A test with its own folder and a record engine, and helpers that build
// records and look at data files from outside the engine.
class EngineTest : public IsolatedTest {
protected:
    RecordEngine engine;

    std::string file(const QString& name = QStringLiteral("~appt.isd")) const { return path(name).toStdString(); }

    // A new database of kind at name, opened in mode.
    EngineHandle createAndOpen(const std::string& dataPath, DataSetKind kind = DataSetKind::Appointments,
        std::int16_t mode = Vmx::OpenReadWrite);

    struct Scan {
        std::vector<std::string> keys;
        std::vector<RecordData> data;
        EngineResult end = Vmx::Ok; // the result that ended the walk
    };
    // VmxBOF, then VmxGet in next-record mode until a non-zero result.
    Scan scanAll(RecordEngine& on, EngineHandle handle);
    Scan scanAll(EngineHandle handle) { return scanAll(engine, handle); }

    std::string fieldOf(EngineHandle handle, const RecordData& data, std::int16_t number);
};

RecordData record(std::initializer_list<std::pair<std::int16_t, std::string>> fields);
// Field 7 holds text, field 6 a stamp: an appointment in brief.
RecordData appointment(const std::string& text, const std::string& stamp = "45000.5");

// Raw SQLite on a data file, bypassing the engine.
int rawExec(const std::string& dataPath, const std::string& sql);
long long rawCount(const std::string& dataPath, const std::string& table);
QByteArray readBytes(const std::string& anyPath);

// Holds a raw SQLite connection open for the duration of a test step.
class RawConnection {
public:
    explicit RawConnection(const std::string& dataPath);
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;
    int exec(const std::string& sql);

private:
    sqlite3* db_ = nullptr;
};

} // namespace corvane::test
