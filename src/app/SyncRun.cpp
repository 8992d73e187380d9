/*
 * Builds a run from references into the services and the selection page, releases its databases,
 * copies and connection once, and answers what the analysis left out or passed over.
 */
#include "app/SyncRun.h"

#include "engine/RecordEngine.h"

namespace corvane {

SyncRun::SyncRun(const RunServices& services, RunSelection& selection, RunChoices choices)
    : engine_(services.engine)
    , settings_(services.settings)
    , vault_(services.vault)
    , ui_(services.ui)
    , checks_(selection.checks)
    , smartDeleteChecked_(selection.smartDeleteChecked)
    , smartDeleteEnabled_(selection.smartDeleteEnabled)
    , passwords_(selection.passwords)
    , choices_(std::move(choices))
{
}

SyncRun::~SyncRun()
{
    close();
}

void SyncRun::close()
{
    // The destructor calls close() again after an explicit close; this flag keeps the handles,
    // copies and connection from being released a second time.
    if (closed_)
        return;
    closed_ = true;
    for (int i = 1; i <= DataSetTable::RowCount; ++i) {
        engine_.VmxClose(table_.row(i).PrimaryHandle);
        engine_.VmxClose(table_.row(i).SecondaryHandle);
    }
    removeTemporaryCopies();
    ftpConnection_.close();
}

void SyncRun::closeConnection()
{
    ftpConnection_.close();
}

bool SyncRun::analysisIncomplete() const
{
    if (stateNotSaved_)
        return true;
    for (bool leftOut : leftOut_)
        if (leftOut)
            return true;
    return false;
}

bool SyncRun::pairUnchanged(int row) const
{
    // Rows outside 1..RowCount answer false rather than throwing from at().
    return row >= 1 && row <= DataSetTable::RowCount && unchanged_.at(static_cast<std::size_t>(row));
}

} // namespace corvane
