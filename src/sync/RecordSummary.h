#pragma once

#include <QLocale>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>

namespace corvane {

// The one-line description of a record of a data set (row 1..3) from its
// fields (field(number): the field's text, empty where the record has none):
// an appointment's date (05-Mar-01) and text, a to-do item's text, a phone
// entry's title and names. Empty when the data set is none of the three.
QString recordSummary(int dataSet, const std::function<std::string(std::int16_t)>& field, const QLocale& locale);

} // namespace corvane
