#include "engine/RecordLayout.h"

namespace corvane {

namespace {

// Stamps are days since 1899-12-30 UTC as text; dates and times are local.
const RecordLayout kAppointments { DataSetKind::Appointments, "appointments", "~appt.isd", 6, 5,
    { { 1, "Date" }, // local date, yyyy-MM-dd
        { 2, "StartTime" }, // local time, HH:mm
        { 3, "EndTime" }, // local time, HH:mm
        { 4, "Location" }, { 5, "Subject" }, // logged when the appointment is deleted by a sync
        { 6, "LastModified" }, // stamp
        { 7, "Text" }, { 8, "Category" }, { 9, "Reminder" } } }; // minutes before the start, empty for none

const RecordLayout kToDoItems { DataSetKind::ToDoItems, "todo", "~todo.isd", 4, 3,
    { { 1, "DueDate" }, // local date, yyyy-MM-dd
        { 2, "Priority" }, // 1 (high) to 3 (low)
        { 3, "Title" }, // logged when the item is deleted by a sync
        { 4, "LastModified" }, // stamp
        { 5, "Status" }, // "Open" or "Done"
        { 6, "Category" }, { 7, "StartDate" }, // local date, yyyy-MM-dd
        { 8, "PercentDone" }, { 9, "Owner" }, { 10, "Text" } } };

const RecordLayout kTelephoneBook { DataSetKind::TelephoneBook, "phone", "~phone.isd", 4, 3,
    { { 1, "FirstName" }, { 2, "LastName" },
        { 3, "FileAs" }, // "Last, First"; logged when the entry is deleted by a sync
        { 4, "LastModified" }, // stamp
        { 5, "Phone" }, { 6, "Title" }, // shown before the names: "Dr.", "Ms."
        { 7, "Mobile" }, { 8, "Email" }, { 9, "Company" }, { 10, "Address" } } };

} // namespace

const FieldDefinition* RecordLayout::field(std::int16_t number) const
{
    for (const auto& f : fields)
        if (f.number == number)
            return &f;
    return nullptr;
}

const FieldDefinition* RecordLayout::field(std::string_view name) const
{
    for (const auto& f : fields)
        if (f.name == name)
            return &f;
    return nullptr;
}

const RecordLayout& layoutOf(DataSetKind kind)
{
    switch (kind) {
    case DataSetKind::Appointments:
        return kAppointments;
    case DataSetKind::ToDoItems:
        return kToDoItems;
    case DataSetKind::TelephoneBook:
        break;
    }
    return kTelephoneBook;
}

const std::vector<const RecordLayout*>& allLayouts()
{
    static const std::vector<const RecordLayout*> layouts { &kAppointments, &kToDoItems, &kTelephoneBook };
    return layouts;
}

const RecordLayout* layoutNamed(std::string_view setName)
{
    for (const auto* layout : allLayouts())
        if (layout->setName == setName)
            return layout;
    return nullptr;
}

} // namespace corvane
