/*
 * Fills value objects through chained setters, with each Build copying the builder's fields into a
 * fresh object, and keeps one shared context for the program. That context is made lazily from the
 * provider and options stored by SetOptionsProvider, so the declaration has to come before the
 * first GetSharedInstance unless an instance was put in place directly. One mutex guards provider,
 * options and instance together. A reset drops only the instance, and the next request builds a
 * new one from the same declaration.
 */
#include "cast/CastFramework.h"

#include <mutex>

#include "core/Errors.h"

namespace Tavro::Cast {

CastOptions::Builder& CastOptions::Builder::SetReceiverApplicationId(std::string id) {
    m_receiverApplicationId = std::move(id);
    return *this;
}

CastOptions CastOptions::Builder::Build() const {
    CastOptions options;
    options.m_receiverApplicationId = m_receiverApplicationId;
    return options;
}

// Tells a missing key (no value) from a key stored with an empty string.
std::optional<std::string> MediaMetadata::GetString(const std::string& key) const {
    auto it = m_strings.find(key);
    if (it == m_strings.end()) return std::nullopt;
    return it->second;
}

MediaInfo::Builder::Builder(std::string contentId) : m_contentId(std::move(contentId)) {}

MediaInfo::Builder& MediaInfo::Builder::SetStreamType(int streamType) {
    m_streamType = streamType;
    return *this;
}

MediaInfo::Builder& MediaInfo::Builder::SetContentType(std::string contentType) {
    m_contentType = std::move(contentType);
    return *this;
}

MediaInfo::Builder& MediaInfo::Builder::SetMetadata(MediaMetadata metadata) {
    m_metadata = std::move(metadata);
    return *this;
}

// Copies rather than moves, so the same builder can be changed and built again.
MediaInfo MediaInfo::Builder::Build() const {
    MediaInfo info;
    info.m_contentId = m_contentId;
    info.m_streamType = m_streamType;
    info.m_contentType = m_contentType;
    info.m_metadata = m_metadata;
    return info;
}

MediaLoadRequestData::Builder& MediaLoadRequestData::Builder::SetMediaInfo(MediaInfo info) {
    m_info = std::move(info);
    return *this;
}

MediaLoadRequestData::Builder& MediaLoadRequestData::Builder::SetAutoplay(bool autoplay) {
    m_autoplay = autoplay;
    return *this;
}

MediaLoadRequestData::Builder& MediaLoadRequestData::Builder::SetCurrentTime(std::int64_t milliseconds) {
    m_currentTimeMs = milliseconds;
    return *this;
}

MediaLoadRequestData MediaLoadRequestData::Builder::Build() const {
    MediaLoadRequestData request;
    request.m_info = m_info;
    request.m_autoplay = m_autoplay;
    request.m_currentTimeMs = m_currentTimeMs;
    return request;
}

MediaSeekOptions::Builder& MediaSeekOptions::Builder::SetPosition(std::int64_t milliseconds) {
    m_positionMs = milliseconds;
    return *this;
}

MediaSeekOptions MediaSeekOptions::Builder::Build() const {
    MediaSeekOptions options;
    options.m_positionMs = m_positionMs;
    return options;
}

namespace {

struct SharedContext {
    std::mutex Mutex;
    std::shared_ptr<CastContext::OptionsProvider> Provider;
    CastContextOptions Options;
    std::shared_ptr<CastContext> Instance;
};

// The function-local static is built on first use, and exactly once even when several threads
// arrive together.
SharedContext& Shared() {
    static SharedContext shared;
    return shared;
}

}  // namespace

// Leaves a context that already exists as it is; the new values count from the next creation,
// after a reset.
void CastContext::SetOptionsProvider(std::shared_ptr<OptionsProvider> provider, CastContextOptions options) {
    auto& shared = Shared();
    std::lock_guard lock(shared.Mutex);
    shared.Provider = std::move(provider);
    shared.Options = std::move(options);
}

std::shared_ptr<CastContext> CastContext::GetSharedInstance() {
    auto& shared = Shared();
    std::lock_guard lock(shared.Mutex);
    if (shared.Instance) return shared.Instance;
    if (!shared.Provider) throw Core::InvalidOperationException("No Cast options provider is declared");
    // Runs with the mutex held, so two first callers cannot make two contexts. The provider's
    // GetCastOptions must therefore not call back into these static functions, as the mutex is not
    // recursive. If it throws, Instance stays empty and a later call tries again.
    shared.Instance = Create(shared.Provider->GetCastOptions(), shared.Options);
    return shared.Instance;
}

void CastContext::ResetSharedInstance() {
    std::shared_ptr<CastContext> instance;
    {
        auto& shared = Shared();
        std::lock_guard lock(shared.Mutex);
        instance.swap(shared.Instance);
    }
    // Outside the lock: the shutdown joins the I/O thread, whose callbacks may ask for the instance.
    if (instance) instance->Shutdown();
}

// Passing null empties the slot, so the next GetSharedInstance creates a context from the declared
// provider.
void CastContext::SetSharedInstanceForTesting(std::shared_ptr<CastContext> context) {
    auto& shared = Shared();
    std::lock_guard lock(shared.Mutex);
    shared.Instance = std::move(context);
}

}  // namespace Tavro::Cast
