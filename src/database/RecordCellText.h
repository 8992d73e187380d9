#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// How one record is named as text: its data set's type letter followed by
// its key ("A1234"). The scan names records so, the record state stores the
// names, and the Details grid, corvane-cli's tables and its JSON show them;
// everywhere else the data set and the key are held apart.

// A record's data set (row 1..3) and key.
struct RecordCell {
    int dataSet = 0;
    std::string key;
    bool operator==(const RecordCell&) const = default;
};

// "A1234" for data set 1 and key "1234"; a data set outside 1..3 gives the
// key alone.
std::string recordCellText(int dataSet, std::string_view key);

// The data set and key of a record's text; nullopt for a text that names no
// data set (empty, or an unknown type letter).
std::optional<RecordCell> readRecordCell(std::string_view text);

} // namespace corvane
