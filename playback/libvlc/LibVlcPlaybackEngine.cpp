/*
 * Plays media through libVLC by queueing player work and native events for one worker thread.
 * Public calls update the kept values under valuesMutex at once, then post a job tagged with the
 * current session; the job is dropped if a later stop, open or disposal raised that number. Native
 * callbacks copy their data and post it too, tagged with a generation that tells a stopped media's
 * late events apart. Getters answer from the kept values. Shared holds all this state and outlives
 * the engine object until the worker has released the player.
 */
#include "playback/libvlc/LibVlcPlaybackEngine.h"

#include <vlc/vlc.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <sstream>
#include <thread>

#include "playback/libvlc/LibVlcOptionNames.h"

namespace Tavro::Playback::LibVlc {

using Core::PlaybackEngineState;
using std::chrono::milliseconds;

namespace {

// The same table is used to attach and to detach. A type added here without a case of its own in
// HandleNative ends up refreshing the tracks.
constexpr libvlc_event_type_t NativeEvents[] = {
    libvlc_MediaPlayerOpening,      libvlc_MediaPlayerBuffering,     libvlc_MediaPlayerPlaying,
    libvlc_MediaPlayerPaused,       libvlc_MediaPlayerEndReached,    libvlc_MediaPlayerEncounteredError,
    libvlc_MediaPlayerTimeChanged,  libvlc_MediaPlayerLengthChanged, libvlc_MediaPlayerVout,
    libvlc_MediaPlayerESAdded,      libvlc_MediaPlayerESDeleted,     libvlc_MediaPlayerESSelected,
    libvlc_MediaPlayerChapterChanged,
};

// What a native event carries, copied out of libVLC's callback.
struct NativeEvent {
    libvlc_event_type_t Type = 0;
    // The value of nativeGeneration when libVLC emitted the event, not when the worker handles it.
    std::uint64_t Generation = 0;
    float Buffering = 0;
    std::int64_t Time = 0;
    std::int64_t Length = 0;
    int Count = 0;
};

// Reads the code from its lowest byte up, so 0x34363268 gives "h264". Padding spaces and zero
// bytes are dropped.
std::string FourCc(std::uint32_t code) {
    std::string text;
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>((code >> (8 * i)) & 0xFF);
        if (c != ' ' && c != '\0') text.push_back(c);
    }
    return text;
}

// Turns both null and empty text into no value, so callers have a single case for "unknown".
std::optional<std::string> TextOrNone(const char* text) {
    if (!text || !*text) return std::nullopt;
    return std::string(text);
}

// Copies libVLC's list and releases it, so the caller must not use the pointer afterwards. A null
// list gives no tracks. With dropOff the entry that stands for "no track" is left out.
std::vector<Core::PlaybackTrack> ReadTracks(libvlc_track_description_t* list, bool dropOff) {
    std::vector<Core::PlaybackTrack> tracks;
    for (auto* entry = list; entry; entry = entry->p_next) {
        if (dropOff && entry->i_id == Core::PlaybackTrack::OffId) continue;
        tracks.push_back(Core::PlaybackTrack{entry->i_id, entry->psz_name ? entry->psz_name : ""});
    }
    if (list) libvlc_track_description_list_release(list);
    return tracks;
}

bool HasTrack(const std::vector<Core::PlaybackTrack>& tracks, std::int32_t id) {
    return std::any_of(tracks.begin(), tracks.end(), [&](const Core::PlaybackTrack& t) { return t.Id == id; });
}

// A media that ends more than both of these before its known duration was cut off.
constexpr milliseconds CutOffMinimum{3000};
constexpr std::int64_t CutOffMinimumPercent = 3;

// Writes whole seconds and three digits of milliseconds: 12345 gives "12.345" and 5 gives "0.005".
// Negative times become "0.000".
std::string SecondsText(milliseconds time) {
    const auto ms = std::max<std::int64_t>(0, time.count());
    char text[48];
    // Formatted by hand: the process locale may use a decimal comma.
    std::snprintf(text, sizeof text, "%lld.%03lld", static_cast<long long>(ms / 1000),
                  static_cast<long long>(ms % 1000));
    return text;
}

}  // namespace

// The engine's whole state, held by shared_ptr from the engine, the worker and the jobs posted by
// the engine. It is therefore still valid when the engine is destroyed while work is queued.
struct LibVlcPlaybackEngine::Shared : std::enable_shared_from_this<Shared> {
    Shared(LibVlcPlaybackEngine& engine, std::shared_ptr<LibVlcInstance> vlc, Core::PlaybackEngineOptions engineOptions)
        : owner(&engine), instance(std::move(vlc)), options(engineOptions) {}

    // ---- fixed for the engine's life ----
    Core::IPlaybackEngine* owner;  // the sender of events; events stop before it goes away
    std::shared_ptr<LibVlcInstance> instance;
    Core::PlaybackEngineOptions options;
    Core::Logger logger;
    // The instance of this engine's subtitle style (and of the open stream's pass-through) and its
    // player: replaced together, on the worker, when a stream needs the other pass-through variant.
    libvlc_instance_t* native = nullptr;
    // Replaced on the worker but also read by MediaPlayer() on other threads, hence atomic.
    std::atomic<libvlc_media_player_t*> player{nullptr};
    bool playerPassthrough = false;  // worker only
    // The window the video view gave (0: none); applied to every player this engine makes.
    std::atomic<std::uint32_t> videoWindow{0};
    std::shared_ptr<VideoFrameSink> sink;
    Core::PlaybackStateChangedEvent stateChanged;
    Core::PlaybackPositionChangedEvent positionChanged;

    // ---- the worker: the one thread that calls libVLC's player and handles its events ----
    std::mutex queueMutex;
    std::condition_variable queueReady;
    // Jobs run in the order they were posted; the engine relies on this for stop before open and
    // for the order of state events.
    std::deque<std::function<void()>> queue;
    bool workerExit = false;

    // ---- sessions: which native events still count ----
    // Raised by Stop, OpenAsync and disposal on the calling thread: events of the media before
    // them no longer count.
    std::atomic<std::uint64_t> session{0};
    // The session whose media the player holds now (worker only).
    std::uint64_t acceptedSession = 0;
    // Raised by the worker whenever it stops or replaces the media; events carry the value they were
    // emitted under, so the late events of a stopped media are told apart.
    std::atomic<std::uint64_t> nativeGeneration{0};

    // ---- state ----
    std::recursive_mutex stateMutex;  // state changes, and the order of their events
    std::atomic<PlaybackEngineState> state{PlaybackEngineState::Idle};
    // Set by the first error and cleared by Stop and OpenAsync. While it is set, native events
    // cannot change the state, so an end event that follows an error does not hide it.
    bool errorLatched = false;
    std::atomic<bool> disposed{false};
    std::mutex disposeMutex;
    // Kept so that repeated disposals share one task.
    std::optional<Core::Task<>> disposeTask;

