/*
 * Converts between a record's data-set row plus key and its one-string name, using the table's
 * type letters.
 */
#include "database/RecordCellText.h"

#include "database/DataSetTable.h"

namespace corvane {

std::string recordCellText(int dataSet, std::string_view key)
{
    std::string text;
    text.reserve(key.size() + 1);
    if (dataSet >= 1 && dataSet <= DataSetTable::RowCount)
        text += DataSetTable::TypeCodes.at(static_cast<std::size_t>(dataSet - 1));
    text += key;
    return text;
}

std::optional<RecordCell> readRecordCell(std::string_view text)
{
    const int dataSet = text.empty() ? 0 : DataSetTable::rowOfTypeCode(text.front());
    if (dataSet == 0)
        return std::nullopt;
    // The letter is dropped by position: "A1234" gives row 1 and key "1234".
    return RecordCell { dataSet, std::string(text.substr(1)) };
}

} // namespace corvane
