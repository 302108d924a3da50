#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/app/Uri.h"

namespace Tavro::Platform {

class Bitmap;
class Context;
class TvProviderStore;

// The tables of the TV home screen's store: channels, their preview programmes and the Watch Next
// programmes, with their addresses and columns.
struct TvContractCompat {
    static constexpr const char* Authority = "android.media.tv";
    static constexpr const char* ColumnId = "_id";
    static constexpr const char* ColumnPackageName = "package_name";

    struct Channels {
        static constexpr const char* Table = "channel";
        static constexpr const char* ColumnDisplayName = "display_name";
        static constexpr const char* ColumnInternalProviderId = "internal_provider_id";
        static constexpr const char* ColumnType = "type";
        static constexpr const char* ColumnAppLinkIntentUri = "app_link_intent_uri";
        static constexpr const char* ColumnBrowsable = "browsable";
        static constexpr const char* TypePreview = "TYPE_PREVIEW";
        static Uri ContentUri();
    };

    // Columns shared by both kinds of programme.
    struct Programs {
        static constexpr const char* ColumnType = "type";
        static constexpr const char* ColumnTitle = "title";
        static constexpr const char* ColumnShortDescription = "short_description";
        static constexpr const char* ColumnInternalProviderId = "internal_provider_id";
        static constexpr const char* ColumnContentId = "content_id";
        static constexpr const char* ColumnPosterArtUri = "poster_art_uri";
        static constexpr const char* ColumnPosterArtAspectRatio = "poster_art_aspect_ratio";
        static constexpr const char* ColumnReleaseDate = "release_date";
        static constexpr const char* ColumnIntentUri = "intent_uri";
        static constexpr const char* ColumnLastEngagementTimeUtcMillis = "last_engagement_time_utc_millis";
        static constexpr int TypeMovie = 0;
        static constexpr int AspectRatio16_9 = 0;
        static constexpr int AspectRatio1_1 = 3;
    };

    struct PreviewPrograms : Programs {
        static constexpr const char* Table = "preview_program";
        static constexpr const char* ColumnChannelId = "channel_id";
        static Uri ContentUri();
    };

    struct WatchNextPrograms : Programs {
        static constexpr const char* Table = "watch_next_program";
        static constexpr const char* ColumnWatchNextType = "watch_next_type";
        static constexpr const char* ColumnLastPlaybackPositionMillis = "last_playback_position_millis";
        static constexpr const char* ColumnDurationMillis = "duration_millis";
        static constexpr int WatchNextTypeContinue = 0;
        static constexpr int WatchNextTypeNext = 1;
        static constexpr int WatchNextTypeNew = 2;
        static Uri ContentUri();
    };

    static Uri BuildChannelUri(std::int64_t channelId);
    static Uri BuildPreviewProgramsUriForChannel(std::int64_t channelId);
    static Uri BuildPreviewProgramUri(std::int64_t programId);
    static Uri BuildWatchNextProgramUri(std::int64_t programId);

    // Asks the home screen to show the channel; throws when there is no such channel of ours.
    static void RequestChannelBrowsable(Context* context, std::int64_t channelId);
};

// The channel logo beside a channel (kept as a picture file of the store).
struct ChannelLogoUtils {
    static bool StoreChannelLogo(Context* context, std::int64_t channelId, const Bitmap& logo);
    // Where the logo of the channel is kept (for checks).
    static std::filesystem::path LogoPath(std::int64_t channelId);
};

}  // namespace Tavro::Platform
