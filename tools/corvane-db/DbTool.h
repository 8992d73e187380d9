#pragma once

#include "engine/RecordEngine.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTextStream>

namespace corvane {

// The commands of corvane-db: build, fill, inspect and change record
// databases from the command line, and lay out a demo. Messages go to
// standard error; exit codes are 0 for success, 1 for a failure, 2 for bad
// usage.
class DbTool {
public:
    static constexpr int ExitSuccess = 0;
    static constexpr int ExitFailure = 1;
    static constexpr int ExitUsage = 2;

    DbTool();
    // arguments without the program name.
    int run(const QStringList& arguments);

private:
    int create(const QStringList& args);
    int import(const QStringList& args);
    int exportAll(const QStringList& args);
    int get(const QStringList& args);
    int remove(const QStringList& args);
    int dict(const QStringList& args);
    int stamp(const QStringList& args);
    int demo(const QStringList& args);

    int usageError(const QString& message);
    int failure(const QString& message);
    // Opens file (read-only unless writable); on failure tells why and
    // answers false.
    bool openDatabase(const QString& file, bool writable, EngineHandle& handle);
    void printJson(const QJsonObject& object);

    RecordEngine engine_;
    QTextStream out_;
    QTextStream err_;
};

} // namespace corvane
