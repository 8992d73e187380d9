#pragma once

#include "engine/EngineTypes.h"

#include <QString>

#include <string>

namespace corvane {

class RecordEngine;

// The sync mark: a random text that every complete sync of a pair writes
// into the dictionaries of both its databases and keeps in the pair's record
// state. A database that no longer carries the mark of its pair's last sync
// is another copy than the one synchronised then: restored from a backup,
// replaced by an older copy of its folder, or changed by an undo or a sync
// that did not finish. Each pair has its own entry, so one database shared
// by several pairs (a hub that several computers synchronise with) keeps a
// mark for each.

// "Sync " and the pair's section ("primary identity@secondary identity").
std::string syncMarkEntry(const QString& pairSection);

// Whether a dictionary entry's name is a pair's sync mark.
bool isSyncMarkEntry(const std::string& name);

// A fresh mark: 64 bits from the system's random source, in hexadecimal.
std::string newSyncMark();

// Gives every other pair's mark in the database a fresh value, so that no
// other pair's next sync takes the database for the copy it synchronised:
// for a database changed on account of something no sync of those pairs
// saw (an undo, records copied in from a side restored from an older copy).
// ownEntry's value, if any, goes to current. False when the dictionary could
// not be read or written.
bool replaceOtherSyncMarks(
    RecordEngine& engine, EngineHandle handle, const std::string& ownEntry, std::string* current);

// The mark the database holds for the pair; empty when it holds none or it
// cannot be read.
std::string readSyncMark(RecordEngine& engine, EngineHandle handle, const QString& pairSection);

} // namespace corvane
