#pragma once

#include "engine/RecordEngine.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace corvane::bench {

// A step that must work for the figures to mean anything: the program stops
// with the step's name otherwise.
inline void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "%s: %s failed\n", program_invocation_short_name, what);
        std::exit(1);
    }
}

// Record keys of equal length, so key order is number order.
inline std::string keyOf(int i)
{
    return std::to_string(1'000'000 + i);
}

// An appointment of 100-200 bytes in eight fields, stamped in 2023 (days
// since 1899-12-30, UTC); version 1 is a later edit of version 0.
inline RecordData appointmentOf(int i, int version)
{
    static const char* const subjects[] = { "Team meeting", "Dentist", "Project review", "Lunch with Anna Berg",
        "Quarterly report review", "Workshop with Northwind Traders", "Call Hugo Jensen", "Car service" };
    static const char* const locations[]
        = { "Office, room 2.14", "Conference room B", "Video call", "Client site", "Home" };
    static const char* const texts[] = { "Bring the printed agenda.", "Prepare the figures for Q2.",
        "Confirm by phone the day before.", "Follow up on last month's open points with the whole team." };
    RecordData data;
    char date[16];
    std::snprintf(date, sizeof date, "2024-%02d-%02d", 1 + i % 12, 1 + i % 28);
    char stamp[24];
    std::snprintf(stamp, sizeof stamp, "%.7f", 45000.0 + i / 1000.0 + version * 0.25);
    RecordEngine::VmxStoreField(data, 1, date);
    RecordEngine::VmxStoreField(data, 2, i % 2 ? "09:30" : "14:00");
    RecordEngine::VmxStoreField(data, 3, i % 2 ? "10:30" : "15:30");
    RecordEngine::VmxStoreField(data, 4, locations[i % 5]);
    RecordEngine::VmxStoreField(data, 5, subjects[(i + version) % 8]);
    RecordEngine::VmxStoreField(data, 6, stamp);
    RecordEngine::VmxStoreField(data, 7, texts[i % 4]);
    RecordEngine::VmxStoreField(data, 8, "Business");
    return data;
}

} // namespace corvane::bench
