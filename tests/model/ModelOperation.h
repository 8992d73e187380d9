#pragma once

// One step of a model run, as the random driver makes it and as a replay
// script writes it. The text form is what a failure prints, so a run can be
// replayed (CORVANE_MODEL_SCRIPT) and cut down by hand:
//
//   add P1 1004       a new record 1004 on computer 1's primary
//   edit S 1004       a new version of 1004 on the live secondary, new stamp
//   same P2 1004      a new version of 1004, the stamp of the one edited kept
//   note P1 1004      a new version of 1004's Location alone, new stamp
//   delete P1 1004
//   reuse P3 1002     a new record under a key a person deleted before
//   snapshot P1       the side's files copied aside (snapshots count 0, 1, ...)
//   restore S 0       the side's files put back from snapshot 0
//   lose 2            computer 2's record state deleted
//   run 2             corvane-cli run of computer 2, --smart-delete=yes
//   lockrun 2 S       the same while another program holds S's writer lock
//   undo 2 last       corvane-cli undo last on computer 2
//   undo 2 5          corvane-cli undo 5 on computer 2
//   clone 2 1         computer 2 set up anew (no settings, state or journal)
//                     with a copy of computer 1's primary folder

#include <optional>
#include <string>
#include <vector>

namespace corvane::test::model {

enum class OperationKind {
    Add,
    Edit,
    SameStampEdit,
    Note,
    Delete,
    ReuseKey,
    Snapshot,
    Restore,
    LoseState,
    Run,
    LockedRun,
    Undo,
    Clone
};

struct Operation {
    OperationKind kind = OperationKind::Run;
    std::string database; // "P1".."Pn" or "S": the side a person action or a lock is on
    std::string key; // the record of a person action
    int computer = 0; // the computer of a run, undo, lost state or clone
    int number = -1; // a snapshot; an undone run (-1: the last); the computer a clone copies

    std::string text() const;
};

// Parses one operation's text; nullopt when it is not one.
std::optional<Operation> parseOperation(const std::string& text);
// Operations separated by ';'; nullopt when one of them is not one.
std::optional<std::vector<Operation>> parseScript(const std::string& script);
// The name of an operation kind, as the counts print it.
std::string kindName(OperationKind kind);

} // namespace corvane::test::model
