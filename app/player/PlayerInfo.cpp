// The playback-information dialog (ten lines about the playback, with one fitting step such as a
// larger network buffer) and the diagnostics export into a document the platform hands out.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <typeinfo>

#include "app/host/HostNames.h"
#include "app/player/PlayerActivity.h"
#include "app/uikit/Dialogs.h"
#include "app/uikit/DisplayModeHelper.h"
#include "app/uikit/TextFormat.h"
#include "core/Errors.h"
#include "core/async/Clock.h"
#include "core/catalogue/IStreamSource.h"
#include "core/diagnostics/DiagnosticsReport.h"
#include "core/playback/IPlaybackEngine.h"
#include "core/player/NetworkBufferAdvice.h"
#include "core/player/PlaybackTime.h"
#include "core/settingobjects/InfoActionSetting.h"
#include "platform/content/ContentResolver.h"
#include "platform/os/Build.h"
#include "platform/os/Culture.h"
#include "platform/widget/Toast.h"
#include "playback/libvlc/LibVlcPlaybackEngine.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

using Resources::UiTexts;
using std::chrono::milliseconds;

namespace {

// Statistics are gathered into a summary, turned into labelled lines of text, and either shown in
// a dialog or packed into a report. ShowPlaybackInfo and ExportDiagnosticsAsync both refresh the
// statistics first and share BuildPlaybackInfoText, so the dialog and the exported document use
// the same wording. The dialog's second button leads to a reload with another buffer mode, another
// source, or saving the mode in use. The export leaves its finished text in PendingDiagnostics
// while the document picker is open, and WriteDiagnosticsAsync writes a text to the chosen
// document. The coroutines hold a strong reference to the activity, and those that carry on with
// it after a wait check IsDestroyed first.
constexpr const char* DocumentTitlePrefix = "tavro-diagnostics-player-";
constexpr const char* DocumentTitleSuffix = ".txt";
constexpr const char* EnginePrefix = "libVLC ";
constexpr const char* DeviceReleaseText = ", release: ";
constexpr const char* WriteMode = "wt";
constexpr const char* PlainTextType = "text/plain";

std::string Line(const std::string& label, const std::string& value) { return label + UiTexts::PlayerInfoSeparator() + value; }

// Digits and separators follow the current culture, so the result is for display and must not be
// parsed back.
std::string Number(double value, int decimals) {
    return Platform::Culture::FormatNumber(value, decimals, Platform::Culture::Current());
}

std::string OrFallback(const std::string& value) { return value.empty() ? UiTexts::PlayerInfoUnknownValue() : value; }

// The comparison is on the exact dynamic type, so a class derived from LibVlcPlaybackEngine does
// not match. A null engine gives false before typeid dereferences it.
bool IsLibVlcEngine(const std::shared_ptr<Core::IPlaybackEngine>& engine) {
    return engine && typeid(*engine) == typeid(Playback::LibVlc::LibVlcPlaybackEngine);
}

// The cast is unchecked: call this only after IsLibVlcEngine has returned true for the same
// engine, as both callers do.
std::string EngineDetails(const std::shared_ptr<Core::IPlaybackEngine>& engine) {
    return static_cast<const Playback::LibVlc::LibVlcPlaybackEngine&>(*engine).GetEngineDetails();
}

void LongToast(Platform::Context* context, const std::string& text) {
    Platform::Toast::MakeText(context, text, Platform::Toast::LengthLong)->Show();
}

}  // namespace

bool PlayerActivity::CanSwitchStream() const {
    // Not for a direct-address start, and not while the receiver plays the stream.
    const Platform::Intent* intent = GetIntent();
    // A missing intent counts as a start without a direct address, so switching then depends on
    // the remote client alone.
    return (!intent || !intent->HasExtra(PlayerExtras::EntryLink)) && !GetRemoteMediaClient();
}

// The link type is tested first: for a link that is not HTTP the mode has no effect on the text.
// Callers that name a mode on offer, rather than describe the current state, pass true to get its
// name.
std::string PlayerActivity::DescribeBufferMode(Core::NetworkBufferMode mode, bool linkIsHttp) {
    if (!linkIsHttp) return UiTexts::PlayerBufferNotApplicable();
    // Values without a case, 0 among them, get the default text, so a mode added later needs its
    // own case here to be told apart.
    switch (static_cast<std::int32_t>(mode)) {
        case 1: return UiTexts::PlayerBufferIncreased();
        case 2: return UiTexts::PlayerBufferHigh();
        case 3: return UiTexts::PlayerBufferMaximum();
        default: return UiTexts::PlayerBufferDefault();
    }
}

