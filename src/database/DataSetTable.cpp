#include "database/DataSetTable.h"

namespace corvane {

void DataSetTable::BuildDataSetTable()
{
    rows_ = {{
        {QStringLiteral("~appt.isd"), QStringLiteral("appt.bak"), 6, QStringLiteral("Appointments"), 'A'},
        {QStringLiteral("~todo.isd"), QStringLiteral("todo.bak"), 4, QStringLiteral("ToDo Items"), 'T'},
        {QStringLiteral("~phone.isd"), QStringLiteral("phone.bak"), 4, QStringLiteral("Telephone Book"), 'P'},
    }};
}

} // namespace corvane
