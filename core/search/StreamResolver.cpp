/*
 * Filters a title list by the current profile's age limit. The public call hands shared services
 * to a coroutine that leaves early for unrestricted profiles and otherwise settles one age per
 * title id, from the store first, then from the genres, then from provider lookups run in batches.
 * Newly found ages are saved before the list is cut down, so a later call can skip the lookup. The
 * ages map links these steps: an entry without a value marks an id whose age is still unknown.
 */
#include "core/search/StreamResolver.h"

#include <algorithm>
#include <map>

#include "core/Errors.h"
#include "core/async/AsyncSemaphore.h"
#include "core/catalogue/IMetadataLookup.h"
#include "core/profiles/PreferenceDefaults.h"
#include "core/search/TextFolding.h"
#include "core/settingobjects/SettingText.h"
#include "core/settingobjects/UiLanguageSetting.h"

namespace Tavro::Core {

// Held by shared pointer and passed by value into the coroutines, so a filter run still in
// progress keeps its dependencies alive even if the resolver is destroyed.
struct StreamResolver::Services {
    std::shared_ptr<IStreamResolverStore> Store;
    std::shared_ptr<IMetadataProvider> Provider;
    std::shared_ptr<IUserPreferences> Preferences;
    std::shared_ptr<IProfileContext> ProfileContext;
    std::shared_ptr<IAppSettings> Settings;
    Logger Log;
    std::int32_t MaxConcurrentLookups = 4;
    std::optional<std::int32_t> UnknownTitleAge;
};

namespace {

// Compares whole words exactly, so the table entries must be in the folded form that
// TextFolding::Words yields. A word that is not listed gives none, which the caller treats
// differently from age 0.
std::optional<std::int32_t> AgeOfWord(const std::string& word) {
    struct Entry {
        const char* Word;
        std::int32_t Age;
    };
    static constexpr Entry table[] = {
        {"family", 0},      {"rodinny", 0},  {"animation", 0},   {"animated", 0},     {"animovany", 0},
        {"kids", 0},        {"children", 0}, {"detsky", 0},      {"music", 0},        {"hudebni", 0},
        {"musical", 0},     {"muzikal", 0},  {"comedy", 6},      {"komedie", 6},      {"adventure", 6},
        {"dobrodruzny", 6}, {"fantasy", 6},  {"documentary", 6}, {"dokumentarni", 6}, {"dokument", 6},
        {"horror", 15},     {"horor", 15},   {"thriller", 15},   {"crime", 15},       {"krimi", 15},
        {"kriminalni", 15}, {"war", 15},     {"valecny", 15},
    };
    for (const auto& entry : table) {
        if (word == entry.Word) return entry.Age;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::int32_t> StreamResolver::MinimumAgeOf(const std::vector<std::string>& genres) {
    std::optional<std::int32_t> age;
    for (const auto& genre : genres) {
        const auto words = TextFolding::Words(genre);
        // A genre that folds to no words says nothing; skipping it keeps a list of blank genres at
        // none instead of the default 12.
        if (words.empty()) continue;
        std::optional<std::int32_t> genreAge;
        for (const auto& word : words) {
            // Unlisted words are ignored as long as one word of the genre is known: the words
            // "family" and "drama" give 0, while "drama" alone falls to the 12 below. With several
            // known words the highest counts, so "comedy" and "horror" together give 15.
            if (const auto wordAge = AgeOfWord(word)) genreAge = std::max(genreAge.value_or(0), *wordAge);
        }
        const std::int32_t value = genreAge.value_or(12);
        age = std::max(age.value_or(0), value);
    }
    return age;
}

StreamResolver::StreamResolver(std::shared_ptr<IStreamResolverStore> store, std::shared_ptr<IMetadataProvider> provider,
                               std::shared_ptr<IUserPreferences> preferences,
                               std::shared_ptr<IProfileContext> profileContext, std::shared_ptr<IAppSettings> settings,
                               std::shared_ptr<LoggerFactory> loggerFactory,
                               std::optional<std::int32_t> maxConcurrentLookups,
                               std::optional<std::int32_t> unknownTitleAge)
    : m_services(std::make_shared<Services>()) {
    if (!store) throw ArgumentNullException("store");
    if (!provider) throw ArgumentNullException("provider");
    if (!preferences) throw ArgumentNullException("preferences");
    if (!profileContext) throw ArgumentNullException("profileContext");
    if (!settings) throw ArgumentNullException("settings");
    if (maxConcurrentLookups && *maxConcurrentLookups < 1) throw ArgumentOutOfRangeException("maxConcurrentLookups");
    m_services->Store = std::move(store);
    m_services->Provider = std::move(provider);
    m_services->Preferences = std::move(preferences);
    m_services->ProfileContext = std::move(profileContext);
    m_services->Settings = std::move(settings);
    const auto factory = loggerFactory ? loggerFactory : LoggerFactory::Default();
    m_services->Log = factory->CreateLogger("StreamResolver");
    m_services->MaxConcurrentLookups = maxConcurrentLookups.value_or(4);
    m_services->UnknownTitleAge = unknownTitleAge;
}

Task<std::vector<CatalogTitle>> StreamResolver::FilterTitlesAsync(std::vector<CatalogTitle> titles,
                                                                  CancellationToken cancellationToken) const {
    return FilterCoreAsync(m_services, std::move(titles), cancellationToken);
}

Task<std::optional<std::int32_t>> StreamResolver::LookUpAgeAsync(std::shared_ptr<Services> services,
                                                                 std::string titleId,
                                                                 std::optional<std::string> language,
                                                                 CancellationToken cancellationToken) {
    // Lookups are an optional ability of the provider. Without it the age stays unknown, which is
    // not an error. The raw pointer stays valid because this coroutine's own services pointer
    // keeps the provider alive.
    auto* lookup = dynamic_cast<IMetadataLookup*>(services->Provider.get());
    if (lookup == nullptr) co_return std::nullopt;
    std::optional<CatalogTitle> title;
    try {
        auto fetch = lookup->GetTitleMediaAsync(titleId, language, cancellationToken);
        title = co_await SettingText::OnAnyThread(fetch);
    } catch (const OperationCanceledException&) {
        // Cancellation has to leave before the general handler below, which turns failures into an
        // unknown age; caught there, a cancelled run would carry on filtering.
        throw;
    } catch (const std::exception& error) {
        services->Log.Warning(error, "Could not look up title {TitleId} for the title filter", titleId);
        co_return std::nullopt;
    }
    if (!title) co_return std::nullopt;
    co_return MinimumAgeOf(title->Genres());
}

Task<std::vector<CatalogTitle>> StreamResolver::FilterCoreAsync(std::shared_ptr<Services> services,
                                                                std::vector<CatalogTitle> titles,
                                                                CancellationToken cancellationToken) {
    if (titles.empty()) co_return titles;
    auto current = PreferenceDefaults::GetCurrentProfileIdAsync(services->ProfileContext, cancellationToken);
    const std::string profileId = co_await SettingText::OnAnyThread(current);
    auto restricted = services->Preferences->GetCatalogueOnlyAsync(profileId, cancellationToken);
    // Unrestricted profiles get the list back here, before the profile, the stored ages or the
    // provider are read.
    if (!(co_await SettingText::OnAnyThread(restricted))) co_return titles;
    auto profileRead = services->Preferences->GetProfileAsync(profileId, cancellationToken);
    const auto profile = co_await SettingText::OnAnyThread(profileRead);
    // A missing profile or one without an age limit counts as limit 0, the strictest case: only
    // titles judged 0 remain.
    const std::int32_t limit = profile && profile->AgeLimit ? *profile->AgeLimit : 0;

    std::vector<std::string> keys;
    for (const auto& title : titles) {
        const std::string id = title.Id();
        // Each id is asked for once, in order of first appearance. Titles without an id cannot be
        // keyed and are judged by their genres alone at the end.
        if (!id.empty() && std::find(keys.begin(), keys.end(), id) == keys.end()) keys.push_back(id);
    }
    std::map<std::string, std::string> learnt;
    if (!keys.empty()) {
        auto read = services->Store->GetTitleValuesAsync(keys, cancellationToken);
        learnt = co_await SettingText::OnAnyThread(read);
    }

    std::map<std::string, std::optional<std::int32_t>> ages;
    std::vector<std::string> toLookUp;
    for (const auto& title : titles) {
        const std::string id = title.Id();
        if (id.empty() || ages.contains(id)) continue;
        if (const auto found = learnt.find(id); found != learnt.end()) {
            // A stored value counts only if it parses as a number of 0 or more; anything else
            // falls through to the genres.
            if (const auto age = SettingText::ParseInt32(found->second); age && *age >= 0) {
                ages[id] = *age;
                continue;
            }
        }
        const auto age = MinimumAgeOf(title.Genres());
        // The unknown result is recorded too, so a second title with the same id is skipped above
        // and toLookUp holds no id twice.
        ages[id] = age;
        if (!age) toLookUp.push_back(id);
    }

    if (!toLookUp.empty()) {
        auto languageRead = MetadataLanguage::GetAsync(services->Settings, cancellationToken);
        const auto language = co_await SettingText::OnAnyThread(languageRead);
        const std::size_t batch = static_cast<std::size_t>(services->MaxConcurrentLookups);
        // Bounds the number of lookups created together: 10 ids with a limit of 4 run as 4, 4 and
        // 2. The next batch waits until the whole previous one has finished.
        for (std::size_t start = 0; start < toLookUp.size(); start += batch) {
            std::vector<Task<std::optional<std::int32_t>>> lookups;
            const std::size_t end = std::min(toLookUp.size(), start + batch);
            for (std::size_t i = start; i < end; ++i) {
                lookups.push_back(LookUpAgeAsync(services, toLookUp[i], language, cancellationToken));
            }
            auto all = Task<>::WhenAll(std::move(lookups));
            const auto found = co_await SettingText::OnAnyThread(all);
            // Relies on WhenAll returning results in the order the tasks were added: with start 4,
            // the id at index 5 takes found[1].
            for (std::size_t i = start; i < end; ++i) ages[toLookUp[i]] = found[i - start];
        }
    }

    // Remember what was learnt, so lists without genres are judged the same way later.
    for (const auto& [id, age] : ages) {
        // Unknown ages are not saved, so those titles can be looked up again by a later call. Ids
        // the store already returned are not written again.
        if (!age || learnt.contains(id)) continue;
        auto save = services->Store->SaveTitleValueAsync(id, std::to_string(*age), cancellationToken);
        co_await SettingText::OnAnyThread(save);
    }

    std::vector<CatalogTitle> allowed;
    for (auto& title : titles) {
        const std::string id = title.Id();
        // The id is copied before the title is moved into the result. For a non-empty id the map
        // already has an entry, so the subscript adds nothing.
        const std::optional<std::int32_t> age = id.empty() ? MinimumAgeOf(title.Genres()) : ages[id];
        const auto judged = age ? age : services->UnknownTitleAge;
        // The limit is inclusive: with limit 12, a title judged 12 stays and one judged 15 goes. A
        // title with neither a known nor a configured age is dropped.
        if (judged && *judged <= limit) allowed.push_back(std::move(title));
    }
    co_return allowed;
}

}  // namespace Tavro::Core
