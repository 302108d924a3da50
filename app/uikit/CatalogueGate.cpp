/*
 * Decides what catalogue-only mode leaves visible, for single titles and for background jobs. The
 * setting is looked up in two awaited steps, first the current profile's id and then that
 * profile's preference, and the synchronous form wraps the same lookup in a pool task. The job
 * filter builds on the title filter: it pairs jobs with their remembered titles, sends the titles
 * through, and keeps the jobs whose title ids come back. Coroutines take the service provider as a
 * shared pointer by value, so it stays alive across every suspension.
 */
#include "app/uikit/CatalogueGate.h"

#include <set>
#include <string>
#include <utility>

#include "core/Errors.h"
#include "core/catalogue/IMetadataProvider.h"
#include "core/di/ServiceCollection.h"
#include "core/profiles/PreferenceDefaults.h"
#include "core/search/StreamResolver.h"
#include "core/settings/IProfileContext.h"
#include "core/settings/IUserPreferences.h"

namespace Tavro::App {

using namespace Core;

namespace {

void CheckServices(const CatalogueGate::Services& services) {
    if (!services) throw ArgumentNullException("services");
}

}  // namespace

Task<bool> CatalogueGate::IsSetAsync(Services services, CancellationToken cancellationToken) {
    CheckServices(services);
    auto profiles = services->GetRequiredService<IProfileContext>();
    auto preferences = services->GetRequiredService<IUserPreferences>();
    const std::string profileId = co_await PreferenceDefaults::GetCurrentProfileIdAsync(profiles, cancellationToken);
    co_return co_await preferences->GetCatalogueOnlyAsync(profileId, cancellationToken);
}

bool CatalogueGate::IsSet(const Services& services) {
    // Checked here as well as in IsSetAsync, so a null provider throws straight at the caller
    // before any pool work is queued.
    if (!services) throw ArgumentNullException("services");
    // On the pool the awaits inside continue on the completing thread, never on this one.
    return Task<>::Run([services] { return IsSetAsync(services); }).Result();
}

Task<std::vector<CatalogTitle>> CatalogueGate::LoadTitlesAsync(Services services, std::vector<CatalogTitle> titles,
                                                              CancellationToken cancellationToken) {
    CheckServices(services);
    // With no provider registered there is nothing to filter by, so the switch alone decides
    // between everything and nothing.
    if (!services->GetService<IMetadataProvider>()) {
        if (co_await IsSetAsync(services, cancellationToken)) co_return std::vector<CatalogTitle>{};
        co_return titles;
    }
    // A registered filter whose function is empty counts as absent, and control falls through to
    // the resolver.
    if (auto filter = services->GetService<CatalogueTitleFilter>(); filter && filter->Filter) {
        co_return co_await filter->Filter(std::move(titles), cancellationToken);
    }
    auto resolver = services->GetRequiredService<StreamResolver>();
    co_return co_await resolver->FilterTitlesAsync(std::move(titles), cancellationToken);
}

Task<std::vector<BackgroundJob>> CatalogueGate::LoadFilteredTitlesAsync(Services services, std::vector<BackgroundJob> jobs,
                                                                        CancellationToken cancellationToken) {
    CheckServices(services);
    // Comes before the switch is read, so an empty list costs no preference lookup and needs no
    // metadata provider.
    if (jobs.empty()) co_return jobs;
    if (!co_await IsSetAsync(services, cancellationToken)) co_return jobs;
    // Required only from here on: with the switch off, or without jobs, a missing provider is no
    // error.
    auto provider = services->GetRequiredService<IMetadataProvider>();
    std::vector<std::pair<BackgroundJob, CatalogTitle>> kept;
    for (auto& job : jobs) {
        auto title = co_await provider->GetRememberedTitleAsync(job.SourceId, job.ItemKey, cancellationToken);
        // A job without a remembered title is dropped here, because nothing could show that it is
        // allowed.
        if (title) kept.emplace_back(std::move(job), std::move(*title));
    }
    std::vector<CatalogTitle> titles;
    titles.reserve(kept.size());
    // The titles are copied, not moved, since their ids are needed again for the match below.
    for (const auto& pair : kept) titles.push_back(pair.second);
    const auto allowed = co_await LoadTitlesAsync(services, std::move(titles), cancellationToken);
    std::set<std::string> keys;
    for (const auto& title : allowed) keys.insert(title.Id());
    std::vector<BackgroundJob> shown;
    // Walking the kept pairs rather than the filter's answer preserves the job order even if the
    // filter reorders titles. Two jobs that share one title id both stay: for ids A, B, A and an
    // answer of only A, the first and third jobs are shown.
    for (auto& [job, title] : kept) {
        if (keys.count(title.Id()) != 0) shown.push_back(std::move(job));
    }
    co_return shown;
}

}  // namespace Tavro::App
