/*
 * Composes the information text and the action entries for a catalogue title and shows them in one
 * dialog. ShowItemMenuForIdAsync starts from an id: it reads the language, looks the title up and
 * passes the result to ShowItemMenu, or shows a plain message when there is no title. ShowItemMenu
 * builds the entries and the text from the same title object. Choosing an entry runs a closure
 * that opens the title grid with copied ids and names, so the title object is no longer needed by
 * then.
 */
#include "app/catalogue/TitleMenus.h"

#include <cmath>
#include <exception>

#include "app/catalogue/CatalogueServices.h"
#include "app/catalogue/TitleGridActivity.h"
#include "app/host/MainApplication.h"
#include "app/uikit/CardTexts.h"
#include "app/uikit/Dialogs.h"
#include "app/uikit/TextFormat.h"
#include "core/Errors.h"
#include "core/catalogue/CatalogTitle.h"
#include "core/catalogue/IMetadataLookup.h"
#include "core/di/ServiceCollection.h"
#include "platform/content/Resources.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

namespace {

using Resources::UiTexts;

constexpr std::string_view LineBreak = "\n";
constexpr std::string_view LabelSeparator = ": ";

// Puts the separator in front of a part only when text is already there, so three parts get two
// separators and a missing first part leaves no leading one.
void Join(std::string& text, std::string_view part) {
    if (!text.empty()) text += CardLiterals::CardSeparator;
    text += part;
}

// Rounds to one decimal: 7.25 becomes 72.5, rounds to 73 and comes back as 7.3.
double Rounded(double value) { return std::round(value * 10.0) / 10.0; }

std::string JoinedList(const std::vector<std::string>& items) {
    std::string joined;
    for (const auto& item : items) Join(joined, item);
    return joined;
}

std::string SummaryLine(const Core::CatalogTitle& title) {
    std::string line;
    if (const auto year = title.Year()) Join(line, std::to_string(*year));
    const auto episode = title.Episode();
    // An episode's own running time wins over the title's. With 42 minutes on the episode and 50
    // on the title the line says 42; without an episode value it says 50.
    const auto runtime = episode && episode->RuntimeMinutes ? episode->RuntimeMinutes : title.RuntimeMinutes();
    if (runtime) Join(line, TextFormat::Format(UiTexts::HeaderRunningTime(), *runtime));
    const auto ratings = Core::CatalogTitle::GetRatings(title);
    // The pair check has to come first, because both ratings are dereferenced below. The single
    // fallback rating is used only when there is no pair.
    if (Core::TitleRatings::HasPair(ratings)) {
        Join(line, TextFormat::Format(UiTexts::HeaderFirstRating(), Rounded(*ratings.First)));
        Join(line, TextFormat::Format(UiTexts::HeaderSecondRating(), Rounded(*ratings.Second)));
    } else if (ratings.Fallback) {
        Join(line, TextFormat::Format(UiTexts::HeaderRating(), Rounded(*ratings.Fallback)));
    }
    return line;
}

}  // namespace

// Gathers the lines first and joins them afterwards. Empty ones are dropped on the way in, so an
// absent description or year leaves no blank line in the text.
std::string TitleMenus::BuildInfoText(const Core::CatalogTitle* title, const ExtraLines& extraLines) {
    if (!title) throw Core::ArgumentNullException("title");
    std::vector<std::string> lines;
    const auto add = [&lines](std::string line) {
        if (!line.empty()) lines.push_back(std::move(line));
    };
    add(SummaryLine(*title));
    if (const auto episode = title->Episode()) {
        add(episode->Name && !episode->Name->empty()
                ? TextFormat::Format(UiTexts::HeaderSeasonEpisodeName(), episode->Season, episode->Episode,
                                     *episode->Name)
                : TextFormat::Format(UiTexts::HeaderSeasonEpisode(), episode->Season, episode->Episode));
    }
    add(title->Description());
    // An empty list returns before the label is written, so no label stands without values.
    const auto labelled = [&add](std::string_view label, const std::vector<std::string>& items) {
        if (items.empty()) return;
        add(std::string(label) + std::string(LabelSeparator) + JoinedList(items));
    };
    labelled(UiTexts::TitleMenuCountriesLabel(), title->ListA());
    labelled(UiTexts::TitleMenuLanguagesLabel(), title->ListB());
    labelled(UiTexts::TitleMenuGenresLabel(), title->Genres());
    if (extraLines) {
        for (const auto& line : *extraLines) add(line);
    }
    std::string text;
    for (const auto& line : lines) {
        if (!text.empty()) text += LineBreak;
        text += line;
    }
    return text;
}

// The closures take copies of the group and the credit because the title may be gone when the
// viewer chooses. The context is captured as a pointer and must outlast the dialog.
TitleMenuList TitleMenus::BuildMenuEntries(Platform::Context* context, const Core::CatalogTitle& title) {
    TitleMenuList entries;
    if (const auto group = title.Group()) {
        entries.emplace_back(
            ChoiceItem{Platform::Resources::DrawableIcMenuGallery, TextFormat::Format(UiTexts::TitleMenuGroupTitles(), group->Name)},
            [context, group = *group] { TitleGridActivity::StartForGroup(context, group.Id, group.Name); });
    }
    for (const auto& credit : title.Credits()) {
        entries.emplace_back(ChoiceItem{Platform::Resources::DrawableIcMenuSearch, credit.Name},
                             [context, credit] { TitleGridActivity::StartForCredit(context, credit.Id, credit.Name); });
    }
    return entries;
}

void TitleMenus::ShowItemMenu(Platform::Context* context, const Core::CatalogTitle* title, ExtraLines extraLines) {
    if (!context) throw Core::ArgumentNullException("context");
    if (!title) throw Core::ArgumentNullException("title");
    // Shared with the callback, which runs after this method has returned. The rows come from this
    // same list, so the index the dialog reports selects the matching action.
    auto entries = std::make_shared<TitleMenuList>(BuildMenuEntries(context, *title));
    Dialogs::ShowMessageWithChoiceList(context, title->Name(), BuildInfoText(title, extraLines), MenuRows(*entries),
                                       [entries](int index) { RunMenuEntry(*entries, index); });
}

Core::Task<> TitleMenus::ShowItemMenuForIdAsync(Platform::Context* context, std::string titleId,
                                                std::string displayName) {
    if (!context) throw Core::ArgumentNullException("context");
    if (titleId.empty()) throw Core::ArgumentNullException("titleId");
    const auto keep = CatalogueServices::Keep(context);
    auto services = MainApplication::Services();
    auto lookup = CatalogueServices::Lookup(services);
    std::optional<Core::CatalogTitle> title;
    if (lookup) {
        try {
            auto languageReading = CatalogueServices::LanguageAsync(services);
            auto language = co_await languageReading;
            auto reading = lookup->GetTitleMediaAsync(titleId, language);
            title = co_await reading;
        } catch (const Core::OperationCanceledException&) {
            // A cancelled lookup ends without a message, unlike a failed one, which falls through
            // to the unavailable message below.
            co_return;
        } catch (const std::exception& error) {
            CatalogueServices::LoggerFor(services, "TitleMenus")
                .Warning(error, "The title {0} could not be looked up", titleId);
            title.reset();
        }
    }
    // Reached with no title in three cases: no lookup service, a lookup that found nothing, or a
    // failure that reset the title.
    if (!title) {
        Dialogs::ShowMessage(context, displayName, std::string(UiTexts::TitleMenuDetailsUnavailable()));
        co_return;
    }
    ShowItemMenu(context, &*title);
}

}  // namespace Tavro::App
