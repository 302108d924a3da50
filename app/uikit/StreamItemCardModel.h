#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/catalogue/CatalogTitle.h"
#include "core/catalogue/IStreamItem.h"
#include "core/catalogue/WatchHistoryEntry.h"
#include "core/playback/MediaDetails.h"
#include "core/search/ParsedTitle.h"

namespace Tavro::App {

// One file card of the stream search screen: the file (with its near-duplicates), and what the
// screen learns about it later (the matched catalogue title, the saved progress, the stored media
// details). Mutable: the screen keeps it by pointer and fills the later members in place.
class StreamItemCardModel {
public:
    using ItemPtr = std::shared_ptr<const Core::IStreamItem>;

    // Name, size text and link are read from the item once, here. A missing item is an
    // ArgumentNullException.
    explicit StreamItemCardModel(ItemPtr item);

    const ItemPtr& Item() const { return m_item; }
    const std::string& Name() const { return m_name; }
    const std::string& SizeText() const { return m_sizeText; }
    const std::optional<std::string>& Link() const { return m_link; }

    // The other files of the group (empty until set).
    const std::vector<ItemPtr>& Duplicates() const { return m_duplicates; }
    void SetDuplicates(std::vector<ItemPtr> duplicates) { m_duplicates = std::move(duplicates); }
    // The catalogue title matched to the file.
    const std::optional<Core::CatalogTitle>& Title() const { return m_title; }
    void SetTitle(std::optional<Core::CatalogTitle> title) { m_title = std::move(title); }
    // The file's saved viewing progress.
    const std::optional<Core::WatchHistoryEntry>& Details() const { return m_details; }
    void SetDetails(std::optional<Core::WatchHistoryEntry> details) { m_details = std::move(details); }
    // The file's stored media details.
    const std::optional<Core::MediaDetails>& MediaDetails() const { return m_mediaDetails; }
    void SetMediaDetails(std::optional<Core::MediaDetails> details) { m_mediaDetails = std::move(details); }
    // The kind number the screen searched with.
    std::int32_t Kind() const { return m_kind; }
    void SetKind(std::int32_t kind) { m_kind = kind; }

    // True when the item can only be played with a password.
    bool IsPasswordProtected() const;
    // True when the name is of the searched kind (FileNameFacts::MatchesKind).
    bool MatchesKind() const;
    // Season and episode from the item's name (FileNameFacts::ParseNumbers).
    std::optional<Core::NumberPair> ParsedNumbers() const;
    // The matched title's backdrop, else its poster; none without either. The file's own link is
    // never used: it leads to the video (or a page of the source), not to a picture.
    std::optional<std::string> ImageUrl() const;

private:
    ItemPtr m_item;
    std::string m_name;
    std::string m_sizeText;
    std::optional<std::string> m_link;
    std::vector<ItemPtr> m_duplicates;
    std::optional<Core::CatalogTitle> m_title;
    std::optional<Core::WatchHistoryEntry> m_details;
    std::optional<Core::MediaDetails> m_mediaDetails;
    std::int32_t m_kind = 0;
};

}  // namespace Tavro::App
