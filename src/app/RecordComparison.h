#pragma once

#include "sync/FieldMerge.h"
#include "sync/ResultGrids.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace corvane {

// One field of a Details row's record, as the comparison pane and
// corvane-cli show it.
struct ComparedField {
    QString name; // the data set's name for the field, or its number
    FieldComparison field;
    // What Synchronize writes where the row merges: the merged value; for
    // the stamp field, the moment of the sync (empty until it is known).
    // nullopt where the row does not merge.
    std::optional<std::string> merged;
};

// A Details row's record field by field: both sides' versions (empty where
// a side lacks the record), the base where the pair's state kept it, and
// what a merge gives.
struct RecordComparison {
    bool hasBase = false;
    bool merges = false; // the row's direction is "MERGE"
    std::vector<ComparedField> fields;

    // The fields a merge takes from one side or both, and those changed
    // differently on both sides.
    std::vector<const ComparedField*> changed() const;
};

// The data set's name for a field ("Subject"), or its number where it
// gives none.
QString fieldName(int dataSet, std::int16_t number);

// Compares the versions of a row's merge; merges tells whether the row's
// direction is "MERGE". Empty fields when a version is no well-formed record.
RecordComparison compareMerge(int dataSet, const RecordMerge& merge, bool merges);

// Compares two versions without a base (either may be empty: no record).
RecordComparison compareVersions(int dataSet, const std::string& primary, const std::string& secondary);

} // namespace corvane
