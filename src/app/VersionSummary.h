#pragma once

#include <QString>

#include <optional>
#include <string>

namespace corvane {

// The one-line description of a stored version of a record of data set
// dataSet (row 1..3), as the grid's status line gives it (an appointment's
// date and text, a to-do item's text, a phone entry's title and names);
// "(none)" where there is no version, such as before a record was created.
QString versionSummary(int dataSet, const std::optional<std::string>& data);

} // namespace corvane