    // ---- the open media (mediaMutex) ----
    std::mutex mediaMutex;
    libvlc_media_t* media = nullptr;
    // The open network address, kept out of libVLC's log while it is open (worker only).
    std::optional<std::string> sensitiveAddress;
    // Network subtitle addresses added to the open media, kept out of the log likewise (worker only).
    std::vector<std::string> sensitiveSubtitles;
    // An audio or video stream appeared since the last open (worker only).
    bool sawStreams = false;

    // ---- values kept for the getters (valuesMutex) ----
    mutable std::mutex valuesMutex;
    // The last reported time, or the target of a seek or open before libVLC has reported anything.
    milliseconds position{0};
    std::optional<milliseconds> duration;
    std::vector<Core::PlaybackTrack> audioTracks;
    std::vector<Core::PlaybackTrack> subtitleTracks;
    std::int32_t currentAudio = -1;
    std::int32_t currentSubtitle = -1;
    std::vector<Core::PlaybackChapter> chapters;
    std::int32_t currentChapter = -1;
    milliseconds audioDelay{0};
    milliseconds subtitleDelay{0};
    float rate = 1.0f;
    Core::VideoScaleMode scaleMode = Core::VideoScaleMode::Default;
    bool mediaOpen = false;
    bool isNetwork = false;
    bool passthrough = false;
    std::int64_t networkBuffer = 0;
    // A video output has appeared for the open media. Until then added subtitles wait in
    // pendingSubtitles.
    bool voutReady = false;
    bool advanced = false;  // the position moved since the last open or seek
    std::vector<std::string> pendingSubtitles;
    std::optional<float> bufferFill;
    // Interruptions of running playback only; the buffering after an open or a seek is not
    // counted.
    std::int32_t stalls = 0;
    milliseconds stallTime{0};
    // Set while a counted stall is running; its length joins stallTime when it ends.
    std::optional<std::chrono::steady_clock::time_point> stallStart;

    // =====================================================================================
    void Start() {
        // Each engine starts on the variant without pass-through. OpenNative swaps the player if a
        // stream needs the other one.
        native = instance->NativeFor(options, false);
        player = libvlc_media_player_new(native);
        if (!player) throw Core::InvalidOperationException("libVLC could not create a media player.");
        if (instance->Options().VideoOutput == VideoOutputMode::FrameSink) {
            sink = std::make_shared<VideoFrameSink>();
        }
        ConnectPlayer();
        // The thread is detached and holds its own reference, so nobody has to join it. It ends
        // after DisposeNative sets workerExit.
        std::thread([self = shared_from_this()] { self->RunWorker(); }).detach();
    }

    // The frame sink, the window and the events of the current player.
    void ConnectPlayer() {
        if (sink) sink->Attach(player);
        // With no window known yet the player is left alone; AttachVideoWindow sets it later.
        if (const auto window = videoWindow.load()) libvlc_media_player_set_xwindow(player, window);
        auto* events = libvlc_media_player_event_manager(player);
        for (auto type : NativeEvents) libvlc_event_attach(events, type, &OnNativeEvent, this);
    }

    // Worker, with nothing open: a player on the instance of the wanted pass-through variant in
    // place of the current one.
    void ReplacePlayer(bool audioPassthrough) {
        // The new player is made before the old one is touched, so if this fails the current
        // player stays usable.
        auto* nextNative = instance->NativeFor(options, audioPassthrough);
        auto* next = libvlc_media_player_new(nextNative);
        if (!next) throw Core::InvalidOperationException("libVLC could not create a media player.");
        auto* old = player.load();
        auto* events = libvlc_media_player_event_manager(old);
        // Detached before the release, so no callback from the old player can arrive afterwards.
        for (auto type : NativeEvents) libvlc_event_detach(events, type, &OnNativeEvent, this);
        libvlc_media_player_release(old);
        native = nextNative;
        player = next;
        playerPassthrough = audioPassthrough;
        ConnectPlayer();
    }

    void Post(std::function<void()> work) {
        {
            std::lock_guard lock(queueMutex);
            // After disposal new work is dropped without a sign to the caller.
            if (workerExit) return;
            queue.push_back(std::move(work));
        }
        queueReady.notify_one();
    }

    void RunWorker() {
        while (true) {
            std::function<void()> work;
            {
                std::unique_lock lock(queueMutex);
                queueReady.wait(lock, [&] { return workerExit || !queue.empty(); });
                // Tests the queue rather than workerExit, so work still queued is run before the
                // thread ends.
                if (queue.empty()) return;
                // Taken out under the lock but run outside it, so a job may post further work.
                work = std::move(queue.front());
                queue.pop_front();
            }
            // A job that throws is logged and the loop goes on; otherwise one failure would end
            // the thread and with it the process.
            try {
                work();
            } catch (const std::exception& error) {
                logger.Error(error, "Playback engine work failed");
            } catch (...) {
                logger.Error("Playback engine work failed");
            }
        }
    }

    // libVLC's thread: copy the event and hand it to the worker; nothing else happens here.
    static void OnNativeEvent(const libvlc_event_t* event, void* data) {
        auto* self = static_cast<Shared*>(data);
        NativeEvent copy;
        copy.Type = event->type;
        // Taken here rather than in the worker: StopNative raises the number after stopping, so
        // events emitted up to then carry the old one and are dropped.
        copy.Generation = self->nativeGeneration.load();
        switch (event->type) {
            case libvlc_MediaPlayerBuffering: copy.Buffering = event->u.media_player_buffering.new_cache; break;
            case libvlc_MediaPlayerTimeChanged: copy.Time = event->u.media_player_time_changed.new_time; break;
            case libvlc_MediaPlayerLengthChanged: copy.Length = event->u.media_player_length_changed.new_length; break;
            case libvlc_MediaPlayerVout: copy.Count = event->u.media_player_vout.new_count; break;
            case libvlc_MediaPlayerChapterChanged: copy.Count = event->u.media_player_chapter_changed.new_chapter; break;
            default: break;
        }
        self->Post([self, copy] { self->HandleNative(copy); });
    }

    // ---- state changes ----
    void ChangeState(PlaybackEngineState next, bool fromNative) {
        // The lock covers the check, the change and the posting of its event, so two threads
        // changing the state cannot have their events queued in the wrong order.
        std::lock_guard lock(stateMutex);
        // Checked under the lock: Stop and OpenAsync raise the session before they take it, so a
        // native event of the previous media handled meanwhile cannot land in the new session.
        if (fromNative && (errorLatched || acceptedSession != session.load())) return;
        if (next == PlaybackEngineState::Error) errorLatched = true;
        // A repeated state raises no event.
        if (state.load() == next) return;
        state = next;
        // Raised on the worker, in the order of the changes, never from inside the call that made
        // the change: a handler may call the engine again without re-entering itself.
        Post([this, next] {
            if (!disposed) stateChanged.Raise(*owner, Core::PlaybackStateChange{next});
        });
    }

