// The player's subtitle search: the subtitle files the stream source keeps beside the video, else
// the subtitle provider's results; the chosen one is added to the engine and remembered for the
// stream, and the next start of the stream attaches it again without a word.
#include <cctype>
#include <filesystem>
#include <utility>

#include "app/player/PlayerActivity.h"
#include "app/uikit/Dialogs.h"
#include "app/uikit/TextFormat.h"
#include "core/Errors.h"
#include "core/catalogue/IMetadataLookup.h"
#include "core/catalogue/IStreamSource.h"
#include "core/catalogue/StreamSourceException.h"
#include "core/library/ILibraryStore.h"
#include "core/library/StorageError.h"
#include "core/playback/IPlaybackEngine.h"
#include "core/subtitlelogic/SourceSubtitleFinder.h"
#include "core/subtitlelogic/SubtitleFiles.h"
#include "core/subtitlelogic/SubtitleRanking.h"
#include "core/subtitles/ISubtitleProvider.h"
#include "platform/app/Uri.h"
#include "platform/widget/Toast.h"
#include "playback/libvlc/LibVlcPlaybackEngine.h"
#include "resources/UiTexts.h"
#include "sources/webshare/WebshareApiException.h"
#include "subtitles/opensubtitles/OpenSubtitlesException.h"

