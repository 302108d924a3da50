/*
 * Gives the profile tests a working set of services: SetUp registers the profile store, the PIN
 * service and the in-memory stores, builds them and loads the profiles before the test body runs.
 * One store object stands behind both the preferences and the profile context, and the PIN service
 * is built over the same object, so a profile or PIN made through a helper is what those services
 * see. The setup helpers block on their tasks, while the dialog helpers and Finish drive the main
 * loop until a condition holds.
 */
#pragma once

// The profile screens' tests: the real PIN service (Core::StartupCoordinator) over the real profile
// store on the in-memory application settings, a fast hasher, and helpers that answer the PIN and
// password dialogs as the viewer would.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/host/ActivityTracker.h"
#include "app/host/AppService.h"
#include "app/uikit/Dialogs.h"
#include "core/Errors.h"
#include "core/library/StorageError.h"
#include "core/profiles/IPinHasher.h"
#include "core/profiles/PreferenceDefaults.h"
#include "core/profiles/ProfileStore.h"
#include "core/profiles/StartupCoordinator.h"
#include "core/testing/InMemoryLibraryStore.h"
#include "core/testing/InMemoryProfileContext.h"
#include "core/testing/InMemorySearchHistoryStore.h"
#include "core/testing/InMemoryTitleSearchLog.h"
#include "platform/app/Application.h"
#include "platform/widget/AlertDialog.h"
#include "platform/widget/EditText.h"
#include "SettingsTestSupport.h"

namespace Tavro::App::Tests {

// Not a real hash: fast, and still never the PIN in the clear.
class FastPinHasher : public Core::IPinHasher {
public:
    std::string HashPin(const std::string& pin) const override { return "fast$" + Scramble(pin); }
    bool VerifyPin(const std::string& pin, const std::string& stored) const override { return stored == "fast$" + Scramble(pin); }

private:
    static std::string Scramble(const std::string& pin) {
        std::string out;
        // Each digit becomes a letter: '0' gives 'h' and '9' gives 'q', so the PIN "1234" is
        // stored as "fast$ijkl". Nothing random goes in, which is why VerifyPin can scramble the
        // entered PIN again and compare the strings.
        for (const char c : pin) out.push_back(static_cast<char>('a' + (c - '0' + 7) % 26));
        return out;
    }
};

// The real profile store, with failures and an empty list a test can switch on.
class ScriptedProfileStore : public Core::ProfileStore {
public:
    using Core::ProfileStore::ProfileStore;
    // Changes the list read alone: GetProfileAsync still finds a stored profile by its id.
    bool EmptyList = false;
    // Fails the list read and the single read. It is tested before EmptyList, so with both set the
    // list read fails.
    bool FailReads = false;
    // Fails the write of the active profile before the base class is called, so the stored id
    // stays as it was.
    bool FailActiveWrite = false;

    Core::Task<std::vector<Core::UserProfile>> GetProfilesAsync(Core::CancellationToken token = {}) override {
        if (FailReads) return Fail<std::vector<Core::UserProfile>>();
        if (EmptyList) return Core::Task<>::FromResult(std::vector<Core::UserProfile>{});
        return Core::ProfileStore::GetProfilesAsync(token);
    }
    Core::Task<std::optional<Core::UserProfile>> GetProfileAsync(std::string id, Core::CancellationToken token = {}) override {
        if (FailReads) return Fail<std::optional<Core::UserProfile>>();
        return Core::ProfileStore::GetProfileAsync(std::move(id), token);
    }
    Core::Task<> SetCurrentProfileIdAsync(std::string id, Core::CancellationToken token = {}) override {
        if (FailActiveWrite) {
            return Core::Task<>::FromException(std::make_exception_ptr(Core::StorageError("the disk is full")));
        }
        return Core::ProfileStore::SetCurrentProfileIdAsync(std::move(id), token);
    }

private:
    template <class T>
    static Core::Task<T> Fail() {
        // The error travels inside the returned task, as from a failed asynchronous read, instead
        // of being thrown by the call. Callers name T themselves because no parameter lets the
        // compiler deduce it.
        return Core::Task<>::FromException<T>(std::make_exception_ptr(Core::StorageError("the store is unreadable")));
    }
};

class ProfileScreenTest : public SettingsScreenTest {
protected:
    void SetUp() override {
        SettingsScreenTest::SetUp();
        // The fixture's own store and registrations go in after the base SetUp and have to be in
        // place before BuildServices.
        store = memoryStore;
        // Captures this and not the pointers, so each build registers what the members hold at
        // that moment. UseHasher depends on this after it has replaced pins.
        moreRegistrations = [this](Core::ServiceCollection& services) {
            services.AddSingleton<Core::IUserPreferences>(profiles);
            services.AddSingleton<Core::IProfileContext>(profiles);
            services.AddSingleton<Core::StartupCoordinator>(pins);
            services.AddSingleton<Core::ILibraryStore>(library);
            services.AddSingleton<Core::ISearchHistoryStore>(searchHistory);
            services.AddSingleton<Core::ITitleSearchLog>(searchLog);
        };
        BuildServices();
        profiles->LoadAsync().Wait();
    }

    void TearDown() override {
        // The session is set through a static call and not held by the fixture, so it is cleared
        // here to keep it from reaching the next test.
        AppServiceCache::SetSession(nullptr);
        SettingsScreenTest::TearDown();
    }

    // Makes the pin service anew over the hasher (the stores stay).
    void UseHasher(std::shared_ptr<Core::IPinHasher> hasher) {
        // Built over the same profiles object, so PIN values stored earlier remain but are now
        // checked by the new hasher. The services are rebuilt because the old ones still hold the
        // previous pin service.
        pins = std::make_shared<Core::StartupCoordinator>(profiles, nullptr, std::move(hasher), loggers);
        BuildServices();
    }

