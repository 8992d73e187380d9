// The model's judgement of one run, on its own: where two sides edited
// different fields of a record, keeping either side's record whole breaks a
// rule and the merge of both edits breaks none; and the newer-wins rule reads
// the records' stamps, which a note moves past their version's.

#include "model/SyncModel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace corvane::test::model {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

const std::string Key = "1001";

class SyncModelJudgeTest : public ::testing::Test {
protected:
    // One record synchronised to P1 and S; then P1 edits its Text and S
    // gets a note.
    SyncModelJudgeTest()
        : base { model.make(Key, 0, 100), model.makeNote(Key, 0, 100), 100 }
        , edited { model.make(Key, base.version, 200), base.note, 200 }
        , noted { base.version, model.makeNote(Key, base.note, 300), 300 }
        , merged { edited.version, noted.note, 400 }
    {
    }

    static Databases databases(const Held& primary, const Held& secondary)
    {
        return { { "P1", { { Key, primary } } }, { "S", { { Key, secondary } } } };
    }

    std::vector<std::string> judge(
        const Databases& before, const Held& primary, const Held& secondary, const RunReport& report = {}) const
    {
        return model.judgeRun(before, databases(primary, secondary), Phase::Random, report);
    }

    SyncModel model;
    Held base;
    Held edited;
    Held noted;
    Held merged;
};

TEST_F(SyncModelJudgeTest, AMergeOfEditsOfDifferentFieldsBreaksNoRule)
{
    EXPECT_THAT(judge(databases(edited, noted), merged, merged), IsEmpty());
}

TEST_F(SyncModelJudgeTest, KeepingEitherRecordWholeLosesTheOtherSidesEdit)
{
    const Databases before = databases(edited, noted);
    EXPECT_THAT(judge(before, noted, noted), ElementsAre(HasSubstr("P1: replaced v2 ")));
    EXPECT_THAT(judge(before, edited, edited),
        ElementsAre(HasSubstr("S: replaced the Location w2 (key 1001, edited from w1)")));
}

// Without record state, or with a history it said it cannot trust.
TEST_F(SyncModelJudgeTest, ARunWithoutABaseMayKeepOnlyTheNewerRecordWhole)
{
    const Databases before = databases(edited, noted);
    EXPECT_THAT(judge(before, noted, noted, { .withoutBase = { true, {} } }), IsEmpty());
    EXPECT_THAT(judge(before, edited, edited, { .withoutBase = { true, {} } }),
        ElementsAre(HasSubstr("S: replaced the Location w2 ")));
}

TEST_F(SyncModelJudgeTest, AConflictReportedWithoutABaseMayKeepOnlyTheNewerRecordWhole)
{
    const Databases before = databases(edited, noted);
    EXPECT_THAT(judge(before, noted, noted, { .conflicts = { Key }, .withoutBase = { false, { Key } } }), IsEmpty());
    EXPECT_THAT(judge(before, noted, noted, { .conflicts = { Key }, .withoutBase = { false, { "1002" } } }),
        ElementsAre(HasSubstr("P1: replaced v2 ")));
}

TEST_F(SyncModelJudgeTest, ANewRecordUnderTheKeyBringsALocationOfItsOwn)
{
    // A later, concurrent record: the record's rules let it win; its
    // Location shares no lineage with the one it replaces.
    const Held reused { model.make(Key, 0, 500), model.makeNote(Key, 0, 500), 500 };
    EXPECT_THAT(judge(databases(reused, noted), reused, reused), IsEmpty());
}

TEST_F(SyncModelJudgeTest, InsideAReportedConflictTheRecordsRulesDecide)
{
    EXPECT_THAT(judge(databases(edited, noted), edited, edited, { .conflicts = { Key } }), IsEmpty());
}

TEST_F(SyncModelJudgeTest, ALocationBroughtBackMayReplaceItsLaterEdit)
{
    model.personRestores("S", { { Key, noted } }, { { Key, base } });
    EXPECT_THAT(judge(databases(noted, base), base, base), IsEmpty());
}

TEST_F(SyncModelJudgeTest, NewerWinsByTheRecordsStampsNotTheVersions)
{
    // S edits the Text too (stamp 250), after P1 (200) but before its note
    // (300) made P1's record the newer one.
    const Held secondary { model.make(Key, base.version, 250), base.note, 250 };
    const Held primary { edited.version, model.makeNote(Key, base.note, 300), 300 };
    const Databases before = databases(primary, secondary);
    EXPECT_THAT(judge(before, primary, primary, { .conflicts = { Key } }), IsEmpty());
    EXPECT_THAT(judge(before, secondary, secondary, { .conflicts = { Key } }),
        ElementsAre(HasSubstr("P1: replaced v2 (key 1001, edited from v1, stamp 200e-7) by the concurrent v3")));
}

// A merge takes the Text edited later, even from the record whose stamp is
// older (the other's note came after both edits); never the earlier one.
TEST_F(SyncModelJudgeTest, AMergeMayTakeTheLaterTextEditFromTheOlderRecord)
{
    const Held secondary { model.make(Key, base.version, 150), model.makeNote(Key, base.note, 300), 300 };
    for (const std::int64_t made : { 200, 120 }) {
        SCOPED_TRACE(made);
        const Held primary { model.make(Key, base.version, made), base.note, made };
        const Held merged { primary.version, secondary.note, 400 };
        const auto broken = judge(databases(primary, secondary), merged, merged, { .merges = { Key } });
        if (made > 150)
            EXPECT_THAT(broken, IsEmpty());
        else
            EXPECT_THAT(broken, ElementsAre(HasSubstr("S: replaced v")));
    }
}

} // namespace
} // namespace corvane::test::model