std::string PlayerActivity::FormatBitrate(std::optional<double> bytesPerSecond) {
    // Writing the test as !(x > 0) rejects NaN along with zero and negative values, because every
    // comparison with NaN is false. Infinity passes that test and needs the separate isfinite
    // check.
    if (!bytesPerSecond || !(*bytesPerSecond > 0) || !std::isfinite(*bytesPerSecond)) return UiTexts::PlayerNotAvailable();
    // Bytes per second become millions of bits per second: 1,250,000 * 8 / 1,000,000 = 10,
    // formatted with two decimals.
    return TextFormat::Format(UiTexts::PlayerRateFormat(), Number(*bytesPerSecond * 8 / 1000000.0, 2));
}

std::string PlayerActivity::PlaybackLevelText(std::int32_t level) {
    switch (level) {
        case 0: return UiTexts::PlayerInfoLevel0();
        case 1: return UiTexts::PlayerInfoLevel1();
        case 2: return UiTexts::PlayerInfoLevel2();
        case 3: return UiTexts::PlayerInfoLevel3();
        default: return UiTexts::PlayerInfoLevelOther();
    }
}

// Reads the activity's current state besides the summary, so callers refresh the statistics just
// before. Each topic adds exactly one line even when its data is missing, which keeps the number
// and order of the lines the same for every playback.
std::string PlayerActivity::BuildPlaybackInfoText(const Core::PlaybackStatsSummary& summary) const {
    const std::string none = UiTexts::PlayerNotAvailable();
    std::vector<std::string> lines;
    lines.push_back(Line(UiTexts::PlayerInfoLevelLabel(), PlaybackLevelText(Core::PlaybackStatsSummary::GetLevel(summary))));
    if (TrackDetailsSnapshot && TrackDetailsSnapshot->Video) {
        const auto& video = *TrackDetailsSnapshot->Video;
        // Codec and frame rate are optional even when a video track is known: a missing codec
        // shows the not-available text, a missing frame rate shows as zero with three decimals.
        lines.push_back(Line(UiTexts::PlayerInfoVideoLabel(),
                             TextFormat::Format(UiTexts::PlayerInfoVideo(), video.Codec.value_or(none),
                                                static_cast<std::int64_t>(video.Width), static_cast<std::int64_t>(video.Height),
                                                Number(video.FrameRate.value_or(0.0), 3))));
    } else {
        lines.push_back(Line(UiTexts::PlayerInfoVideoLabel(), none));
    }
    // The mode stays empty both when there is no display helper and when the helper reports no
    // mode; both cases end in the same not-available line.
    std::optional<Core::DisplayModeInfo> mode;
    if (DisplayMode) mode = DisplayMode->GetCurrentMode();
    if (mode) {
        const auto width = static_cast<std::int64_t>(mode->Width);
        const auto height = static_cast<std::int64_t>(mode->Height);
        const auto rate = Number(mode->RefreshRate, 2);
        lines.push_back(Line(UiTexts::PlayerInfoDisplayLabel(),
                             AppliedDisplayMode ? TextFormat::Format(UiTexts::PlayerInfoDisplayApplied(), width, height, rate)
                                                : TextFormat::Format(UiTexts::PlayerInfoDisplay(), width, height, rate)));
    } else {
        lines.push_back(Line(UiTexts::PlayerInfoDisplayLabel(), none));
    }
    lines.push_back(Line(UiTexts::PlayerInfoBufferLabel(), DescribeBufferMode(BufferMode, LinkIsHttp)));
    // The rates go in as B, A, C, not alphabetically. The order belongs to the text resource, so a
    // change to either must be matched in the other.
    lines.push_back(Line(UiTexts::PlayerInfoRatesLabel(),
                         TextFormat::Format(UiTexts::PlayerInfoRates(), FormatBitrate(summary.RateB), FormatBitrate(summary.RateA),
                                            FormatBitrate(summary.RateC))));
    std::string figure = none;
    // Only the newest sample is looked at. If it carries no figure, the line says so instead of
    // falling back to an older sample, which would pass off a past value as the current one.
    if (!summary.Samples.empty() && summary.Samples.back().Figure) {
        figure = TextFormat::Format(UiTexts::PlayerInfoFigure(), Number(*summary.Samples.back().Figure, 1));
    }
    lines.push_back(Line(UiTexts::PlayerInfoStallsLabel(),
                         TextFormat::Format(UiTexts::PlayerInfoStalls(), static_cast<std::int64_t>(summary.WholeValue),
                                            Number(std::chrono::duration<double>(summary.TimeValue).count(), 1), figure)));
    // The share is a percentage of CounterC: 10 out of 2000 gives 100 * 10 / 2000 = 0.5. With
    // CounterC at zero, before anything was counted, the result is 0 instead of a division by
    // zero.
    const double lost = summary.CounterC > 0 ? 100.0 * static_cast<double>(summary.CounterD) / static_cast<double>(summary.CounterC) : 0.0;
    lines.push_back(Line(UiTexts::PlayerInfoPicturesLabel(),
                         TextFormat::Format(UiTexts::PlayerInfoPictures(), summary.CounterC, summary.CounterD, Number(lost, 1))));
    lines.push_back(Line(UiTexts::PlayerInfoAudioLabel(),
                         TextFormat::Format(UiTexts::PlayerInfoAudio(), summary.CounterA, summary.CounterB)));
    // Empty device values are replaced by the unknown text. Engine details are read only after the
    // type check, which also covers a null engine.
    lines.push_back(Line(UiTexts::PlayerInfoDeviceLabel(),
                         TextFormat::Format(UiTexts::PlayerInfoDevice(), OrFallback(Platform::Build::Manufacturer()),
                                            OrFallback(Platform::Build::Model()), OrFallback(Platform::Build::VersionRelease()),
                                            Platform::Build::VersionName(), IsLibVlcEngine(Engine) ? EngineDetails(Engine) : none)));
    // Without an engine the position is shown as zero.
    lines.push_back(Line(UiTexts::PlayerInfoPositionLabel(), Core::PlaybackTime::Format(Engine ? Engine->Position() : milliseconds{0})));
    std::string text;
    for (const auto& line : lines) {
        // The separator goes in front of every line but the first, so the text neither starts nor
        // ends with one.
        if (!text.empty()) text += UiTexts::PlayerLineSeparator();
        text += line;
    }
    return text;
}

