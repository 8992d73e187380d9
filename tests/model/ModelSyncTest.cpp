// The sync rules checked against a model: three computers (each its own
// primary, settings, record state and journal) synchronise with one shared
// secondary through the real corvane-cli, between seeded random person
// actions (edits of a record's Text or of its Location alone, so that two
// sides often change different fields of one record and the runs merge
// them), lost state files, held writer locks, restored backups and undos.
// After every run what changed on disk is judged by the model (see
// SyncModel.h) and compared with the journal and the exit code; at the end
// every computer runs in turn until all databases agree.
//
// A short run is part of the suite. The environment chooses a longer one:
//   CORVANE_MODEL_RUNS=3000       runs of corvane-cli in the random phase
//   CORVANE_MODEL_SEED=12345      the seed (each failure names its seed)
//   CORVANE_MODEL_COMPUTERS=3
//   CORVANE_CLI=build/release/tools/corvane-cli/corvane-cli
//   CORVANE_MODEL_KEEP_GOING=1    carry on after a broken rule, counting them
//   CORVANE_MODEL_SCRIPT='add P1 1001; run 1; ...'   replay (what a failure prints)
//   CORVANE_MODEL_VERBOSE=1       print every operation and what each run printed
//   CORVANE_MODEL_WATCH=1003      print that key's versions in every database after each
//                                 operation of a replay

#include "model/ModelRunner.h"

#include "support/IsolatedTest.h"

#include <QFileInfo>

#include <iostream>

namespace corvane {
namespace {

using test::model::ModelRunner;
using test::model::ModelSettings;
using test::model::ModelWorld;
using test::model::SecondaryKind;

int numberFromEnvironment(const char* name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

class ModelSyncTest : public test::IsolatedTest {
protected:
    static QString program()
    {
        const QString chosen = qEnvironmentVariable("CORVANE_CLI");
        return chosen.isEmpty() ? QStringLiteral(CORVANE_BINARY_DIR "/tools/corvane-cli/corvane-cli") : chosen;
    }

    static ModelSettings settingsFor(std::uint64_t defaultSeed)
    {
        ModelSettings settings;
        settings.seed = defaultSeed;
        if (const QByteArray seed = qgetenv("CORVANE_MODEL_SEED"); !seed.isEmpty())
            settings.seed = seed.toULongLong();
        settings.runs = numberFromEnvironment("CORVANE_MODEL_RUNS", settings.runs);
        settings.computers = numberFromEnvironment("CORVANE_MODEL_COMPUTERS", settings.computers);
        settings.keepGoing = qEnvironmentVariableIntValue("CORVANE_MODEL_KEEP_GOING") != 0;
        settings.script = qEnvironmentVariable("CORVANE_MODEL_SCRIPT").toStdString();
        settings.verbose = qEnvironmentVariableIntValue("CORVANE_MODEL_VERBOSE") != 0;
        settings.watch = qEnvironmentVariable("CORVANE_MODEL_WATCH").toStdString();
        return settings;
    }

    void play(SecondaryKind kind, std::uint64_t defaultSeed)
    {
        ASSERT_TRUE(QFileInfo(program()).isExecutable()) << program().toStdString();
        const ModelSettings settings = settingsFor(defaultSeed);
        ModelWorld world(makeDir(QStringLiteral("model")), settings.computers, kind, program());
        world.create();
        ASSERT_FALSE(HasFatalFailure());
        ModelRunner runner(world, settings);
        runner.play();
        std::cout << runner.counts() << std::flush;
        for (const std::string& failure : runner.failures())
            ADD_FAILURE() << failure;
        if (!runner.failures().empty())
            ADD_FAILURE() << "replay with CORVANE_MODEL_SEED=" << settings.seed << " or CORVANE_MODEL_SCRIPT='"
                          << runner.script() << "'";
    }
};

TEST_F(ModelSyncTest, ComputersSharingALiveSecondaryFolderKeepEveryRule)
{
    play(SecondaryKind::LiveFolder, 20261213);
}

TEST_F(ModelSyncTest, ComputersSharingABackupFolderKeepEveryRule)
{
    play(SecondaryKind::BackupFolder, 20261214);
}

} // namespace
} // namespace corvane
