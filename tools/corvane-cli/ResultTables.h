#pragma once

#include "sync/ResultGrids.h"

#include <QString>

#include <ostream>

namespace corvane::cli {

// The Summary grid as a table: one line per row, the label first, then the
// primary and the secondary column. Locations are printed as given (an FTP
// address with its password masked). upToRow: the last grid row printed.
void printSummary(std::ostream& out, const SummaryGrid& summary, const QString& primaryLocation,
    const QString& secondaryLocation, int upToRow);

// The Details rows: primary record, direction, secondary record.
void printDetails(std::ostream& out, const DetailsGrid& details);

} // namespace corvane::cli
