/*
 * Checks the texts that JobCardModel derives from a background job: its title, status line, image
 * address and rounded percentage. Jobs are built from a bare state number, and the fixture fixes
 * the culture so that whole strings can be compared. The model mixes live and held values, since
 * the title follows later changes to the job while status and image keep what they were at
 * construction.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "app/uikit/JobCardModel.h"
#include "core/Errors.h"
#include "platform/os/Culture.h"
#include "resources/UiTexts.h"

namespace Tavro::App::Tests {
namespace {

using Core::BackgroundJob;
using Core::BackgroundJobState;

// The constructor takes total before state and done last, unlike this helper. The defaults of 50
// out of 100 give the 50 % in the expected texts.
std::shared_ptr<BackgroundJob> Job(std::int32_t state, std::int64_t done = 50, std::int64_t total = 100) {
    return std::make_shared<BackgroundJob>("0123456789abcdef0123456789abcdef", "webshare", "item-1", "Amber Tide",
                                           "https://img.example/amber.jpg", total,
                                           static_cast<BackgroundJobState>(state), done);
}

class JobCardTest : public ::testing::Test {
protected:
    void SetUp() override {
        Resources::UiTexts::SetCultureSource([] { return std::string("en-US"); });
        Platform::Culture::SetCurrent("en-US");
    }
    // The culture source is shared by the whole process, so it is taken back before other tests
    // run.
    void TearDown() override { Resources::UiTexts::SetCultureSource(nullptr); }
};

TEST_F(JobCardTest, StatusLineOfEveryState) {
    // The index is the state's number, so the order of these texts matters. State 7 has no text
    // and yields an empty line.
    const char* expected[] = {"Queued",   "Downloading: 50 %", "Downloaded", "Preparing",
                              "Finishing", "File missing",      "Stopped at 50 %", ""};
    for (std::int32_t state = 0; state <= 7; ++state) {
        const auto job = Job(state);
        EXPECT_EQ(JobCardModel::DescribeState(*job), expected[state]) << state;
        EXPECT_EQ(JobCardModel(job, false).StatusText(), expected[state]) << state;
    }
}

TEST_F(JobCardTest, AlternativeFlagChangesOnlyTheFinishedState) {
    for (std::int32_t state = 0; state <= 7; ++state) {
        const auto job = Job(state);
        const std::string marked = JobCardModel(job, true).StatusText();
        // State 2 is the finished one, "Downloaded" in the table above. With the flag set its text
        // must differ from the plain one.
        if (state == 2) {
            EXPECT_EQ(marked, Resources::UiTexts::JobStateFinishedMarked());
            EXPECT_NE(marked, JobCardModel::DescribeState(*job));
        } else {
            EXPECT_EQ(marked, JobCardModel::DescribeState(*job)) << state;
        }
    }
}

TEST_F(JobCardTest, RenamingTheJobChangesTheTitleOnly) {
    auto job = Job(1);
    const JobCardModel model(job, false);
    EXPECT_EQ(model.Title(), "Amber Tide");
    const std::string status = model.StatusText();
    job->Name = "Brass Orchard";
    // Read live, this would turn the status into "Downloading: 90 %", but the model still reports
    // the 50 % it was built with.
    job->DoneBytes = 90;
    job->ArtworkUrl = "https://img.example/other.jpg";
    EXPECT_EQ(model.Title(), "Brass Orchard");
    EXPECT_EQ(model.StatusText(), status);
    EXPECT_EQ(model.ImageUrl(), std::optional<std::string>("https://img.example/amber.jpg"));
}

TEST_F(JobCardTest, PercentageIsRoundedFromHeldProgress) {
    EXPECT_EQ(JobCardModel::ProgressPercent(0.0), 0);
    // 42.4 rounds down to 42, and 42.6 on the next line rounds up to 43.
    EXPECT_EQ(JobCardModel::ProgressPercent(0.424), 42);
    EXPECT_EQ(JobCardModel::ProgressPercent(0.426), 43);
    EXPECT_EQ(JobCardModel::ProgressPercent(1.0), 100);
    // Values outside 0 to 1 are clamped to the nearer end.
    EXPECT_EQ(JobCardModel::ProgressPercent(7.5), 100);
    EXPECT_EQ(JobCardModel::ProgressPercent(-1.0), 0);
    // NaN compares false with both bounds, so a plain clamp would let it through to the integer
    // conversion. It has to come out as 0.
    EXPECT_EQ(JobCardModel::ProgressPercent(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(JobCardModel::ProgressPercent(std::numeric_limits<double>::infinity()), 100);
    // A running job of unknown size is at 0 %.
    EXPECT_EQ(JobCardModel::DescribeState(*Job(1, 500, 0)), "Downloading: 0 %");
}

TEST_F(JobCardTest, AMissingJobIsRejected) {
    EXPECT_THROW(JobCardModel(nullptr, false), Core::ArgumentNullException);
}

}  // namespace
}  // namespace Tavro::App::Tests