    // Must run before the new session's first ChangeState, so that native events of that session
    // are accepted again.
    void ResetLatch() {
        std::lock_guard lock(stateMutex);
        errorLatched = false;
    }

    // Posted commands ask this first. A seek queued before a Stop or a new open would otherwise
    // act on the wrong media.
    bool IsCurrent(std::uint64_t forSession) const { return !disposed && session.load() == forSession; }

    // ---- native events (worker) ----
    void HandleNative(const NativeEvent& event) {
        // Stop and OpenAsync raise the session at once on the calling thread, while the generation
        // changes later on the worker. The session check covers that gap; the generation check
        // covers a restart within one session.
        if (disposed || event.Generation != nativeGeneration.load() || acceptedSession != session.load()) return;
        switch (event.Type) {
            case libvlc_MediaPlayerOpening: ChangeState(PlaybackEngineState::Opening, true); break;
            case libvlc_MediaPlayerBuffering: OnBuffering(event.Buffering); break;
            case libvlc_MediaPlayerPlaying: OnPlaying(); break;
            case libvlc_MediaPlayerPaused: ChangeState(PlaybackEngineState::Paused, true); break;
            case libvlc_MediaPlayerEndReached:
                EndStall();
                // libVLC "plays" a file it cannot read to its end without an error: a media that
                // never showed an audio or video stream failed.
                if (!sawStreams) {
                    logger.Warning("The media ended without any audio or video stream");
                    ChangeState(PlaybackEngineState::Error, true);
                } else if (const auto shortBy = EndedShortBy()) {
                    // libVLC also "ends" a file that is cut off (an interrupted download) where its
                    // data stops; it did not play to its end.
                    logger.Warning("The media ended {Missing} before its stated length: the file is cut off", *shortBy);
                    ChangeState(PlaybackEngineState::Error, true);
                } else {
                    ChangeState(PlaybackEngineState::Ended, true);
                }
                break;
            case libvlc_MediaPlayerEncounteredError:
                EndStall();
                logger.Warning("Playback failed");
                ChangeState(PlaybackEngineState::Error, true);
                break;
            // A negative time is treated as 0.
            case libvlc_MediaPlayerTimeChanged: OnTime(milliseconds(std::max<std::int64_t>(0, event.Time))); break;
            case libvlc_MediaPlayerLengthChanged:
                // An unknown length is ignored, so it does not wipe out a duration already known.
                if (event.Length > 0) {
                    std::lock_guard lock(valuesMutex);
                    duration = milliseconds(event.Length);
                }
                break;
            case libvlc_MediaPlayerVout:
                if (event.Count > 0) OnVideoOutput();
                break;
            case libvlc_MediaPlayerChapterChanged: {
                std::lock_guard lock(valuesMutex);
                currentChapter = event.Count;
                break;
            }
            default: RefreshTracks(); break;  // ES added, deleted or selected
        }
    }

    // How far before the known duration the media stopped, when that is clearly more than the
    // last position report's lag and a duration estimate's error; none otherwise (also when the
    // duration is unknown).
    std::optional<milliseconds> EndedShortBy() const {
        std::lock_guard lock(valuesMutex);
        if (!duration || duration->count() <= 0) return std::nullopt;
        const auto missing = *duration - position;
        // Both limits must be exceeded. For 60 s of media that stops at 50 s, 10 s are missing,
        // above 3 s and above 3% (1.8 s), so it counts as cut off. For 6000 s stopping at 5900 s,
        // 100 s are missing but 3% is 180 s, so it counts as a normal end.
        if (missing <= CutOffMinimum || missing * 100 <= *duration * CutOffMinimumPercent) return std::nullopt;
        return missing;
    }

    // Ends playback at a seek to or past the end (worker): libVLC would play on, or end only later.
    void EndAtSeek() {
        const auto current = state.load();
        if (current == PlaybackEngineState::Idle || current == PlaybackEngineState::Ended ||
            current == PlaybackEngineState::Error) {
            return;
        }
        // The media stays in the player, so Play can start it again from Ended.
        libvlc_media_player_stop(player);
        ++nativeGeneration;  // the stopped playback's late events no longer count
        EndStall();
        ChangeState(PlaybackEngineState::Ended, true);
    }

    void OnBuffering(float fill) {
        bool stallBegins = false;
        bool stallEnds = false;
        {
            std::lock_guard lock(valuesMutex);
            bufferFill = fill;
            const auto current = state.load();
            // With fills of 40, 70 and 100 during playback, the first moves the state to
            // Buffering, the second just updates bufferFill, and the third goes back to Playing.
            // While the state is Opening or Paused only the fill is recorded.
            if (fill < 100.0f && current == PlaybackEngineState::Playing) {
                stallBegins = true;
                // Playback has not moved since the open or seek, so this is expected buffering and
                // not a stall. The state still changes to Buffering.
                if (advanced) {
                    ++stalls;
                    stallStart = std::chrono::steady_clock::now();
                }
            } else if (fill >= 100.0f && current == PlaybackEngineState::Buffering) {
                stallEnds = true;
            }
        }
        // Done after valuesMutex is released, so stateMutex is not taken while it is held.
        if (stallBegins) ChangeState(PlaybackEngineState::Buffering, true);
        if (stallEnds) {
            EndStall();
            ChangeState(PlaybackEngineState::Playing, true);
        }
    }