namespace Tavro::App {

using Resources::UiTexts;
using Playback::LibVlc::LibVlcPlaybackEngine;
using Candidates = std::vector<std::shared_ptr<const Core::ISubtitleCandidate>>;

namespace {

// Shared by all player screens of the process. While it holds a value it replaces the platform's
// cache folder, both for storing downloaded subtitles and for finding them again.
std::optional<std::string> g_subtitleCacheFolder;

// The name a remembered source file is resolved under (the source goes by the key).
constexpr const char* SourceFilePlaceholder = "subtitle of item";
// Both outcome words are padded to eight characters, so the log lines of step 16 end at the same
// width.
constexpr const char* OutcomeAdded = "added   ";
constexpr const char* OutcomeRefused = "refused ";

// The type must match exactly; a null engine or a derived type gives null, which the callers treat
// like a refused subtitle. The exact match is what allows the static cast.
std::shared_ptr<LibVlcPlaybackEngine> AsLibVlc(const std::shared_ptr<Core::IPlaybackEngine>& engine) {
    if (!engine || typeid(*engine) != typeid(LibVlcPlaybackEngine)) return nullptr;
    return std::static_pointer_cast<LibVlcPlaybackEngine>(engine);
}

void ShortToast(PlayerActivity& screen, const std::string& text) {
    // Callers show messages after waits, when the screen may be gone; the check here spares them a
    // test before each toast.
    if (screen.IsDestroyed()) return;
    Platform::Toast::MakeText(&screen, text, Platform::Toast::LengthShort)->Show();
}

std::string Upper(std::string text) {
    // Works byte by byte, which is enough for language codes: "cs" becomes "CS". The inner cast
    // keeps bytes above 127 from reaching toupper as negative numbers.
    for (auto& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

// The list is built once and lives as long as the process, so the returned reference stays valid.
// Both provider queries, the full one and the one by identifiers, send it.
const std::vector<std::string>& PlayerActivity::PreferredSubtitleLanguages() {
    static const std::vector<std::string> languages{"cs", "en"};
    return languages;
}

void PlayerActivity::SetSubtitleCacheFolder(std::optional<std::string> folder) { g_subtitleCacheFolder = std::move(folder); }

std::optional<std::string> PlayerActivity::SubtitleCacheFolder() const {
    // A folder set from outside is returned as it is; only the platform's folder is made absolute
    // below.
    if (g_subtitleCacheFolder) return g_subtitleCacheFolder;
    const auto folder = GetCacheDir();
    if (!folder) return std::nullopt;
    std::error_code error;
    // The overload with an error code does not throw; if the path cannot be made absolute, the
    // platform's folder is used unchanged.
    const auto absolute = std::filesystem::absolute(*folder, error);
    return (error ? *folder : absolute).string();
}

// ---- the search ----

Core::Task<> PlayerActivity::StartSubtitleSearchAsync() {
    auto self = Self();
    auto& s = *self;
    if (!s.Engine || !s.Source || s.StreamKey.empty() || s.StreamName.empty()) co_return;
    ShortToast(s, UiTexts::PlayerSubtitleSearching());
    std::vector<std::shared_ptr<const Core::IStreamItem>> files;
    try {
        // An empty token is passed, so cancelling the start does not stop a search. That is why
        // the screen's state is tested again after the waits.
        auto find = Core::SourceSubtitleFinder::FindAsync(s.Source, s.StreamName, {});
        files = co_await find;
    } catch (const Core::HttpRequestException& error) {
        s.Log.Warning(error, "The subtitle files of {Name} could not be listed", s.StreamName);
        ShortToast(s, UiTexts::PlayerSubtitleFailure());
        // A failed listing ends the search; it does not fall through to the provider. Only a
        // listing that succeeded and came back empty leads there.
        co_return;
    } catch (const Sources::Webshare::WebshareApiException& error) {
        s.Log.Warning(error, "The source refused the subtitle list of {Name}", s.StreamName);
        ShortToast(s, UiTexts::PlayerSubtitleFailure());
        co_return;
    }
    if (s.IsDestroyed()) co_return;
    if (!files.empty()) {
        // The source's own files for this video: only they are offered.
        std::vector<std::string> names;
        // The names keep the order of the files, because the dialog reports nothing but an index,
        // and the callback uses it on its own copy of the same list.
        for (const auto& file : files) names.push_back(file->Name());
        std::weak_ptr<PlayerActivity> weak = self;
        Dialogs::ShowSingleChoice(self.get(), UiTexts::PlayerSubtitleChoose(), std::move(names), -1,
                                  [weak, files](int index) {
                                      auto screen = weak.lock();
                                      // The dialog can outlive the screen, hence the weak pointer.
                                      // An index outside the list, including a negative one, is
                                      // ignored.
                                      if (!screen || index < 0 || index >= static_cast<int>(files.size())) return;
                                      screen->AddSourceSubtitleAsync(files[static_cast<std::size_t>(index)]);
                                  });
        co_return;
    }
    if (!s.Subtitles) {
        ShortToast(s, UiTexts::PlayerSubtitleNotFound());
        co_return;
    }
    auto results = s.ShowSubtitleResultsAsync();
    co_await results;
}

Core::Task<> PlayerActivity::ShowSubtitleResultsAsync() {
    auto self = Self();
    auto& s = *self;
    // The episode numbers come from RunStreamStartAsync, which parses them from the stream name;
    // without them there is nothing to build a request from.
    if (!s.Subtitles || !s.EpisodeNumbers || !s.Engine) co_return;
    ShortToast(s, UiTexts::PlayerSubtitleSearching());
    // The identifiers and the file hash are both optional. Their expected failures come back as
    // empty values, and the search goes on with fewer fields.
    auto lookUp = s.LookUpTitleAsync();
    const auto identifiers = co_await lookUp;
    auto hashing = s.ComputeStreamHashAsync();
    const auto hash = co_await hashing;
    if (s.IsDestroyed()) co_return;

    // The reference is taken after the waits above and used up before the next one, so it is not
    // held while a reload could replace the parsed name.
    const auto& parsed = *s.EpisodeNumbers;
    // Turns an empty identifier into no value, since the fallback below decides by presence. An
    // empty string left in place would trigger a second query with nothing to search by.
    auto idOrNone = [](const std::string& id) { return id.empty() ? std::nullopt : std::optional<std::string>(id); };
    Core::SubtitleSearchRequest request{
        .Title = parsed.Title,
        .Year = parsed.Year,
        .Season = parsed.Season,
        .Episode = parsed.Episode,
        .PrimaryId = identifiers ? idOrNone(identifiers->PrimaryId) : std::nullopt,
        .SecondaryId = identifiers ? idOrNone(identifiers->SecondaryId) : std::nullopt,
        .Languages = PreferredSubtitleLanguages(),
        .FileHash = hash ? std::optional<std::string>(hash->Hash) : std::nullopt,
        .FileSize = hash ? std::optional<std::int64_t>(hash->SizeBytes) : std::nullopt,
    };
    // The request is passed by value, so its identifiers are still here for the fallback.
    auto query = s.QuerySubtitlesAsync(request);
    auto found = co_await query;
    // No value and an empty list differ: no value means the query failed and QuerySubtitlesAsync
    // has already told the viewer; an empty list means the provider found nothing.
    if (!found) co_return;
    // A full request can miss because one field, such as the year or the hash, does not fit. If an
    // identifier is known, a second query drops everything but the identifiers and languages. With
    // no identifier the viewer is told at once that nothing was found.
    if (found->empty() && (request.PrimaryId || request.SecondaryId)) {
        s.Log.Debug("No subtitles for the full request; asking by the title's identifiers only");
        Core::SubtitleSearchRequest byIds;
        byIds.PrimaryId = request.PrimaryId;
        byIds.SecondaryId = request.SecondaryId;
        byIds.Languages = PreferredSubtitleLanguages();
        auto second = s.QuerySubtitlesAsync(byIds);
        found = co_await second;
        if (!found) co_return;
    }
    if (s.IsDestroyed()) co_return;
    if (found->empty()) {
        ShortToast(s, UiTexts::PlayerSubtitleNotFound());
        co_return;
    }
    // The length of the playing video feeds both the ranking and the match figure. It may be
    // unknown, and both calls accept an empty value.
    const auto duration = s.Engine ? s.Engine->Duration() : std::nullopt;
    const auto ordered = Core::SubtitleRanking::Order(*found, duration);
    std::vector<std::string> labels;
    for (const auto& result : ordered) {
        std::string label;
        // For language "cs" and name "Film.srt" the label reads "[CS] Film.srt", followed by the
        // match text if a figure exists. An empty language leaves out the brackets.
        if (!result->Language().empty()) label = "[" + Upper(result->Language()) + "] ";
        label += result->DisplayName();
        if (const auto figure = Core::SubtitleRanking::GetMatchFigure(result, duration)) {
            label += TextFormat::Format(UiTexts::PlayerSubtitleMatch(), *figure);
        }
        labels.push_back(std::move(label));
    }
    std::weak_ptr<PlayerActivity> weak = self;
    Dialogs::ShowSingleChoice(self.get(), UiTexts::PlayerSubtitleChoose(), std::move(labels), -1,
                              [weak, ordered](int index) {
                                  auto screen = weak.lock();
                                  // The labels were built in the order of the ranked list, so the
                                  // index fits the copy held by this callback; without that
                                  // agreement the wrong subtitle would be added.
                                  if (!screen || index < 0 || index >= static_cast<int>(ordered.size())) return;
                                  screen->AddProviderSubtitleAsync(ordered[static_cast<std::size_t>(index)]);
                              });
}

Core::Task<std::optional<Candidates>> PlayerActivity::QuerySubtitlesAsync(Core::SubtitleSearchRequest request) {
    auto self = Self();
    auto& s = *self;
    // Without a provider the answer is an empty list, not a failure, so the caller says that
    // nothing was found.
    if (!s.Subtitles) co_return Candidates{};
    // Copied before the request is moved into the search, because the handlers below still need
    // the title for the log.
    const std::string title = request.Title.value_or("none");
    try {
        auto search = s.Subtitles->SearchAsync(std::move(request), {});
        co_return co_await search;
    } catch (const Subtitles::OpenSubtitles::OpenSubtitlesException& error) {
        s.Log.Warning(error, "The subtitle service refused the search for {Title}", title);
    } catch (const Core::HttpRequestException& error) {
        s.Log.Warning(error, "The subtitle search for {Title} failed", title);
    }
    // Both handlers come together here for a single message; the caller must not show another one.
    ShortToast(s, UiTexts::PlayerSubtitleFailure());
    co_return std::nullopt;
}

Core::Task<std::optional<Core::TitleIdentifiers>> PlayerActivity::LookUpTitleAsync() {
    auto self = Self();
    auto& s = *self;
    // The playing title: the explicit id, else the matched title's.
    std::string titleId = s.TitleId.value_or("");
    if (titleId.empty() && s.TitleDetails) titleId = s.TitleDetails->Id();
    // The identifiers only sharpen the search, so a missing lookup service or an unknown title
    // gives no value and no message.
    if (!s.MetadataLookup || titleId.empty()) co_return std::nullopt;
    try {
        auto lookUp = s.MetadataLookup->LookUpTitleAsync(titleId, {});
        co_return co_await lookUp;
    } catch (const Core::HttpRequestException& error) {
        s.Log.Warning(error, "The identifiers of title {Title} could not be looked up", titleId);
    }
    co_return std::nullopt;
}

Core::Task<std::optional<Core::StreamFileHash>> PlayerActivity::ComputeStreamHashAsync() {
    auto self = Self();
    auto& s = *self;
    if (!s.Source || s.StreamKey.empty() || s.StreamName.empty()) co_return std::nullopt;
    // Copied so that the log names the stream the hash was started for, even if a reload changes
    // the member during the waits.
    const std::string name = s.StreamName;
    try {
        auto item = std::make_shared<StreamLink>(s.StreamKey, s.StreamName, std::nullopt, false);
        // The link is resolved anew from the source because PlayableAddress may be the file
        // address of a local copy, while the hash is read through the HTTP client. The item
        // carries the playing stream's key, so ResolveItemLinkAsync adds a remembered password.
        auto resolve = s.ResolveItemLinkAsync(item, {});
        const auto link = co_await resolve;
        auto compute = Core::StreamFileHash::ComputeAsync(s.SharedHttpClient, link.Address, {});
        auto hash = co_await compute;
        if (hash) {
            s.Log.Information("File hash of {Name}: {Hash}, {Size} bytes", name, hash->Hash, hash->SizeBytes);
        } else {
            s.Log.Debug("No file hash for {Name}", name);
        }
        co_return hash;
    } catch (const Core::StreamSourceException& error) {
        s.Log.Warning(error, "The source refused the link of {Name} for its hash", name);
    } catch (const Core::HttpRequestException& error) {
        s.Log.Warning(error, "The file hash of {Name} could not be read", name);
    } catch (const Core::IOException& error) {
        s.Log.Warning(error, "The network failed while hashing {Name}", name);
    } catch (const Core::ArgumentException& error) {
        // No shared client or an empty address: the search goes on without a hash.
        s.Log.Debug("No file hash for {Name}: {Error}", name, std::string(error.what()));
    }
    co_return std::nullopt;
}

// ---- adding ----

Core::Task<> PlayerActivity::AddSourceSubtitleAsync(std::shared_ptr<const Core::IStreamItem> file) {
    auto self = Self();
    auto& s = *self;
    if (!file || !s.Source || !s.Engine || !s.Library || s.StreamKey.empty()) co_return;
    const std::string fileKey = file->Key();
    std::optional<Core::ResolvedLink> link;
    try {
        // The handlers below leave the link empty and show nothing themselves; the failure message
        // follows after the check that the screen still exists.
        auto resolve = s.ResolveItemLinkAsync(file, {});
        link = co_await resolve;
    } catch (const Core::HttpRequestException& error) {
        s.Log.Warning(error, "The subtitle file {Key} could not be fetched", fileKey);
    } catch (const Sources::Webshare::WebshareApiException& error) {
        s.Log.Warning(error, "The source refused the subtitle file {Key}", fileKey);
    } catch (const Core::StreamSourceException& error) {
        s.Log.Warning(error, "The source refused the subtitle file {Key}", fileKey);
    }
    if (s.IsDestroyed()) co_return;
    auto engine = AsLibVlc(s.Engine);
    // One message covers three cases, tested in this order: no link, an engine of another type, or
    // an engine that refuses the file. The order also ensures that the link and the engine are
    // present before they are used.
    if (!link || !engine || !engine->AddSubtitle(link->Address)) {
        ShortToast(s, UiTexts::PlayerSubtitleFailure());
        co_return;
    }
    ShortToast(s, TextFormat::Format(UiTexts::PlayerSubtitleAdded(), file->Name()));
    try {
        // Stored only after the engine took the file, so a refused one is not tried again at the
        // next start. The reference is the file's plain key, which AttachStartSubtitlesAsync
        // resolves through the source.
        auto remember = s.Library->SaveSubtitleChoiceAsync(s.Source->Id(), s.StreamKey, fileKey, {});
        co_await remember;
    } catch (const Core::StorageError& error) {
        s.Log.Warning(error, "The subtitle choice of {Name} could not be remembered", s.StreamName);
        // The subtitle stays in the running playback; it is just not attached again at the next
        // start.
        co_return;
    }
    s.Log.Information("Subtitle of {Name}: source file {Key} ({File})", s.StreamName, fileKey, file->Name());
}

Core::Task<> PlayerActivity::AddProviderSubtitleAsync(std::shared_ptr<const Core::ISubtitleCandidate> result) {
    auto self = Self();
    auto& s = *self;
    if (!result || !s.Subtitles || !s.Engine || !s.Library || !s.Source || s.StreamKey.empty()) co_return;
    const std::string resultId = result->Id();
    const std::string sourceId = s.Source->Id();
    // Stays empty when the download or the writing fails, and that is how the check below
    // recognises a failure after the handlers have logged it.
    std::string path;
    try {
        auto download = s.Subtitles->DownloadAsync(result, {});
        const auto where = co_await download;
        const auto folder = s.SubtitleCacheFolder();
        if (!folder) throw Core::InvalidOperationException("The platform reports no cache folder.");
        // A hashed name of the stream: nothing from outside reaches the path.
        const std::string fileName = Core::SubtitleFiles::BuildFileName(sourceId, s.StreamKey);
        // The file name depends on the source and stream alone, not on the chosen result, so the
        // name stays the same when the viewer picks another subtitle for this stream.
        auto fetch = Core::SubtitleFiles::DownloadAsync(s.SharedHttpClient, where, *folder, fileName, {});
        path = co_await fetch;
    } catch (const Subtitles::OpenSubtitles::OpenSubtitlesException& error) {
        s.Log.Warning(error, "The subtitle service refused the download of {Id}", resultId);
    } catch (const Core::HttpRequestException& error) {
        s.Log.Warning(error, "The subtitle {Id} could not be downloaded", resultId);
    } catch (const Core::IOException& error) {
        s.Log.Warning(error, "The subtitle {Id} could not be written", resultId);
    }
    if (s.IsDestroyed()) co_return;
    auto engine = AsLibVlc(s.Engine);
    // The engine takes an address, not a path, so the file is turned into a file address first.
    if (path.empty() || !engine || !engine->AddSubtitle(Platform::Uri::FromFile(path).ToString())) {
        ShortToast(s, UiTexts::PlayerSubtitleFailure());
        co_return;
    }
    ShortToast(s, TextFormat::Format(UiTexts::PlayerSubtitleAdded(), result->DisplayName()));
    try {
        // Only the file name goes into the reference, without its folder. The next start looks it
        // up in whatever cache folder is then in force, so a moved cache does not break the stored
        // choice.
        const auto reference =
            Core::SubtitleFiles::ToReference(std::filesystem::path(path).filename().string());
        auto remember = s.Library->SaveSubtitleChoiceAsync(sourceId, s.StreamKey, reference, {});
        co_await remember;
    } catch (const Core::StorageError& error) {
        s.Log.Warning(error, "The subtitle choice of {Name} could not be remembered", s.StreamName);
        co_return;
    }
    s.Log.Information("Subtitle of {Name} from {Provider}: {Subtitle} ({Id}) in {Path}", s.StreamName,
                      s.Subtitles->Name(), result->DisplayName(), resultId, path);
}

// ---- at start ----

Core::Task<> PlayerActivity::AttachStartSubtitlesAsync(std::string reference, std::shared_ptr<LibVlcPlaybackEngine> engine,
                                                       Core::CancellationToken token) {
    auto self = Self();
    auto& s = *self;
    // Started by RunStreamStepsAsync without being awaited. The engine comes in as a shared
    // pointer, so it stays alive here even if the screen lets go of its own.
    if (!engine) co_return;
    // A reference has one of two forms: a downloaded file in the cache folder, written by
    // AddProviderSubtitleAsync, or the key of a file at the source, written by
    // AddSourceSubtitleAsync.
    if (Core::SubtitleFiles::IsDownloadedReference(reference)) {
        const auto folder = s.SubtitleCacheFolder();
        if (!folder) {
            s.Log.Warning("No cache folder for the remembered subtitle {Reference}", reference);
            co_return;
        }
        // Only a name of the downloaded form, read back inside the cache folder.
        const std::string fileName = Core::SubtitleFiles::GetFileName(reference);
        // Cache files can disappear between two starts. A missing one is only logged, not
        // downloaded again, and playback runs on without a subtitle.
        const auto path = Core::SubtitleFiles::FindExisting(*folder, fileName);
        if (!path) {
            s.Log.Information("The remembered subtitle {File} of {Name} is gone", fileName, s.StreamName);
            co_return;
        }
        // This branch has no waits, so unlike the one below it needs no token check before it adds
        // the subtitle. A refusal goes to the log and not to the viewer.
        const bool added = engine->AddSubtitle(Platform::Uri::FromFile(*path).ToString());
        s.Log.Information("Remembered subtitle {File} of {Name}: {Outcome}", fileName, s.StreamName,
                          added ? OutcomeAdded : OutcomeRefused);
        co_return;
    }
    if (!s.Source) co_return;
    try {
        // Only the key is remembered, so a placeholder serves as the name. As the key differs from
        // the playing stream's, no password goes with the request.
        auto item = std::make_shared<StreamLink>(reference, SourceFilePlaceholder, std::nullopt, false);
        auto resolve = s.ResolveItemLinkAsync(item, token);
        const auto link = co_await resolve;
        // The start may have been cancelled while the link was resolved; without this check the
        // subtitle of the old stream could be added to the one that replaced it.
        token.ThrowIfCancellationRequested();
        const bool added = engine->AddSubtitle(link.Address);
        s.Log.Information("Remembered subtitle {Reference} of {Name}: {Outcome}", reference, s.StreamName,
                          added ? OutcomeAdded : OutcomeRefused);
    } catch (const Core::OperationCanceledException&) {
    } catch (const Core::HttpRequestException& error) {
        s.Log.Warning(error, "The remembered subtitle {Reference} could not be fetched", reference);
    } catch (const Sources::Webshare::WebshareApiException& error) {
        s.Log.Warning(error, "The source refused the remembered subtitle {Reference}", reference);
    } catch (const Core::StreamSourceException& error) {
        s.Log.Warning(error, "The source refused the remembered subtitle {Reference}", reference);
    }
}

}  // namespace Tavro::App
