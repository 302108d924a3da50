/*
 * Stores media details in one map under the pair of source id and file key, with the arguments and
 * the cancellation token checked before the lock is taken.
 */
#include "core/testing/InMemoryMediaDetailsStore.h"

#include "core/library/StoreArguments.h"

namespace Tavro::Core {

Task<std::optional<MediaDetails>> InMemoryMediaDetailsStore::GetMediaDetailsAsync(std::string sourceId, std::string fileKey,
                                                                                  CancellationToken cancellationToken) {
    StoreArguments::RequireText(sourceId, "sourceId");
    StoreArguments::RequireText(fileKey, "fileKey");
    cancellationToken.ThrowIfCancellationRequested();
    std::lock_guard lock(m_mutex);
    const auto found = m_details.find({sourceId, fileKey});
    if (found == m_details.end()) co_return std::nullopt;
    // Copies the details while the lock is held, so a later save does not change what the caller
    // got.
    co_return found->second;
}

Task<> InMemoryMediaDetailsStore::SaveMediaDetailsAsync(std::string sourceId, std::string fileKey, MediaDetails details,
                                                        CancellationToken cancellationToken) {
    StoreArguments::RequireText(sourceId, "sourceId");
    StoreArguments::RequireText(fileKey, "fileKey");
    cancellationToken.ThrowIfCancellationRequested();
    std::lock_guard lock(m_mutex);
    // Replaces the details saved earlier under the pair; nothing is merged.
    m_details[{sourceId, fileKey}] = std::move(details);
    co_return;
}

}  // namespace Tavro::Core