    // Adds the running stall to the total. Without one it does nothing, so it can be called on any
    // path that may end a stall.
    void EndStall() {
        std::lock_guard lock(valuesMutex);
        if (!stallStart) return;
        stallTime += std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - *stallStart);
        stallStart.reset();
    }

    // Reads tracks, chapters and length before the state changes, so a handler of the Playing
    // event finds them already filled in. It also runs when playback resumes after a pause.
    void OnPlaying() {
        EndStall();
        RefreshTracks();
        RefreshChapters();
        const auto length = libvlc_media_player_get_length(player);
        {
            std::lock_guard lock(valuesMutex);
            if (length > 0) duration = milliseconds(length);
        }
        ApplyDelays();
        ChangeState(PlaybackEngineState::Playing, true);
    }

    void OnTime(milliseconds time) {
        {
            std::lock_guard lock(valuesMutex);
            // The first time that differs from the opened or sought position shows that playback
            // is moving; from then on buffering counts as a stall.
            if (time != position) advanced = true;
            position = time;
        }
        // Raised outside the lock: a handler that reads Position() would otherwise deadlock on
        // valuesMutex. It runs on the worker, so a slow handler holds up later commands.
        if (!disposed) positionChanged.Raise(*owner, Core::PlaybackPositionChange{time});
    }

    void OnVideoOutput() {
        std::vector<std::string> pending;
        {
            std::lock_guard lock(valuesMutex);
            voutReady = true;
            // Takes the waiting subtitles out in one step; a later video output event then does
            // not add them again.
            pending.swap(pendingSubtitles);
        }
        for (const auto& address : pending) AttachSubtitle(address);
    }

    void AttachSubtitle(const std::string& address) {
        // The last argument selects the subtitle as soon as it is loaded.
        if (libvlc_media_player_add_slave(player, libvlc_media_slave_type_subtitle, address.c_str(), true) != 0) {
            logger.Warning("libVLC refused the subtitle file");
        }
    }

    // Asks libVLC without holding valuesMutex, then replaces the lists and the current ids
    // together, so a getter does not wait on libVLC. Runs at Playing and whenever a stream is
    // added, deleted or selected.
    void RefreshTracks() {
        auto audio = ReadTracks(libvlc_audio_get_track_description(player), true);
        auto subtitles = ReadTracks(libvlc_video_get_spu_description(player), false);
        const std::int32_t audioId = libvlc_audio_get_track(player);
        const std::int32_t subtitleId = libvlc_video_get_spu(player);
        // Either kind of stream is enough, and the flag stays set until the next open even if the
        // streams disappear again. The end event uses it to tell a finished media from an
        // unreadable one.
        if (!audio.empty() || libvlc_video_get_track_count(player) > 0) sawStreams = true;
        std::lock_guard lock(valuesMutex);
        audioTracks = std::move(audio);
        subtitleTracks = std::move(subtitles);
        // An id missing from the list, such as the dropped "off" entry, is reported as -1.
        currentAudio = HasTrack(audioTracks, audioId) ? audioId : -1;
        currentSubtitle = subtitleId;
    }

    void RefreshChapters() {
        libvlc_chapter_description_t** list = nullptr;
        // The -1 asks for the chapters of the current title. A failure gives a negative count,
        // which skips the loop and leaves the list empty.
        const int count = libvlc_media_player_get_full_chapter_descriptions(player, -1, &list);
        std::vector<Core::PlaybackChapter> found;
        for (int i = 0; i < count; ++i) {
            const auto* chapter = list[i];
            std::string name = chapter->psz_name ? chapter->psz_name : "";
            // libVLC indents the names of some containers' chapters.
            name.erase(0, name.find_first_not_of(" \t"));
            // A blank name ends up empty here and gets a numbered one instead: the third chapter
            // becomes "Chapter 3".
            name.erase(name.find_last_not_of(" \t") + 1);
            if (name.empty()) name = "Chapter " + std::to_string(i + 1);
            found.push_back(Core::PlaybackChapter{std::move(name), i, milliseconds(chapter->i_time_offset)});
        }
        if (list && count > 0) libvlc_chapter_descriptions_release(list, static_cast<unsigned>(count));
        const int current = libvlc_media_player_get_chapter(player);
        std::lock_guard lock(valuesMutex);
        chapters = std::move(found);
        // With chapters present but none reported as current, the first is taken; without chapters
        // the value is -1.
        currentChapter = chapters.empty() ? -1 : std::max(current, 0);
    }

    // The delays live on libVLC's input, which exists only once playback started: applied again
    // at every Playing, from the values kept here. Every input starts without delays, so zero
    // delays are not set (setting one re-times the input's decoders, which holds back the start).
    void ApplyDelays() {
        milliseconds audio;
        milliseconds subtitle;
        {
            std::lock_guard lock(valuesMutex);
            audio = audioDelay;
            subtitle = subtitleDelay;
        }
        // When either delay is set both are passed on, even if the other is zero. libVLC takes
        // microseconds, so 250 ms is sent as 250000.
        if (audio.count() == 0 && subtitle.count() == 0) return;
        libvlc_audio_set_delay(player, std::chrono::duration_cast<std::chrono::microseconds>(audio).count());
        libvlc_video_set_spu_delay(player, std::chrono::duration_cast<std::chrono::microseconds>(subtitle).count());
    }

    // First goes back to no crop, the media's own aspect ratio and fitting to the window, so that
    // settings of the previous mode do not add to the new one. Default, and any mode without a
    // case, stops there.
    void ApplyScaleMode(Core::VideoScaleMode mode) {
        libvlc_video_set_crop_geometry(player, nullptr);
        libvlc_video_set_aspect_ratio(player, nullptr);
        libvlc_video_set_scale(player, 0);
        switch (mode) {
            case Core::VideoScaleMode::Fill: libvlc_video_set_crop_geometry(player, "16:9"); break;
            case Core::VideoScaleMode::Wide: libvlc_video_set_aspect_ratio(player, "16:9"); break;
            case Core::VideoScaleMode::Standard: libvlc_video_set_aspect_ratio(player, "4:3"); break;
            case Core::VideoScaleMode::Original: libvlc_video_set_scale(player, 1.0f); break;
            default: break;
        }
    }

    // ---- media (worker) ----
    void StopNative() {
        libvlc_media_t* old = nullptr;
        {
            std::lock_guard lock(mediaMutex);
            old = media;
            // Cleared under the lock before the release, so GetStatistics and GetTrackDetails on
            // other threads either finish with the media first or find none.
            media = nullptr;
        }
        // Only a player that holds a media is stopped: stopping also lets go of the player's audio
        // output, which the next start would then have to make again.
        if (old) libvlc_media_player_stop(player);
        ++nativeGeneration;
        if (old) libvlc_media_release(old);
        // Addresses are unregistered after the stop, so what libVLC logs while stopping is still
        // shortened.
        if (sensitiveAddress) {
            instance->UnregisterSensitiveAddress(*sensitiveAddress);
            sensitiveAddress.reset();
        }
        for (const auto& address : sensitiveSubtitles) instance->UnregisterSensitiveAddress(address);
        sensitiveSubtitles.clear();
    }

    // Opens a media on the worker and completes done on each way out: an exception for a disposed
    // engine or a libVLC failure, cancellation for an open that was overtaken or cancelled, and a
    // result once playback has been started.
    void OpenNative(std::uint64_t forSession, MediaLocation location, std::optional<milliseconds> start,
                    bool audioPassthrough, std::int64_t buffer, Core::CancellationToken token,
                    Core::TaskCompletionSource<> done) {
        if (disposed) {
            done.TrySetException(std::make_exception_ptr(
                Core::InvalidOperationException("The playback engine has been disposed.")));
            return;
        }
        // A newer open or a Stop has raised the session since this job was posted, so this one
        // must not disturb what follows it.
        if (!IsCurrent(forSession) || token.IsCancellationRequested()) {
            done.TrySetCanceled();
            return;
        }
        // Must come before ReplacePlayer, which releases the old player and expects nothing to be
        // open.
        StopNative();
        sawStreams = false;
        if (audioPassthrough != playerPassthrough) {
            try {
                ReplacePlayer(audioPassthrough);
            } catch (...) {
                // Not a native change, so it is not filtered by the latch; it sets the latch
                // instead.
                ChangeState(PlaybackEngineState::Error, false);
                done.TrySetException(std::current_exception());
                return;
            }
        }
        if (location.IsNetwork) {
            // Registered before libVLC first sees the address, so even its earliest log lines are
            // covered. If the open fails later, the next StopNative unregisters it.
            instance->RegisterSensitiveAddress(location.Address);
            sensitiveAddress = location.Address;
        }
        libvlc_media_t* next = libvlc_media_new_location(native, location.Address.c_str());
        if (!next) {
            ChangeState(PlaybackEngineState::Error, false);
            done.TrySetException(
                std::make_exception_ptr(Core::InvalidOperationException("libVLC could not take the link.")));
            return;
        }
        // A buffer size given for a local file is ignored.
        for (const auto& option : MediaOptions(start, audioPassthrough, location.IsNetwork ? buffer : 0)) {
            libvlc_media_add_option(next, option.c_str());
        }
        // The player takes its own reference to the media. The one held here is kept for
        // statistics and track details and released in StopNative.
        libvlc_media_player_set_media(player, next);
        {
            std::lock_guard lock(mediaMutex);
            media = next;
        }
        float playRate;
        Core::VideoScaleMode mode;
        {
            // Rate and scale mode outlast a media: Stop and OpenAsync leave them alone, so they
            // are applied to each new one. The delays, in contrast, are reset to zero.
            std::lock_guard lock(valuesMutex);
            playRate = rate;
            mode = scaleMode;
        }
        libvlc_media_player_set_rate(player, playRate);
        ApplyScaleMode(mode);
        // Set just before play, so the events that play causes are accepted. Up to this point
        // native events fail the session check.
        acceptedSession = forSession;
        if (libvlc_media_player_play(player) != 0) {
            ChangeState(PlaybackEngineState::Error, false);
            done.TrySetException(
                std::make_exception_ptr(Core::InvalidOperationException("libVLC could not start playback.")));
            return;
        }
        // Says that playback was started, not that it is running; a media that cannot be played is
        // reported later through the Error state.
        done.TrySetResult();
    }

    // A start of 90500 ms with a buffer of 3000 gives ":start-time=90.500" and
    // ":network-caching=3000". A start or buffer of zero is left out, so libVLC's defaults apply.
    static std::vector<std::string> MediaOptions(std::optional<milliseconds> start, bool audioPassthrough,
                                                 std::int64_t buffer) {
        std::vector<std::string> list;
        if (start && start->count() > 0) list.push_back(std::string(OptionNames::StartTime) + SecondsText(*start));
        if (buffer > 0) list.push_back(std::string(OptionNames::NetworkCaching) + std::to_string(buffer));
        if (audioPassthrough) list.emplace_back(OptionNames::Passthrough);
        return list;
    }

    void DisposeNative(Core::TaskCompletionSource<> done) {
        auto* events = libvlc_media_player_event_manager(player);
        // Events are detached first, so the stop below does not queue new ones.
        for (auto type : NativeEvents) libvlc_event_detach(events, type, &OnNativeEvent, this);
        StopNative();
        libvlc_media_player_release(player);  // the pointer stays as it is: `disposed` guards every use
        {
            std::lock_guard lock(queueMutex);
            // Seen by RunWorker when this job returns: the queue is empty, so the thread ends.
            workerExit = true;
            queue.clear();  // only stale events can follow
        }
        done.TrySetResult();
    }

    // Can be called repeatedly and from several threads; the first call does the work and the
    // others get its task. It does not wait: the player is released later on the worker, and the
    // task completes then.
    Core::Task<> Dispose() {
        std::lock_guard lock(disposeMutex);
        if (disposeTask) return *disposeTask;
        // Raised along with the disposed flag before the job is posted, so commands already queued
        // are skipped and the release is reached quickly.
        ++session;
        disposed = true;
        stateChanged.Clear();
        positionChanged.Clear();
        Core::TaskCompletionSource<> done;
        disposeTask = done.GetTask();
        Post([self = shared_from_this(), done] { self->DisposeNative(done); });
        return *disposeTask;
    }
};

