/*
 * Maps each result code to a fixed English phrase for messages; a code with no case gets a generic
 * text carrying its number.
 */
#include "engine/EngineResultText.h"

namespace corvane {

std::string engineResultText(EngineResult result)
{
    switch (result) {
    case Vmx::Ok:
        return "success";
    case Vmx::NotFound:
        return "no such record or dictionary entry";
    case Vmx::EndOfRecords:
        return "no more records";
    case Vmx::ReadOnly:
        // Worded to cover both a read-only file and another writer holding the lock, since open
        // reports either as ReadOnly.
        return "the file is read-only or in use by another program";
    case Vmx::BadHandle:
        return "the database is not open";
    case Vmx::NotADatabase:
        return "the file is missing, not a Corvane database, or of an unknown layout";
    case Vmx::Corrupt:
        return "the file is damaged or truncated";
    case Vmx::IoError:
        return "the file could not be read or written";
    case Vmx::BadArgument:
        return "invalid argument";
    case Vmx::AlreadyExists:
        return "a file is in the way";
    case Vmx::NotPositioned:
        return "no position for a next-record read";
    case Vmx::WriteRefused:
        return "the database is open read-only";
    case Vmx::Busy:
        return "the file is in use by another program";
    case Vmx::DiskFull:
        return "the disk is full (no room left for the file's changes in its folder)";
    default:
        // For example, a result of 42 reads "engine result 42".
        return "engine result " + std::to_string(result);
    }
}

} // namespace corvane
