/*
 * Imitates a player's state machine in memory. The transport calls record themselves, check or
 * change fields under m_mutex, and then go through ChangeState or RaisePosition, the two places
 * that raise events, always after the lock is released. Play and Pause change the state only after
 * OpenAsync has opened media, and Stop or DisposeAsync closes it again. The setters for tracks,
 * chapters, duration and statistics just replace what the getters return and raise nothing.
 */
#include "core/testing/FakePlaybackEngine.h"

#include <algorithm>

namespace Tavro::Core::Testing {

// Takes the lock itself, so callers record before they lock m_mutex; the mutex is not recursive.
// Calls are therefore listed even when they turn out to have no effect.
void FakePlaybackEngine::Record(std::string call) {
    std::lock_guard lock(m_mutex);
    m_calls.push_back(std::move(call));
}

void FakePlaybackEngine::ChangeState(PlaybackEngineState state) {
    bool changed = false;
    bool disposed = false;
    {
        std::lock_guard lock(m_mutex);
        changed = m_state != state;
        m_state = state;
        disposed = m_disposed;
    }
    // Raised outside the lock, so a handler may call State() or Play() without deadlocking.
    // Setting the state it already has raises nothing, and after disposal the state is still
    // stored but no longer announced.
    if (changed && !disposed) m_stateChanged.Raise(*this, PlaybackStateChange{state});
}

void FakePlaybackEngine::Play() {
    Record("Play");
    bool open = false;
    {
        std::lock_guard lock(m_mutex);
        // A failed open leaves m_open true, so the Error check is what keeps Play from starting
        // media that did not open.
        open = m_open && m_state != PlaybackEngineState::Error;
    }
    if (open) ChangeState(PlaybackEngineState::Playing);
}

void FakePlaybackEngine::Pause() {
    Record("Pause");
    bool playing = false;
    {
        std::lock_guard lock(m_mutex);
        // Buffering counts as playing here, but Opening does not: a Pause during Opening is
        // recorded and changes nothing.
        playing = m_open && (m_state == PlaybackEngineState::Playing || m_state == PlaybackEngineState::Buffering);
    }
    if (playing) ChangeState(PlaybackEngineState::Paused);
}

void FakePlaybackEngine::Stop() {
    Record("Stop");
    {
        std::lock_guard lock(m_mutex);
        // Position and delays belong to the media and start over, with no PositionChanged for the
        // jump to zero. Rate, scale mode, tracks and chapters survive a stop.
        m_open = false;
        m_position = std::chrono::milliseconds{0};
        m_audioDelay = std::chrono::milliseconds{0};
        m_subtitleDelay = std::chrono::milliseconds{0};
    }
    ChangeState(PlaybackEngineState::Idle);
}

void FakePlaybackEngine::SeekTo(std::chrono::milliseconds position) {
    Record("SeekTo:" + std::to_string(position.count()));
    // The position is not clamped to the duration: seeking to 90 s with a duration of 60 s stores
    // and announces 90 s.
    RaisePosition(position);
}

std::chrono::milliseconds FakePlaybackEngine::Position() const {
    std::lock_guard lock(m_mutex);
    return m_position;
}

std::optional<std::chrono::milliseconds> FakePlaybackEngine::Duration() const {
    std::lock_guard lock(m_mutex);
    return m_duration;
}

PlaybackEngineState FakePlaybackEngine::State() const {
    std::lock_guard lock(m_mutex);
    return m_state;
}

std::vector<PlaybackTrack> FakePlaybackEngine::AudioTracks() const {
    std::lock_guard lock(m_mutex);
    return m_audioTracks;
}

std::vector<PlaybackTrack> FakePlaybackEngine::SubtitleTracks() const {
    std::lock_guard lock(m_mutex);
    return m_subtitleTracks;
}

std::int32_t FakePlaybackEngine::CurrentAudioTrack() const {
    std::lock_guard lock(m_mutex);
    return m_currentAudio;
}

std::int32_t FakePlaybackEngine::CurrentSubtitleTrack() const {
    std::lock_guard lock(m_mutex);
    return m_currentSubtitle;
}

namespace {
// Takes no lock; callers hold m_mutex while it walks their track list.
bool HasTrack(const std::vector<PlaybackTrack>& tracks, std::int32_t id) {
    return std::any_of(tracks.begin(), tracks.end(), [&](const PlaybackTrack& t) { return t.Id == id; });
}
}  // namespace

bool FakePlaybackEngine::SelectAudioTrack(std::int32_t id) {
    Record("SelectAudioTrack:" + std::to_string(id));
    std::lock_guard lock(m_mutex);
    if (!HasTrack(m_audioTracks, id)) return false;
    m_currentAudio = id;
    return true;
}

bool FakePlaybackEngine::SelectSubtitleTrack(std::int32_t id) {
    Record("SelectSubtitleTrack:" + std::to_string(id));
    std::lock_guard lock(m_mutex);
    // Off is accepted even when the list has no off entry. For any other unknown id the current
    // selection stays as it was.
    if (id != PlaybackTrack::OffId && !HasTrack(m_subtitleTracks, id)) return false;
    m_currentSubtitle = id;
    return true;
}

std::chrono::milliseconds FakePlaybackEngine::AudioDelay() const {
    std::lock_guard lock(m_mutex);
    return m_audioDelay;
}

void FakePlaybackEngine::SetAudioDelay(std::chrono::milliseconds delay) {
    std::lock_guard lock(m_mutex);
    m_audioDelay = delay;
}

float FakePlaybackEngine::Rate() const {
    std::lock_guard lock(m_mutex);
    return m_rate;
}

void FakePlaybackEngine::SetRate(float rate) {
    std::lock_guard lock(m_mutex);
    m_rate = rate;
}

std::chrono::milliseconds FakePlaybackEngine::SubtitleDelay() const {
    std::lock_guard lock(m_mutex);
    return m_subtitleDelay;
}

void FakePlaybackEngine::SetSubtitleDelay(std::chrono::milliseconds delay) {
    std::lock_guard lock(m_mutex);
    m_subtitleDelay = delay;
}

VideoScaleMode FakePlaybackEngine::ScaleMode() const {
    std::lock_guard lock(m_mutex);
    return m_scaleMode;
}

void FakePlaybackEngine::SetScaleMode(VideoScaleMode mode) {
    std::lock_guard lock(m_mutex);
    m_scaleMode = mode;
}

std::vector<PlaybackChapter> FakePlaybackEngine::Chapters() const {
    std::lock_guard lock(m_mutex);
    return m_chapters;
}

std::int32_t FakePlaybackEngine::CurrentChapter() const {
    std::lock_guard lock(m_mutex);
    return m_currentChapter;
}

void FakePlaybackEngine::SetChapter(std::int32_t index) {
    Record("SetChapter:" + std::to_string(index));
    std::optional<std::chrono::milliseconds> start;
    {
        std::lock_guard lock(m_mutex);
        if (index < 0 || index >= static_cast<std::int32_t>(m_chapters.size())) return;
        m_currentChapter = index;
        // Copied under the lock because SetChapters may replace the vector once it is released.
        // With three chapters, indexes 0 to 2 get here, while -1 and 3 have already returned with
        // position and chapter untouched.
        start = m_chapters[static_cast<std::size_t>(index)].Start;
    }
    RaisePosition(*start);
}

std::optional<PlaybackStatisticsSample> FakePlaybackEngine::GetStatistics(std::chrono::system_clock::time_point now) {
    std::lock_guard lock(m_mutex);
    if (!m_open) return std::nullopt;
    // Open media without a scripted sample gives a default one, so a caller gets none only while
    // nothing is open.
    PlaybackStatisticsSample sample = m_statistics.value_or(PlaybackStatisticsSample{});
    sample.At = now;
    return sample;
}

Task<> FakePlaybackEngine::OpenAsync(ResolvedLink link, std::optional<std::chrono::milliseconds> startPosition,
                                     bool audioPassthrough, std::int64_t networkBuffer,
                                     CancellationToken cancellationToken) {
    Record("Open");
    std::exception_ptr failure;
    std::optional<PlaybackEngineState> after;
    {
        std::lock_guard lock(m_mutex);
        // Disposal is checked before cancellation, and both return before the request is stored.
        // Such a call appears in Calls() as "Open" but not in OpenRequests().
        if (m_disposed) {
            return Task<>::FromException<void>(
                std::make_exception_ptr(InvalidOperationException("The playback engine has been disposed.")));
        }
        if (cancellationToken.IsCancellationRequested()) return Task<>::FromCanceled<void>();
        m_openRequests.push_back(OpenRequest{link, startPosition, audioPassthrough, networkBuffer});
        m_open = true;
        m_position = startPosition.value_or(std::chrono::milliseconds{0});
        m_audioDelay = std::chrono::milliseconds{0};
        m_subtitleDelay = std::chrono::milliseconds{0};
        // The script is read once, under the lock, so a handler that changes it during the Opening
        // event affects the next open and not this one.
        failure = m_openFailure;
        after = m_stateAfterOpen;
    }
    ChangeState(PlaybackEngineState::Opening);
    // Listeners see Opening and then Error before the caller receives the failed task. The request
    // stays in OpenRequests().
    if (failure) {
        ChangeState(PlaybackEngineState::Error);
        return Task<>::FromException<void>(failure);
    }
    if (after) ChangeState(*after);
    return Task<>::CompletedTask();
}

Task<> FakePlaybackEngine::DisposeAsync() {
    Record("Dispose");
    {
        std::lock_guard lock(m_mutex);
        // The flag outlasts the clearing below: handlers subscribed after disposal are not called
        // either. The state is left as it was, without a move to Idle.
        m_disposed = true;
        m_open = false;
    }
    m_stateChanged.Clear();
    m_positionChanged.Clear();
    return Task<>::CompletedTask();
}

void FakePlaybackEngine::SetStateAfterOpen(std::optional<PlaybackEngineState> state) {
    std::lock_guard lock(m_mutex);
    m_stateAfterOpen = state;
}

void FakePlaybackEngine::SetOpenFailure(std::exception_ptr error) {
    std::lock_guard lock(m_mutex);
    m_openFailure = std::move(error);
}

void FakePlaybackEngine::SetDuration(std::optional<std::chrono::milliseconds> duration) {
    std::lock_guard lock(m_mutex);
    m_duration = duration;
}

void FakePlaybackEngine::SetTracks(std::vector<PlaybackTrack> audio, std::vector<PlaybackTrack> subtitles) {
    std::lock_guard lock(m_mutex);
    // Must come before the current track is chosen, or the off entry could become the audio
    // selection. From off, 3, 5 the list keeps 3 and 5 and selects 3.
    std::erase_if(audio, [](const PlaybackTrack& t) { return t.Id == PlaybackTrack::OffId; });
    m_audioTracks = std::move(audio);
    m_subtitleTracks = std::move(subtitles);
    m_currentAudio = m_audioTracks.empty() ? -1 : m_audioTracks.front().Id;
    // A subtitle choice survives if the new list still has it: with 4 selected, a list of 2 and 4
    // keeps it, while a list of only 2 resets it to -1.
    if (!HasTrack(m_subtitleTracks, m_currentSubtitle)) m_currentSubtitle = -1;
}

void FakePlaybackEngine::SetChapters(std::vector<PlaybackChapter> chapters) {
    std::lock_guard lock(m_mutex);
    m_chapters = std::move(chapters);
    m_currentChapter = m_chapters.empty() ? -1 : 0;
}

void FakePlaybackEngine::SetStatistics(PlaybackStatisticsSample sample) {
    std::lock_guard lock(m_mutex);
    m_statistics = sample;
}

void FakePlaybackEngine::RaiseState(PlaybackEngineState state) { ChangeState(state); }

// Unlike ChangeState it does not compare with the old value, so raising the same position twice
// gives two events.
void FakePlaybackEngine::RaisePosition(std::chrono::milliseconds position) {
    bool disposed = false;
    {
        std::lock_guard lock(m_mutex);
        m_position = position;
        disposed = m_disposed;
    }
    if (!disposed) m_positionChanged.Raise(*this, PlaybackPositionChange{position});
}

std::vector<FakePlaybackEngine::OpenRequest> FakePlaybackEngine::OpenRequests() const {
    std::lock_guard lock(m_mutex);
    return m_openRequests;
}

std::vector<std::string> FakePlaybackEngine::Calls() const {
    std::lock_guard lock(m_mutex);
    return m_calls;
}

bool FakePlaybackEngine::IsDisposed() const {
    std::lock_guard lock(m_mutex);
    return m_disposed;
}

}  // namespace Tavro::Core::Testing
