#include "app/RecordComparison.h"

#include "engine/RecordLayout.h"

namespace corvane {

namespace {

RecordComparison named(int dataSet, std::optional<std::vector<FieldComparison>> fields, bool hasBase)
{
    RecordComparison comparison;
    comparison.hasBase = hasBase;
    if (!fields)
        return comparison;
    for (FieldComparison& field : *fields) {
        ComparedField shown;
        shown.name = fieldName(dataSet, field.number);
        shown.field = std::move(field);
        comparison.fields.push_back(std::move(shown));
    }
    return comparison;
}

std::int16_t stampFieldOf(int dataSet)
{
    return dataSet >= 1 && dataSet <= 3 ? layoutOf(static_cast<DataSetKind>(dataSet)).lastModifiedField : 0;
}

} // namespace

std::vector<const ComparedField*> RecordComparison::changed() const
{
    std::vector<const ComparedField*> list;
    for (const ComparedField& field : fields)
        if (field.field.outcome != FieldOutcome::Unchanged && field.field.outcome != FieldOutcome::Stamp)
            list.push_back(&field);
    return list;
}

QString fieldName(int dataSet, std::int16_t number)
{
    const FieldDefinition* field
        = dataSet >= 1 && dataSet <= 3 ? layoutOf(static_cast<DataSetKind>(dataSet)).field(number) : nullptr;
    return field ? QString::fromLatin1(field->name.data(), static_cast<qsizetype>(field->name.size()))
                 : QString::number(number);
}

RecordComparison compareMerge(int dataSet, const RecordMerge& merge, bool merges)
{
    RecordComparison comparison = named(dataSet, compareFields(merge), merge.base.has_value());
    comparison.merges = merges;
    if (merges)
        for (ComparedField& shown : comparison.fields)
            shown.merged
                = shown.field.outcome == FieldOutcome::Stamp ? merge.writtenStamp : mergedValue(shown.field, merge);
    return comparison;
}

RecordComparison compareVersions(int dataSet, const std::string& primary, const std::string& secondary)
{
    return named(dataSet, compareFields(std::nullopt, primary, secondary, stampFieldOf(dataSet)), false);
}

} // namespace corvane