// Picks at most one second action, in a fixed order of preference: a suggested buffer mode, then
// another source, then keeping the mode chosen earlier in this playback. If none applies, both the
// label and the action stay empty and the dialog gets only the export action.
void PlayerActivity::ShowPlaybackInfo() {
    RefreshStats();
    const auto summary = Core::PlaybackStatisticsHistory::Summarize(StatsHistory);
    const auto text = BuildPlaybackInfoText(summary);
    const auto level = Core::PlaybackStatsSummary::GetLevel(summary);
    const bool canSwitch = CanSwitchStream();
    const auto suggestion = Core::NetworkBufferAdvice::Suggest(level, BufferMode, LinkIsHttp, canSwitch);
    // The dialog's callbacks can run long after this method has returned. They hold a weak
    // reference, so an open dialog does not keep the activity alive, and a tap after its
    // destruction does nothing.
    std::weak_ptr<PlayerActivity> weak = Self();
    auto call = [weak](std::function<void(PlayerActivity&)> action) {
        return [weak, action] {
            if (auto self = weak.lock(); self && !self->IsDestroyed()) action(*self);
        };
    };
    std::optional<std::string> secondText;
    std::function<void()> second;
    if (suggestion) {
        // The value is copied out because the lambda outlives the local optional.
        const auto mode = *suggestion;
        secondText = TextFormat::Format(UiTexts::PlayerSwitchBufferMode(), DescribeBufferMode(mode, true));
        second = call([mode](PlayerActivity& s) { s.ReloadAtPositionAsync(mode); });
    } else if (canSwitch && level == 3 && CanTryOtherSource()) {
        secondText = UiTexts::PlayerTryOtherSource();
        second = call([](PlayerActivity& s) { s.TryNextSourceAsync(); });
    } else if (BufferModeOverride) {
        // The override is set by ReloadAtPositionAsync, so this offer comes after the user has
        // tried a mode and nothing more pressing is suggested.
        const auto mode = *BufferModeOverride;
        secondText = TextFormat::Format(UiTexts::PlayerKeepBufferMode(), DescribeBufferMode(mode, true));
        second = call([mode](PlayerActivity& s) { s.SaveBufferModeAsync(mode); });
    }
    Dialogs::ShowTwoActions(this, UiTexts::PlayerPlaybackInfo(), text, UiTexts::PlayerExportDiagnostics(),
                            call([](PlayerActivity& s) { s.ExportDiagnosticsAsync(); }), secondText, second);
}

