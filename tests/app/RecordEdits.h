#pragma once

// Changes to one record of a database file made directly, as the
// personal-information manager would between two runs of Corvane.

#include "database/TestRecordFiles.h"
#include "engine/RecordCodec.h"
#include "engine/RecordEngine.h"
#include "engine/RecordLayout.h"

#include <gtest/gtest.h>

#include <QString>

#include <initializer_list>
#include <map>
#include <set>
#include <string>

namespace corvane::test {

// Writes or replaces appointment key with this stamp and text.
inline void putAppointment(const QString& file, const std::string& key, double stamp, const std::string& text)
{
    RecordEngine direct;
    EngineHandle handle = 0;
    ASSERT_EQ(direct.VmxOpen(file.toStdString(), 0, Vmx::OpenReadWrite, handle), Vmx::Ok);
    const RecordLayout& layout = layoutOf(DataSetKind::Appointments);
    RecordData data;
    RecordEngine::VmxStoreField(data, layout.lastModifiedField, stampOf(stamp));
    RecordEngine::VmxStoreField(data, layout.deletionLogField, "Logged " + key);
    RecordEngine::VmxStoreField(data, 7, text);
    ASSERT_EQ(direct.VmxPut(handle, key, data, Vmx::PutAddOrReplace), Vmx::Ok);
    direct.VmxClose(handle);
}

// Replaces appointment key by one with this stamp and exactly these other
// fields (an empty value is a field the record lacks).
inline void putAppointmentFields(
    const QString& file, const std::string& key, double stamp, const std::map<int, std::string>& fields)
{
    RecordEngine direct;
    EngineHandle handle = 0;
    ASSERT_EQ(direct.VmxOpen(file.toStdString(), 0, Vmx::OpenReadWrite, handle), Vmx::Ok) << file.toStdString();
    RecordData data;
    RecordEngine::VmxStoreField(data, layoutOf(DataSetKind::Appointments).lastModifiedField, stampOf(stamp));
    for (const auto& [number, value] : fields)
        RecordEngine::VmxStoreField(data, static_cast<std::int16_t>(number), value);
    ASSERT_EQ(direct.VmxPut(handle, key, data, Vmx::PutAddOrReplace), Vmx::Ok);
    direct.VmxClose(handle);
}

// Writes or replaces record key of a database of this kind: its stamp and,
// when given, a text in its deletion-log field.
inline void putRecord(
    const QString& file, DataSetKind kind, const std::string& key, double stamp, const std::string& text = {})
{
    RecordEngine direct;
    EngineHandle handle = 0;
    ASSERT_EQ(direct.VmxOpen(file.toStdString(), 0, Vmx::OpenReadWrite, handle), Vmx::Ok) << file.toStdString();
    const RecordLayout& layout = layoutOf(kind);
    RecordData data;
    RecordEngine::VmxStoreField(data, layout.lastModifiedField, stampOf(stamp));
    if (!text.empty())
        RecordEngine::VmxStoreField(data, layout.deletionLogField, text);
    ASSERT_EQ(direct.VmxPut(handle, key, data, Vmx::PutAddOrReplace), Vmx::Ok);
    direct.VmxClose(handle);
}

// Deletes these records of any data set's database.
inline void deleteRecords(const QString& file, std::initializer_list<std::string> keys)
{
    RecordEngine direct;
    EngineHandle handle = 0;
    ASSERT_EQ(direct.VmxOpen(file.toStdString(), 0, Vmx::OpenReadWrite, handle), Vmx::Ok) << file.toStdString();
    for (const std::string& key : keys)
        ASSERT_EQ(direct.VmxDelete(handle, key), Vmx::Ok) << key;
    direct.VmxClose(handle);
}

inline void deleteAppointment(const QString& file, const std::string& key)
{
    deleteRecords(file, { key });
}

// An appointment's fields besides its stamp, by number: 1 date, 4 location,
// 5 subject, 7 text.
using Fields = std::map<int, std::string>;
inline constexpr int AppointmentStampField = 6;
inline const Fields BaseAppointment { { 1, "2026-12-01" }, { 4, "Room 1" }, { 5, "Review" }, { 7, "Agenda" } };

// fields with changes made: an empty value removes the field.
inline Fields with(Fields fields, const Fields& changes)
{
    for (const auto& [number, value] : changes) {
        if (value.empty())
            fields.erase(number);
        else
            fields[number] = value;
    }
    return fields;
}

// An appointment's fields, its stamp left out.
inline Fields fieldsOf(const RecordData& data)
{
    Fields fields;
    for (const auto& field : engine::RecordCodec::decode(data).value_or(std::vector<engine::RecordCodec::Field> {}))
        if (field.number != AppointmentStampField)
            fields[field.number] = std::string(field.value);
    return fields;
}

// The keys of the appointments in folder's live file.
inline std::set<std::string> appointmentKeys(const QString& folder)
{
    std::set<std::string> keys;
    for (const auto& [key, stamp] : readStamps(folder + "~appt.isd", DataSetKind::Appointments))
        keys.insert(key);
    return keys;
}

} // namespace corvane::test
