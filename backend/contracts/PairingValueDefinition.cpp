/*
 * Holds one fixed table that pairs each known payload name with the label key, kind and options
 * used to show its value, and answers questions about it. The table is built on the first call
 * that needs it and is not changed afterwards. Find looks a name up and hands out a copy of its
 * definition, while DefinedNames lists the names in row order. That order carries meaning: the
 * credential rows have to stay first, because callers are promised it.
 */
#include "backend/contracts/PairingValueDefinition.h"

#include <utility>

#include "core/settingobjects/CatalogueOptionSetting.h"
#include "core/settingobjects/DirectPlaySetting.h"
#include "core/settingobjects/DisplayModeSwitchSetting.h"
#include "core/settingobjects/NextItemSetting.h"
#include "core/settingobjects/PlaybackExtrasSetting.h"
#include "core/settingobjects/PlayerStartSetting.h"
#include "core/settingobjects/PreferredLanguageSetting.h"
#include "core/settingobjects/SearchKindSetting.h"
#include "core/settingobjects/SearchSuggestionsSetting.h"
#include "core/settingobjects/SearchSwitchSetting.h"
#include "core/settingobjects/TrackChoiceSetting.h"
#include "core/settingobjects/UiLanguageSetting.h"

namespace Tavro::BackendServices::Contracts {

namespace {

using Definition = PairingValueDefinition;

// The list is shared by reference, but add takes its options by value, so each on/off row ends up
// with its own copy. The values are the texts "true" and "false", not booleans.
const std::vector<PairingValueOption>& OnOff() {
    static const std::vector<PairingValueOption> options{{"true", "pairing.option.on"}, {"false", "pairing.option.off"}};
    return options;
}

// A vector keeps the rows in the order they are added, which DefinedNames relies on. The lambda
// runs once, and C++ guards the initialization of a local static against concurrent first calls.
const std::vector<std::pair<std::string, Definition>>& Table() {
    static const std::vector<std::pair<std::string, Definition>> table = [] {
        std::vector<std::pair<std::string, Definition>> rows;
        const auto add = [&rows](std::string_view name, std::string labelKey, std::int32_t kind,
                                 std::vector<PairingValueOption> options = {}) {
            // The row owns a copy of the name. Duplicates are not checked here: with two rows of
            // one name, Find would return the first and DefinedNames would list both.
            rows.emplace_back(std::string(name), Definition{std::move(labelKey), kind, std::move(options)});
        };
        // Credentials.
        add(PairingNames::TmdbApiKeySetting, "pairing.label.tmdb-api-key", Definition::Secret);
        add(PairingNames::SubtitleApiKeySetting, "pairing.label.subtitle-api-key", Definition::Secret);
        // User names are Text and stay readable, while the keys and passwords around them are
        // Secret and are shown masked.
        add(PairingNames::SubtitleUserNameSetting, "pairing.label.subtitle-user-name", Definition::Text);
        add(PairingNames::SubtitlePasswordSetting, "pairing.label.subtitle-password", Definition::Secret);
        add(PairingNames::SourceUserNameSetting, "pairing.label.source-user-name", Definition::Text);
        add(PairingNames::SourcePasswordSetting, "pairing.label.source-password", Definition::Secret);
        // Settings whose stored text is what the payload carries.
        add(Core::UiLanguageSetting::Key, "pairing.label.ui-language", Definition::Choice,
            {{"cs", "pairing.option.language-cs"}, {"en", "pairing.option.language-en"}});
        add(Core::PreferredLanguageSetting::Key, "pairing.label.search-language", Definition::Text);
        add(Core::TrackChoiceSetting::Key, "pairing.label.track-language", Definition::Text);
        // The option values must match the stored text, so they are the strings "0" to "3" rather
        // than numbers.
        add(Core::SearchKindSetting::Key, "pairing.label.search-kind", Definition::Choice,
            {{"0", "pairing.option.search-kind-0"},
             {"1", "pairing.option.search-kind-1"},
             {"2", "pairing.option.search-kind-2"},
             {"3", "pairing.option.search-kind-3"}});
        add(Core::SearchSuggestionsSetting::Key, "pairing.label.search-suggestions", Definition::Choice, OnOff());
        add(Core::SearchSwitchSetting::Key, "pairing.label.search-relevance-order", Definition::Choice, OnOff());
        add(Core::NextItemSetting::Key, "pairing.label.next-item", Definition::Choice, OnOff());
        add(Core::PlaybackExtrasSetting::Key, "pairing.label.seek-thumbnails", Definition::Choice, OnOff());
        add(Core::PlayerStartSetting::Key, "pairing.label.accelerated-seek", Definition::Choice, OnOff());
        add(Core::DirectPlaySetting::Key, "pairing.label.direct-play", Definition::Choice, OnOff());
        add(Core::DisplayModeSwitchSetting::Key, "pairing.label.display-mode-switch", Definition::Choice, OnOff());
        add(Core::CatalogueOptionSetting::Key, "pairing.label.hide-watched", Definition::Choice, OnOff());
        return rows;
    }();
    return table;
}

}  // namespace

std::optional<PairingValueDefinition> PairingValueDefinition::Find(std::string_view name) {
    for (const auto& [key, definition] : Table()) {
        // The match is exact and case-sensitive. The returned copy includes the options, so a
        // caller may change it without touching the table.
        if (key == name) return definition;
    }
    return std::nullopt;
}

std::vector<std::string> PairingValueDefinition::DefinedNames() {
    std::vector<std::string> names;
    for (const auto& row : Table()) names.push_back(row.first);
    return names;
}

}  // namespace Tavro::BackendServices::Contracts