// Being a member coroutine, it does not keep its object alive by itself; the local strong
// reference does so across the wait.
Core::Task<> PlayerActivity::ReloadAtPositionAsync(Core::NetworkBufferMode mode) {
    auto self = Self();
    std::optional<milliseconds> position;
    // The position is taken before the reload begins, so playback can resume where it was. Without
    // an engine it stays empty, which the log shows as a dash.
    if (self->Engine) position = self->Engine->Position();
    // Must be set before ReloadPlaybackAsync is called. It also makes ShowPlaybackInfo offer to
    // save this mode later.
    self->BufferModeOverride = mode;
    Platform::Toast::MakeText(self.get(), TextFormat::Format(UiTexts::PlayerReloadingBufferMode(), DescribeBufferMode(mode, true)),
                              Platform::Toast::LengthShort)
        ->Show();
    self->Log.Information("Reloading {Key} with buffer mode {Mode} at {Position}", self->StreamKey,
                          static_cast<std::int64_t>(mode), position ? Core::PlaybackTime::Format(*position) : std::string("-"));
    auto reload = self->ReloadPlaybackAsync(position);
    co_await reload;
}

Core::Task<> PlayerActivity::SaveBufferModeAsync(Core::NetworkBufferMode mode) {
    auto self = Self();
    if (!self->Settings) co_return;
    // The setting object lives in the coroutine's frame and so outlasts the wait for its own save.
    Core::InfoActionSetting preference(self->Settings);
    auto save = preference.SetAsync(mode);
    co_await save;
    // The value is already stored at this point; only the message is dropped when the activity has
    // gone in the meantime.
    if (self->IsDestroyed()) co_return;
    LongToast(self.get(), TextFormat::Format(UiTexts::PlayerBufferModeSaved(), DescribeBufferMode(mode, true)));
}

// Builds a name that sorts by time, with fixed-width fields and no characters that file names
// forbid. No time zone is applied to the given time point. A time of 07:08:09 gives the ending
// "-070809.txt".
std::string PlayerActivity::DiagnosticsDocumentTitle(std::chrono::system_clock::time_point now) {
    const auto seconds = std::chrono::floor<std::chrono::seconds>(now);
    // Flooring to whole days splits the value: the days give the calendar date, and the remainder,
    // seconds minus days, gives the time of day.
    const auto days = std::chrono::floor<std::chrono::days>(seconds);
    const std::chrono::year_month_day date(days);
    const std::chrono::hh_mm_ss time(seconds - days);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02u%02u-%02d%02d%02d", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), static_cast<int>(time.hours().count()),
                  static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()));
    return std::string(DocumentTitlePrefix) + stamp + DocumentTitleSuffix;
}

// Returns the end of the most recently written log, at most LogTailBytes long. An empty result
// means there is no directory or no matching file, while a log that exists but cannot be opened
// throws. It touches no activity state, which lets the export run it on another thread.
std::optional<std::string> PlayerActivity::ReadLogTail(const std::string& directory) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (directory.empty() || !fs::is_directory(directory, error)) return std::nullopt;
    std::optional<fs::path> newest;
    fs::file_time_type newestTime{};
    // With an error code, a directory that cannot be listed yields an end iterator instead of an
    // exception, so the loop is skipped and the result is empty.
    for (const auto& entry : fs::directory_iterator(directory, error)) {
        const auto name = entry.path().filename().string();
        // The rolling files: app-*.log.
        if (name.size() < 8 || name.rfind("app-", 0) != 0 || name.substr(name.size() - 4) != ".log") continue;
        if (!entry.is_regular_file(error)) continue;
        const auto time = entry.last_write_time(error);
        // The first match is taken whatever its time; after that only a strictly later time wins,
        // so among equal times the first one found stays.
        if (!newest || time > newestTime) {
            newest = entry.path();
            newestTime = time;
        }
    }
    if (!newest) return std::nullopt;
    // Binary mode keeps the size and the seek offset in plain bytes, with no line-end translation.
    std::ifstream file(*newest, std::ios::binary);
    if (!file) throw Core::IOException("The log file could not be opened");
    file.seekg(0, std::ios::end);
    const auto size = static_cast<std::uint64_t>(file.tellg());
    // A file of exactly LogTailBytes is still read whole. For a longer one, reading starts
    // LogTailBytes before the end.
    const bool cut = size > LogTailBytes;
    file.seekg(cut ? static_cast<std::streamoff>(size - LogTailBytes) : 0, std::ios::beg);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A UTF-8 byte order mark can only stand at the very start of the file, so it is looked for
    // only when reading began there.
    if (!cut && text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    if (cut) {
        // The cut may fall inside a character: its continuation bytes go.
        std::size_t skip = 0;
        while (skip < text.size() && skip < 3 && (static_cast<unsigned char>(text[skip]) & 0xC0) == 0x80) ++skip;
        // A UTF-8 character has at most three continuation bytes, hence the limit. If the cut
        // falls after the first byte of a three-byte character, the two leftover bytes are
        // removed.
        text.erase(0, skip);
    }
    return text;
}

