#pragma once

#include "database/DataSetTable.h"
#include "engine/EngineTypes.h"

#include <QLocale>
#include <QString>

#include <string>

namespace corvane {

class RecordEngine;

// The one-line description of the record in a Details record cell, read from
// the database behind handle: an appointment's date (05-Mar-01) and text, a
// to-do item's text, a phone entry's title and names. Empty when the record
// cannot be read or the cell names no data set.
QString recordSummary(RecordEngine& engine, EngineHandle handle, const std::string& cell, const QLocale& locale);

} // namespace corvane
