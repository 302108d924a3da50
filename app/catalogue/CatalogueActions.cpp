/*
 * Builds the options menu of a title card and carries out its saved-list entries. Opening the menu
 * first reads the title's history entry, because that decides whether the menu offers to add the
 * title or to remove it. The chosen entry then runs on its own, after the menu coroutine may have
 * ended, so its closure holds copies of what it needs. Adding and removing follow the same order:
 * change the store, show a toast, then let the screen refresh through the caller's callback. A
 * failed change shows a failure toast and skips the refresh, while a cancelled one ends silently.
 */
#include "app/catalogue/CatalogueActions.h"

#include <exception>
#include <optional>

#include "app/catalogue/CatalogueServices.h"
#include "app/catalogue/TitleGridActivity.h"
#include "app/catalogue/TitleLinks.h"
#include "app/catalogue/TitleMenuList.h"
#include "app/host/MainApplication.h"
#include "app/streamsearch/StreamSearchActivity.h"
#include "app/uikit/CatalogueGate.h"
#include "app/uikit/Dialogs.h"
#include "app/uikit/TextFormat.h"
#include "app/uikit/TitleActions.h"
#include "app/uikit/TitleCardModel.h"
#include "core/Errors.h"
#include "core/async/Clock.h"
#include "core/catalogue/CatalogTitle.h"
#include "core/catalogue/IStreamSource.h"
#include "core/di/ServiceCollection.h"
#include "core/library/ILibraryStore.h"
#include "core/search/CatalogKeys.h"
#include "core/search/TitleQueries.h"
#include "platform/Platform.h"
#include "platform/app/Activity.h"
#include "platform/app/Application.h"
#include "platform/content/Resources.h"
#include "platform/widget/Toast.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

namespace {

using Resources::UiTexts;

constexpr const char* LogCategory = "CatalogueActions";
// The platform drawable of the per-title action.
constexpr int TitleActionDrawable = 0x0108004d;

// Does nothing when no platform or application is running, so the error paths can call it without
// a check of their own.
void ShowFailureToast() {
    auto* platform = Platform::Platform::TryCurrent();
    auto* application = platform ? platform->GetApplication() : nullptr;
    if (!application) return;
    Platform::Toast::MakeText(application, std::string(UiTexts::CatalogueActionFailed()),
                              Platform::Toast::LengthLong)
        ->Show();
}

bool GateIsSet(const std::shared_ptr<Core::ServiceProvider>& services, const Core::Logger& logger) {
    try {
        return CatalogueGate::IsSet(services);
    } catch (const std::exception& error) {
        // A switch that cannot be read counts as set: a restricted profile stays restricted.
        logger.Warning(error, "The catalogue-only switch could not be read");
        return true;
    }
}

// Awaits the screen's refresh after a change; its failure is logged, a cancellation ends quietly.
Core::Task<> RunOnChanged(CatalogueActions::OnChanged onChanged, Core::Logger logger) {
    // The callback is optional; an empty one means there is no screen to refresh.
    if (!onChanged) co_return;
    try {
        auto changing = onChanged();
        // Nothing is rethrown from here, because the store change is already done and a failed
        // refresh must not make it look failed.
        co_await changing;
    } catch (const Core::OperationCanceledException&) {
    } catch (const std::exception& error) {
        logger.Error(error, "The screen could not follow the change");
    }
}

}  // namespace

std::string CatalogueActions::TitleKeyOf(const std::string& titleId) { return Core::CatalogKeys::Make(titleId); }

bool CatalogueActions::CallCoreA(const std::string& historyKey) { return Core::CoreKeys::IsSearchKey(historyKey); }

// Gives the name the history entry is stored under. A title "Harbour" with the year 1999 becomes
// "Harbour (1999)"; without a year the name stands alone.
std::string CatalogueActions::MarkedName(const Core::CatalogTitle& title) {
    const auto year = title.Year();
    if (!year) return title.Name();
    return title.Name() + " (" + std::to_string(*year) + ")";
}

void CatalogueActions::ShowToast(const std::string& text) {
    auto* platform = Platform::Platform::TryCurrent();
    auto* application = platform ? platform->GetApplication() : nullptr;
    if (!application) return;
    Platform::Toast::MakeText(application, text, Platform::Toast::LengthShort)->Show();
}

