/*
 * Builds a record's one-line summary: the data set picks which fields to read through the caller's
 * field function, joins them with single spaces, and reformats an appointment's ISO date for the
 * locale.
 */
#include "sync/RecordSummary.h"

#include "engine/RecordLayout.h"

#include <QDate>

namespace corvane {

namespace {

// Appointment dates are stored as yyyy-MM-dd; anything else is shown as it is.
QString mediumDate(const QString& text, const QLocale& locale)
{
    // A text that is not yyyy-MM-dd gives an invalid date, so an empty field comes back empty.
    const QDate date = QDate::fromString(text, Qt::ISODate);
    return date.isValid() ? locale.toString(date, QStringLiteral("dd-MMM-yy")) : text;
}

} // namespace

QString recordSummary(int dataSet, const std::function<std::string(std::int16_t)>& field, const QLocale& locale)
{
    const auto text = [&](std::int16_t number) { return QString::fromStdString(field(number)); };
    const QString blank = QStringLiteral(" ");
    // Any other data set value returns an empty string.
    switch (dataSet) {
    case static_cast<int>(DataSetKind::Appointments):
        return mediumDate(text(1), locale) + blank + text(7);
    case static_cast<int>(DataSetKind::ToDoItems):
        return text(10);
    case static_cast<int>(DataSetKind::TelephoneBook):
        return text(6) + blank + text(1) + blank + text(2);
    default:
        return QString();
    }
}

} // namespace corvane
