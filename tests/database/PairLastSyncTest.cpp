#include "database/PairLastSync.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

// The settings' copy of a pair's last sync is written after the record
// state's commit and without a flush: the state's copy counts where the
// settings' one is missing or older, never over a "0" or a value that is no
// date, which stay "never synchronised".
TEST(LaterLastSync, TheStatesMomentCountsWhereTheSettingsLostOrMissedIt)
{
    struct Case {
        const char* settings;
        const char* state;
        const char* expected;
    };
    const Case cases[] = {
        { "", "", "0" }, // never synchronised
        { "", "46000.5", "46000.5" }, // the settings' write (or its file) lost
        { "45999.25", "46000.5", "46000.5" }, // the file as it was before the run
        { "46001.75", "46000.5", "46001.75" }, // a later run that found the pair unchanged
        { "46000.5", "46000.5", "46000.5" },
        { "46000.5", "", "46000.5" }, // a state kept by an older version
        { "46000.5", "no date", "46000.5" },
        { "0", "46000.5", "0" }, // cleared by an undo that could not change the state
        { "garbage", "46000.5", "0" },
        { "", "garbage", "0" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(laterLastSync(QString::fromLatin1(c.settings), QString::fromLatin1(c.state)),
            QString::fromLatin1(c.expected))
            << "settings '" << c.settings << "', state '" << c.state << "'";
}

} // namespace
} // namespace corvane
