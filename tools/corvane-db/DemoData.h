#pragma once

#include "engine/EngineTypes.h"
#include "engine/RecordLayout.h"

#include <QDate>
#include <QLocale>

#include <string>
#include <vector>

namespace corvane {

// The content of the demo: one data set as the two sides hold it some days
// after their last synchronisation. Both started from the same records; since
// then each side has changed some (a newer stamp on that side, a few on both),
// added its own new ones and deleted a few.
struct DemoRecord {
    std::string key;
    RecordData data;
};

// A record as both sides held it at the last sync, with its stamp as the
// stamp text reads back.
struct DemoSyncedRecord {
    std::string key;
    double stamp = 0;
    RecordData data;
};

struct DemoDataSet {
    DataSetKind kind = DataSetKind::Appointments;
    std::vector<DemoRecord> primary; // in key order
    std::vector<DemoRecord> secondary; // in key order
    std::vector<DemoSyncedRecord> lastSynced; // what both sides held at the last sync, in key order
    int changedOnPrimary = 0;
    int changedOnSecondary = 0;
    int changedOnBoth = 0;
    int newOnPrimary = 0;
    int newOnSecondary = 0;
    int deletedOnPrimary = 0; // kept only by the secondary
    int deletedOnSecondary = 0; // kept only by the primary
};

// Where the demo stands in time.
struct DemoClock {
    QDate today; // local date: dates in records lie around it
    double todayUtcDays; // 00:00 UTC of today, in days since 1899-12-30
    QLocale locale; // writes the stamp texts
};

// When the demo's two sides were last synchronised, in days since 1899-12-30
// (UTC): records changed after it count as changed since the last sync.
double demoLastSyncDays(const DemoClock& clock);

// The same clock always gives the same content.
DemoDataSet buildDemoDataSet(DataSetKind kind, const DemoClock& clock);

} // namespace corvane
