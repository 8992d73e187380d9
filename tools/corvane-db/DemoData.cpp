/*
 * Generates the demo records for one data set as the two sides of a sync, plus the state both
 * sides held at the last sync. DemoBuilder draws every value from one DemoRandom seeded from the
 * data-set kind. It builds a base of shared records stamped before the last sync, gives each one a
 * fate that may change or delete it on one side or both with a later stamp, then appends records
 * new to each side. Field maps are encoded into RecordData with a last-modified stamp in the
 * layout's field, and each fate is counted in the returned DemoDataSet.
 */
#include "DemoData.h"

#include "DemoRandom.h"

#include "database/TimeStamps.h"
#include "engine/RecordEngine.h"
#include "sync/RecordState.h"

#include <algorithm>
#include <map>

namespace corvane {

namespace {

// Sizes and shares of the demo, per data set.
constexpr int BaseRecords[] = { 0, 320, 240, 280 }; // by data-set number
constexpr int NewPerSide = 14;
// Today 00:00 UTC lies 8.65 days after the last sync, so every stamp drawn by sinceLastSync stays
// before today.
constexpr double DaysSinceLastSync = 8.65; // the sides were synchronised 8.65 days before today 00:00 UTC
constexpr double HistoryDays = 120.0; // records before the last sync were last changed up to this long before it

const std::vector<std::string> FirstNames { "Anna", "Ben", "Clara", "David", "Elena", "Felix", "Grace", "Hugo", "Ines",
    "Jonas", "Katrin", "Liam", "Maria", "Nils", "Olivia", "Paul", "Rosa", "Samuel", "Tanja", "Victor", "Wendy", "Yusuf",
    "Zoe", "Martin", "Sofia", "Tom", "Leonie", "Erik", "Hannah", "Oskar" };
const std::vector<std::string> LastNames { "Berg", "Carter", "Dahl", "Evans", "Fischer", "Garcia", "Hansen", "Ito",
    "Jensen", "Keller", "Lindqvist", "Moreau", "Novak", "Olsen", "Patel", "Quinn", "Rossi", "Schmidt", "Torres", "Umar",
    "Vogel", "Walsh", "Young", "Zimmermann", "Brennan", "Castillo", "Hughes", "Nakamura", "Okafor", "Weber" };
const std::vector<std::string> Companies { "Northwind Traders", "Harbour Lane Architects", "Bluefield Dental Practice",
    "Greenway Logistics", "Maple & Finch Solicitors", "Riverside Veterinary Clinic", "Summit Insurance",
    "Copperleaf Bakery", "Oakridge Primary School", "Lumen Software", "Atlas Car Repairs", "St. Clare Hospital" };
const std::vector<std::string> Streets { "Station Road", "Church Street", "Mill Lane", "Park Avenue", "High Street",
    "Orchard Close", "Victoria Road", "Harbour View", "Elm Grove", "Kingsway" };
const std::vector<std::string> Towns { "Bristol", "Leeds", "Norwich", "York", "Exeter", "Bath", "Chester", "Durham" };
const std::vector<std::string> Locations { "Office, room 2.14", "Conference room B", "Video call", "Client site",
    "Town hall", "Dental practice", "Gym", "Café Aurora", "Home", "Train station", "Community centre" };
const std::vector<std::string> AppointmentSubjects { "Team meeting", "Dentist", "Project review", "Lunch with {name}",
    "Call {name}", "Budget planning", "Haircut", "Parents' evening", "Car service", "Quarterly report review",
    "Coffee with {name}", "Yoga class", "Interview: {name}", "Flight to Lisbon", "Doctor's appointment",
    "Board meeting", "Training: spreadsheet basics", "Birthday dinner for {name}", "Workshop with {company}",
    "Sprint planning" };
const std::vector<std::string> AppointmentTexts { "Bring the printed agenda.", "Agenda sent by e-mail on Monday.",
    "Remember the parking ticket.", "Prepare the figures for Q2.", "Ask about the new schedule.",
    "Take the insurance card.", "Confirm by phone the day before.", "Slides are on the shared drive.",
    "Follow up on last month's open points.", "Book a table for four.", "" };
const std::vector<std::string> AppointmentCategories { "Business", "Personal", "Family", "Health", "Travel" };
const std::vector<std::string> Reminders { "", "15", "30", "60", "1440" };
const std::vector<std::string> ToDoTitles { "Renew passport", "Send invoice to {company}", "Book summer holiday",
    "Update project plan", "Pay electricity bill", "Buy birthday present for {name}", "Call {name} back",
    "Order printer toner", "Review contract draft", "Clean out the garage", "Prepare tax return",
    "Write meeting minutes", "Replace bicycle tyre", "Back up the laptop", "Plan team offsite", "Return library books",
    "Reply to {name}'s e-mail", "Check car insurance quote", "Sort holiday photos", "Schedule annual check-up" };
const std::vector<std::string> ToDoTexts { "Needs the reference number from the last letter.", "Waiting for a reply.",
    "Split into smaller steps if it drags on.", "Ask {name} for the details.", "Low effort, do it on Friday.", "" };
const std::vector<std::string> ToDoCategories { "Work", "Home", "Finance", "Errands", "Family" };
const std::vector<std::string> Titles { "", "", "", "", "", "Dr.", "Ms.", "Mr.", "Prof.", "Mrs." };
const std::vector<std::string> Edits { " (moved)", " - updated", " (confirmed)", " - see notes", " (new time)" };

// Only the first occurrence of marker is replaced. Text without the marker comes back unchanged.
std::string replaced(std::string text, const std::string& marker, const std::string& value)
{
    const auto at = text.find(marker);
    if (at != std::string::npos)
        text.replace(at, marker.size(), value);
    return text;
}

std::string personName(DemoRandom& random)
{
    return random.pick(FirstNames) + " " + random.pick(LastNames);
}

std::string filled(DemoRandom& random, const std::string& pattern)
{
    // A person name and a company are drawn on every call, even when the pattern holds neither
    // marker. Example: "Call {name}" may become "Call Anna Berg".
    return replaced(replaced(pattern, "{name}", personName(random)), "{company}", random.pick(Companies));
}

std::string dateText(const QDate& date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
}

std::string twoDigits(int value)
{
    return (value < 10 ? "0" : "") + std::to_string(value);
}

// Minutes since midnight become HH:MM; 510 gives "08:30".
std::string timeText(int minutes)
{
    return twoDigits(minutes / 60) + ":" + twoDigits(minutes % 60);
}

using Fields = std::map<std::int16_t, std::string>;

Fields appointmentFields(DemoRandom& random, const DemoClock& clock)
{
    // between(16, 37) times 30 minutes spans 480 to 1110 minutes. Appointments last 30 to 120
    // minutes, and the end time is clamped at 23:30.
    const int start = random.between(16, 37) * 30; // 08:00 .. 18:30
    const int length = random.between(1, 4) * 30;
    return { { 1, dateText(clock.today.addDays(random.between(-90, 60))) }, { 2, timeText(start) },
        { 3, timeText(std::min(start + length, 23 * 60 + 30)) }, { 4, random.pick(Locations) },
        { 5, filled(random, random.pick(AppointmentSubjects)) }, { 7, filled(random, random.pick(AppointmentTexts)) },
        { 8, random.pick(AppointmentCategories) }, { 9, random.pick(Reminders) } };
}

Fields toDoFields(DemoRandom& random, const DemoClock& clock)
{
    const int dueIn = random.between(-60, 45);
    // Items due in the past are done seven times in ten; others are done one time in ten. A done
    // item has 100 percent, and an open one has 0, 25, 50 or 75.
    const bool done = dueIn < 0 ? random.percent(70) : random.percent(10);
    const int percentDone = done ? 100 : random.between(0, 3) * 25;
    return { { 1, dateText(clock.today.addDays(dueIn)) }, { 2, std::to_string(random.between(1, 3)) },
        { 3, filled(random, random.pick(ToDoTitles)) }, { 5, done ? "Done" : "Open" },
        { 6, random.pick(ToDoCategories) }, { 7, dateText(clock.today.addDays(dueIn - random.between(1, 21))) },
        { 8, std::to_string(percentDone) }, { 9, random.pick(FirstNames) },
        { 10, filled(random, random.pick(ToDoTexts)) } };
}

// Telephone numbers from ranges set aside for fiction and examples.
std::string landline(DemoRandom& random)
{
    return "+44 20 7946 0" + std::to_string(random.between(100, 999));
}
std::string mobile(DemoRandom& random)
{
    return "+44 7700 900" + std::to_string(random.between(100, 999));
}

std::string lowered(std::string text)
{
    // Each char is converted to unsigned char before tolower, because passing a negative char
    // value to tolower is undefined.
    std::transform(
        text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

Fields phoneFields(DemoRandom& random)
{
    const auto first = random.pick(FirstNames);
    const auto last = random.pick(LastNames);
    const bool hasCompany = random.percent(60);
    return { { 1, first }, { 2, last }, { 3, last + ", " + first }, { 5, landline(random) }, { 6, random.pick(Titles) },
        { 7, random.percent(80) ? mobile(random) : "" },
        { 8, lowered(first + "." + last) + "@example." + (hasCompany ? "com" : "org") },
        { 9, hasCompany ? random.pick(Companies) : "" },
        { 10, std::to_string(random.between(1, 180)) + " " + random.pick(Streets) + ", " + random.pick(Towns) } };
}

// TelephoneBook leaves the switch by break, so phone fields are the fallback after it.
Fields freshFields(DataSetKind kind, DemoRandom& random, const DemoClock& clock)
{
    switch (kind) {
    case DataSetKind::Appointments:
        return appointmentFields(random, clock);
    case DataSetKind::ToDoItems:
        return toDoFields(random, clock);
    case DataSetKind::TelephoneBook:
        break;
    }
    return phoneFields(random);
}

// A user's edit: a changed text in the field shown first, and for
// appointments and to-do items often a new date.
void edit(DataSetKind kind, Fields& fields, DemoRandom& random, const DemoClock& clock)
{
    switch (kind) {
    case DataSetKind::Appointments:
        fields[5] += random.pick(Edits);
        if (random.percent(50))
            fields[1] = dateText(clock.today.addDays(random.between(-10, 40)));
        break;
    case DataSetKind::ToDoItems:
        fields[5] = random.percent(50) ? "Done" : "Open";
        fields[8] = fields[5] == "Done" ? "100" : std::to_string(random.between(0, 3) * 25);
        fields[10] = filled(random, random.pick(ToDoTexts));
        break;
    case DataSetKind::TelephoneBook:
        // One random draw picks field 5 or 7, and a second draw independently picks a landline or
        // mobile number for it.
        fields[random.percent(50) ? 5 : 7] = random.percent(50) ? landline(random) : mobile(random);
        break;
    }
}

RecordData encoded(DataSetKind kind, const Fields& fields, double stampDays, const QLocale& locale)
{
    RecordData data;
    for (const auto& [number, value] : fields)
        RecordEngine::VmxStoreField(data, number, value);
    // The last-modified stamp is written after the drawn fields, into the field the layout names
    // for that purpose.
    RecordEngine::VmxStoreField(data, layoutOf(kind).lastModifiedField, stampText(stampDays, locale));
    return data;
}

// What happens to a record both sides held at the last sync.
enum class Fate {
    Unchanged,
    ChangedOnPrimary,
    ChangedOnSecondary,
    ChangedOnBoth,
    DeletedOnPrimary,
    DeletedOnSecondary
};

Fate fateOf(DemoRandom& random)
{
    // Rolls 0 to 69 change the record on Primary, 70 to 119 on Secondary, 120 to 134 on both, 135
    // to 154 delete it on Primary and 155 to 174 on Secondary. Any higher roll leaves it
    // unchanged.
    const int roll = static_cast<int>(random.below(1000));
    if (roll < 70)
        return Fate::ChangedOnPrimary;
    if (roll < 120)
        return Fate::ChangedOnSecondary;
    if (roll < 135)
        return Fate::ChangedOnBoth;
    if (roll < 155)
        return Fate::DeletedOnPrimary;
    if (roll < 175)
        return Fate::DeletedOnSecondary;
    return Fate::Unchanged;
}

class DemoBuilder {
public:
    DemoBuilder(DataSetKind kind, const DemoClock& clock)
        : kind_(kind)
        , clock_(clock)
        , random_(20240 + static_cast<std::uint32_t>(kind))
        , lastSync_(clock.todayUtcDays - DaysSinceLastSync)
    {
        set_.kind = kind;
    }

    DemoDataSet build()
    {
        // Shared keys advance by 1 to 3 from 1000. If the last shared key is 1650, new Primary
        // keys are 1651 to 1664 and new Secondary keys 2151 to 2161, so the two ranges never meet.
        int key = 1000;
        for (int i = 0; i < BaseRecords[static_cast<int>(kind_)]; ++i) {
            key += random_.between(1, 3); // gaps: records deleted long ago
            addSharedRecord(std::to_string(key));
        }
        for (int i = 0; i < NewPerSide; ++i) // numbered on from the last key, in separate ranges per side
            addNewRecord(set_.primary, std::to_string(key + 1 + i), set_.newOnPrimary);
        for (int i = 0; i < NewPerSide - 3; ++i)
            addNewRecord(set_.secondary, std::to_string(key + 501 + i), set_.newOnSecondary);
        return std::move(set_);
    }

private:
    // A moment between the last sync and today 00:00 UTC.
    double sinceLastSync() { return lastSync_ + 0.05 + random_.fraction() * (DaysSinceLastSync - 0.2); }
    // The result lies from 0.5 days up to 120.5 days before the last sync.
    double beforeLastSync() { return lastSync_ - 0.5 - random_.fraction() * HistoryDays; }

    // fields is taken by value, so each call edits a fresh copy of the original. Each call also
    // draws its own stamp after the last sync.
    RecordData changed(Fields fields)
    {
        edit(kind_, fields, random_, clock_);
        return encoded(kind_, fields, sinceLastSync(), clock_.locale);
    }

    void addSharedRecord(const std::string& key)
    {
        const auto fields = freshFields(kind_, random_, clock_);
        const double stamp = beforeLastSync();
        const auto original = encoded(kind_, fields, stamp, clock_.locale);
        // The stamp recorded for the last sync is parsed back from its text, so it matches the
        // value stored in the record rather than the raw double.
        set_.lastSynced.push_back({ key, stampDays(stampText(stamp, clock_.locale)).value_or(0), original });
        switch (fateOf(random_)) {
        case Fate::Unchanged:
            return keep(key, original, original);
        case Fate::ChangedOnPrimary:
            ++set_.changedOnPrimary;
            return keep(key, changed(fields), original);
        case Fate::ChangedOnSecondary:
            ++set_.changedOnSecondary;
            return keep(key, original, changed(fields));
        case Fate::ChangedOnBoth:
            ++set_.changedOnBoth;
            // changed is called twice, so the two sides get separate edits and stamps.
            return keep(key, changed(fields), changed(fields));
        case Fate::DeletedOnPrimary:
            ++set_.deletedOnPrimary;
            // A record deleted on Primary survives only on Secondary, still in its last-synced
            // form; the case below mirrors this.
            set_.secondary.push_back({ key, original });
            return;
        case Fate::DeletedOnSecondary:
            ++set_.deletedOnSecondary;
            set_.primary.push_back({ key, original });
            return;
        }
    }

    void keep(const std::string& key, const RecordData& onPrimary, const RecordData& onSecondary)
    {
        set_.primary.push_back({ key, onPrimary });
        set_.secondary.push_back({ key, onSecondary });
    }

    void addNewRecord(std::vector<DemoRecord>& side, const std::string& key, int& counter)
    {
        side.push_back({ key, encoded(kind_, freshFields(kind_, random_, clock_), sinceLastSync(), clock_.locale) });
        ++counter;
    }

    DataSetKind kind_;
    DemoClock clock_;
    DemoRandom random_;
    double lastSync_;
    DemoDataSet set_;
};

} // namespace

// Uses the same formula as the builder's lastSync_, so callers see the moment the demo's last sync
// stands for.
double demoLastSyncDays(const DemoClock& clock)
{
    return clock.todayUtcDays - DaysSinceLastSync;
}

DemoDataSet buildDemoDataSet(DataSetKind kind, const DemoClock& clock)
{
    return DemoBuilder(kind, clock).build();
}

} // namespace corvane
