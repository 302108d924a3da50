/*
 * Lets the viewer link a file to a catalogue title by searching, choosing from a list or typing
 * another search text, and then stores the choice. RunAsync derives the first search from the file
 * name; SearchAndChooseAsync shows the list or, with no titles, ShowQueryDialog, which leads back
 * to a search; a pick from the list goes to ApplyChoiceAsync. No object holds the state between
 * these steps: source id, item key, parsed name and callback are handed from one to the next.
 * Coroutines retain the context while they run, dialog handlers hold it weakly.
 */
#include "app/host/TitleMatchPrompt.h"

#include <vector>

#include "app/host/ConfigurationValues.h"
#include "app/host/ContextRef.h"
#include "app/host/MainApplication.h"
#include "app/host/TitleLabels.h"
#include "app/uikit/Dialogs.h"
#include "app/uikit/TextFormat.h"
#include "core/Errors.h"
#include "core/catalogue/CatalogueIdPrefix.h"
#include "core/catalogue/IMetadataLookup.h"
#include "core/catalogue/IMetadataProvider.h"
#include "core/catalogue/MetadataMatchKey.h"
#include "core/di/ServiceCollection.h"
#include "core/library/ILibraryStore.h"
#include "core/logging/Logger.h"
#include "core/search/FileNameFacts.h"
#include "core/search/TitleLookup.h"
#include "core/settingobjects/UiLanguageSetting.h"
#include "core/settings/IAppSettings.h"
#include "platform/content/Resources.h"
#include "platform/widget/AlertDialog.h"
#include "platform/widget/EditText.h"
#include "platform/widget/Toast.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

using Core::CatalogTitle;
using Resources::UiTexts;

namespace {

Core::Logger Log(Core::ServiceProvider& services) {
    auto factory = services.GetService<Core::LoggerFactory>();
    return (factory ? factory : Core::LoggerFactory::Default())->CreateLogger("TitleMatchPrompt");
}

void ShowToast(Platform::Context* context, std::string text, int length) {
    Platform::Toast::MakeText(context, std::move(text), length)->Show();
}

}  // namespace

Core::Task<> TitleMatchPrompt::RunAsync(Platform::Context* context, std::string sourceId, std::string itemKey,
                                        std::string fileName, MatchedCallback onMatched) {
    if (!context) throw Core::ArgumentNullException("context");
    if (!onMatched) throw Core::ArgumentNullException("onMatched");
    if (sourceId.empty()) throw Core::ArgumentException("A source id is required.", "sourceId");
    if (itemKey.empty()) throw Core::ArgumentException("An item key is required.", "itemKey");
    // The arguments hold only a raw pointer to the context; this local retains it for as long as
    // the awaited search may suspend.
    auto screen = RetainContext(context);
    Core::ParsedTitle parsed = Core::FileNameFacts::ParseTitle(fileName);
    // A name with season and episode makes this a series search, and the flag stays the same for
    // later searches even when the viewer types another text.
    const bool isSeries = parsed.IsEpisode();
    std::string searchText = parsed.Title;
    auto searching = SearchAndChooseAsync(context, std::move(sourceId), std::move(itemKey), parsed, isSeries,
                                          std::move(searchText), true, std::move(onMatched));
    co_await searching;
}

