#pragma once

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

} // namespace corvane