// =========================================================================================

LibVlcPlaybackEngine::LibVlcPlaybackEngine(std::shared_ptr<LibVlcInstance> instance, Core::PlaybackEngineOptions options) {
    if (!instance) throw Core::ArgumentNullException("instance");
    m_shared = std::make_shared<Shared>(*this, std::move(instance), options);
    auto factory = m_shared->instance->LoggerFactory();
    // The logger must be set before Start, which launches the worker that uses it.
    m_shared->logger = factory ? factory->CreateLogger("LibVlcPlaybackEngine") : Core::Logger::Null();
    m_shared->Start();
}

// Does not wait for the worker, which finishes the release through its own reference to Shared.
LibVlcPlaybackEngine::~LibVlcPlaybackEngine() { m_shared->Dispose(); }

// Resumes a paused media or restarts an ended one. With nothing open, or after an error, it does
// nothing; a new open is needed.
void LibVlcPlaybackEngine::Play() {
    auto& s = *m_shared;
    if (s.disposed) return;
    const auto state = s.state.load();
    if (state == PlaybackEngineState::Error || state == PlaybackEngineState::Idle) return;
    const auto forSession = s.session.load();
    if (state == PlaybackEngineState::Ended) {
        // An ended media plays again from the start: libVLC needs a stop first.
        s.ChangeState(PlaybackEngineState::Opening, false);
        s.Post([shared = m_shared, forSession] {
            if (!shared->IsCurrent(forSession)) return;
            libvlc_media_player_stop(shared->player);
            // Raised between stop and play, so late events of the finished run are dropped while
            // those of the new run count.
            ++shared->nativeGeneration;
            libvlc_media_player_play(shared->player);
        });
        return;
    }
    s.Post([shared = m_shared, forSession] {
        if (shared->IsCurrent(forSession)) libvlc_media_player_set_pause(shared->player, 0);
    });
}

// Just asks libVLC to pause. The state changes to Paused when the native event comes back, so
// State() may still say Playing right after this call.
void LibVlcPlaybackEngine::Pause() {
    auto& s = *m_shared;
    if (s.disposed) return;
    const auto state = s.state.load();
    if (state != PlaybackEngineState::Playing && state != PlaybackEngineState::Buffering &&
        state != PlaybackEngineState::Opening) {
        return;
    }
    const auto forSession = s.session.load();
    s.Post([shared = m_shared, forSession] {
        if (shared->IsCurrent(forSession)) libvlc_media_player_set_pause(shared->player, 1);
    });
}