Core::Task<> CatalogueActions::ShowItemOptionsAsync(Platform::Activity* activity,
                                                    std::shared_ptr<const TitleCardModel> card, OnChanged onChanged) {
    if (!activity) throw Core::ArgumentNullException("activity");
    if (!card) throw Core::ArgumentNullException("card");
    // Held until the coroutine ends, since the raw activity pointer is used again after the
    // history read is awaited.
    const auto keep = CatalogueServices::Keep(activity);
    auto services = MainApplication::RequireServices();
    const auto logger = CatalogueServices::LoggerFor(services, LogCategory);
    // A copy, so that the menu entries can capture the title without depending on the card.
    const Core::CatalogTitle title = card->Title();
    const std::string titleId = title.Id();
    const std::string name = title.Name();

    // Without an id there is no history key: no saved-list entries and nothing that needs the id.
    std::string sourceId;
    std::string historyKey;
    bool marked = false;
    if (!titleId.empty()) {
        try {
            auto store = services->GetRequiredService<Core::ILibraryStore>();
            sourceId = services->GetRequiredService<Core::IStreamSource>()->Id();
            historyKey = TitleKeyOf(titleId);
            auto reading = store->GetWatchHistoryEntryAsync(sourceId, historyKey);
            const auto entry = co_await reading;
            // A title with no history entry counts as not marked, and so does an entry that lacks
            // the saved-list mark.
            marked = entry && entry->SavedListMark;
        } catch (const Core::OperationCanceledException&) {
            co_return;
        } catch (const std::exception& error) {
            logger.Warning(error, "The history entry of the title {0} could not be read", titleId);
            ShowFailureToast();
            // No menu is shown after a failed read: without the mark it could not tell whether to
            // offer adding or removing.
            co_return;
        }
    }

    // Shared, because the selection callback below needs the entries after this coroutine has
    // returned.
    auto options = std::make_shared<TitleMenuList>();
    Platform::Context* context = activity;
    if (!name.empty()) TitleLinks::ShowChoiceDialogWithTitle(options.get(), context, titleId, name);
    TitleLinks::ShowChoiceDialog(options.get(), context, titleId, name);
    if (!titleId.empty()) {
        options->emplace_back(ChoiceItem{Platform::Resources::DrawableIcMenuGallery,
                                         std::string(UiTexts::CatalogueOptionTitleGrid())},
                              [activity, titleId, name] { TitleGridActivity::Start(activity, titleId, name); });
    }
    // This entry depends on a query and not on the id, so a title without an id can still get it.
    // The gate is read only when there is a query, and a set gate hides the entry.
    const auto sourceKey = Core::StreamQueryBuilder::ForTitle(title, std::nullopt);
    if (sourceKey && !GateIsSet(services, logger)) {
        options->emplace_back(ChoiceItem{Platform::Resources::DrawableIcMenuSearch,
                                         std::string(UiTexts::CatalogueOptionStreamSearch())},
                              [activity, key = *sourceKey, titleId] {
                                  StreamSearchActivity::Start(activity, key, titleId, std::nullopt);
                              });
    }
    if (!titleId.empty()) {
        // Only the marks 1 and 2 get this entry; any other value leaves it out.
        const auto mark = card->Mark();
        if (mark == 1 || mark == 2) {
            options->emplace_back(ChoiceItem{TitleActionDrawable, std::string(UiTexts::CatalogueOptionTitleAction())},
                                  [activity, titleId, onChanged] { TitleActions::RunAsync(activity, titleId, onChanged); });
        }
        if (marked) {
            // The returned task is dropped, so nobody sees its outcome. UnmarkAsync therefore has
            // to report its own failures by log and toast.
            auto confirm = [sourceId, historyKey, name, onChanged] { UnmarkAsync(sourceId, historyKey, name, onChanged); };
            options->emplace_back(
                ChoiceItem{Platform::Resources::DrawableIcMenuDelete, std::string(UiTexts::CatalogueOptionUnmark()), true},
                [activity, name, confirm] {
                    // Removal is asked about first, and the focus does not start on the confirm
                    // button, so a repeated key press does not remove the entry by accident.
                    // Adding runs without a question.
                    Dialogs::ShowConfirm(activity, std::string(UiTexts::CatalogueUnmarkConfirmTitle()),
                                         TextFormat::Format(UiTexts::CatalogueUnmarkConfirmMessage(), name),
                                         std::string(UiTexts::CatalogueUnmarkConfirmButton()), confirm,
                                         /*focusConfirm=*/false);
                });
        } else {
            // The closure owns its copy of the title, and the pointer given to MarkAsync points
            // into that copy. It is good only as long as the closure lives.
            options->emplace_back(
                ChoiceItem{Platform::Resources::DrawableIcInputAdd, std::string(UiTexts::CatalogueOptionMark())},
                [sourceId, historyKey, title, onChanged] { MarkAsync(sourceId, historyKey, &title, onChanged); });
        }
    }

    // The index from the dialog is looked up in the same list the rows were made from, so entries
    // must not be added, removed or reordered once the rows exist.
    Dialogs::ShowChoiceList(activity, name, MenuRows(*options), [options](int index) { RunMenuEntry(*options, index); });
}

