#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Tavro::BackendServices::Contracts {

// The names a pairing payload's credentials group may carry. The four stored ones are the keys
// under which the metadata key step and the subtitle account step keep the same values in the
// settings store; the two stream-source names are only used to sign in and never stored.
struct PairingNames {
    static constexpr std::string_view TmdbApiKeySetting = "tmdb.api-key";
    static constexpr std::string_view SubtitleApiKeySetting = "opensubtitles.api-key";
    static constexpr std::string_view SubtitleUserNameSetting = "opensubtitles.user-name";
    static constexpr std::string_view SubtitlePasswordSetting = "opensubtitles.password";
    static constexpr std::string_view SourceUserNameSetting = "webshare.user-name";
    static constexpr std::string_view SourcePasswordSetting = "webshare.password";
};

// One choice of a list value: the stored value text and the key of its localized label.
struct PairingValueOption {
    std::string Value;
    std::string LabelKey;

    bool operator==(const PairingValueOption&) const = default;
};

// How a payload name is shown before it is applied.
struct PairingValueDefinition {
    static constexpr std::int32_t Text = 0;
    static constexpr std::int32_t Secret = 1;      // shown masked
    static constexpr std::int32_t Choice = 3;      // one option value
    static constexpr std::int32_t ChoiceList = 4;  // option values separated by commas

    // Key of the name's localized label.
    std::string LabelKey;
    std::int32_t Kind = Text;
    // For Choice and ChoiceList.
    std::vector<PairingValueOption> Options;

    // The definition of a payload name (ordinal), or none for a name this application does not
    // know: the six credential names and the settings that pairing may write.
    static std::optional<PairingValueDefinition> Find(std::string_view name);
    // Every name that has a definition, credentials first.
    static std::vector<std::string> DefinedNames();

    bool operator==(const PairingValueDefinition&) const = default;
};

}  // namespace Tavro::BackendServices::Contracts