void LibVlcPlaybackEngine::Stop() {
    auto& s = *m_shared;
    if (s.disposed) return;
    // Comes first, so native events handled from here on no longer count and cannot refill the
    // values cleared below.
    ++s.session;
    {
        std::lock_guard lock(s.valuesMutex);
        s.mediaOpen = false;
        s.position = milliseconds{0};
        s.duration.reset();
        s.audioDelay = s.subtitleDelay = milliseconds{0};
        s.pendingSubtitles.clear();
        s.voutReady = false;
        s.audioTracks.clear();
        s.subtitleTracks.clear();
        s.currentAudio = s.currentSubtitle = -1;
        s.chapters.clear();
        s.currentChapter = -1;
        s.stallStart.reset();
    }
    s.ResetLatch();
    s.ChangeState(PlaybackEngineState::Idle, false);
    // Posted without a session check, since the media must be released even if an OpenAsync
    // follows at once. That open is queued behind it.
    s.Post([shared = m_shared] { shared->StopNative(); });
}

// Position() gives the target at once, before libVLC has moved. With a duration of 60000 ms, a
// seek to 65000 is cut to 60000 and ends playback through EndAtSeek. With an unknown duration the
// target is passed on unchecked. Negative targets become 0.
void LibVlcPlaybackEngine::SeekTo(milliseconds position) {
    auto& s = *m_shared;
    if (s.disposed) return;
    auto target = std::max(position, milliseconds{0});
    bool toEnd = false;
    {
        std::lock_guard lock(s.valuesMutex);
        if (!s.mediaOpen) return;
        if (s.duration && target >= *s.duration) {
            target = *s.duration;
            toEnd = true;
        }
        s.position = target;
        // The buffering a seek causes is not counted as a stall.
        s.advanced = false;
    }
    const auto forSession = s.session.load();
    if (toEnd) {
        s.Post([shared = m_shared, forSession] {
            if (shared->IsCurrent(forSession)) shared->EndAtSeek();
        });
        return;
    }
    s.Post([shared = m_shared, forSession, target] {
        if (shared->IsCurrent(forSession)) libvlc_media_player_set_time(shared->player, target.count());
    });
}

// Answers from the kept value, so it does not wait for libVLC or the worker's queue.
milliseconds LibVlcPlaybackEngine::Position() const {
    std::lock_guard lock(m_shared->valuesMutex);
    return m_shared->position;
}

std::optional<milliseconds> LibVlcPlaybackEngine::Duration() const {
    std::lock_guard lock(m_shared->valuesMutex);
    return m_shared->duration;
}

PlaybackEngineState LibVlcPlaybackEngine::State() const { return m_shared->state.load(); }

// Returns a copy made under the lock, because the worker may replace the list at any time.
std::vector<Core::PlaybackTrack> LibVlcPlaybackEngine::AudioTracks() const {
    std::lock_guard lock(m_shared->valuesMutex);
    return m_shared->audioTracks;
}

std::vector<Core::PlaybackTrack> LibVlcPlaybackEngine::SubtitleTracks() const {
    std::lock_guard lock(m_shared->valuesMutex);
    return m_shared->subtitleTracks;
}

std::int32_t LibVlcPlaybackEngine::CurrentAudioTrack() const {
    std::lock_guard lock(m_shared->valuesMutex);
    return m_shared->currentAudio;
}

std::int32_t LibVlcPlaybackEngine::CurrentSubtitleTrack() const {
    std::lock_guard lock(m_shared->valuesMutex);
    return m_shared->currentSubtitle;
}

// Accepts only an id from the current list, which has no "off" entry, so audio cannot be turned
// off this way. True means the request was queued; if libVLC refuses it, that is just logged. The
// new id shows in CurrentAudioTrack() at once.
bool LibVlcPlaybackEngine::SelectAudioTrack(std::int32_t id) {
    auto& s = *m_shared;
    if (s.disposed) return false;
    {
        std::lock_guard lock(s.valuesMutex);
        if (!HasTrack(s.audioTracks, id)) return false;
        s.currentAudio = id;
    }
    const auto forSession = s.session.load();
    s.Post([shared = m_shared, forSession, id] {
        if (shared->IsCurrent(forSession) && libvlc_audio_set_track(shared->player, id) != 0) {
            shared->logger.Warning("libVLC did not switch to audio track {Id}", id);
        }
    });
    return true;
}

bool LibVlcPlaybackEngine::SelectSubtitleTrack(std::int32_t id) {
    auto& s = *m_shared;
    if (s.disposed) return false;
    {
        std::lock_guard lock(s.valuesMutex);
        if (!s.mediaOpen) return false;
        // Off is accepted even before the subtitle list is known, while other ids must be in it.
        if (id != Core::PlaybackTrack::OffId && !HasTrack(s.subtitleTracks, id)) return false;
        s.currentSubtitle = id;
    }
    const auto forSession = s.session.load();
    s.Post([shared = m_shared, forSession, id] {
        if (shared->IsCurrent(forSession) && libvlc_video_set_spu(shared->player, id) != 0) {
            shared->logger.Warning("libVLC did not switch to subtitle track {Id}", id);
        }
    });
    return true;
}

milliseconds LibVlcPlaybackEngine::AudioDelay() const {
    std::lock_guard lock(m_shared->valuesMutex);
    return m_shared->audioDelay;
}

// The value is kept as well as sent, because libVLC forgets it with each new input; ApplyDelays
// sends it again at Playing. The next open or Stop sets it back to zero.
void LibVlcPlaybackEngine::SetAudioDelay(milliseconds delay) {
    auto& s = *m_shared;
    {
        std::lock_guard lock(s.valuesMutex);
        s.audioDelay = delay;
    }
    const auto forSession = s.session.load();
    s.Post([shared = m_shared, forSession, delay] {
        if (shared->IsCurrent(forSession)) {
            libvlc_audio_set_delay(shared->player, std::chrono::duration_cast<std::chrono::microseconds>(delay).count());
        }
    });
}

float LibVlcPlaybackEngine::Rate() const {
    std::lock_guard lock(m_shared->valuesMutex);
    return m_shared->rate;
}

// Not tied to a session: the rate belongs to the engine, so it is set on the player even with
// nothing open and applied again to later media.
void LibVlcPlaybackEngine::SetRate(float rate) {
    auto& s = *m_shared;
    {
        std::lock_guard lock(s.valuesMutex);
        s.rate = rate;
    }
    s.Post([shared = m_shared, rate] {
        if (!shared->disposed) libvlc_media_player_set_rate(shared->player, rate);
    });
}

milliseconds LibVlcPlaybackEngine::SubtitleDelay() const {
    std::lock_guard lock(m_shared->valuesMutex);
    return m_shared->subtitleDelay;
}

