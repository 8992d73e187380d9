#pragma once

// Changes to one record of a database file made directly, as the
// personal-information manager would between two runs of Corvane.

#include "database/TestRecordFiles.h"
#include "engine/RecordEngine.h"
#include "engine/RecordLayout.h"

#include <gtest/gtest.h>

#include <QString>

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

inline void deleteAppointment(const QString& file, const std::string& key)
{
    RecordEngine direct;
    EngineHandle handle = 0;
    ASSERT_EQ(direct.VmxOpen(file.toStdString(), 0, Vmx::OpenReadWrite, handle), Vmx::Ok);
    ASSERT_EQ(direct.VmxDelete(handle, key), Vmx::Ok);
    direct.VmxClose(handle);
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
