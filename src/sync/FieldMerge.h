#pragma once

#include "sync/Analysis.h"
#include "sync/ResultGrids.h"

#include <functional>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// What a three-way comparison found for one field of a record changed on
// both sides since the pair's last sync.
enum class FieldOutcome : std::uint8_t {
    Unchanged, // both sides hold the base's value
    Primary, // changed in the primary only: the merge takes its value
    Secondary, // changed in the secondary only: the merge takes its value
    Agreed, // changed on both sides to the same value
    Conflict, // changed on both sides to different values: a person's choice
    Stamp, // the last-modified stamp: a merge writes the moment of the sync
};

// One field in the three versions of a record. An empty text is a field the
// record lacks (the record codec stores no empty field).
struct FieldComparison {
    std::int16_t number = 0;
    std::optional<std::string> base; // nullopt: no base version is known
    std::string primary;
    std::string secondary;
    FieldOutcome outcome = FieldOutcome::Unchanged;
};

// Every field any of the three versions holds, in field order, compared
// with the base; stampField is told apart. Without a base (nullopt) every
// field that differs between the sides is a conflict. nullopt when one of
// the versions is no well-formed record.
std::optional<std::vector<FieldComparison>> compareFields(const std::optional<std::string_view>& base,
    std::string_view primary, std::string_view secondary, std::int16_t stampField);

// The comparison of a merge's three versions.
std::optional<std::vector<FieldComparison>> compareFields(const RecordMerge& merge);

// What a record changed on both sides needs, judged from its comparison.
enum class MergeVerdict : std::uint8_t {
    SameContent, // the sides differ in their stamps only: either copy will do
    Merges, // every change is in one side or alike in both: the merge decides
    FieldConflicts, // a field changed differently on both sides
};
MergeVerdict judgeMerge(const std::vector<FieldComparison>& fields);

// The merged record: every field as its outcome says, a conflicting field
// from the side merge.choices names for it (merge.preferred where it names
// none), and the stamp field set to stamp. nullopt when a version is no
// well-formed record.
std::optional<std::string> mergedRecord(const RecordMerge& merge, const std::string& stamp);

// The direction that writes merge's result: "--->" or "<---" where it is
// one side's content (a copy keeps that side's stamp), "MERGE" otherwise.
Direction mergeDirection(const RecordMerge& merge);

// The value the merge gives one field of the comparison.
const std::string& mergedValue(const FieldComparison& field, const RecordMerge& merge);

// The side whose value a conflicting field takes.
RecordSide chosenSide(const RecordMerge& merge, std::int16_t field);

// What merging a conflicting Details row needs: its three versions as the
// analysis read them; nullopt where the record has no base version or its
// versions cannot be read (the row stays a whole-record conflict).
using MergeSource = std::function<std::optional<RecordMerge>(const DetailsRow& row)>;

// Compares each conflicting row's record with its base field by field, and
// moves its count with its new direction: edits of different fields merge,
// a merge that gives one side's content is a copy of it, the same edit on
// both sides is no conflict, and only a field changed differently on both
// sides stays one. Every row with a base gets its merge (DetailsRow::merge).
void prepareMerges(DetailsGrid& details, AnalysisCounts& counts, const MergeSource& source);

} // namespace corvane
