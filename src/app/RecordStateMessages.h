#pragma once

#include "app/PairHistory.h"

#include <QString>

#include <cstdint>

namespace corvane::RecordStateMessages {

// What the person is told when the record state cannot guide Smart Delete.
inline QString missing(const QString& file)
{
    return QStringLiteral(
        "Corvane's record of the last synchronization was not found (%1).\n"
        "Until a pair is synchronised again, Smart Delete deletes nothing in it: records found on one side "
        "only are copied to the other.")
        .arg(file);
}
inline QString damaged(const QString& setAside)
{
    return QStringLiteral(
        "Corvane's record of the last synchronization was damaged; it was set aside as %1 and a new one "
        "was started.\n"
        "Until a pair is synchronised again, Smart Delete deletes nothing in it: records found on one side "
        "only are copied to the other.")
        .arg(setAside);
}
// The recovery journal was damaged or another program's file: kept aside,
// never written into.
inline QString journalSetAside(const QString& setAside)
{
    return QStringLiteral(
        "Corvane's recovery journal was damaged or was not a journal of Corvane's; it was set aside as %1 and a "
        "new one was started.\n"
        "The synchronizations it held can no longer be undone.")
        .arg(setAside);
}
inline QString unavailable(const QString& file)
{
    return QStringLiteral("Corvane's record of the last synchronization (%1) could not be opened.\n"
                          "Smart Delete deletes nothing: records found on one side only are copied to the other.")
        .arg(file.isEmpty() ? QStringLiteral("no state folder") : file);
}
// why, where known: "the disk holding ... is full".
inline QString notSaved(const QString& caption, const QString& file, const QString& why = QString())
{
    return QStringLiteral(
        "Corvane's record of this synchronization of the %1 data could not be saved (%2%3); the pair is not "
        "marked as synchronised.")
        .arg(caption, file.isEmpty() ? QStringLiteral("no state folder") : file,
            why.isEmpty() ? QString() : QStringLiteral(": ") + why);
}

// Why a pair that was synchronised before has no history to trust.
inline QString untrusted(const QString& caption, PairHistory history)
{
    switch (history) {
    case PairHistory::NoState:
        return QStringLiteral("There is no record of the last synchronization of the %1 data.").arg(caption);
    case PairHistory::Unmarked:
        return QStringLiteral(
            "The record of the last synchronization of the %1 data was kept by an older version of Corvane.")
            .arg(caption);
    case PairHistory::PrimaryReplaced:
    case PairHistory::SecondaryReplaced:
    case PairHistory::BothReplaced:
        return QStringLiteral(
            "The %1 data in the %2 does not carry the mark of the pair's last synchronization: it looks "
            "replaced or restored from an older copy (or that synchronization did not finish).")
            .arg(caption,
                history == PairHistory::PrimaryReplaced         ? QStringLiteral("Primary Folder")
                    : history == PairHistory::SecondaryReplaced ? QStringLiteral("Secondary Folder")
                                                                : QStringLiteral("Primary and the Secondary Folder"));
    case PairHistory::NeverSynchronised:
    case PairHistory::Trusted:
        break;
    }
    return QString();
}

// A primary database that carries the mark of a sync this computer never
// made: its folder was copied from another computer that synchronises with
// the same secondary.
inline QString copiedPrimary(const QString& caption, const QString& before, const QString& now)
{
    return QStringLiteral(
        "The %1 data in the Primary Folder carries the mark of a synchronization this computer did not make: its "
        "folder was copied from another computer. It now has an identity of its own (%2, was %3), so that the two "
        "computers' synchronizations with the Secondary Folder are told apart; this first one deletes nothing.")
        .arg(caption, now, before);
}

// What Smart Delete did instead, for a pair without a history to trust.
inline QString keptInstead(std::int64_t kept)
{
    if (kept == 0)
        return QStringLiteral("Nothing is deleted in it this time.");
    return QStringLiteral(
        "Nothing is deleted in it this time: %1 record(s) found on one side only that would have been taken "
        "as deleted on the other side are copied back instead.")
        .arg(kept);
}

} // namespace corvane::RecordStateMessages
