#pragma once

#include "database/DataSetTable.h"
#include "engine/EngineTypes.h"

#include <QString>

#include <cstdint>
#include <string>

namespace corvane {

class RecordEngine;
class SettingsStore;

// A fresh database identity number, 1 to 2,000,000,000, from the system's
// random source: two databases stamped in the same moment never share one
// the way a generator seeded from the clock would make them.
std::int32_t RandomIdNumber();

// The identity of an open database ("ID" in its dictionary: the type letter
// and a number). A database without one is given a new one; it is written
// into the database unless writeIdentity is false (a dry run), in which case
// the new identity is used for this run only. Empty when it cannot be read.
QString databaseIdentity(RecordEngine& engine, EngineHandle handle, char typeCode, bool writeIdentity);

// Gives an open database a fresh identity, written into it, and answers it;
// empty when it could not be written (the database keeps the one it had).
QString giveNewIdentity(RecordEngine& engine, EngineHandle handle, char typeCode);

// Settles the pair's identities and settings section ("primary@secondary",
// into pairSection) and answers the pair's last-sync stamp text, or "0" when
// the pair has never been synchronised (or its saved stamp is not valid).
// The section of an open pair ("primary identity@secondary identity") from
// the identities its files hold now; empty when either cannot be read, since
// a section with one side empty could be another pair's.
QString storedPairSection(RecordEngine& engine, const DataSetRow& row);

QString ReadPairLastSync(RecordEngine& engine, const DataSetRow& row, const SettingsStore& settings,
    bool writeIdentities, QString& pairSection);

// The type letter ("A", "T", "P") of the data set one of whose databases has
// this handle; empty for none.
QString GetDataBaseType(const DataSetTable& table, EngineHandle handle);

// Deletes the record with key from the database behind handle and logs the
// deletion in that database's dictionary: "~" + key = stamp of now (UTC),
// "|", and the record's logged field (subject, title or file-as name).
// Answers the engine's result of the deletion; no entry is written when it
// failed.
EngineResult dbDeleteRecord(
    RecordEngine& engine, const DataSetTable& table, EngineHandle handle, const std::string& key);

} // namespace corvane
