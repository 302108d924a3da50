/*
 * Checks how a downloaded package is handed to the platform's installer and how the session's
 * later status is handled. InstallPackage copies a file of the package folder into a session and
 * commits it; the outcome arrives afterwards through a receiver, so tests run the harness before
 * looking at sessions, toasts or started screens. The fixture chooses that outcome through a
 * stubbed install function. Further tests take the whole path from download to session through the
 * update service's interface, and check which components exist with and without a usable backend
 * address.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/host/AppHelpers.h"
#include "app/host/UpdateActions.h"
#include "app/host/UpdateInstaller.h"
#include "app/host/UpdatePackageDownloader.h"
#include "core/Errors.h"
#include "core/updates/IUpdatePackageInstaller.h"
#include "net/curl/CurlHttpClient.h"
#include "platform/app/ActivityRegistry.h"
#include "platform/app/Application.h"
#include "platform/content/PackageInstaller.h"
#include "platform/content/PackageManager.h"
#include "platform/os/Build.h"
#include "resources/UiTexts.h"
#include "security/openssl/Sha256Stream.h"
#include "testing/LocalHttpServer.h"
#include "HostScreenFixture.h"

namespace Tavro::App {
namespace {

namespace fs = std::filesystem;
using Platform::PackageInstaller;
using Platform::PackageManager;

class UpdateInstallerTest : public TestSupport::HostScreenFixture {
protected:
    // The configuration has to be set before the start, because it decides whether the update
    // services are registered; without them the two lookups below would fail.
    void SetUp() override {
        HostScreenFixture::SetUp();
        SetConfiguration(TestSupport::BackendConfiguration);
        StartWithScreen();
        installer = Services()->GetRequiredService<UpdateInstaller>();
        downloader = Services()->GetRequiredService<UpdatePackageDownloader>();
    }
    void TearDown() override {
        harness->RunUntilInstallsDone();
        // The API level is a process-wide override, so it is put back for the tests that follow.
        Platform::Build::ResetForTesting();
        HostScreenFixture::TearDown();
    }

    // A package file in the package folder, as a download leaves it.
    std::string WritePackage(std::int64_t versionCode, const std::string& bytes = "package bytes") {
        const fs::path folder = downloader->PackageDirectory();
        fs::create_directories(folder);
        // The name comes from the downloader, so the file is called what a real download of this
        // version would be called. The temporary stream closes at the end of its statement, so the
        // bytes are on disk when the path is returned.
        const auto path = folder / UpdatePackageDownloader::GetPackageFileName(versionCode);
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    // Every session is answered with this outcome.
    void AnswerWith(PackageInstaller::InstallOutcome outcome) {
        // The outcome is captured by value because the function is called later, when the session
        // is answered and this call has long returned.
        PackageInstaller::Instance().SetInstallFunction(
            [outcome](const PackageInstaller::InstallRequest&) { return outcome; });
    }

    std::shared_ptr<UpdateInstaller> installer;
    std::shared_ptr<UpdatePackageDownloader> downloader;
};

TEST_F(UpdateInstallerTest, TheApiLevelDecidesThePermissionCheckAndThePendingIntentFlags) {
    struct Case {
        int api;
        bool checksPermission;
    };
    AnswerWith({PackageInstaller::StatusSuccess, "", std::nullopt});
    // 25 and 26 lie on either side of the level where the install permission begins to count. At
    // 25 a denied permission changes nothing and no settings screen opens; at 26 the same denial
    // blocks the installation.
    for (const auto& c : std::vector<Case>{{25, false}, {26, true}, {31, true}, {33, true}}) {
        SCOPED_TRACE(c.api);
        Platform::Build::SetSdkIntForTesting(c.api);
        PackageManager::Instance().SetPermission(PackageManager::PermissionRequestInstallPackages, false);
        EXPECT_EQ(installer->CanInstallPackages(), !c.checksPermission);
        // Started screens add up over the rounds, so each round compares with the count taken
        // before its own call.
        const auto externalBefore = StartsOf("external").size();
        installer->OpenInstallPermissionSettings();
        const auto external = StartsOf("external");
        ASSERT_EQ(external.size(), externalBefore + (c.checksPermission ? 1 : 0));
        if (c.checksPermission) {
            const auto& settings = external.back().Request;
            EXPECT_EQ(settings.GetAction(), Platform::Intent::ActionManageUnknownAppSources);
            EXPECT_EQ(settings.GetData()->ToString(), std::string("package:") + PackageManager::OwnPackageName);
            EXPECT_EQ(settings.GetFlags(), Platform::Intent::FlagActivityNewTask);
            // The file exists and lies in the right folder, so the missing permission is the only
            // reason for the refusal.
            EXPECT_EQ(installer->InstallPackage(WritePackage(c.api)), UpdateInstaller::NotAllowed);
        }

        PackageManager::Instance().SetPermission(PackageManager::PermissionRequestInstallPackages, true);
        // From API 31 on the pending intent must be marked mutable, or it could not be made (and
        // the session's status could not be filled in).
        ASSERT_EQ(installer->InstallPackage(WritePackage(c.api, "bytes of " + std::to_string(c.api))),
                  UpdateInstaller::Committed);
        // Committed means only that the session was handed over. Its final status is delivered
        // while the harness runs, and the state and ownership checks below rely on that.
        harness->RunUntilInstallsDone();
        const auto sessions = PackageInstaller::Instance().GetSessions();
        ASSERT_FALSE(sessions.empty());
        // Sessions of earlier rounds stay in the list, so the newest is this round's. Its bytes
        // name the API level, for example "bytes of 31", and cannot be mistaken for another
        // round's.
        const auto& last = sessions.back();
        EXPECT_EQ(last.Mode, PackageInstaller::SessionParams::ModeFullInstall);
        EXPECT_EQ(last.AppPackageName, std::string(PackageManager::OwnPackageName));
        EXPECT_EQ(last.State, PackageInstaller::SessionState::Finished);
        const std::string written(last.Written.begin()->second.begin(), last.Written.begin()->second.end());
        EXPECT_EQ(written, "bytes of " + std::to_string(c.api));
        // The id is remembered from the commit until the final status and then dropped, so the
        // session no longer counts as the application's own.
        EXPECT_FALSE(UpdateInstaller::IsOwnSession(last.SessionId)) << "the final status arrived";
    }
}

TEST_F(UpdateInstallerTest, TheSessionsStatusIsActedOn) {
    // The platform hands this intent over when the user still has to confirm; the installer's part
    // is to start it.
    Platform::Intent confirm(Platform::Intent::ActionView);
    confirm.SetData(Platform::Uri::Parse("package-confirm:1"));
    struct Case {
        const char* name;
        PackageInstaller::InstallOutcome outcome;
        bool confirmationStarted;
        std::optional<std::string> toast;
    };
    // A pending status starts the confirmation only if it carries an intent, and otherwise passes
    // without a toast. A failure shows the session's own message, such as "disk full", and falls
    // back on the general text when that message is empty.
    const std::vector<Case> cases = {
        {"pending with a screen", {PackageInstaller::StatusPendingUserAction, "", confirm}, true, std::nullopt},
        {"pending without one", {PackageInstaller::StatusPendingUserAction, "", std::nullopt}, false, std::nullopt},
        {"success", {PackageInstaller::StatusSuccess, "", std::nullopt}, false, std::nullopt},
        {"failure with a message", {PackageInstaller::StatusFailure, "disk full", std::nullopt}, false, "disk full"},
        {"failure without one", {PackageInstaller::StatusFailure, "", std::nullopt}, false,
         Resources::UiTexts::UpdateInstallFailed()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AnswerWith(c.outcome);
        const auto externalBefore = StartsOf("external").size();
        const auto toastsBefore = harness->Toasts().size();
        ASSERT_EQ(installer->InstallPackage(WritePackage(3)), UpdateInstaller::Committed);
        harness->RunUntilInstallsDone();
        // Toasts wait in a queue, so they have to be shown before the harness can count them.
        ShowQueuedToasts();
        const auto external = StartsOf("external");
        ASSERT_EQ(external.size(), externalBefore + (c.confirmationStarted ? 1 : 0));
        if (c.confirmationStarted) {
            EXPECT_EQ(external.back().Request.GetData(), confirm.GetData());
            // Tests just this one bit, because the intent may carry other flags as well.
            EXPECT_TRUE(external.back().Request.GetFlags() & Platform::Intent::FlagActivityNewTask);
        }
        // Also guards the next lines: without a new toast, back() would give one from an earlier
        // case or fail on an empty list.
        ASSERT_EQ(harness->Toasts().size(), toastsBefore + (c.toast ? 1 : 0));
        if (c.toast) {
            EXPECT_EQ(harness->Toasts().back().Text, *c.toast);
            EXPECT_EQ(harness->Toasts().back().Duration, Platform::Toast::LengthLong);
        }
    }
}

TEST_F(UpdateInstallerTest, AStatusOfASessionThisProcessDidNotCommitIsIgnored) {
    // Addressed straight to the receiver with a session id that this test never committed. Acting
    // on it would start the enclosed intent, which the unchanged count of started screens rules
    // out.
    Platform::Intent forged(harness->GetPlatform().GetApplication(), InstallStatusReceiver::ClassName);
    forged.PutExtra(PackageInstaller::ExtraSessionId, std::int32_t{999});
    forged.PutExtra(PackageInstaller::ExtraStatus, PackageInstaller::StatusPendingUserAction);
    forged.PutExtra(Platform::Intent::ExtraIntent, Platform::Intent(Platform::Intent::ActionView,
                                                                    Platform::Uri::Parse("https://example.com/")));
    // The second broadcast covers the other visible effect: a failure status would show a toast if
    // its session were accepted.
    Platform::Intent failure(harness->GetPlatform().GetApplication(), InstallStatusReceiver::ClassName);
    failure.PutExtra(PackageInstaller::ExtraSessionId, std::int32_t{998});
    failure.PutExtra(PackageInstaller::ExtraStatus, PackageInstaller::StatusFailure);
    const auto externalBefore = StartsOf("external").size();
    harness->SendBroadcast(forged);
    harness->SendBroadcast(failure);
    EXPECT_EQ(StartsOf("external").size(), externalBefore);
    EXPECT_TRUE(harness->Toasts().empty());
    EXPECT_TRUE(LogsContain("did not commit"));
}

TEST_F(UpdateInstallerTest, AFailedCopyAbandonsTheSession) {
    // The hook runs after the bytes are copied and before the commit, so the exception strikes
    // while a session is open. InstallPackage turns it into Failed instead of letting it through.
    UpdateInstaller::SetAfterCopyHookForTesting([](std::int32_t) { throw Core::IOException("the disk went away"); });
    EXPECT_EQ(installer->InstallPackage(WritePackage(4)), UpdateInstaller::Failed);
    const auto sessions = PackageInstaller::Instance().GetSessions();
    ASSERT_EQ(sessions.size(), 1u);
    // An open session has to be given up explicitly, and its id must not stay among the own ones,
    // since no final status will come to remove it.
    EXPECT_EQ(sessions[0].State, PackageInstaller::SessionState::Abandoned);
    EXPECT_FALSE(UpdateInstaller::IsOwnSession(sessions[0].SessionId));
    EXPECT_TRUE(LogsContain("could not be handed to the installer"));
}

TEST_F(UpdateInstallerTest, OnlyFilesOfThePackageFolderAreInstalled) {
    // A real file with content, so it is refused for where it lies and not for being absent.
    const auto outside = harness->Home() / "elsewhere.deb";
    std::ofstream(outside) << "bytes";
    const fs::path folder = downloader->PackageDirectory();
    fs::create_directories(folder);
    // The link has a proper package name and sits in the right folder, but its target lies
    // outside. Comparing the path's text alone would let it through.
    fs::create_symlink(outside, folder / "tavro-update-5.deb");
    for (const auto& path : {outside.string(), (folder / "tavro-update-5.deb").string(),
                             (folder / ".." / "elsewhere.deb").string(), (folder / "missing.deb").string()}) {
        EXPECT_EQ(installer->InstallPackage(path), UpdateInstaller::Failed) << path;
    }
    EXPECT_TRUE(PackageInstaller::Instance().GetSessions().empty());
    // A blank path is a mistake of the caller and raises an exception, unlike an unsuitable file,
    // which gives Failed.
    EXPECT_THROW(installer->InstallPackage("  "), Core::ArgumentException);
    // Without a package installer on the device even a proper file of the package folder gives
    // Failed.
    PackageManager::Instance().SetPackageInstallerAvailable(false);
    EXPECT_EQ(installer->InstallPackage(WritePackage(6)), UpdateInstaller::Failed);
}

// The host's package installer for the update service: download, digest check, installation.
TEST_F(UpdateInstallerTest, ThePackageInstallerOfTheUpdateServiceRaisesEveryFailure) {
    Testing::LocalHttpServer server;
    const std::string package = "the new version";
    Security::OpenSsl::Sha256Stream digest;
    digest.Update(package.data(), package.size());
    const std::string hash = digest.FinishHex();
    auto answer = Testing::ScriptedResponse::Text(200, package, "application/octet-stream");
    // The application's client outlives this server: no connection is kept open.
    answer.Headers.Set("Connection", "close");
    server.On("GET", "/package", answer);
    AnswerWith({PackageInstaller::StatusSuccess, "", std::nullopt});

    auto packageInstaller = Services()->GetRequiredService<Core::IUpdatePackageInstaller>();
    // The interface and the concrete type resolve to the same object, so there is one installer
    // for both ways in.
    EXPECT_EQ(std::dynamic_pointer_cast<UpdateInstaller>(packageInstaller), installer);
    Core::UpdateOffer offer;
    offer.Kind = Core::UpdateOffer::Available;
    offer.PackageSource = server.Url("/package");
    offer.ExpectedHash = hash;
    offer.VersionCode = 20000;
    offer.SizeBytes = static_cast<std::int64_t>(package.size());
    std::vector<std::pair<std::int64_t, std::int64_t>> progress;
    // The callback writes into a local list by reference, which holds because Await finishes the
    // installation before the list goes out of scope.
    Await(packageInstaller->InstallAsync(offer, [&](std::int64_t done, std::int64_t total) {
        progress.emplace_back(done, total);
    }));
    harness->RunUntilInstallsDone();
    ASSERT_EQ(PackageInstaller::Instance().GetSessions().size(), 1u);
    ASSERT_FALSE(progress.empty());
    // The last report has to state completion: the package is 15 bytes long, so it is the pair 15
    // and 15.
    EXPECT_EQ(progress.back(), std::make_pair(offer.SizeBytes, offer.SizeBytes));

    Core::UpdateOffer wrongHash = offer;
    // Has the length of a real digest but does not match the served bytes, so the download
    // succeeds and the check after it fails.
    wrongHash.ExpectedHash = std::string(64, '0');
    EXPECT_THROW(Await(packageInstaller->InstallAsync(wrongHash)), Core::IOException);
    Core::UpdateOffer wrongSize = offer;
    // The hash is right this time, and only the announced size, 3 instead of 15, contradicts the
    // download.
    wrongSize.SizeBytes = 3;
    EXPECT_THROW(Await(packageInstaller->InstallAsync(wrongSize)), Core::IOException);
    // A missing permission raises a different exception type than a bad package, so callers can
    // tell the two apart.
    PackageManager::Instance().SetPermission(PackageManager::PermissionRequestInstallPackages, false);
    EXPECT_THROW(Await(packageInstaller->InstallAsync(offer)), Core::InvalidOperationException);
    EXPECT_EQ(PackageInstaller::Instance().GetSessions().size(), 1u) << "nothing unverified or refused was installed";
}

// Uses the fixture without a screen, because each round sets its own configuration before starting
// the application.
class UpdateRegistrationTest : public TestSupport::HostFixture {};

TEST_F(UpdateRegistrationTest, TheUpdateComponentsNeedAUsableBackendAddress) {
    for (const bool usable : {true, false}) {
        SCOPED_TRACE(usable);
        SetConfiguration(usable ? TestSupport::BackendConfiguration : TestSupport::DemoConfiguration);
        StartApplication();
        // GetService gives null for a type that is not registered, so one comparison covers both
        // rounds. GetRequiredService is kept for the usable round below.
        EXPECT_EQ(AppHelpers::GetUpdateActions() != nullptr, usable);
        EXPECT_EQ(Services()->GetService<UpdateInstaller>() != nullptr, usable);
        EXPECT_EQ(Services()->GetService<Core::IUpdatePackageInstaller>() != nullptr, usable);
        if (usable) {
            EXPECT_EQ(AppHelpers::GetUpdateActions(), Services()->GetService<UpdateActions>());
            const fs::path folder = Services()->GetRequiredService<UpdatePackageDownloader>()->PackageDirectory();
            EXPECT_EQ(folder.filename(), "updates");
            // The package folder is a direct child of the cache directory; the path checks of the
            // installer are made against this folder.
            EXPECT_EQ(folder.parent_path(), fs::absolute(*harness->GetPlatform().GetApplication()->GetCacheDir()));
        }
        // The receiver can be created in both rounds, so it does not depend on the update services
        // being registered.
        EXPECT_TRUE(Platform::ActivityRegistry::Instance().CreateReceiver(InstallStatusReceiver::ClassName));
        // Ends this round's application so that the next configuration is read by a fresh one.
        Restart();
    }
}

}  // namespace
}  // namespace Tavro::App
