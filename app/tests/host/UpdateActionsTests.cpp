/*
 * Drives the update flow end to end on a host screen: a check yields an offer, the offer becomes a
 * dialog, and accepting it downloads, verifies and installs the package. The fixture puts a
 * scripted checker into the service container before the application starts, serves packages from
 * a local HTTP server and lets a stubbed install function answer the sessions. The stored time of
 * the last check and the declined version decide whether an automatic check asks or shows
 * anything, so tests set or clear them first. Results are read from dialogs, toasts, logs,
 * installer sessions and the files left in the package folder. A last test without the fixture
 * covers the formatting of byte counts.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/host/UpdateActions.h"
#include "app/host/UpdateInstaller.h"
#include "app/host/UpdatePackageDownloader.h"
#include "core/settings/IAppSettings.h"
#include "core/testing/FakeUpdateChecker.h"
#include "core/updatelogic/UpdateBookkeeping.h"
#include "core/updates/IUpdateChecker.h"
#include "platform/content/PackageInstaller.h"
#include "platform/content/PackageManager.h"
#include "platform/os/Culture.h"
#include "resources/UiTexts.h"
#include "security/openssl/Sha256Stream.h"
#include "testing/LocalHttpServer.h"
#include "HostScreenFixture.h"

namespace Tavro::App {
namespace {

namespace fs = std::filesystem;
using Core::UpdateBookkeeping;
using Core::UpdateOffer;
using Platform::PackageInstaller;
using Platform::PackageManager;
using Resources::UiTexts;

// Answers each check only when the test releases it.
class HeldUpdateChecker : public Core::IUpdateChecker {
public:
    // Hands out the task of one shared completion source, so a caller stays suspended until the
    // test sets the result. The call count shows whether a second check reached the checker at
    // all.
    Core::Task<UpdateOffer> CheckAsync(std::int64_t, Core::CancellationToken = {}) override {
        ++Calls;
        return Answer.GetTask();
    }
    int Calls = 0;
    Core::TaskCompletionSource<UpdateOffer> Answer;
};

class UpdateActionsTest : public TestSupport::HostScreenFixture {
protected:
    // The order matters: the configuration and the extra registration have to be in place before
    // StartWithScreen builds the services, and the services can be resolved only after that. The
    // checker already exists here because its member initializer creates it.
    void SetUp() override {
        HostScreenFixture::SetUp();
        SetConfiguration(TestSupport::BackendConfiguration);
        moreRegistrations = [this](Core::ServiceCollection& services) {
            services.AddSingleton<Core::IUpdateChecker>(std::static_pointer_cast<Core::IUpdateChecker>(checker));
        };
        StartWithScreen();
        actions = Services()->GetRequiredService<UpdateActions>();
        settings = Services()->GetRequiredService<Core::IAppSettings>();
        downloader = Services()->GetRequiredService<UpdatePackageDownloader>();
        // Each session is answered with code 0, no message and no intent, so a test that reaches
        // the installer needs no setup of its own.
        PackageInstaller::Instance().SetInstallFunction(
            [](const PackageInstaller::InstallRequest&) { return PackageInstaller::InstallOutcome{0, "", std::nullopt}; });
    }
    // Installations still under way are run to their end while the harness and the services exist;
    // the base class is torn down last.
    void TearDown() override {
        harness->RunUntilInstallsDone();
        HostScreenFixture::TearDown();
    }

    // An offer of a package served by the local server.
    UpdateOffer OfferOf(std::int64_t versionCode, const std::string& package, bool rightHash = true) {
        auto answer = Testing::ScriptedResponse::Text(200, package, "application/octet-stream");
        // The connection ends with the answer, so the application's client keeps no idle
        // connection to this server.
        answer.Headers.Set("Connection", "close");
        server.On("GET", "/package-" + std::to_string(versionCode), answer);
        Security::OpenSsl::Sha256Stream digest;
        digest.Update(package.data(), package.size());
        UpdateOffer offer;
        offer.Kind = UpdateOffer::Available;
        offer.Label = "2.0." + std::to_string(versionCode);
        offer.VersionCode = versionCode;
        offer.SizeBytes = static_cast<std::int64_t>(package.size());
        offer.PackageSource = server.Url("/package-" + std::to_string(versionCode));
        // The wrong hash has the 64 characters of a hex SHA-256 digest, so it is refused for not
        // matching the bytes and not for its length.
        offer.ExpectedHash = rightHash ? digest.FinishHex() : std::string(64, 'f');
        offer.LogNumber = 77;
        return offer;
    }

    // Stores the version as decimal text under the declined key and waits for the write, so the
    // next check already sees it.
    void Decline(std::int64_t versionCode) {
        settings->SetAsync(std::string(UpdateBookkeeping::DeclinedVersionKey), std::to_string(versionCode)).Wait();
    }
    std::optional<std::chrono::system_clock::time_point> LastCheck() {
        return UpdateBookkeeping::GetLastCheckAsync(settings).Result();
    }
    // Runs one automatic check to its end. The default installed version, 10000, is lower than the
    // versions the tests offer, such as 20000.
    void Check(std::int64_t installed = 10000) {
        Await(actions->CheckAutomaticallyAsync(screen.get(), installed));
    }
    // Tells the update offer from other dialogs by its title, so a permission prompt does not
    // count as an offer.
    bool OfferShown() {
        auto dialog = Dialog();
        return dialog && dialog->IsShowing() && dialog->Title() == UiTexts::UpdateOfferTitle();
    }
    // A folder that does not exist yet gives an empty list instead of an exception. Directory
    // order is unspecified, so a comparison with more than one expected name would need sorting
    // first.
    std::vector<std::string> PackageFiles() const {
        std::vector<std::string> names;
        std::error_code error;
        if (!fs::is_directory(downloader->PackageDirectory(), error)) return names;
        for (const auto& entry : fs::directory_iterator(downloader->PackageDirectory())) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    Testing::LocalHttpServer server;
    // Shared with the service container, so an offer set here by a test is what the application's
    // next check receives.
    std::shared_ptr<Core::Testing::FakeUpdateChecker> checker = std::make_shared<Core::Testing::FakeUpdateChecker>();
    std::shared_ptr<UpdateActions> actions;
    std::shared_ptr<Core::IAppSettings> settings;
    std::shared_ptr<UpdatePackageDownloader> downloader;
};

TEST_F(UpdateActionsTest, ARecentCheckAsksNothing) {
    UpdateBookkeeping::RecordCheckAsync(settings, Core::Clock::Current()->WallNow()).Wait();
    // An offer is ready although none should be asked for: if the interval were ignored, both the
    // version list and the dialog count would show it.
    checker->SetOffer(OfferOf(20000, "new"));
    Check();
    EXPECT_TRUE(checker->CheckedVersions().empty());
    EXPECT_EQ(DialogCount(), 0u);
}

TEST_F(UpdateActionsTest, OnlyAnAnsweredCheckIsRecorded) {
    struct Case {
        std::int32_t kind;
        bool recorded;
    };
    for (const auto& c : std::vector<Case>{{UpdateOffer::NoAnswer, false}, {UpdateOffer::UpToDate, true}}) {
        SCOPED_TRACE(c.kind);
        // Clears the stored time so that each case starts with a check that is due and with
        // nothing recorded by the case before.
        settings->SetAsync(std::string(UpdateBookkeeping::LastCheckKey), std::nullopt).Wait();
        UpdateOffer offer;
        offer.Kind = c.kind;
        checker->SetOffer(offer);
        Check(10000);
        EXPECT_EQ(checker->CheckedVersions().back(), 10000);
        EXPECT_EQ(LastCheck().has_value(), c.recorded);
        EXPECT_EQ(DialogCount(), 0u);
    }
}

TEST_F(UpdateActionsTest, ADeclinedVersionIsNotOfferedAgainButANewerOneIs) {
    Decline(20000);
    checker->SetOffer(OfferOf(20000, "declined"));
    Check();
    EXPECT_EQ(DialogCount(), 0u);
    EXPECT_TRUE(LogsContain("declined earlier"));

    // Makes the next automatic check due again; a time stored by the first one would hold it back,
    // and the newer version would never be asked for.
    settings->SetAsync(std::string(UpdateBookkeeping::LastCheckKey), std::nullopt).Wait();
    // 1536 bytes are 1.5 times 1024, which gives the "1.5 KB" in the message below. The release
    // notes follow after an empty line.
    auto newer = OfferOf(20001, std::string(1536, 'n'));
    newer.ReleaseNotes = "Faster start.";
    checker->SetOffer(newer);
    Check();
    // Stops the test if no offer is up, because the next lines dereference the dialog.
    ASSERT_TRUE(OfferShown());
    EXPECT_EQ(*Dialog()->Message(), "Version 2.0.20001 (1.5 KB) is ready to download.\n\nFaster start.");
    EXPECT_EQ(Dialog()->ButtonText(Platform::DialogInterface::ButtonPositive), UiTexts::UpdateInstall());
    Snap("update-offer");
}

TEST_F(UpdateActionsTest, BlankReleaseNotesAddNoSeparator) {
    auto offer = OfferOf(20002, "x");
    // Notes of nothing but white space count as absent, so the message ends after its first
    // sentence. The package "x" is one byte long, hence "1 B".
    offer.ReleaseNotes = " \n ";
    actions->ShowOffer(screen.get(), offer);
    EXPECT_EQ(*Dialog()->Message(), "Version 2.0.20002 (1 B) is ready to download.");
}

TEST_F(UpdateActionsTest, AnAcceptedOfferIsDownloadedAndInstalled) {
    const std::string package(5000, 'p');
    actions->ShowOffer(screen.get(), OfferOf(30000, package));
    ASSERT_TRUE(Dialog()->ClickButton(Platform::DialogInterface::ButtonPositive));
    // The click returns no task to await, so the end of the download is seen through IsInstalling.
    // The committed session gets its answer separately, which is why the harness runs once more
    // afterwards.
    RunUntil([&] { return !actions->IsInstalling(); });
    harness->RunUntilInstallsDone();
    EXPECT_TRUE(ToastsContain(UiTexts::UpdateDownloading(), Platform::Toast::LengthLong));
    const auto sessions = PackageInstaller::Instance().GetSessions();
    ASSERT_EQ(sessions.size(), 1u);
    // Comparing the size of the first written entry, 5000 bytes, shows that the whole package was
    // copied into the session.
    EXPECT_EQ(sessions[0].Written.begin()->second.size(), package.size());
    EXPECT_TRUE(LogsContain("went to the installer"));
    EXPECT_EQ(PackageFiles(), std::vector<std::string>{"tavro-update-30000.deb"}) << "a committed package stays";
}

TEST_F(UpdateActionsTest, WithoutTheRightToInstallThePermissionIsAskedFor) {
    // The permission is withdrawn before the call because it is looked at before the download; the
    // request count of zero below depends on that order.
    PackageManager::Instance().SetPermission(PackageManager::PermissionRequestInstallPackages, false);
    Await(actions->DownloadAndInstallAsync(screen.get(), OfferOf(30001, "p")));
    EXPECT_EQ(server.RequestCount(), 0u) << "nothing is downloaded";
    auto prompt = Dialog();
    ASSERT_TRUE(prompt);
    EXPECT_EQ(prompt->Title(), UiTexts::UpdatePermissionTitle());
    EXPECT_EQ(*prompt->Message(), UiTexts::UpdatePermissionMessage());
    Snap("update-permission");
    ASSERT_TRUE(prompt->ClickButton(Platform::DialogInterface::ButtonPositive));
    harness->RunUntilIdle();
    const auto external = StartsOf("external");
    ASSERT_EQ(external.size(), 1u);
    EXPECT_EQ(external[0].Request.GetAction(), Platform::Intent::ActionManageUnknownAppSources);
}

TEST_F(UpdateActionsTest, FailuresAreToldInLongToasts) {
    struct Case {
        const char* name;
        // A function rather than a finished offer, so that the route on the server and the offer
        // are made when the case's turn comes.
        std::function<UpdateOffer()> offer;
        bool installerMissing;
        std::string toast;
    };
    const std::vector<Case> cases = {
        {"hash mismatch", [&] { return OfferOf(40000, "p", false); }, false, UiTexts::UpdateHashMismatch()},
        {"download failed",
         [&] {
             // Starts from a valid offer and changes only the source, so the 404 answer is the
             // single reason for the failure.
             auto offer = OfferOf(40001, "p");
             auto missing = Testing::ScriptedResponse::StatusOnly(404);
             missing.Headers.Set("Connection", "close");
             server.On("GET", "/missing", missing);
             offer.PackageSource = server.Url("/missing");
             return offer;
         },
         false, UiTexts::UpdateDownloadFailed()},
        {"install failed", [&] { return OfferOf(40002, "p"); }, true, UiTexts::UpdateInstallFailed()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set in each round, so only the last case runs without an installer and the earlier ones
        // fail for their own reason.
        PackageManager::Instance().SetPackageInstallerAvailable(!c.installerMissing);
        Await(actions->DownloadAndInstallAsync(screen.get(), c.offer()));
        EXPECT_TRUE(ToastsContain(c.toast, Platform::Toast::LengthLong));
        EXPECT_TRUE(PackageFiles().empty()) << "no package is left behind";
    }
    // All three failures come before a session exists, including the one where the download itself
    // succeeded.
    EXPECT_TRUE(PackageInstaller::Instance().GetSessions().empty());
}

// With version 10000 installed, the packages 9999 and 10000 are of no more use and are deleted,
// while 10001 is newer and stays.
TEST_F(UpdateActionsTest, ObsoletePackagesGoBeforeTheCheck) {
    fs::create_directories(downloader->PackageDirectory());
    for (const char* name : {"tavro-update-9999.deb", "tavro-update-10000.deb", "tavro-update-10001.deb"}) {
        std::ofstream(fs::path(downloader->PackageDirectory()) / name) << "x";
    }
    // The recorded check means that the checker will not be asked, which shows that the cleanup
    // does not depend on a check being due.
    UpdateBookkeeping::RecordCheckAsync(settings, Core::Clock::Current()->WallNow()).Wait();
    Check(10000);
    EXPECT_EQ(PackageFiles(), std::vector<std::string>{"tavro-update-10001.deb"});
}

TEST_F(UpdateActionsTest, OneCheckAndOneInstallationAtATime) {
    // A separate UpdateActions is built around the held checker, while the settings, downloader
    // and installer remain those of the application.
    auto held = std::make_shared<HeldUpdateChecker>();
    auto heldActions = std::make_shared<UpdateActions>(held, settings, downloader,
                                                       Services()->GetRequiredService<UpdateInstaller>());
    auto first = heldActions->CheckAutomaticallyAsync(screen.get(), 1);
    // The first check is still waiting for its answer, so this one completes at once without
    // calling the checker. A manual check gives way to a running automatic one too.
    auto second = heldActions->CheckManuallyAsync(screen.get(), 1);
    EXPECT_TRUE(second.IsCompleted());
    EXPECT_EQ(held->Calls, 1);
    UpdateOffer upToDate;
    upToDate.Kind = UpdateOffer::UpToDate;
    held->Answer.SetResult(upToDate);
    Await(first);
    EXPECT_FALSE(heldActions->IsChecking());

    auto offer = OfferOf(50000, std::string(200000, 'q'));
    auto installing = heldActions->DownloadAndInstallAsync(screen.get(), offer);
    // Has to start before the first installation is awaited, since only then is there one in
    // progress to give way to. The single GET counted at the end proves that it downloaded
    // nothing.
    auto again = heldActions->DownloadAndInstallAsync(screen.get(), offer);
    EXPECT_TRUE(again.IsCompleted());
    Await(installing);
    harness->RunUntilInstallsDone();
    EXPECT_EQ(server.RequestsTo("GET", "/package-50000").size(), 1u);
}

TEST_F(UpdateActionsTest, TheViewersCheckTellsEveryOutcome) {
    Decline(60000);
    // A declined version and a check made just now would both silence an automatic check; the
    // manual one has to get past them.
    UpdateBookkeeping::RecordCheckAsync(settings, Core::Clock::Current()->WallNow()).Wait();
    struct Case {
        std::int32_t kind;
        std::optional<std::string> toast;
    };
    for (const auto& c : std::vector<Case>{{UpdateOffer::NoAnswer, UiTexts::UpdateNoAnswer()},
                                           {UpdateOffer::UpToDate, UiTexts::UpdateUpToDate()},
                                           {UpdateOffer::Available, std::nullopt}}) {
        SCOPED_TRACE(c.kind);
        UpdateOffer offer = c.kind == UpdateOffer::Available ? OfferOf(60000, "p") : UpdateOffer{};
        offer.Kind = c.kind;
        checker->SetOffer(offer);
        Await(actions->CheckManuallyAsync(screen.get(), 10000));
        if (c.toast) {
            EXPECT_TRUE(ToastsContain(*c.toast, Platform::Toast::LengthLong));
        } else {
            EXPECT_TRUE(OfferShown()) << "neither the interval nor the declined version holds it back";
        }
    }
    // One call for each of the three cases, so no outcome kept a later manual check from asking.
    EXPECT_EQ(checker->CheckedVersions().size(), 3u);
}

TEST(UpdateActionsFormatTest, BytesInBinaryUnitsUpToGigabytes) {
    // This test has no fixture to prepare the platform, so it sets up the Qt application itself.
    Platform::Testing::PlatformHarness::EnsureQtApplication();
    Platform::Culture::SetCurrent("en-US");
    struct Case {
        std::int64_t bytes;
        const char* text;
    };
    // The unit changes at 1024: 1023 stays in bytes and 1024 becomes "1 KB" without a decimal.
    // Gigabytes are the largest unit, so 5 * 1024 of them are written as "5120 GB".
    for (const auto& c : std::vector<Case>{{0, "0 B"},
                                           {1023, "1023 B"},
                                           {1024, "1 KB"},
                                           {1536, "1.5 KB"},
                                           {5LL * 1024 * 1024, "5 MB"},
                                           {5LL * 1024 * 1024 * 1024 * 1024, "5120 GB"}}) {
        EXPECT_EQ(UpdateActions::FormatBytes(c.bytes), c.text) << c.bytes;
    }
    // The decimal separator follows the current culture: 1536 bytes read "1.5 KB" in English and
    // "1,5 KB" in Czech. The culture is reset afterwards so that later tests do not inherit it.
    Platform::Culture::SetCurrent("cs-CZ");
    EXPECT_EQ(UpdateActions::FormatBytes(1536), "1,5 KB");
    Platform::Culture::ResetForTesting();
}

}  // namespace
}  // namespace Tavro::App
