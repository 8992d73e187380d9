#include "sync/RecordSummary.h"

#include "engine/RecordEngine.h"
#include "engine/RecordLayout.h"

#include <QDate>

namespace corvane {

namespace {

QString field(RecordEngine& engine, EngineHandle handle, const RecordData& data, std::int16_t number)
{
    std::string value;
    if (engine.VmxFetchField(handle, std::string(), data, number, "$", value) != Vmx::Ok)
        return QString();
    return QString::fromStdString(value);
}

// Appointment dates are stored as yyyy-MM-dd; anything else is shown as it is.
QString mediumDate(const QString& text, const QLocale& locale)
{
    const QDate date = QDate::fromString(text, Qt::ISODate);
    return date.isValid() ? locale.toString(date, QStringLiteral("dd-MMM-yy")) : text;
}

} // namespace

QString recordSummary(
    RecordEngine& engine, EngineHandle handle, int dataSet, const std::string& key, const QLocale& locale)
{
    if (dataSet < 1 || dataSet > DataSetTable::RowCount)
        return QString();
    std::string searchKey = key;
    std::string recordKey;
    RecordData data;
    if (engine.VmxGet(handle, 0, Vmx::GetEqual, searchKey, std::string(), recordKey, data) != Vmx::Ok)
        return QString();
    const QString blank = QStringLiteral(" ");
    switch (static_cast<DataSetKind>(dataSet)) {
    case DataSetKind::Appointments:
        return mediumDate(field(engine, handle, data, 1), locale) + blank + field(engine, handle, data, 7);
    case DataSetKind::ToDoItems:
        return field(engine, handle, data, 10);
    case DataSetKind::TelephoneBook:
        break;
    }
    return field(engine, handle, data, 6) + blank + field(engine, handle, data, 1) + blank
        + field(engine, handle, data, 2);
}

} // namespace corvane
