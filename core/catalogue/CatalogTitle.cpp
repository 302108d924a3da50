/*
 * Answers for a title by walking its variants in order and taking the first usable value. The
 * accessors hand a member pointer or a small selector to FirstValue or FirstNonEmpty, and nothing
 * is cached, so the walk repeats on each call. Because the accessors walk independently, one title
 * can combine its id from one variant with its description from another.
 */
#include "core/catalogue/CatalogTitle.h"

#include "core/search/TitleQueries.h"

namespace Tavro::Core {

namespace {

// A text member as a projectable value: empty text counts as absent.
template <std::string CatalogTitleVariant::*Member>
std::string FirstText(const std::vector<CatalogTitleVariant>& variants) {
    // Turning empty text into a null pointer lets FirstValue's pointer branch skip it: names "",
    // "" and "B" yield "B". The pointer refers into the variant, and FirstValue copies the text
    // before returning.
    auto selector = [](const CatalogTitleVariant& variant) -> const std::string* {
        const std::string& text = variant.*Member;
        return text.empty() ? nullptr : &text;
    };
    return CatalogTitle::FirstValue(variants, selector).value_or(std::string());
}

template <class List>
List FirstList(const std::vector<CatalogTitleVariant>& variants, List CatalogTitleVariant::*member) {
    // The member pointer yields the list itself, so FirstNonEmpty takes its last branch; all-empty
    // lists or no variants give an empty list.
    return CatalogTitle::FirstNonEmpty(variants, member).value_or(List());
}

}  // namespace

std::string CatalogTitle::Id() const { return FirstText<&CatalogTitleVariant::Id>(m_variants); }
std::string CatalogTitle::Name() const { return FirstText<&CatalogTitleVariant::Name>(m_variants); }
std::optional<std::string> CatalogTitle::AlternativeName() const {
    return FirstValue(m_variants, &CatalogTitleVariant::AlternativeName);
}
std::string CatalogTitle::Description() const { return FirstText<&CatalogTitleVariant::Description>(m_variants); }
std::optional<std::string> CatalogTitle::PosterUri() const { return FirstValue(m_variants, &CatalogTitleVariant::PosterUri); }
std::optional<std::string> CatalogTitle::BackdropUri() const {
    return FirstValue(m_variants, &CatalogTitleVariant::BackdropUri);
}
std::optional<std::int32_t> CatalogTitle::SeasonCount() const {
    // Presence, not value, decides: none, 0 and 3 yield 0.
    return FirstValue(m_variants, &CatalogTitleVariant::SeasonCount);
}
std::optional<std::int32_t> CatalogTitle::Year() const { return FirstValue(m_variants, &CatalogTitleVariant::Year); }
std::optional<std::int32_t> CatalogTitle::RuntimeMinutes() const {
    return FirstValue(m_variants, &CatalogTitleVariant::RuntimeMinutes);
}
std::optional<TitleEpisode> CatalogTitle::Episode() const { return FirstValue(m_variants, &CatalogTitleVariant::Episode); }
std::optional<TitleGroup> CatalogTitle::Group() const { return FirstValue(m_variants, &CatalogTitleVariant::Group); }
std::vector<TitleCredit> CatalogTitle::Credits() const { return FirstList(m_variants, &CatalogTitleVariant::Credits); }
std::vector<std::string> CatalogTitle::Genres() const { return FirstList(m_variants, &CatalogTitleVariant::Genres); }
std::vector<std::string> CatalogTitle::ListA() const { return FirstList(m_variants, &CatalogTitleVariant::ListA); }
std::vector<std::string> CatalogTitle::ListB() const { return FirstList(m_variants, &CatalogTitleVariant::ListB); }
std::optional<TitleRatings> CatalogTitle::Ratings() const { return FirstValue(m_variants, &CatalogTitleVariant::Ratings); }

std::optional<PlaybackEntry> CatalogTitle::GetPlaybackEntry(const CatalogTitle& title) { return PlaybackEntry::ForTitle(title); }

// The record comes whole from the first variant that has one; figures missing there are not filled
// in from later variants.
TitleRatings CatalogTitle::GetRatings(const CatalogTitle& title) { return title.Ratings().value_or(TitleRatings{}); }

}  // namespace Tavro::Core
