#pragma once

#include "engine/EngineTypes.h"
#include "engine/RecordLayout.h"

#include <optional>
#include <string>

namespace corvane::engine {

// The companion file (".ism") beside a data file (".isd"): a small text that
// names the data set and lists its numbered fields, so that a person or a
// tool can tell what the records hold without opening the database:
//
//   CorvaneLayout 1
//   DataSet 1 appointments
//   Field 1 Date
//   ...
//
// The data file's own meta table stays the authority; the companion must
// agree with it.
class LayoutCompanion {
public:
    // The data file name with ".isd" (any letter case) replaced by ".ism";
    // ".ism" appended when the name has no ".isd" ending.
    static std::string pathFor(const std::string& dataPath);
    // The text of the companion for kind.
    static std::string textFor(DataSetKind kind);

    enum class ReadStatus { Ok, Missing, Unreadable, Malformed };
    struct ReadResult {
        ReadStatus status = ReadStatus::Missing;
        std::optional<DataSetKind> kind;
    };
    static ReadResult read(const std::string& companionPath);

    // Writes the companion as a new file (built beside it, then published);
    // Vmx::AlreadyExists when a file is in the way, Vmx::IoError on failure.
    static EngineResult createFile(const std::string& companionPath, DataSetKind kind);
};

} // namespace corvane::engine
