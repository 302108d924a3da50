/*
 * Takes install sessions through their life: create, open, write, close the stream, commit, and
 * wait for the status. The status comes back as a broadcast through a pending intent to a receiver
 * that is registered by type, so it puts what it gets into a static list for the tests to read.
 * What does the installing changes from test to test: no command at all, a script named in a
 * system property, or an injected function.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "core/Errors.h"
#include "platform/app/Application.h"
#include "platform/app/BroadcastReceiver.h"
#include "platform/app/PendingIntent.h"
#include "platform/content/PackageInstaller.h"
#include "platform/content/PackageManager.h"
#include "platform/os/SystemProperties.h"
#include "platform/testing/PlatformHarness.h"

namespace Tavro::Platform::Tests {
namespace {

using Testing::PlatformHarness;
using Installer = PackageInstaller;

// The optional members and the pointer keep an extra that was not sent apart from one that was
// sent empty.
struct StatusRecord {
    std::int32_t Status;
    std::optional<std::string> Message;
    std::int32_t SessionId;
    std::optional<std::string> PackageName;
    std::shared_ptr<const Intent> Confirm;
};

// The list is one for the whole process, so SetUp empties it, and a test that installs more than
// once clears it in between.
std::vector<StatusRecord>& Statuses() {
    static std::vector<StatusRecord> statuses;
    return statuses;
}

class StatusReceiver : public BroadcastReceiver {
public:
    void OnReceive(Context*, const Intent* intent) override {
        // A missing status is read as a failure and a missing session id as -1, so an incomplete
        // broadcast cannot pass for a success.
        Statuses().push_back({intent->GetIntExtra(Installer::ExtraStatus, Installer::StatusFailure),
                              intent->GetStringExtra(Installer::ExtraStatusMessage), intent->GetIntExtra(Installer::ExtraSessionId, -1),
                              intent->GetStringExtra(Installer::ExtraPackageName), intent->GetIntentExtra(Intent::ExtraIntent)});
    }
};

class PackageInstallerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Statuses().clear();
        ActivityRegistry::Instance().RegisterReceiver<StatusReceiver>("TestInstallStatusReceiver");
        // Install uses this application as the context of its pending intent, so it has to be set
        // before the first commit.
        harness.GetPlatform().SetApplication(std::make_shared<Application>());
    }

    Installer& GetInstaller() { return *PackageManager::Instance().GetPackageInstaller(); }

    // Creates a session, writes the bytes as one entry and commits it with a status broadcast.
    std::int32_t Install(const std::vector<std::uint8_t>& bytes) {
        Installer::SessionParams params(Installer::SessionParams::ModeFullInstall);
        params.SetAppPackageName(PackageManager::OwnPackageName);
        const auto id = GetInstaller().CreateSession(params);
        auto session = GetInstaller().OpenSession(id);
        // No bytes means no entry at all, rather than an entry of length 0. The test of the empty
        // session depends on this.
        if (!bytes.empty()) {
            auto out = session->OpenWrite("package", 0, static_cast<std::int64_t>(bytes.size()));
            out->Write(bytes);
            // Fsync works on the open stream, so it comes before Close, and Close has to come
            // before Commit, which refuses a session with an open stream.
            session->Fsync(*out);
            out->Close();
        }
        // The session id is also the request code, which keeps the pending intents of two sessions
        // in one test apart. The intent must be mutable, because the status extras are added to it
        // when it is sent.
        auto pending = PendingIntent::GetBroadcast(harness.GetPlatform().GetApplication(), id,
                                                   Intent(nullptr, "TestInstallStatusReceiver"),
                                                   PendingIntent::FlagMutable | PendingIntent::FlagUpdateCurrent);
        session->Commit(pending->GetIntentSender());
        session->Close();
        // Commit returns before the outcome is known. Without this wait the caller could look at
        // the list before the status is in it.
        harness.RunUntilInstallsDone();
        return id;
    }

    // A small program standing in for the system's installer.
    std::filesystem::path WriteScript(const std::string& name, const std::string& body) {
        const auto path = harness.Home() / name;
        // The temporary stream closes at the end of this statement, so the script is complete on
        // disk before it is made executable and run.
        std::ofstream(path) << "#!/bin/sh\n" << body;
        ::chmod(path.c_str(), 0700);
        return path;
    }

    PlatformHarness harness;
    const std::vector<std::uint8_t> package{'P', 'K', 0, 1, 2, 3};
};

TEST_F(PackageInstallerTest, WithoutAConfiguredCommandTheStatusIsAFailureThatSaysSo) {
    const auto id = Install(package);
    ASSERT_EQ(Statuses().size(), 1u);
    EXPECT_EQ(Statuses()[0].Status, Installer::StatusFailure);
    ASSERT_TRUE(Statuses()[0].Message);
    // The message names the property that has to be set, so the reader of the status learns what
    // is absent.
    EXPECT_NE(Statuses()[0].Message->find(Installer::InstallCommandProperty), std::string::npos);
    EXPECT_EQ(Statuses()[0].SessionId, id);
    EXPECT_EQ(Statuses()[0].PackageName, PackageManager::OwnPackageName);

    const auto sessions = GetInstaller().GetSessions();
    // A session stays in the list after it has ended, with its state and content, but it can no
    // longer be opened.
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].Mode, Installer::SessionParams::ModeFullInstall);
    EXPECT_EQ(sessions[0].State, Installer::SessionState::Finished);
    EXPECT_EQ(sessions[0].Written.at("package"), package);
    EXPECT_THROW(GetInstaller().OpenSession(id), Core::ArgumentException);
}

TEST_F(PackageInstallerTest, TheCommandGetsItsWordsAndThePackageAsSeparateArguments) {
    const auto argsFile = harness.Home() / "args.txt";
    // The script lists its arguments and then compares the third, the package path, with
    // /dev/null. A match means an empty package and ends with code 9, which would show up as a
    // failure below.
    const auto script = WriteScript("install.sh", "for a in \"$@\"; do echo \"$a\"; done > '" + argsFile.string() +
                                                      "'\ncmp -s \"$3\" /dev/null && exit 9\nexit 0\n");
    // Shell syntax in the setting stays literal: no shell ever reads it.
    SystemProperties::SetForTesting(Installer::InstallCommandProperty, script.string() + " --replace $(touch;x)");
    Install(package);
    ASSERT_EQ(Statuses().size(), 1u);
    EXPECT_EQ(Statuses()[0].Status, Installer::StatusSuccess);
    EXPECT_FALSE(Statuses()[0].Message);

    std::ifstream in(argsFile);
    std::vector<std::string> args;
    for (std::string line; std::getline(in, line);) args.push_back(line);
    // The setting is split at its spaces. The first word is the program, the other two are passed
    // on as they stand, and the path of the package comes last, which makes three arguments.
    ASSERT_EQ(args.size(), 3u);
    EXPECT_EQ(args[0], "--replace");
    EXPECT_EQ(args[1], "$(touch;x)");
    // Only the last part of the path is fixed: the staged file carries the name given to
    // OpenWrite.
    EXPECT_EQ(std::filesystem::path(args[2]).filename(), "package");
}

TEST_F(PackageInstallerTest, FailingCommandsReportTheirExitAndLastOutputLine) {
    struct Case {
        const char* name;
        std::string command;
        std::string messagePart;
    };
    // The failing script writes to both output streams, and its last line ends up behind the exit
    // code: "exit code 3: signature mismatch". The second case names a file that is never created,
    // so there is no exit code to report.
    const Case cases[] = {
        {"exit code and output", WriteScript("fail.sh", "echo checking\necho 'signature mismatch' >&2\nexit 3\n").string(),
         "exit code 3: signature mismatch"},
        {"missing program", (harness.Home() / "no-such-installer").string(), "could not be started"},
    };
    for (const auto& c : cases) {
        // Both cases share one test, so the status of the first has to go for the count of 1 to
        // hold again.
        Statuses().clear();
        SystemProperties::SetForTesting(Installer::InstallCommandProperty, c.command);
        Install(package);
        ASSERT_EQ(Statuses().size(), 1u) << c.name;
        EXPECT_EQ(Statuses()[0].Status, Installer::StatusFailure) << c.name;
        ASSERT_TRUE(Statuses()[0].Message) << c.name;
        EXPECT_NE(Statuses()[0].Message->find(c.messagePart), std::string::npos) << c.name << ": " << *Statuses()[0].Message;
    }
}

TEST_F(PackageInstallerTest, AnInjectedInstallerChoosesTheStatus) {
    std::vector<Installer::InstallRequest> requests;
    // The function holds a reference to the local list, so it must not run after this test has
    // ended. The second call below replaces it.
    GetInstaller().SetInstallFunction([&](const Installer::InstallRequest& request) {
        requests.push_back(request);
        Installer::InstallOutcome outcome;
        outcome.Status = Installer::StatusPendingUserAction;
        outcome.ConfirmIntent = Intent("app.tavro.tv.CONFIRM_INSTALL");
        return outcome;
    });
    const auto id = Install(package);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].SessionId, id);
    EXPECT_EQ(requests[0].AppPackageName, PackageManager::OwnPackageName);
    ASSERT_EQ(Statuses().size(), 1u);
    EXPECT_EQ(Statuses()[0].Status, Installer::StatusPendingUserAction);
    ASSERT_TRUE(Statuses()[0].Confirm);
    EXPECT_EQ(Statuses()[0].Confirm->GetAction(), "app.tavro.tv.CONFIRM_INSTALL");
    // Waiting for the user is not an end state, so the session stays Committed here, where a final
    // status would make it Finished.
    EXPECT_EQ(GetInstaller().GetSessions()[0].State, Installer::SessionState::Committed);

    // The return type is spelled out because a lambda that only throws would be taken to return
    // void. The exception does not escape from the install: it becomes a failure status that
    // carries its text.
    GetInstaller().SetInstallFunction([](const Installer::InstallRequest&) -> Installer::InstallOutcome {
        throw std::runtime_error("disk full");
    });
    Statuses().clear();
    Install(package);
    ASSERT_EQ(Statuses().size(), 1u);
    EXPECT_EQ(Statuses()[0].Status, Installer::StatusFailure);
    EXPECT_NE(Statuses()[0].Message->find("disk full"), std::string::npos);
}

TEST_F(PackageInstallerTest, AnEmptySessionFailsAsInvalid) {
    // Committing an empty session is accepted without an exception. The refusal comes later, as a
    // status.
    Install({});
    ASSERT_EQ(Statuses().size(), 1u);
    EXPECT_EQ(Statuses()[0].Status, Installer::StatusFailureInvalid);
    // Comparing the optional with a text also fails when there is no message, so no separate check
    // is needed.
    EXPECT_EQ(Statuses()[0].Message, "The install session holds no package");
}

TEST_F(PackageInstallerTest, SessionMisuseIsRefused) {
    const auto id = GetInstaller().CreateSession(Installer::SessionParams(Installer::SessionParams::ModeFullInstall));
    auto session = GetInstaller().OpenSession(id);
    // The entry name becomes the name of the staged file, so it may not be empty, stand for the
    // directory itself or its parent, or contain a slash.
    for (const std::string name : {"", ".", "..", "a/b", "../x"}) {
        EXPECT_THROW(session->OpenWrite(name, 0, -1), Core::ArgumentException) << name;
    }
    // An offset has to be 0 or more. A length may also be -1 for not known in advance, so -2 is
    // the first value refused.
    EXPECT_THROW(session->OpenWrite("p", -1, -1), Core::ArgumentOutOfRangeException);
    EXPECT_THROW(session->OpenWrite("p", 0, -2), Core::ArgumentOutOfRangeException);
    EXPECT_THROW(Installer::SessionParams(7), Core::ArgumentOutOfRangeException);
    EXPECT_THROW(GetInstaller().OpenSession(9999), Core::ArgumentException);

    // Two bytes are announced and the package has six, so the write goes over. The stream stays
    // open after that, which the first commit below relies on.
    auto out = session->OpenWrite("p", 0, 2);
    EXPECT_THROW(out->Write(package), Core::IOException) << "more than the announced length";
    auto sender = PendingIntent::GetBroadcast(nullptr, id, Intent(nullptr, "TestInstallStatusReceiver"), PendingIntent::FlagMutable)
                      ->GetIntentSender();
    // Neither of the two refused commits uses up the session or the sender, so the commit after
    // Close goes through with the same sender.
    EXPECT_THROW(session->Commit(sender), Core::InvalidOperationException) << "a stream is still open";
    EXPECT_THROW(session->Commit(IntentSender()), Core::ArgumentNullException);
    out->Close();
    session->Commit(sender);
    // A session can be committed once. From then on it takes no further commit, no new entry and
    // no abandoning, and closing it does not change that.
    EXPECT_THROW(session->Commit(sender), Core::InvalidOperationException);
    EXPECT_THROW(session->OpenWrite("q", 0, -1), Core::InvalidOperationException);
    session->Close();
    EXPECT_THROW(session->Abandon(), Core::InvalidOperationException);
    // The accepted commit has an install under way, which is brought to its end while the harness
    // still exists.
    harness.RunUntilInstallsDone();
}

TEST_F(PackageInstallerTest, AbandoningRemovesTheStagedPackage) {
    const auto id = GetInstaller().CreateSession(Installer::SessionParams(Installer::SessionParams::ModeFullInstall));
    {
        // The session is left without a commit, and the handles are gone before it is abandoned by
        // its id.
        auto session = GetInstaller().OpenSession(id);
        auto out = session->OpenWrite("p", 0, -1);
        out->Write(package);
        out->Close();
    }
    GetInstaller().AbandonSession(id);
    const auto sessions = GetInstaller().GetSessions();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].State, Installer::SessionState::Abandoned);
    // The entry keeps its name in the record, but its bytes are gone.
    EXPECT_TRUE(sessions[0].Written.at("p").empty());
    EXPECT_THROW(GetInstaller().OpenSession(id), Core::ArgumentException);
    // Runs the loop first, so that a status posted by mistake would be in the list by the time it
    // is checked.
    harness.RunUntilIdle();
    EXPECT_TRUE(Statuses().empty());
}

TEST_F(PackageInstallerTest, TheInstallerCanBeAbsent) {
    // While switched off, the installer is reported as a null pointer. GetInstaller dereferences
    // without a check, so this test asks the package manager itself.
    PackageManager::Instance().SetPackageInstallerAvailable(false);
    EXPECT_EQ(PackageManager::Instance().GetPackageInstaller(), nullptr);
    PackageManager::Instance().SetPackageInstallerAvailable(true);
    EXPECT_NE(PackageManager::Instance().GetPackageInstaller(), nullptr);
}

}  // namespace
}  // namespace Tavro::Platform::Tests