Core::Task<> CatalogueActions::MarkAsync(std::string sourceId, std::string historyKey, const Core::CatalogTitle* title,
                                         OnChanged onChanged) {
    if (!title) throw Core::ArgumentNullException("title");
    // Copied before the first await, because the caller's title may be gone by the time the
    // coroutine resumes.
    const Core::CatalogTitle marked = *title;
    auto services = MainApplication::Services();
    const auto logger = CatalogueServices::LoggerFor(services, LogCategory);
    bool saved = false;
    try {
        // Thrown inside the try block, so missing services take the same path as a failed store:
        // an error line and a failure toast.
        if (!services) throw Core::InvalidOperationException("The services are not running");
        auto store = services->GetRequiredService<Core::ILibraryStore>();
        // Through the saved list, so a stored position or finished flag stays as it is.
        Core::WatchHistoryEntry entry{
            .SourceId = sourceId,
            .FileKey = historyKey,
            .FileName = MarkedName(marked),
            .TitleId = marked.Id(),
            .Image1 = marked.PosterUri(),
            .Image2 = marked.BackdropUri(),
            .Time = Core::Clock::Current()->WallNow(),
            .SavedListMark = true,
        };
        auto saving = store->AddToSavedListAsync(std::move(entry));
        co_await saving;
        // Set only once the store task has completed. After a failure the code runs on past the
        // handler, and this flag is what stops the success toast and the refresh.
        saved = true;
    } catch (const Core::OperationCanceledException&) {
        co_return;
    } catch (const std::exception& error) {
        logger.Error(error, "The title {0} could not be put on the saved list", marked.Id());
        ShowFailureToast();
    }
    if (!saved) co_return;
    logger.Information("The title {0} is on the saved list", marked.Id());
    ShowToast(std::string(UiTexts::CatalogueMarkedToast()));
    // Runs last, so that the screen reads the store with the new entry already in it.
    auto changing = RunOnChanged(onChanged, logger);
    co_await changing;
}

// Takes the whole history entry out of the store, not just its saved-list mark, which is why the
// menu asks for confirmation first. The title name serves the log lines only; the source id and
// the history key pick the entry.
Core::Task<> CatalogueActions::UnmarkAsync(std::string sourceId, std::string historyKey, std::string titleName,
                                           OnChanged onChanged) {
    auto services = MainApplication::Services();
    const auto logger = CatalogueServices::LoggerFor(services, LogCategory);
    bool removed = false;
    try {
        if (!services) throw Core::InvalidOperationException("The services are not running");
        auto store = services->GetRequiredService<Core::ILibraryStore>();
        auto removing = store->RemoveWatchHistoryEntryAsync(sourceId, historyKey);
        co_await removing;
        removed = true;
    } catch (const Core::OperationCanceledException&) {
        co_return;
    } catch (const std::exception& error) {
        logger.Error(error, "The history entry of {0} could not be removed", titleName);
        ShowFailureToast();
    }
    // As in MarkAsync, a failure has already been reported at this point, and neither the toast
    // nor the refresh may follow it.
    if (!removed) co_return;
    logger.Information("The history entry of {0} was removed", titleName);
    ShowToast(std::string(UiTexts::CatalogueUnmarkedToast()));
    auto changing = RunOnChanged(onChanged, logger);
    co_await changing;
}

}  // namespace Tavro::App
