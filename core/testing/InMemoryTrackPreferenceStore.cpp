/*
 * Remembers one text per pair of source and track kind, so the kinds of one source do not
 * overwrite each other. Both methods check their arguments and the cancellation before taking the
 * lock.
 */
#include "core/testing/InMemoryTrackPreferenceStore.h"

#include "core/library/StoreArguments.h"

namespace Tavro::Core {

Task<> InMemoryTrackPreferenceStore::SavePreferredTrackAsync(std::string sourceId, TrackKind kind,
                                                             std::optional<std::string> text,
                                                             CancellationToken cancellationToken) {
    StoreArguments::RequireText(sourceId, "sourceId");
    StoreArguments::RequireTrackKind(kind, "kind");
    cancellationToken.ThrowIfCancellationRequested();
    // No text or an empty one is ignored rather than treated as a removal: after saving "en",
    // saving "" still reads back "en". Arguments are checked earlier, so a bad source id fails
    // even then.
    if (!text || text->empty()) co_return;
    std::lock_guard lock(m_mutex);
    m_texts[{sourceId, kind}] = std::move(*text);
}

Task<std::optional<std::string>> InMemoryTrackPreferenceStore::GetPreferredTrackAsync(std::string sourceId, TrackKind kind,
                                                                                      CancellationToken cancellationToken) {
    StoreArguments::RequireText(sourceId, "sourceId");
    StoreArguments::RequireTrackKind(kind, "kind");
    cancellationToken.ThrowIfCancellationRequested();
    std::lock_guard lock(m_mutex);
    const auto found = m_texts.find({sourceId, kind});
    if (found == m_texts.end()) co_return std::nullopt;
    co_return found->second;
}

}  // namespace Tavro::Core