Core::Task<> TitleMatchPrompt::SearchAndChooseAsync(Platform::Context* context, std::string sourceId,
                                                    std::string itemKey, Core::ParsedTitle parsed, bool isSeries,
                                                    std::string searchText, bool useYear, MatchedCallback onMatched) {
    if (!context) throw Core::ArgumentNullException("context");
    auto screen = RetainContext(context);
    auto services = MainApplication::RequireServices();
    auto lookup = services->GetService<Core::IMetadataLookup>();
    // The lookup is optional; without it no search can run, so the viewer gets a message and the
    // callback is not called.
    if (!lookup) {
        ShowToast(context, UiTexts::TitleMatchUnavailable(), Platform::Toast::LengthLong);
        co_return;
    }
    auto log = Log(*services);
    ShowToast(context, UiTexts::TitleMatchSearching(), Platform::Toast::LengthShort);
    // A parsed year of 1999 narrows the first search, which RunAsync starts with useYear true. A
    // search from the text dialog passes false and sends no year, so a wrong year in the file name
    // does not keep hiding the title.
    const std::optional<std::int32_t> year = useYear ? parsed.Year : std::nullopt;

    std::vector<CatalogTitle> titles;
    bool failed = false;
    try {
        // Getting the settings and the language is inside the try as well, so a failure there is
        // told as a failed search.
        auto settings = services->GetRequiredService<Core::IAppSettings>();
        auto reading = Core::MetadataLanguage::GetAsync(settings);
        const auto language = co_await reading;
        auto searching = isSeries ? lookup->SearchSeriesAsync(searchText, year, 1, language)
                                  : lookup->SearchFilmsAsync(searchText, year, 1, language);
        titles = co_await searching;
    } catch (const std::exception& failure) {
        log.Warning(failure, "The title search for {SearchText} failed", searchText);
        failed = true;
    }
    if (failed) {
        ShowToast(context, UiTexts::TitleMatchFailed(), Platform::Toast::LengthShort);
        co_return;
    }
    if (titles.empty()) {
        ShowToast(context, UiTexts::TitleMatchNone(), Platform::Toast::LengthShort);
        // The strings can be moved because the coroutine ends right after. The dialog opens with
        // the text that found nothing, ready for editing.
        ShowQueryDialog(context, std::move(sourceId), std::move(itemKey), std::move(parsed), isSeries,
                        std::move(searchText), std::move(onMatched));
        co_return;
    }
    // Cuts the titles themselves and not just the labels, since the handler below checks the index
    // against titles.size(). Of 12 titles found 8 stay, which makes 9 labels.
    if (titles.size() > MaxCandidates) titles.resize(MaxCandidates);
    std::vector<std::string> labels;
    labels.reserve(titles.size() + 1);
    // This entry takes position 0, so each title sits one place later in the list than in titles:
    // index 3 means titles[2].
    labels.push_back(UiTexts::TitleMatchOtherText());
    for (const auto& title : titles) labels.push_back(TitleLabels::Format(title));

    // The list may outlive its screen, so the handler gets a weak reference to it and copies of
    // everything else; once the context is gone a choice does nothing.
    WeakContext weak(context);
    Dialogs::ShowSingleChoice(
        context, UiTexts::TitleMatchChoose(), std::move(labels), -1,
        [weak, sourceId, itemKey, parsed, isSeries, searchText, onMatched, titles](int index) {
            auto target = weak.Lock();
            if (!target) return;
            if (index == 0) {
                ShowQueryDialog(target.get(), sourceId, itemKey, parsed, isSeries, searchText, onMatched);
            } else if (index >= 1 && index <= static_cast<int>(titles.size())) {
                // Not awaited: the list closes at once and the choice tells its own outcome.
                auto applying = ApplyChoiceAsync(target.get(), sourceId, itemKey, parsed,
                                                 titles[static_cast<std::size_t>(index - 1)], onMatched);
                (void)applying;
            }
        });
}

std::shared_ptr<Platform::AlertDialog> TitleMatchPrompt::ShowQueryDialog(Platform::Context* context,
                                                                         std::string sourceId, std::string itemKey,
                                                                         Core::ParsedTitle parsed, bool isSeries,
                                                                         std::string currentText,
                                                                         MatchedCallback onMatched) {
    if (!context) throw Core::ArgumentNullException("context");
    auto field = std::make_shared<Platform::EditText>(context);
    field->SetSingleLine(true);
    field->SetInputType(Platform::InputType::TypeClassText);
    field->SetImeOptions(Platform::EditorInfo::ImeActionSearch);
    field->SetText(std::move(currentText));

    WeakContext weak(context);
    std::weak_ptr<Platform::EditText> weakField = field;
    Platform::AlertDialog::Builder builder(*context, Platform::Resources::ThemeMaterialDialogAlert);
    builder.SetTitle(UiTexts::TitleMatchQueryTitle());
    builder.SetView(field);
    builder.SetPositiveButton(UiTexts::TitleMatchSearch(), [weak, weakField, sourceId, itemKey, parsed, isSeries,
                                                            onMatched](Platform::DialogInterface&, int) {
        auto target = weak.Lock();
        auto shown = weakField.lock();
        if (!target || !shown) return;
        std::string text = ConfigurationValues::Trim(shown->GetText());
        if (text.empty()) return;
        // Not awaited, since a button handler cannot suspend; the search tells its own result by a
        // toast, a list or a new dialog.
        auto searching = SearchAndChooseAsync(target.get(), sourceId, itemKey, parsed, isSeries, std::move(text), false,
                                              onMatched);
        (void)searching;
    });
    builder.SetNegativeButton(UiTexts::Cancel());
    auto dialog = builder.Create();
    if (!dialog) throw Core::InvalidOperationException("The dialog builder yielded no dialog.");
    // The field's listener needs the dialog, which exists only after Create, so it is set this
    // late. The field is the dialog's view; a strong pointer back to the dialog would make a ring
    // of owners that never frees itself.
    std::weak_ptr<Platform::AlertDialog> weakDialog = dialog;
    field->SetOnEditorActionListener([weakDialog](Platform::TextView&, int actionId, const Platform::KeyEvent*) {
        if (actionId != Platform::EditorInfo::ImeActionSearch) return false;
        // The keyboard's search action presses the positive button, so both ways run the same
        // handler with its trimming and blank check. Returning false reports the action as not
        // handled.
        if (auto shown = weakDialog.lock()) return shown->ClickButton(Platform::DialogInterface::ButtonPositive);
        return false;
    });
    dialog->Show();
    field->RequestFocus();
    return dialog;
}

