#include "database/SyncMark.h"

#include "engine/RecordEngine.h"

#include <QRandomGenerator>

#include <cstdio>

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
    return name.compare(0, Prefix.size(), Prefix) == 0;
}

std::string newSyncMark()
{
    const quint64 value = QRandomGenerator::system()->generate64();
    char text[17] = {};
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

std::string readSyncMark(RecordEngine& engine, EngineHandle handle, const QString& pairSection)
{
    std::string mark;
    if (engine.VmxReadDict(handle, syncMarkEntry(pairSection), mark, Vmx::DictExact) != Vmx::Ok)
        mark.clear();
    return mark;
}

} // namespace corvane