// Works as SetAudioDelay does: kept for the next Playing event, sent now if the session still
// holds, and reset by the next open or Stop.
void LibVlcPlaybackEngine::SetSubtitleDelay(milliseconds delay) {
    auto& s = *m_shared;
    {
        std::lock_guard lock(s.valuesMutex);
        s.subtitleDelay = delay;
    }
    const auto forSession = s.session.load();
    s.Post([shared = m_shared, forSession, delay] {
        if (shared->IsCurrent(forSession)) {
            libvlc_video_set_spu_delay(shared->player,
                                       std::chrono::duration_cast<std::chrono::microseconds>(delay).count());
        }
    });
}

Core::VideoScaleMode LibVlcPlaybackEngine::ScaleMode() const {
    std::lock_guard lock(m_shared->valuesMutex);
    return m_shared->scaleMode;
}

void LibVlcPlaybackEngine::SetScaleMode(Core::VideoScaleMode mode) {
    auto& s = *m_shared;
    const auto value = static_cast<std::int32_t>(mode);
    // A number outside 0 to 4 cast to the enum is replaced by Default before it is stored, so
    // ScaleMode() does not return it.
    if (value < 0 || value > 4) mode = Core::VideoScaleMode::Default;
    {
        std::lock_guard lock(s.valuesMutex);
        s.scaleMode = mode;
    }
    s.Post([shared = m_shared, mode] {
        if (!shared->disposed) shared->ApplyScaleMode(mode);
    });
}

std::vector<Core::PlaybackChapter> LibVlcPlaybackEngine::Chapters() const {
    std::lock_guard lock(m_shared->valuesMutex);
    return m_shared->chapters;
}

std::int32_t LibVlcPlaybackEngine::CurrentChapter() const {
    std::lock_guard lock(m_shared->valuesMutex);
    return m_shared->currentChapter;
}

// Ignores an index outside the known chapters, which includes any index before the chapters have
// been read. Position() shows the chapter's start at once, as with a seek.
void LibVlcPlaybackEngine::SetChapter(std::int32_t index) {
    auto& s = *m_shared;
    if (s.disposed) return;
    {
        std::lock_guard lock(s.valuesMutex);
        if (index < 0 || index >= static_cast<std::int32_t>(s.chapters.size())) return;
        s.currentChapter = index;
        s.position = s.chapters[static_cast<std::size_t>(index)].Start;
        s.advanced = false;
    }
    const auto forSession = s.session.load();
    s.Post([shared = m_shared, forSession, index] {
        if (shared->IsCurrent(forSession)) libvlc_media_player_set_chapter(shared->player, index);
    });
}

std::optional<Core::PlaybackStatisticsSample> LibVlcPlaybackEngine::GetStatistics(
    std::chrono::system_clock::time_point now) {
    auto& s = *m_shared;
    if (s.disposed) return std::nullopt;
    libvlc_media_stats_t stats{};
    {
        // Held during the libVLC call, so the worker cannot release the media meanwhile. It is let
        // go before valuesMutex is taken.
        std::lock_guard lock(s.mediaMutex);
        if (!s.media) return std::nullopt;
        // When libVLC has no figures the counters are zero, but the sample is still returned.
        if (!libvlc_media_get_stats(s.media, &stats)) stats = libvlc_media_stats_t{};
    }
    Core::PlaybackStatisticsSample sample;
    sample.At = now;
    sample.ReadBytes = stats.i_read_bytes;
    sample.DemuxBytes = stats.i_demux_read_bytes;
    sample.DisplayedPictures = stats.i_displayed_pictures;
    sample.LostPictures = stats.i_lost_pictures;
    sample.PlayedAudioBuffers = stats.i_played_abuffers;
    sample.LostAudioBuffers = stats.i_lost_abuffers;
    std::lock_guard lock(s.valuesMutex);
    if (!s.mediaOpen) return std::nullopt;
    sample.Figure = s.bufferFill;
    sample.Stalls = s.stalls;
    sample.StallTime = s.stallTime;
    // Adds the stall still running to the sample only: with 2000 ms stored and a stall 500 ms old
    // it reports 2500, and EndStall later adds the full length once.
    if (s.stallStart) {
        sample.StallTime += std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - *s.stallStart);
    }
    return sample;
}

Core::PlaybackStateChangedEvent& LibVlcPlaybackEngine::StateChanged() { return m_shared->stateChanged; }

Core::PlaybackPositionChangedEvent& LibVlcPlaybackEngine::PositionChanged() { return m_shared->positionChanged; }

// Prepares the values and the state on the calling thread and leaves the libVLC work to OpenNative
// on the worker. The returned task completes once playback is started or the attempt has failed.
Core::Task<> LibVlcPlaybackEngine::OpenAsync(Core::ResolvedLink link, std::optional<milliseconds> startPosition,
                                             bool audioPassthrough, std::int64_t networkBuffer,
                                             Core::CancellationToken cancellationToken) {
    auto& s = *m_shared;
    if (s.disposed) {
        return Core::Task<>::FromException<void>(
            std::make_exception_ptr(Core::InvalidOperationException("The playback engine has been disposed.")));
    }
    // Checked before the session is raised, so an open cancelled beforehand leaves the current
    // media playing.
    if (cancellationToken.IsCancellationRequested()) return Core::Task<>::FromCanceled<void>();
    // From here on the previous media's events and queued commands no longer count, and an earlier
    // open still waiting in the queue will be cancelled.
    const auto forSession = ++s.session;
    auto location = s.instance->Addresses().Accept(link.Address);
    {
        std::lock_guard lock(s.valuesMutex);
        s.mediaOpen = location.has_value();
        s.isNetwork = location && location->IsNetwork;
        s.passthrough = audioPassthrough;
        s.networkBuffer = networkBuffer;
        // Position() gives the start position until libVLC reports a time.
        s.position = startPosition.value_or(milliseconds{0});
        s.duration.reset();
        s.audioDelay = s.subtitleDelay = milliseconds{0};
        s.audioTracks.clear();
        s.subtitleTracks.clear();
        s.currentAudio = s.currentSubtitle = -1;
        s.chapters.clear();
        s.currentChapter = -1;
        s.voutReady = false;
        s.advanced = false;
        s.pendingSubtitles.clear();
        s.bufferFill.reset();
        s.stalls = 0;
        s.stallTime = milliseconds{0};
        s.stallStart.reset();
    }
    s.ResetLatch();
    if (!location) {
        s.logger.Warning("Refused to open a link that is neither http(s) nor a file in the application's folders");
        // A refused link still ends the previous media: the session has already moved on, so its
        // events would no longer be followed.
        s.Post([shared = m_shared] { shared->StopNative(); });
        s.ChangeState(PlaybackEngineState::Error, false);
        return Core::Task<>::FromException<void>(std::make_exception_ptr(Core::InvalidOperationException(
            "The link's address is neither http(s) nor a file in the application's folders (parameter 'link').")));
    }
    // Set before the job is posted, so State() says Opening as soon as this call returns and the
    // Opening event is queued ahead of the open itself.
    s.ChangeState(PlaybackEngineState::Opening, false);
    Core::TaskCompletionSource<> done;
    s.Post([shared = m_shared, forSession, location = *location, startPosition, audioPassthrough, networkBuffer,
            cancellationToken, done] {
        shared->OpenNative(forSession, location, startPosition, audioPassthrough, networkBuffer, cancellationToken,
                           done);
    });
    return done.GetTask();
}

