#include "sync/ResultGridsSetUp.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(ResultGrids, SetUpWritesLabelsCaptionsAndLowerCaseLocationsAndEmptiesDetails)
{
    SummaryGrid summary;
    DetailsGrid details;
    details.rows.push_back(DetailsRow { 1, "1", Direction::ToSecondary, std::nullopt });
    summary.cell(SummaryGrid::Identical, 0) = QStringLiteral("stale");
    SetUpResultGrids(summary, details, QStringLiteral("/Data/Primary/"), QStringLiteral("ftp://Bob:***@Host/Dir/"));

    EXPECT_EQ(summary.cell(0, 0), QStringLiteral("Primary Folder"));
    EXPECT_EQ(summary.cell(0, 2), QStringLiteral("Secondary Folder"));
    const char* labels[] = { "Location / Path", "Total Record Count", "Identical Records", "Brand New Records",
        "More Recent Records", "Merged Records", "To Be Deleted", "Expected Results", "Actual Results" };
    for (int row = 1; row <= 9; ++row)
        EXPECT_EQ(summary.cell(row, 1), QString::fromLatin1(labels[row - 1])) << row;
    EXPECT_EQ(summary.cell(1, 0), QStringLiteral("/Data/Primary/")) << "shown as typed";
    EXPECT_EQ(summary.cell(1, 2), QStringLiteral("ftp://Bob:***@Host/Dir/"));
    EXPECT_TRUE(summary.cell(SummaryGrid::Identical, 0).isEmpty());
    EXPECT_TRUE(details.rows.empty());
}

TEST(ResultGrids, ExpectedResultsAddIncomingAndSubtractDeletedRecords)
{
    SummaryGrid summary;
    DetailsGrid details;
    SetUpResultGrids(summary, details, QString(), QString());
    summary.cell(SummaryGrid::TotalCount, 0) = QStringLiteral("100");
    summary.cell(SummaryGrid::TotalCount, 2) = QStringLiteral("90");
    AnalysisCounts counts;
    counts.IdenticalCount = 70;
    counts.NewInSecondaryCount = 5;
    counts.DeleteFromPrimaryCount = 2;
    counts.NewInPrimaryCount = 8;
    counts.DeleteFromSecondaryCount = 1;
    counts.NewerInPrimaryCount = 3;
    counts.NewerInSecondaryCount = 4;
    ShowAnalysisCounts(summary, counts);

    EXPECT_EQ(summary.cell(SummaryGrid::Expected, 0), QStringLiteral("103"));
    EXPECT_EQ(summary.cell(SummaryGrid::Expected, 2), QStringLiteral("97"));
    EXPECT_EQ(summary.cell(SummaryGrid::Identical, 0), QStringLiteral("70"));
    EXPECT_EQ(summary.cell(SummaryGrid::Identical, 2), QStringLiteral("70"));
    EXPECT_EQ(summary.cell(SummaryGrid::BrandNew, 0), QStringLiteral("8"));
    EXPECT_EQ(summary.cell(SummaryGrid::BrandNew, 2), QStringLiteral("5"));
    EXPECT_EQ(summary.cell(SummaryGrid::MoreRecent, 0), QStringLiteral("3"));
    EXPECT_EQ(summary.cell(SummaryGrid::MoreRecent, 2), QStringLiteral("4"));
    EXPECT_EQ(summary.cell(SummaryGrid::ToBeDeleted, 0), QStringLiteral("2"));
    EXPECT_EQ(summary.cell(SummaryGrid::ToBeDeleted, 2), QStringLiteral("1"));
    EXPECT_TRUE(summary.deletionsHighlighted);

    ShowAnalysisCounts(summary, AnalysisCounts {});
    EXPECT_FALSE(summary.deletionsHighlighted);
}

struct ChoicesCase {
    std::optional<std::string> primary;
    std::optional<std::string> secondary;
    DirectionChoices expected;
};

class PopUpChoices : public ::testing::TestWithParam<ChoicesCase> { };

TEST_P(PopUpChoices, OfferDeleteOnlyForARecordOneSideLacks)
{
    const ChoicesCase& c = GetParam();
    const DirectionChoices choices = directionChoicesFor(DetailsRow { 1, c.primary, Direction::Ignore, c.secondary });
    EXPECT_EQ(choices.toSecondary, c.expected.toSecondary);
    EXPECT_EQ(choices.toPrimary, c.expected.toPrimary);
    EXPECT_EQ(choices.remove, c.expected.remove);
    EXPECT_EQ(choices.ignore, c.expected.ignore);
}

INSTANTIATE_TEST_SUITE_P(Table, PopUpChoices,
    ::testing::Values(ChoicesCase { "1", "1", { true, true, false, true } },
        ChoicesCase { "1", std::nullopt, { true, false, true, true } },
        ChoicesCase { std::nullopt, "1", { false, true, true, true } }));

} // namespace
} // namespace corvane
