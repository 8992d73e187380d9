#pragma once

#include "sync/ResultGrids.h"

namespace corvane {

// How far a pair's record state tells the truth about its two databases at
// this run. Only a trusted history lets Smart Delete delete.
enum class PairHistory {
    NeverSynchronised, // no last sync for the pair: nothing was ever recorded
    Trusted, // the state, and both databases carry the marks it recorded
    NoState, // synchronised before, but the state is missing, damaged or unreadable
    Unmarked, // the state was kept by a version that left no sync marks
    PrimaryReplaced, // the primary database does not carry the state's mark
    SecondaryReplaced, // the secondary database does not carry the state's mark
    BothReplaced, // neither database carries the state's mark
};

// Whether side's database carries the mark the pair's state recorded for it:
// it is the database that state saw, changed since only by edits, so where
// its record differs from the state's version it was edited.
inline bool carriesStateMark(PairHistory history, RecordSide side)
{
    switch (history) {
    case PairHistory::Trusted:
        return true;
    case PairHistory::PrimaryReplaced:
        return side == RecordSide::Secondary;
    case PairHistory::SecondaryReplaced:
        return side == RecordSide::Primary;
    default:
        return false;
    }
}

} // namespace corvane