    Core::UserProfile AddProfile(const std::string& name, std::optional<std::string> pin = std::nullopt,
                                 std::optional<std::int32_t> ageLimit = std::nullopt) {
        auto profile = profiles->CreateProfileAsync(name, "#E53935", std::nullopt).Result();
        if (pin) pins->SetPinAsync(profile.Id, *pin).Wait();
        if (ageLimit) profiles->SetProfileAgeLimitAsync(profile.Id, ageLimit).Wait();
        // Reads the profile again because the copy returned by the creation predates the PIN and
        // the age limit. This read fails while FailReads is set, so profiles are added before that
        // flag is switched on.
        return *profiles->GetProfileAsync(profile.Id).Result();
    }
    // The id must belong to a stored profile, since the optional is dereferenced without a check.
    Core::UserProfile Profile(const std::string& id) { return *profiles->GetProfileAsync(id).Result(); }
    Core::UserProfile DefaultProfile() { return Profile(std::string(Core::DefaultProfileId)); }
    void SetPin(const std::string& id, const std::string& pin) { pins->SetPinAsync(id, pin).Wait(); }
    std::string ActiveId() { return Core::PreferenceDefaults::GetCurrentProfileIdAsync(profiles).Result(); }
    void MakeActive(const std::string& id) { Core::PreferenceDefaults::SetActiveProfileIdAsync(profiles, id).Wait(); }

    // ---- dialogs ----
    std::shared_ptr<Platform::AlertDialog> Dialog() { return harness.ShownDialog(); }
    // Waits for a dialog to show (the PIN checks run off the main thread).
    std::shared_ptr<Platform::AlertDialog> AwaitDialog() {
        RunUntil([this] { return Dialog() != nullptr; });
        // Null when the wait ended without a dialog, so callers test the result.
        return Dialog();
    }
    // Null for a missing dialog and also for one whose custom view is not a text field.
    std::shared_ptr<Platform::EditText> FieldOf(const std::shared_ptr<Platform::AlertDialog>& dialog) {
        return dialog ? std::dynamic_pointer_cast<Platform::EditText>(dialog->CustomView()) : nullptr;
    }
    // Types into the shown dialog's field and confirms (four digits confirm by themselves).
    void Answer(const std::string& text) {
        auto dialog = AwaitDialog();
        // A failed ASSERT leaves this helper only; the calling test goes on.
        ASSERT_TRUE(dialog);
        harness.TypeText(text);
        // A fourth digit may have closed the dialog already. The check is on the dialog that was
        // typed into, so a follow-up dialog is not confirmed by mistake.
        if (dialog->IsShowing()) dialog->ClickButton(Platform::DialogInterface::ButtonPositive);
        harness.RunUntilIdle();
    }
    void PressDialogButton(int button) {
        auto dialog = AwaitDialog();
        ASSERT_TRUE(dialog);
        dialog->ClickButton(button);
        harness.RunUntilIdle();
    }
    void CancelDialog() { PressDialogButton(Platform::DialogInterface::ButtonNegative); }
    // The shown dialog's message once the PIN service has answered.
    std::string MessageAfterCheck() {
        RunUntil([this] { return Dialog() != nullptr; });
        auto dialog = Dialog();
        // A dialog without a message gives the same marker text as no dialog at all.
        return dialog && dialog->Message() ? *dialog->Message() : std::string("<no dialog>");
    }

    // A flow's answer, run to its end on the main loop.
    template <class T>
    std::optional<T> Finish(Core::Task<T>& task) {
        RunUntil([&task] { return task.IsCompleted(); });
        // An unfinished task gives nullopt, so a flow that hangs shows up as a missing answer
        // instead of blocking the test in Result().
        if (!task.IsCompleted()) return std::nullopt;
        return task.Result();
    }

    // A step's operation run to its end; true when it ended without a failure.
    bool Finish(Core::Task<>& task) {
        // For Task<> this overload is chosen over the template. It returns false both for a failed
        // task and for one that never completed.
        RunUntil([&task] { return task.IsCompleted(); });
        return task.IsCompletedSuccessfully();
    }

    std::shared_ptr<Core::InMemorySettingsStore> memoryStore = std::make_shared<Core::InMemorySettingsStore>();
    // Members are initialised in the order they are declared: profiles has to stay above pins, and
    // otherContext above library and searchHistory, because each is passed to the later ones.
    std::shared_ptr<ScriptedProfileStore> profiles = std::make_shared<ScriptedProfileStore>(settings);
    std::shared_ptr<Core::StartupCoordinator> pins =
        std::make_shared<Core::StartupCoordinator>(profiles, nullptr, std::make_shared<FastPinHasher>(), loggers);
    // Serves the library and the search history alone and is not registered as a service.
    // MakeActive works on profiles and leaves this context untouched.
    std::shared_ptr<Core::InMemoryProfileContext> otherContext = std::make_shared<Core::InMemoryProfileContext>();
    std::shared_ptr<Core::InMemoryLibraryStore> library = std::make_shared<Core::InMemoryLibraryStore>(otherContext);
    std::shared_ptr<Core::InMemorySearchHistoryStore> searchHistory =
        std::make_shared<Core::InMemorySearchHistoryStore>(otherContext);
    std::shared_ptr<Core::InMemoryTitleSearchLog> searchLog = std::make_shared<Core::InMemoryTitleSearchLog>();
};

}  // namespace Tavro::App::Tests
