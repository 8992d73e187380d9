#include "settings/IniSettingsStore.h"

#include "support/IsolatedTest.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace corvane {
namespace {

class IniSettingsStoreLockTest : public test::IsolatedTest { };

// Runs writing at the same moment, each through its own store object (as two
// programs would): every run's values are there afterwards, none written
// over by another's stale copy of the file.
TEST_F(IniSettingsStoreLockTest, ConcurrentWritersKeepEachOthersValues)
{
    constexpr int Writers = 4;
    constexpr int ValuesEach = 40;
    std::vector<std::thread> writers;
    for (int w = 0; w < Writers; ++w) {
        writers.emplace_back([w] {
            IniSettingsStore store;
            for (int v = 0; v < ValuesEach; ++v)
                store.write(QStringLiteral("Corvane"), QStringLiteral("Pair%1").arg(w), QStringLiteral("Key%1").arg(v),
                    QString::number(v));
        });
    }
    for (std::thread& writer : writers)
        writer.join();

    IniSettingsStore store;
    int missing = 0;
    for (int w = 0; w < Writers; ++w)
        for (int v = 0; v < ValuesEach; ++v)
            missing += store.read(
                           QStringLiteral("Corvane"), QStringLiteral("Pair%1").arg(w), QStringLiteral("Key%1").arg(v))
                != QString::number(v);
    EXPECT_EQ(missing, 0);
}

} // namespace
} // namespace corvane
