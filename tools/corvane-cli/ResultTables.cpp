/*
 * Prints the Summary and Details grids as plain-text tables of three columns. Each function builds
 * a vector of three-cell lines, header first, and hands it to printTable. printTable sizes each
 * column to its longest cell, counted in characters, and pads the first two columns to that width.
 */
#include "ResultTables.h"

#include "app/LocationText.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace corvane::cli {

namespace {

using Line = std::array<std::string, 3>;

// Characters, not bytes, so names with accents line up.
std::size_t displayLength(const std::string& text)
{
    // QString's size counts UTF-16 units, so an accented letter counts as one, where its UTF-8
    // bytes would count as two.
    return static_cast<std::size_t>(QString::fromStdString(text).size());
}

void printTable(std::ostream& out, const std::vector<Line>& lines)
{
    // A first pass finds each column's widest cell; a second pass pads the cells to it.
    std::array<std::size_t, 3> widths {};
    for (const Line& line : lines)
        for (std::size_t c = 0; c < 3; ++c)
            widths[c] = std::max(widths[c], displayLength(line[c]));
    for (const Line& line : lines) {
        std::string text;
        for (std::size_t c = 0; c < 3; ++c) {
            std::string cell = line[c];
            if (c < 2)
                cell.append(widths[c] - displayLength(cell) + 2, ' ');
            text += cell;
        }
        // Drops the spaces left when the last cells are empty.
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        out << text << '\n';
    }
}

} // namespace

void printSummary(std::ostream& out, const SummaryGrid& summary, const QString& primaryLocation,
    const QString& secondaryLocation, int upToRow)
{
    std::vector<Line> lines;
    lines.push_back(Line {
        "", summary.cell(SummaryGrid::Header, 0).toStdString(), summary.cell(SummaryGrid::Header, 2).toStdString() });
    // The label comes from column 1 of the Location row, but the locations come from the
    // arguments, not from the grid.
    lines.push_back(Line { summary.cell(SummaryGrid::Location, 1).toStdString(),
        maskFtpPassword(primaryLocation).toStdString(), maskFtpPassword(secondaryLocation).toStdString() });
    // The rows run from TotalCount through upToRow and never past RowCount. An upToRow below
    // TotalCount prints only the header and location lines.
    for (int row = SummaryGrid::TotalCount; row <= upToRow && row < SummaryGrid::RowCount; ++row)
        lines.push_back(Line { summary.cell(row, 1).toStdString(), summary.cell(row, 0).toStdString(),
            summary.cell(row, 2).toStdString() });
    printTable(out, lines);
}

void printDetails(std::ostream& out, const DetailsGrid& details)
{
    std::vector<Line> lines;
    lines.reserve(details.rows.size() + 1);
    lines.push_back(Line { DetailsGrid::Captions[0], DetailsGrid::Captions[1], DetailsGrid::Captions[2] });
    for (const DetailsRow& row : details.rows)
        lines.push_back(Line { recordCellText(row, RecordSide::Primary), directionText(row.direction),
            recordCellText(row, RecordSide::Secondary) });
    printTable(out, lines);
}

} // namespace corvane::cli
