/*
 * Decides whether a stream's audio goes out undecoded. The mode and the output settle the plain
 * cases first; in Auto the stored track codecs are tested, and the stream name serves only when no
 * track states a codec. Codec strings are squeezed into one word and matched by prefix, while
 * names are split into tokens, so that a short codec name inside a longer word does not count.
 */
#include "core/player/AudioPassthroughRule.h"

#include <array>
#include <string_view>
#include <vector>

namespace Tavro::Core {

namespace {

// Changes ASCII letters only, so the result does not depend on the locale and other bytes pass
// through as they are.
std::string Upper(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return result;
}

// Only letters and digits survive: "E-AC-3" -> "EAC3", "dts-hd ma" -> "DTSHDMA".
std::string Compact(std::string_view text) {
    std::string result;
    for (char c : Upper(text)) {
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) result.push_back(c);
    }
    return result;
}

bool IsBitstreamCodec(std::string_view codec) {
    const std::string compact = Compact(codec);
    static constexpr std::array<std::string_view, 8> prefixes{"AC3", "EAC3", "A52", "EA52", "DTS", "TRUEHD", "MLP", "DOLBY"};
    for (const auto prefix : prefixes) {
        // Position 0 anchors the match: "DTSHDMA" is found through "DTS", whereas "EAC3" needs its
        // own entry because "AC3" is not at its start.
        if (compact.rfind(prefix, 0) == 0) return true;
    }
    return false;
}

// The name's tokens, split at everything but letters and digits, in upper case.
std::vector<std::string> Tokens(std::string_view name) {
    std::vector<std::string> tokens;
    std::string current;
    for (char c : Upper(name)) {
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            current.push_back(c);
        } else if (!current.empty()) {
            tokens.push_back(std::move(current));
            // A moved-from string has an unspecified value, so it is cleared before the next token
            // is collected.
            current.clear();
        }
    }
    // The last token has no separator after it to push it.
    if (!current.empty()) tokens.push_back(std::move(current));
    return tokens;
}

bool NameHasBitstreamToken(std::string_view name) {
    static constexpr std::array<std::string_view, 6> names{"AC3", "EAC3", "DDP", "DTS", "TRUEHD", "ATMOS"};
    for (const auto& token : Tokens(name)) {
        for (const auto wanted : names) {
            // "DDP5" (DDP5.1 splits at the point) and "AC3" alike: the token starts with the name and
            // any rest is the channel count.
            if (token.rfind(wanted, 0) == 0) {
                const std::string_view rest = std::string_view(token).substr(wanted.size());
                bool digitsOnly = true;
                for (char c : rest) digitsOnly = digitsOnly && c >= '0' && c <= '9';
                // An empty rest passes as well, so "AC3" and "DDP5" match, but "DTSX" does not
                // because of its "X".
                if (digitsOnly) return true;
            }
        }
    }
    return false;
}

}  // namespace

bool AudioPassthroughRule::Applies(AudioPassthroughMode mode, const AudioOutputInfo& output,
                                   const std::optional<MediaDetails>& details, const std::string& streamName) {
    // Tested before Always, so that Always cannot force pass-through without a digital output.
    if (mode == AudioPassthroughMode::Off || !output.HasDigitalOutput) return false;
    if (mode == AudioPassthroughMode::Always) return true;
    if (mode != AudioPassthroughMode::Auto) return false;
    bool anyCodec = false;
    if (details) {
        for (const auto& track : details->AudioTracks) {
            if (!track.Codec || track.Codec->empty()) continue;
            anyCodec = true;
            if (IsBitstreamCodec(*track.Codec)) return true;
        }
    }
    // A stated codec outranks the name: details listing only "aac" give false even when the stream
    // name contains "DTS".
    if (anyCodec) return false;
    return NameHasBitstreamToken(streamName);
}

}  // namespace Tavro::Core
