#pragma once

#include "database/DataSetTable.h"
#include "engine/EngineTypes.h"

#include <QLocale>
#include <QString>

#include <string>

namespace corvane {

class RecordEngine;

// The one-line description of the record under key in a data set (row 1..3),
// read from the database behind handle: an appointment's date (05-Mar-01) and
// text, a to-do item's text, a phone entry's title and names. Empty when the
// record cannot be read or the data set is none of the three.
QString recordSummary(
    RecordEngine& engine, EngineHandle handle, int dataSet, const std::string& key, const QLocale& locale);

} // namespace corvane