Core::Task<> PlayerActivity::ExportDiagnosticsAsync() {
    auto self = Self();
    // The dialog may have been open for a while, so the figures are gathered again and the report
    // shows the state at export time.
    self->RefreshStats();
    const auto summary = Core::PlaybackStatisticsHistory::Summarize(self->StatsHistory);
    const auto info = self->BuildPlaybackInfoText(summary);
    const std::string version = Platform::Build::VersionName();
    const std::string engine =
        IsLibVlcEngine(self->Engine) ? std::string(EnginePrefix) + EngineDetails(self->Engine) : UiTexts::PlayerNotAvailable();
    std::string device = Platform::Build::Manufacturer();
    // The space is added only when a manufacturer is present. "A", "B" and release "7" give "A B,
    // release: 7"; an empty part leaves no stray separator.
    if (const auto model = Platform::Build::Model(); !model.empty()) device += (device.empty() ? "" : " ") + model;
    if (const auto release = Platform::Build::VersionRelease(); !release.empty()) device += DeviceReleaseText + release;
    std::string logDirectory;
    if (const auto files = self->GetFilesDir()) logDirectory = (*files / HostNames::LogFolder).string();
    // The file is read away from this coroutine, and the lambda captures just the directory text
    // by value, so the background work never touches the activity.
    auto read = Core::Task<>::Run([logDirectory] { return ReadLogTail(logDirectory); });
    const auto tail = co_await read;
    if (self->IsDestroyed()) co_return;
    std::optional<std::string> identity;
    // The identity needs both parts; with no source or no key it stays empty rather than becoming
    // half a path such as "/key".
    if (!self->StreamKey.empty() && self->Source) identity = self->Source->Id() + "/" + self->StreamKey;
    // The fields are filled by position, so this order must follow the declaration of
    // DiagnosticsReport. Several neighbours are plain strings, and swapping them would still
    // compile.
    const Core::DiagnosticsReport report{info,    summary, self->TrackDetailsSnapshot,
                                         device,  version, engine,
                                         DescribeBufferMode(self->BufferMode, self->LinkIsHttp), identity, tail};
    // The text has to be in place before the picker starts, because the chosen document arrives
    // later as an activity result.
    self->PendingDiagnostics = Core::DiagnosticsReport::Render(report);
    try {
        Platform::Intent request;
        request.SetAction(Platform::Intent::ActionCreateDocument);
        request.AddCategory(Platform::Intent::CategoryOpenable);
        request.SetType(PlainTextType);
        request.PutExtra(Platform::Intent::ExtraTitle, DiagnosticsDocumentTitle(Core::Clock::Current()->WallNow()));
        self->StartActivityForResult(request, DiagnosticsRequestCode);
    } catch (const Platform::ActivityNotFoundException& error) {
        // No result will come for a picker that never opened, so the waiting text is dropped.
        self->PendingDiagnostics.reset();
        self->Log.Warning(error, "No document picker for the diagnostics");
        LongToast(self.get(), UiTexts::PlayerNoDocumentPicker());
    }
}

// The address and text are taken by value so that the coroutine owns them, whatever happens to the
// caller's copies.
Core::Task<> PlayerActivity::WriteDiagnosticsAsync(Platform::Uri document, std::string text) {
    auto self = Self();
    try {
        // The mode truncates, so when the chosen document already holds a longer text, none of its
        // old end remains.
        auto stream = Platform::ContentResolver::OpenOutputStream(document, WriteMode);
        if (!stream) throw Core::IOException("The document could not be opened for writing");
        stream->write(text.data(), static_cast<std::streamsize>(text.size()));
        // Flushing comes before the state check, since a failed write may only show once buffered
        // bytes are pushed out.
        stream->flush();
        if (!*stream) throw Core::IOException("The document could not be written");
        // The stream is closed before the success message appears.
        stream.reset();
        LongToast(self.get(), TextFormat::Format(UiTexts::PlayerDiagnosticsSaved(), document.GetPath().value_or(document.ToString())));
    } catch (const Core::IOException& error) {
        self->Log.Warning(error, "The diagnostics could not be written");
        LongToast(self.get(), UiTexts::PlayerDiagnosticsFailed());
    } catch (const Core::UnauthorizedAccessException& error) {
        self->Log.Warning(error, "The diagnostics could not be written");
        LongToast(self.get(), UiTexts::PlayerDiagnosticsFailed());
    }
    co_return;
}

}  // namespace Tavro::App
