/*
 * Saves and loads the video details and track lists of a media file, one table row per pair of
 * source and file key. Both methods check the two keys first and then leave the SQL to a job that
 * runs through the shared database. Video details are spread over plain columns behind a has_video
 * flag, while each track list goes into its own column as JSON.
 */
#include "storage/sqlite/SqliteMediaDetailsStore.h"

#include "core/library/StoreArguments.h"
#include "storage/sqlite/JsonListColumn.h"
#include "storage/sqlite/MediaDetailsJson.h"

namespace Tavro::Storage::Sqlite {

using Core::CancellationToken;
using Core::MediaDetails;
using Core::MediaTrackEntry;
using Core::Task;

namespace {

void RequireFile(const std::string& sourceId, const std::string& fileKey) {
    Core::StoreArguments::RequireText(sourceId, "sourceId");
    Core::StoreArguments::RequireText(fileKey, "fileKey");
}

// Reads one list column; an unreadable one counts as no list, with a warning naming the row.
std::vector<MediaTrackEntry> ReadTracks(const SqliteStatement& row, int column, const char* columnName,
                                        const Core::Logger& logger) {
    try {
        // A column that yields no list gives an empty one without a warning; only an exception
        // reaches the handler below.
        return JsonListColumn::Read<MediaTrackEntry>(row.OptionalText(column)).value_or(std::vector<MediaTrackEntry>{});
    } catch (const std::exception& error) {
        // The row is named by columns 0 and 1, so a query whose rows come here must select
        // source_id and file_key first.
        logger.Warning(error, "Unreadable list column {Column} of the media details of {SourceId}/{FileKey}", columnName,
                       row.Text(0), row.Text(1));
        return {};
    }
}

}  // namespace

SqliteMediaDetailsStore::SqliteMediaDetailsStore(std::shared_ptr<SqliteDatabase> database)
    : m_database(std::move(database)) {
    // The parameter has been moved from, so the member is checked, and this must happen before the
    // next line calls through it.
    if (!m_database) throw Core::ArgumentNullException("database");
    m_logger = m_database->CreateLogger("SqliteMediaDetailsStore");
}

Task<std::optional<MediaDetails>> SqliteMediaDetailsStore::GetMediaDetailsAsync(std::string sourceId,
                                                                                std::string fileKey,
                                                                                CancellationToken cancellationToken) {
    try {
        RequireFile(sourceId, fileKey);
    } catch (...) {
        // This method is not a coroutine, so a throw would leave the call itself; the failed task
        // lets the caller meet the error where it awaits.
        return Task<>::FromException<std::optional<MediaDetails>>(std::current_exception());
    }
    // The job copies the keys and the logger and does not capture this, so it needs neither the
    // caller's arguments nor the store object when it runs.
    return m_database->RunAsync<std::optional<MediaDetails>>(
        [sourceId, fileKey, logger = m_logger](SqliteConnection& connection) -> std::optional<MediaDetails> {
            auto row = connection.Prepare(
                "SELECT source_id, file_key, has_video, video_codec, video_width, video_height, video_frame_rate, "
                "audio_tracks, subtitle_tracks FROM media_details WHERE source_id = ?1 AND file_key = ?2");
            row->Bind(1, sourceId).Bind(2, fileKey);
            // No row means that nothing is stored for the file, which differs from a stored row
            // without video.
            if (!row->Step()) return std::nullopt;
            MediaDetails details;
            // When the flag is 0 the other video columns hold only fillers from the save, so they
            // are not read and Video stays empty.
            if (row->Bool(2)) {
                details.Video = Core::VideoTrackDetails{row->OptionalText(3), row->Int32(4), row->Int32(5),
                                                        row->OptionalDouble(6)};
            }
            details.AudioTracks = ReadTracks(*row, 7, "audio_tracks", logger);
            details.SubtitleTracks = ReadTracks(*row, 8, "subtitle_tracks", logger);
            return details;
        },
        cancellationToken);
}

Task<> SqliteMediaDetailsStore::SaveMediaDetailsAsync(std::string sourceId, std::string fileKey, MediaDetails details,
                                                      CancellationToken cancellationToken) {
    try {
        RequireFile(sourceId, fileKey);
    } catch (...) {
        return Task<>::FromException<void>(std::current_exception());
    }
    return m_database->RunAsync<void>(
        [sourceId, fileKey, details](SqliteConnection& connection) {
            // The whole row for the same source and file key is replaced, so nothing of an earlier
            // save is kept, not even a track list that is now empty.
            auto statement = connection.Prepare(
                "INSERT OR REPLACE INTO media_details (source_id, file_key, has_video, video_codec, video_width, "
                "video_height, video_frame_rate, audio_tracks, subtitle_tracks) "
                "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
            // The width and height columns are NOT NULL, so a file without video needs values
            // there too. A default VideoTrackDetails supplies them, and has_video, bound from the
            // original optional, tells the reader to ignore them.
            const Core::VideoTrackDetails video = details.Video.value_or(Core::VideoTrackDetails{});
            statement->Bind(1, sourceId)
                .Bind(2, fileKey)
                .Bind(3, details.Video.has_value())
                .Bind(4, video.Codec)
                .Bind(5, video.Width)
                .Bind(6, video.Height)
                .Bind(7, video.FrameRate)
                .Bind(8, JsonListColumn::Write(details.AudioTracks))
                .Bind(9, JsonListColumn::Write(details.SubtitleTracks));
            statement->Run();
        },
        cancellationToken);
}

}  // namespace Tavro::Storage::Sqlite
