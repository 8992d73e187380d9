/*
 * Compares the encoded base, primary and secondary versions of a record field by field and builds
 * the merged record from that comparison. compareFields decodes the three versions and gives each
 * field number an outcome. judgeMerge reduces those outcomes to a verdict, and mergedValue picks
 * each field's value, with a person's choice or the preferred side settling conflicts.
 * mergeDirection checks whether the merge equals one side, so a plain copy will do, and
 * mergedRecord encodes the result with the new stamp. prepareMerges runs this over the Details
 * rows in conflict, moves each row between counts, and links it to its RecordMerge in
 * details.merges.
 */
#include "sync/FieldMerge.h"

#include "engine/RecordCodec.h"

#include <algorithm>

namespace corvane {

namespace {

using engine::RecordCodec;
using Fields = std::vector<RecordCodec::Field>;

// The binary search needs the fields sorted by number. A field that is absent yields an empty
// value, so an absent field and an empty one compare equal.
std::string_view valueOf(const Fields& fields, std::int16_t number)
{
    const auto it = std::lower_bound(fields.begin(), fields.end(), number,
        [](const RecordCodec::Field& field, std::int16_t n) { return field.number < n; });
    return it != fields.end() && it->number == number ? it->value : std::string_view();
}

// Every field number the versions hold, ascending, each once.
std::vector<std::int16_t> fieldNumbers(const std::vector<const Fields*>& versions)
{
    std::vector<std::int16_t> numbers;
    for (const Fields* fields : versions)
        for (const RecordCodec::Field& field : *fields)
            numbers.push_back(field.number);
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

// For example, base "a", primary "a" and secondary "b" give Secondary: only the secondary changed,
// so its value wins. Without a base, sides that differ are a Conflict and equal ones are Agreed.
FieldOutcome outcomeOf(
    const std::optional<std::string_view>& base, std::string_view primary, std::string_view secondary)
{
    if (primary == secondary)
        return base && *base == primary ? FieldOutcome::Unchanged : FieldOutcome::Agreed;
    if (!base)
        return FieldOutcome::Conflict;
    if (*base == primary)
        return FieldOutcome::Secondary;
    if (*base == secondary)
        return FieldOutcome::Primary;
    return FieldOutcome::Conflict;
}

// The count a row of this direction was counted in.
std::int32_t& countOf(AnalysisCounts& counts, Direction direction)
{
    // Delete, Ignore and Applied rows fall through to IdenticalCount, the count an Ignore row of
    // equal stamps was counted in.
    switch (direction) {
    case Direction::ToSecondary:
        return counts.NewerInPrimaryCount;
    case Direction::ToPrimary:
        return counts.NewerInSecondaryCount;
    case Direction::Merge:
        return counts.MergedCount;
    case Direction::Delete:
    case Direction::Ignore:
    case Direction::Applied:
        break;
    }
    return counts.IdenticalCount;
}

} // namespace

std::optional<std::vector<FieldComparison>> compareFields(const std::optional<std::string_view>& base,
    std::string_view primary, std::string_view secondary, std::int16_t stampField)
{
    // A missing base decodes as no fields, so it adds no field numbers and every field's base
    // stays unset, which outcomeOf treats as no base.
    const std::optional<Fields> baseFields = base ? RecordCodec::decode(*base) : Fields {};
    const std::optional<Fields> primaryFields = RecordCodec::decode(primary);
    const std::optional<Fields> secondaryFields = RecordCodec::decode(secondary);
    if (!baseFields || !primaryFields || !secondaryFields)
        return std::nullopt;
    std::vector<FieldComparison> fields;
    for (const std::int16_t number : fieldNumbers({ &*baseFields, &*primaryFields, &*secondaryFields })) {
        FieldComparison field;
        field.number = number;
        if (base)
            field.base = std::string(valueOf(*baseFields, number));
        field.primary = std::string(valueOf(*primaryFields, number));
        field.secondary = std::string(valueOf(*secondaryFields, number));
        // The stamp field is never judged by value, so stamps that differ never make a conflict.
        field.outcome = number == stampField
            ? FieldOutcome::Stamp
            : outcomeOf(field.base ? std::optional<std::string_view>(*field.base) : std::nullopt, field.primary,
                field.secondary);
        fields.push_back(std::move(field));
    }
    return fields;
}

std::optional<std::vector<FieldComparison>> compareFields(const RecordMerge& merge)
{
    return compareFields(merge.base, merge.primary, merge.secondary, merge.stampField);
}

MergeVerdict judgeMerge(const std::vector<FieldComparison>& fields)
{
    bool changed = false;
    for (const FieldComparison& field : fields) {
        if (field.outcome == FieldOutcome::Conflict)
            return MergeVerdict::FieldConflicts;
        // Only non-stamp fields whose sides differ count as a change. Unchanged and Agreed fields
        // have equal sides, so only Primary or Secondary outcomes lead to Merges.
        changed = changed || (field.outcome != FieldOutcome::Stamp && field.primary != field.secondary);
    }
    return changed ? MergeVerdict::Merges : MergeVerdict::SameContent;
}

// The first choice recorded for the field wins. A field with no choice takes the merge's preferred
// side.
RecordSide chosenSide(const RecordMerge& merge, std::int16_t field)
{
    for (const FieldChoice& choice : merge.choices)
        if (choice.field == field)
            return choice.side;
    return merge.preferred;
}

const std::string& mergedValue(const FieldComparison& field, const RecordMerge& merge)
{
    switch (field.outcome) {
    case FieldOutcome::Secondary:
        return field.secondary;
    case FieldOutcome::Conflict:
        return chosenSide(merge, field.number) == RecordSide::Primary ? field.primary : field.secondary;
    case FieldOutcome::Unchanged:
    case FieldOutcome::Primary:
    case FieldOutcome::Agreed:
    case FieldOutcome::Stamp:
        break;
    }
    // Unchanged, Agreed and Primary outcomes all hold the wanted value on the primary side. For
    // the stamp field this value is replaced in mergedRecord.
    return field.primary;
}

Direction mergeDirection(const RecordMerge& merge)
{
    const std::optional<std::vector<FieldComparison>> fields = compareFields(merge);
    // Undecodable versions also make mergedRecord fail, so such a row is counted as failed when it
    // is applied.
    if (!fields)
        return Direction::Merge; // never applied: the merge itself fails
    bool primaryContent = true;
    bool secondaryContent = true;
    for (const FieldComparison& field : *fields) {
        if (field.outcome == FieldOutcome::Stamp)
            continue;
        const std::string& value = mergedValue(field, merge);
        primaryContent = primaryContent && value == field.primary;
        secondaryContent = secondaryContent && value == field.secondary;
    }
    // Primary is tested first, so content equal to both sides gives ToSecondary.
    if (primaryContent)
        return Direction::ToSecondary;
    return secondaryContent ? Direction::ToPrimary : Direction::Merge;
}

std::optional<std::string> mergedRecord(const RecordMerge& merge, const std::string& stamp)
{
    const std::optional<std::vector<FieldComparison>> fields = compareFields(merge);
    if (!fields)
        return std::nullopt;
    std::vector<RecordCodec::Field> merged;
    for (const FieldComparison& field : *fields)
        merged.push_back(RecordCodec::Field {
            field.number, field.outcome == FieldOutcome::Stamp ? std::string_view(stamp) : mergedValue(field, merge) });
    // A record whose stamp field was empty on every side gets one too.
    if (std::none_of(fields->begin(), fields->end(),
            [](const FieldComparison& f) { return f.outcome == FieldOutcome::Stamp; })) {
        // The fields come in ascending number order from fieldNumbers, so inserting at lower_bound
        // keeps the encoded fields sorted.
        const auto at = std::lower_bound(merged.begin(), merged.end(), merge.stampField,
            [](const RecordCodec::Field& field, std::int16_t n) { return field.number < n; });
        merged.insert(at, RecordCodec::Field { merge.stampField, stamp });
    }
    return RecordCodec::encode(merged);
}

void prepareMerges(DetailsGrid& details, AnalysisCounts& counts, const MergeSource& source)
{
    details.merges.clear();
    for (DetailsRow& row : details.rows) {
        if (row.conflict == Conflict::None)
            continue;
        std::optional<RecordMerge> merge = source(row);
        const std::optional<std::vector<FieldComparison>> fields = merge ? compareFields(*merge) : std::nullopt;
        // Rows without a base version or with undecodable versions keep their whole-record
        // recommendation, are not counted again, and get no merge index.
        if (!fields || !merge->base)
            continue; // whole-record: the stamp's recommendation stands
        // The row leaves the count of its old direction before its direction may change, and is
        // added to the count of its new direction below.
        --countOf(counts, row.direction);
        const MergeVerdict verdict = judgeMerge(*fields);
        // Only a BothChanged row takes the merged direction. Other conflicts, such as equal stamps
        // with different contents, keep their direction until a person chooses.
        if (verdict == MergeVerdict::FieldConflicts) {
            // Two versions with one stamp have no newer one: left as they
            // are unless a person chooses.
            if (row.conflict == Conflict::BothChanged)
                row.direction = mergeDirection(*merge);
            row.conflict = Conflict::SameField;
        } else {
            // Both sides' content equal: the stamp's copy stands.
            if (verdict != MergeVerdict::SameContent)
                row.direction = mergeDirection(*merge);
            row.conflict = Conflict::None;
        }
        ++countOf(counts, row.direction);
        // row.merge indexes details.merges; applySyncRows reads it back and treats an index out of
        // range as a failed merge.
        row.merge = static_cast<std::int32_t>(details.merges.size());
        details.merges.push_back(std::move(*merge));
    }
}

} // namespace corvane