Core::Task<> TitleMatchPrompt::ApplyChoiceAsync(Platform::Context* context, std::string sourceId, std::string itemKey,
                                                Core::ParsedTitle parsed, CatalogTitle chosen, MatchedCallback onMatched) {
    if (!context) throw Core::ArgumentNullException("context");
    auto screen = RetainContext(context);
    auto services = MainApplication::RequireServices();
    auto log = Log(*services);
    auto lookup = services->GetService<Core::IMetadataLookup>();
    auto provider = services->GetRequiredService<Core::IMetadataProvider>();
    auto library = services->GetRequiredService<Core::ILibraryStore>();
    auto settings = services->GetRequiredService<Core::IAppSettings>();

    // A series chosen for an episode's file: the episode itself, when the lookup knows it.
    if (lookup && parsed.Season && parsed.Episode && chosen.Id().starts_with(Core::CatalogueIdPrefix)) {
        // Copied because chosen may be replaced by the episode. A series chosen for a file of
        // season 2, episode 5 is looked up with those two numbers; when the lookup yields no
        // episode or throws, the series itself is stored.
        const std::string seriesKey = chosen.Id();
        try {
            auto reading = Core::MetadataLanguage::GetAsync(settings);
            const auto language = co_await reading;
            auto finding = lookup->GetTitleByKeyAsync(seriesKey, *parsed.Season, *parsed.Episode, language);
            auto episode = co_await finding;
            if (episode) chosen = std::move(*episode);
        } catch (const std::exception& failure) {
            log.Warning(failure, "The episode {Season}x{Episode} of {SeriesKey} could not be looked up", *parsed.Season,
                        *parsed.Episode, seriesKey);
        }
    }

    std::optional<CatalogTitle> previous;
    std::optional<CatalogTitle> record;
    // These flags record how far the storing got, for the undo below: an exception from the first
    // read or from forgetting leaves forgotten false, and one from saving the link leaves
    // remembered true and stored false.
    bool forgotten = false;
    bool remembered = false;
    bool stored = false;
    try {
        // Has to come before the forgetting, after which there would be no earlier title left to
        // read.
        auto reading = provider->GetRememberedTitleAsync(sourceId, itemKey);
        previous = co_await reading;
        const std::string kind(Core::MetadataMatchKey);
        auto forgetting = provider->ForgetRememberedTitleAsync(sourceId, itemKey, kind);
        co_await forgetting;
        forgotten = true;
        // The record for the metadata provider is picked with a hint from the file name, while the
        // library link takes its id and pictures straight from chosen.
        record = Core::TitleLookup::PickBest(chosen, Core::TitleLookup::MatchHint(parsed));
        auto remembering = provider->RememberTitleAsync(sourceId, itemKey, record);
        co_await remembering;
        remembered = true;
        auto saving = library->SaveTitleLinkAsync(sourceId, itemKey, chosen.Id(), chosen.PosterUri(), chosen.BackdropUri());
        co_await saving;
        stored = true;
    } catch (const std::exception& failure) {
        log.Warning(failure, "The title of {ItemKey} could not be stored", itemKey);
    }
    // Stands outside the catch handler because C++ allows no co_await inside one.
    if (!stored) {
        // Puts the earlier match back (or forgets the new one again when there was none).
        if (forgotten && (previous || remembered)) {
            // If saving the link failed, an earlier title is remembered again; with no earlier
            // title the new one is forgotten. If remembering itself failed and there was no
            // earlier title, the condition is false and nothing is undone.
            try {
                if (previous) {
                    auto restoring = provider->RememberTitleAsync(sourceId, itemKey, previous);
                    co_await restoring;
                } else {
                    const std::string kind(Core::MetadataMatchKey);
                    auto forgetting = provider->ForgetRememberedTitleAsync(sourceId, itemKey, kind);
                    co_await forgetting;
                }
            } catch (const std::exception& failure) {
                log.Warning(failure, "The earlier title of {ItemKey} could not be put back", itemKey);
            }
        }
        ShowToast(context, UiTexts::TitleMatchFailed(), Platform::Toast::LengthShort);
        co_return;
    }

    log.Information("The file {ItemKey} is linked to {TitleKey} ({TitleName})", itemKey, chosen.Id(), chosen.Name());
    ShowToast(context, TextFormat::Format(UiTexts::TitleMatchLinked(), chosen.Name()), Platform::Toast::LengthShort);
    if (!onMatched) co_return;
    try {
        // Everything is stored by now, so an exception from the callback is logged and told to the
        // viewer but does not undo the link.
        onMatched(record);
    } catch (const std::exception& failure) {
        log.Warning(failure, "The caller could not take the title of {ItemKey}", itemKey);
        ShowToast(context, UiTexts::TitleMatchFailed(), Platform::Toast::LengthShort);
    }
}

}  // namespace Tavro::App