Core::Task<> LibVlcPlaybackEngine::DisposeAsync() { return m_shared->Dispose(); }

std::optional<Core::MediaDetails> LibVlcPlaybackEngine::GetTrackDetails() const {
    auto& s = *m_shared;
    if (s.disposed) return std::nullopt;
    // Held to the end, since the media must not be released by the worker while its tracks are
    // read.
    std::lock_guard lock(s.mediaMutex);
    if (!s.media) return std::nullopt;
    libvlc_media_track_t** tracks = nullptr;
    const unsigned count = libvlc_media_tracks_get(s.media, &tracks);
    if (count == 0) {
        if (tracks) libvlc_media_tracks_release(tracks, count);
        return std::nullopt;
    }
    Core::MediaDetails details;
    for (unsigned i = 0; i < count; ++i) {
        const auto* track = tracks[i];
        switch (track->i_type) {
            case libvlc_track_video:
                // Only the first video track is described; further ones are skipped.
                if (!details.Video && track->video) {
                    Core::VideoTrackDetails video;
                    video.Codec = TextOrNone(FourCc(track->i_codec).c_str());
                    video.Width = static_cast<std::int32_t>(track->video->i_width);
                    video.Height = static_cast<std::int32_t>(track->video->i_height);
                    // A rate of 24000/1001 gives about 23.976. If either number is 0 the rate
                    // stays unset, which also avoids a division by zero.
                    if (track->video->i_frame_rate_den > 0 && track->video->i_frame_rate_num > 0) {
                        video.FrameRate = static_cast<double>(track->video->i_frame_rate_num) /
                                          static_cast<double>(track->video->i_frame_rate_den);
                    }
                    details.Video = video;
                }
                break;
            case libvlc_track_audio:
            case libvlc_track_text: {
                Core::MediaTrackEntry entry{track->i_id, TextOrNone(track->psz_language),
                                            TextOrNone(track->psz_description),
                                            TextOrNone(FourCc(track->i_codec).c_str())};
                (track->i_type == libvlc_track_audio ? details.AudioTracks : details.SubtitleTracks)
                    .push_back(std::move(entry));
                break;
            }
            default: break;
        }
    }
    // Everything above was copied into details, so libVLC's array can go.
    libvlc_media_tracks_release(tracks, count);
    return details;
}

// True means the address was accepted and the job queued, not that the subtitle loaded. It needs
// an open media that has not failed; an ended one is accepted.
bool LibVlcPlaybackEngine::AddSubtitle(const std::string& address) {
    auto& s = *m_shared;
    if (s.disposed) return false;
    const auto location = s.instance->Addresses().Accept(address);
    if (!location) {
        s.logger.Warning("Refused a subtitle address that is neither http(s) nor a file in the application's folders");
        return false;
    }
    const auto state = s.state.load();
    if (state == PlaybackEngineState::Error || state == PlaybackEngineState::Idle) return false;
    {
        std::lock_guard lock(s.valuesMutex);
        if (!s.mediaOpen) return false;
    }
    const auto forSession = s.session.load();
    // Uses the address as the policy returned it, not the caller's text.
    s.Post([shared = m_shared, forSession, address = location->Address, isNetwork = location->IsNetwork] {
        if (!shared->IsCurrent(forSession)) return;
        if (isNetwork) {
            // Registered before libVLC gets the address, and remembered so that StopNative can
            // unregister it.
            shared->instance->RegisterSensitiveAddress(address);
            shared->sensitiveSubtitles.push_back(address);
        }
        bool attachNow = false;
        {
            std::lock_guard lock(shared->valuesMutex);
            attachNow = shared->voutReady;
            // No picture yet: OnVideoOutput adds it when the video output appears. A Stop or a new
            // open before that drops it.
            if (!attachNow) shared->pendingSubtitles.push_back(address);
        }
        if (attachNow) shared->AttachSubtitle(address);
    });
    return true;
}

// Builds a text for display from the instance's options and the values of the last open. It makes
// no player call, so it also works after disposal.
std::string LibVlcPlaybackEngine::GetEngineDetails() const {
    auto& s = *m_shared;
    std::ostringstream text;
    text << "libVLC " << LibVlcInstance::Version();
    switch (s.instance->Options().VideoOutput) {
        case VideoOutputMode::Window: text << "\nVideo output: window"; break;
        case VideoOutputMode::FrameSink: text << "\nVideo output: frames in memory"; break;
        case VideoOutputMode::None: text << "\nVideo output: none"; break;
    }
    text << "\nAudio output: " << (s.instance->Options().AudioOutput ? "device" : "none");
    std::lock_guard lock(s.valuesMutex);
    text << "\nStream: " << (!s.mediaOpen ? "none" : s.isNetwork ? "network" : "local file");
    text << "\nNetwork caching: ";
    // The buffer size is shown only when OpenNative would really pass it on: for a network stream
    // and above zero.
    if (s.isNetwork && s.networkBuffer > 0) {
        text << s.networkBuffer << " ms";
    } else {
        text << "default";
    }
    text << "\nAudio pass-through: " << (s.passthrough ? "on" : "off");
    char rate[32];
    std::snprintf(rate, sizeof rate, "%.2f", static_cast<double>(s.rate));
    text << "\nRate: " << rate;
    return text.str();
}

// The pointer should not be kept: an open that needs the other pass-through variant releases this
// player and makes a new one. Null after disposal.
libvlc_media_player_t* LibVlcPlaybackEngine::MediaPlayer() const noexcept {
    return m_shared->disposed ? nullptr : m_shared->player.load();
}

void LibVlcPlaybackEngine::AttachVideoWindow(std::uint32_t windowId) {
    if (m_shared->disposed) return;
    // Kept as well as posted, so that a player made later by ReplacePlayer gets the window through
    // ConnectPlayer.
    m_shared->videoWindow = windowId;
    // Only stores the window in the player, on the worker (after anything posted before, before
    // any open posted later); the video output reads it when it starts.
    m_shared->Post([shared = m_shared, windowId] {
        if (!shared->disposed) libvlc_media_player_set_xwindow(shared->player, windowId);
    });
}

// Null unless the instance was set up for VideoOutputMode::FrameSink. The sink stays the same when
// the player is replaced.
std::shared_ptr<VideoFrameSink> LibVlcPlaybackEngine::FrameSink() const { return m_shared->sink; }

}  // namespace Tavro::Playback::LibVlc
