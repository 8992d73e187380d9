/*
 * Keeps a per-pair sync mark in a database's dictionary through RecordEngine's Vmx dictionary
 * calls. An entry's name is the fixed prefix plus the pair section, and its value is a random mark
 * of 16 hex digits. replaceOtherSyncMarks reads the whole dictionary once, gives every other
 * prefixed entry a fresh mark and hands back the caller's own value.
 */
#include "database/SyncMark.h"

#include "engine/RecordEngine.h"

#include <QRandomGenerator>

#include <cstdio>
#include <utility>
#include <vector>

namespace corvane {

namespace {

const std::string Prefix = "Sync ";

} // namespace

std::string syncMarkEntry(const QString& pairSection)
{
    return Prefix + pairSection.toStdString();
}

bool isSyncMarkEntry(const std::string& name)
{
    // A name shorter than the prefix compares unequal, so it is not a mark entry.
    return name.compare(0, Prefix.size(), Prefix) == 0;
}

std::string newSyncMark()
{
    const quint64 value = QRandomGenerator::system()->generate64();
    char text[17] = {};
    // Zero-padding always gives exactly 16 digits, which fill the 17-byte buffer with its
    // terminator: 255 becomes "00000000000000ff".
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

bool replaceOtherSyncMarks(RecordEngine& engine, EngineHandle handle, const std::string& ownEntry, std::string* current)
{
    std::vector<std::pair<std::string, std::string>> dictionary;
    if (engine.VmxListDict(handle, dictionary) != Vmx::Ok)
        return false;
    for (const auto& [name, value] : dictionary) {
        if (name == ownEntry) {
            if (current)
                *current = value;
        } else if (isSyncMarkEntry(name) && engine.VmxWriteDict(handle, name, newSyncMark()) != Vmx::Ok) {
            // Stops at the first failed write; marks replaced before it keep their new values.
            return false;
        }
    }
    return true;
}

std::string readSyncMark(RecordEngine& engine, EngineHandle handle, const QString& pairSection)
{
    std::string mark;
    if (engine.VmxReadDict(handle, syncMarkEntry(pairSection), mark, Vmx::DictExact) != Vmx::Ok)
        mark.clear();
    return mark;
}

} // namespace corvane
