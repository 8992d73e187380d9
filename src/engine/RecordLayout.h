#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace corvane {

// The three kinds of database the manager keeps. The numbers are the
// data-set numbers used everywhere (rows of the data-set table).
enum class DataSetKind : std::int16_t { Appointments = 1, ToDoItems = 2, TelephoneBook = 3 };

struct FieldDefinition {
    std::int16_t number;
    std::string_view name;
};

// The record layout of one data set: which numbered fields a record has and
// what they mean. A database's companion (.ism) file records its layout.
struct RecordLayout {
    DataSetKind kind;
    std::string_view setName; // "appointments", "todo", "phone": the name tools use
    std::string_view dataFile; // "~appt.isd", ...
    std::int16_t lastModifiedField;
    std::int16_t deletionLogField;
    std::vector<FieldDefinition> fields;

    const FieldDefinition* field(std::int16_t number) const;
    const FieldDefinition* field(std::string_view name) const;
};

const RecordLayout& layoutOf(DataSetKind kind);
// nullptr for an unknown name.
const RecordLayout* layoutNamed(std::string_view setName);
const std::vector<const RecordLayout*>& allLayouts();

} // namespace corvane
