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

// The mark the database holds for the pair; empty when it holds none or it
// cannot be read.
std::string readSyncMark(RecordEngine& engine, EngineHandle handle, const QString& pairSection);

} // namespace corvane
