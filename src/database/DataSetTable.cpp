/*
 * Fills the three fixed data-set rows and maps a type letter to its row number.
 */
#include "database/DataSetTable.h"

namespace corvane {

void DataSetTable::BuildDataSetTable()
{
    const auto fixed = [](const char* primaryFile, const char* backupFile, std::int16_t lastModField,
                           const char* caption, char typeCode) {
        DataSetRow row;
        row.PrimaryFile = QString::fromLatin1(primaryFile);
        row.BackupFile = QString::fromLatin1(backupFile);
        row.LastModField = lastModField;
        row.Caption = QString::fromLatin1(caption);
        row.TypeCode = typeCode;
        return row;
    };
    // Assigning fresh rows resets every count, handle, LastSync and SecondaryIsTemp to its
    // default. Row i takes TypeCodes[i - 1].
    rows_ = { fixed("~appt.isd", "appt.bak", 6, "Appointments", TypeCodes[0]),
        fixed("~todo.isd", "todo.bak", 4, "ToDo Items", TypeCodes[1]),
        fixed("~phone.isd", "phone.bak", 4, "Telephone Book", TypeCodes[2]) };
}

int DataSetTable::rowOfTypeCode(char typeCode)
{
    // Index plus one, because rows count from 1.
    for (std::size_t i = 0; i < TypeCodes.size(); ++i)
        if (TypeCodes[i] == typeCode)
            return static_cast<int>(i) + 1;
    return 0;
}

} // namespace corvane
