#pragma once

#include "engine/EngineTypes.h"

#include <QString>

#include <array>
#include <cstdint>

namespace corvane {

// One data set: its fixed description and what opening its pair found.
struct DataSetRow {
    QString PrimaryFile; // "~appt.isd": the file name in every folder
    QString BackupFile; // "appt.bak": its backup in a backup folder or FTP directory
    std::int16_t LastModField = 0; // field number of the last-modified stamp
    QString Caption; // "Appointments": display name, settings and .sync key
    char TypeCode = 0; // 'A', 'T', 'P': begins the database's identity and the record's cell text
    std::int32_t PrimaryCount = 0;
    std::int32_t SecondaryCount = 0;
    QString LastSync; // the pair's last-sync stamp text, "0" when never synchronised
    EngineHandle PrimaryHandle = 0;
    EngineHandle SecondaryHandle = 0;
    bool SecondaryIsTemp = false; // the secondary is a temporary copy made from a backup file
};

// The three data sets, rows 1 to 3; the row number is the data set's number
// everywhere. Rebuilt from the fixed values at start-up and by every Next.
class DataSetTable {
public:
    static constexpr int RowCount = 3;
    // The type letters of rows 1..3, fixed.
    static constexpr std::array<char, RowCount> TypeCodes { 'A', 'T', 'P' };

    // The row (1..3) whose type letter this is; 0 for none.
    static int rowOfTypeCode(char typeCode);

    DataSetTable() { BuildDataSetTable(); }
    void BuildDataSetTable();

    // row 1..3
    DataSetRow& row(int row) { return rows_.at(static_cast<std::size_t>(row - 1)); }
    const DataSetRow& row(int row) const { return rows_.at(static_cast<std::size_t>(row - 1)); }

private:
    std::array<DataSetRow, RowCount> rows_;
};

} // namespace corvane
