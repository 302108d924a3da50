/*
 * Turns parsed names and catalog titles into search texts, episode codes, keys and labels. Stream
 * names go through FileNameFacts or ReleaseTokens first; the title found there is then joined with
 * a code such as "S01E05". StreamQueryBuilder::ForTitle is the common base of the queries made
 * from a catalog title, and SearchTextBuilder of those that step from a parsed entry to a
 * neighbouring episode or season. When no usable title is left, the query builders return no
 * value, not a bare code. The functions work from their arguments alone and may be called in any
 * order.
 */
#include <algorithm>
#include <cstdio>

#include "core/Errors.h"
#include "core/search/CatalogKeys.h"
#include "core/search/CatalogText.h"
#include "core/search/EpisodeCode.h"
#include "core/search/EpisodeNavigation.h"
#include "core/search/FileNameFacts.h"
#include "core/search/ReleaseTokens.h"
#include "core/search/SearchTextBuilder.h"
#include "core/search/StreamNames.h"
#include "core/search/TextFolding.h"
#include "core/search/TitleMatching.h"
#include "core/search/TitleQueries.h"
#include "core/search/TitleReference.h"

namespace Tavro::Core {

namespace {

// Returns "" for blank text. The result is a copy, so it does not depend on the life of the text
// passed in.
std::string Trimmed(std::string_view text) {
    const auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string_view::npos) return {};
    const auto end = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(begin, end - begin + 1));
}

// Two digits are the least width, not the most: 5 gives "05" and 123 gives "123". The buffer holds
// any 32-bit value with its sign.
std::string TwoDigits(std::int32_t value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d", static_cast<int>(value));
    return buffer;
}

// The entry's episode or season code, or "".
std::string CodeOf(const ParsedTitle& entry) {
    // An episode without a season gets no code here; callers that want one, such as KeyFor and
    // Describe, add their own form.
    if (entry.Season && entry.Episode) return EpisodeCode::Format(*entry.Season, *entry.Episode);
    if (entry.Season) return EpisodeCode::FormatSeason(*entry.Season);
    return {};
}

// An empty code leaves the text without a trailing space.
std::string WithCode(std::string text, const std::string& code) {
    if (!code.empty()) text += " " + code;
    return text;
}

}  // namespace

// ---- EpisodeCode ----

std::string EpisodeCode::Format(std::int32_t season, std::int32_t episode) {
    // Season 1 and episode 5 give "S01E05".
    return "S" + TwoDigits(season) + "E" + TwoDigits(episode);
}

std::string EpisodeCode::FormatSeason(std::int32_t season) { return "S" + TwoDigits(season); }

// ---- CatalogKeys, CoreKeys ----

std::string CatalogKeys::Make(std::string_view titleId) {
    // An empty id would make a key of the prefix alone, which IsSearchKey does not accept.
    if (titleId.empty()) throw ArgumentNullException("titleId");
    return std::string(Prefix) + std::string(titleId);
}

bool CoreKeys::IsSearchKey(std::string_view key) {
    // The size must exceed the prefix, so at least one character of id follows it.
    return key.size() > CatalogKeys::Prefix.size() && key.substr(0, CatalogKeys::Prefix.size()) == CatalogKeys::Prefix;
}

// ---- CatalogText ----

bool CatalogText::MatchesPrefix(const std::optional<std::string>& text, std::string_view prefix) {
    // An absent text does not match even the empty prefix, so this test comes first.
    if (!text) return false;
    if (prefix.empty()) return true;
    const std::string foldedPrefix = TextFolding::Fold(prefix);
    const bool letterPrefix = !foldedPrefix.empty() && foldedPrefix[0] >= 'a' && foldedPrefix[0] <= 'z';
    const std::string first = TextFolding::FirstFoldedCharacter(*text);
    // A prefix that does not start with a letter once folded stands for one group: the texts that
    // do not start with a to z, the empty text included. Its own characters are not compared, so
    // "#" matches "24".
    if (!letterPrefix) return first.empty() || !(first.size() == 1 && first[0] >= 'a' && first[0] <= 'z');
    const std::string folded = TextFolding::Fold(*text);
    // Both sides are folded, so the prefix "É" matches "Eve". A text shorter than the prefix
    // compares unequal.
    return folded.compare(0, foldedPrefix.size(), foldedPrefix) == 0;
}

// ---- SearchTextBuilder ----

std::string SearchTextBuilder::TitleOf(const ParsedTitle& entry, std::string_view name) {
    // The entry's own title wins; the name is parsed when that title is blank. The result may
    // still be empty, and callers must test for it.
    std::string title = Trimmed(entry.Title);
    if (title.empty()) title = Trimmed(FileNameFacts::ParseTitle(name).Title);
    return title;
}

std::optional<std::string> SearchTextBuilder::ForVariantA(const ParsedTitle& entry, std::int32_t offset,
                                                          std::string_view name) {
    if (!entry.Episode) return std::nullopt;
    // Added in 64 bits, so that a large offset cannot overflow before the range test.
    const std::int64_t episode = static_cast<std::int64_t>(*entry.Episode) + offset;
    // Episode 1 with offset -1 gives 0 and so no text.
    if (episode < 1 || episode > 9999) return std::nullopt;
    const std::string title = TitleOf(entry, name);
    if (title.empty()) return std::nullopt;
    const auto number = static_cast<std::int32_t>(episode);
    // Episode 5 with offset 1 gives "S02E06" after the title when the season is 2, and "E06" when
    // it is unknown.
    if (entry.Season) return title + " " + EpisodeCode::Format(*entry.Season, number);
    return title + " E" + TwoDigits(number);
}

std::optional<std::string> SearchTextBuilder::ForVariantB(const ParsedTitle& entry, std::string_view name) {
    // The text for the season after the entry's. The upper limit keeps the raised number within
    // 9999.
    if (!entry.Season || *entry.Season >= 9999) return std::nullopt;
    const std::string title = TitleOf(entry, name);
    if (title.empty()) return std::nullopt;
    return title + " " + EpisodeCode::FormatSeason(*entry.Season + 1);
}

std::optional<std::string> SearchTextBuilder::ForVariantC(const ParsedTitle& entry, std::string_view name) {
    // The text for the season before the entry's: season 3 gives "S02", while season 1 or less has
    // none before it.
    if (!entry.Season || *entry.Season <= 1) return std::nullopt;
    const std::string title = TitleOf(entry, name);
    if (title.empty()) return std::nullopt;
    return title + " " + EpisodeCode::FormatSeason(*entry.Season - 1);
}

// Tries the other name first and then the title without its diacritics. No value means that
// neither would differ from the plain title.
std::optional<std::string> SearchTextBuilder::Alternative(const ParsedTitle& entry, std::string_view name,
                                                          const std::optional<std::string>& titleName) {
    const std::string title = TitleOf(entry, name);
    const std::string code = CodeOf(entry);
    if (titleName) {
        const std::string other = Trimmed(*titleName);
        // Compared as folded words, so a name that differs just in case, marks or punctuation is
        // not another name.
        if (!other.empty() && TextFolding::FoldedWords(other) != TextFolding::FoldedWords(title)) {
            return WithCode(other, code);
        }
    }
    if (title.empty()) return std::nullopt;
    std::string lowered = title;
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    // Folding changes more than the letter case only when the title has diacritics.
    if (TextFolding::Fold(title) == lowered) return std::nullopt;
    // "Amélie" with season 1 and episode 2 becomes "amelie S01E02". Punctuation goes too, since
    // words are joined here.
    const std::string plain = TextFolding::FoldedWords(title);
    return WithCode(plain, code);
}

// ---- EpisodeNavigation, NextEpisodeQuery ----

bool EpisodeNavigation::IsLastEpisode(const ParsedTitle& parsed, const std::optional<CatalogTitle>& title) {
    // An unknown total gives false. An episode past the total counts as the last.
    if (!parsed.Episode || !title) return false;
    const auto episode = title->Episode();
    return episode && episode->Total && *parsed.Episode >= *episode->Total;
}

bool EpisodeNavigation::HasPreviousEpisode(const ParsedTitle& parsed) { return parsed.Episode && *parsed.Episode > 1; }

// False while the season or the season count is unknown.
bool EpisodeNavigation::IsLastSeason(const ParsedTitle& parsed, const std::optional<CatalogTitle>& title) {
    if (!parsed.Season || !title) return false;
    const auto seasons = title->SeasonCount();
    return seasons && *parsed.Season >= *seasons;
}

// Kind 1 carries a text to search for, and 2 comes without one when the last known episode has
// been reached. The default result means that no query could be built.
NextEpisodeQueryResult NextEpisodeQuery::Build(const ParsedTitle& parsed, const std::optional<TitleEpisode>& episode,
                                               std::optional<std::int32_t> seasonCount, std::string_view streamName) {
    if (!parsed.Episode) return {};
    if (episode && episode->Total && *parsed.Episode >= *episode->Total) {
        // From S02E10 of 10 episodes with 3 seasons known, the next text ends in "S03E01".
        if (parsed.Season && seasonCount && *parsed.Season < *seasonCount) {
            const std::string title = SearchTextBuilder::TitleOf(parsed, streamName);
            if (title.empty()) return {};
            return {1, title + " " + EpisodeCode::Format(*parsed.Season + 1, 1)};
        }
        // Also reached when the season or the season count is unknown, since a further season
        // cannot then be shown.
        return {2, std::nullopt};
    }
    // An unknown total leads here too, so the next number is tried without knowing that it exists.
    auto text = SearchTextBuilder::ForVariantA(parsed, 1, streamName);
    if (!text) return {};
    return {1, std::move(text)};
}

// ---- StreamNames, RecentStreams ----

std::optional<std::string> StreamNames::Tag(std::string_view name) {
    // A tag in square brackets at the start is preferred: "[Group] Title" gives "Group". Empty or
    // blank brackets fall through to the last token.
    const std::string_view base = ReleaseTokens::BaseName(name);
    const auto start = base.find_first_not_of(" _");
    if (start != std::string_view::npos && base[start] == '[') {
        const auto close = base.find(']', start);
        if (close != std::string_view::npos && close > start + 1) {
            std::string tag = Trimmed(base.substr(start + 1, close - start - 1));
            if (!tag.empty()) return tag;
        }
    }
    const auto analysis = ReleaseTokens::Analyze(name);
    const auto& tokens = analysis.Tokens;
    // Also keeps back() and the subtraction below valid for a name without tokens.
    if (tokens.size() < 2) return std::nullopt;
    const auto& last = tokens.back();
    // At least one token must stand between the title and the last one; otherwise the last word of
    // a hyphenated title would pass for a tag.
    const bool afterTags = analysis.TitleEnd < tokens.size() - 1;
    if (last.Before == "-" && afterTags && last.Original.size() >= 2 && last.Original.size() <= 20 &&
        !last.NamesEpisode) {
        return std::string(last.Original);
    }
    return std::nullopt;
}

// Leaves out the tokens that name an episode and the closing tag, so episodes named alike
// otherwise share one base name.
std::string StreamNames::BaseName(std::string_view name) {
    const auto analysis = ReleaseTokens::Analyze(name);
    const auto tag = Tag(name);
    std::string result;
    const auto& tokens = analysis.Tokens;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].NamesEpisode) continue;
        // Just the last token is compared with the tag; the same word earlier in the name stays.
        if (tag && i + 1 == tokens.size() && tokens[i].Original == *tag) continue;
        if (!result.empty()) result += ' ';
        result += tokens[i].Text;
    }
    return result;
}

std::string RecentStreams::KeyFor(std::string_view name) {
    // Built from the title's folded tokens, so that reading the key again gives the same title.
    const auto analysis = ReleaseTokens::Analyze(name);
    std::string key;
    for (std::size_t i = 0; i < analysis.TitleEnd; ++i) {
        if (!key.empty()) key += ' ';
        key += analysis.Tokens[i].Text;
    }
    // A year or code without a title makes no key, so the result is empty.
    if (key.empty()) return key;
    // Exists to pass the numbers to CodeOf, which does not read the title. Title tokens "dark" and
    // "city" with 1998, season 1 and episode 2 give "dark city 1998 s01e02".
    const ParsedTitle parsed{std::string(), analysis.Year, analysis.Season, analysis.Episode};
    if (parsed.Year) key += " " + std::to_string(*parsed.Year);
    std::string code = CodeOf(parsed);
    for (char& c : code) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    // An episode without a season in the one lower-case form that reads back as an episode.
    if (code.empty() && parsed.Episode) code = "episode " + std::to_string(*parsed.Episode);
    if (!code.empty()) key += " " + code;
    return key;
}

// ---- TitleReference ----

std::optional<TitleReference> TitleReference::Parse(const std::optional<std::string>& titleId,
                                                    std::string_view streamName) {
    // The id is required, while season and episode come from the stream name and may be absent.
    if (!titleId || titleId->empty()) return std::nullopt;
    const ParsedTitle parsed = FileNameFacts::ParseTitle(streamName);
    return TitleReference{*titleId, parsed.Season, parsed.Episode};
}

// Unlike CodeOf, this also shows an episode without a season, as "E05".
std::string TitleReference::Describe(const TitleReference& reference) {
    std::string text = "title " + reference.Id;
    if (reference.Season && reference.Episode) {
        text += " " + EpisodeCode::Format(*reference.Season, *reference.Episode);
    } else if (reference.Season) {
        text += " " + EpisodeCode::FormatSeason(*reference.Season);
    } else if (reference.Episode) {
        text += " E" + TwoDigits(*reference.Episode);
    }
    return text;
}

// ---- title queries ----

std::optional<std::string> StreamQueryBuilder::ForTitle(const CatalogTitle& title,
                                                        const std::optional<std::string>& currentText) {
    std::string name = Trimmed(title.Name());
    if (name.empty() || TextFolding::Words(name).empty()) name = Trimmed(title.AlternativeName().value_or(""));
    if (name.empty() || TextFolding::Words(name).empty()) return std::nullopt;
    if (currentText) {
        std::string current = Trimmed(*currentText);
        // A current text that already matches the title is kept in its own wording, with no code
        // added.
        if (!current.empty() && TitleMatching::IsMatch(name, current)) return current;
    }
    const auto episode = title.Episode();
    // Numbers below 1 give no code, and the name is searched alone.
    if (episode && episode->Season >= 1 && episode->Episode >= 1) {
        return name + " " + EpisodeCode::Format(episode->Season, episode->Episode);
    }
    return name;
}

std::optional<TitleSearchQuery> TitleSearchQuery::ForTitle(const CatalogTitle& title) {
    auto text = StreamQueryBuilder::ForTitle(title, std::nullopt);
    if (!text) return std::nullopt;
    return TitleSearchQuery{std::move(*text), title.Id()};
}

std::optional<std::string> TitleStreamQuery::Create(const std::optional<CatalogTitle>& title,
                                                    const std::optional<ParsedTitle>& parsed) {
    // A catalog title decides alone: when it gives no text, the parsed title is not tried.
    if (title) return StreamQueryBuilder::ForTitle(*title, std::nullopt);
    if (!parsed) return std::nullopt;
    std::string text = Trimmed(parsed->Title);
    if (text.empty()) return std::nullopt;
    return WithCode(std::move(text), CodeOf(*parsed));
}

std::optional<PlaybackEntry> PlaybackEntry::ForTitle(const CatalogTitle& title) {
    auto text = StreamQueryBuilder::ForTitle(title, std::nullopt);
    if (!text) return std::nullopt;
    const auto episode = title.Episode();
    // Stores the name as the catalog has it, even when the text was built from the alternative
    // name. Season and episode are 0 when the title has no episode.
    return PlaybackEntry{std::move(*text), title.Id(), title.Name(), episode ? episode->Season : 0,
                         episode ? episode->Episode : 0};
}

std::optional<CatalogTitle> TitleLinkMatch::Find(const std::vector<CatalogTitle>& titles, std::string_view link) {
    const std::string text = Trimmed(link);
    if (text.empty()) return std::nullopt;
    // An exact id match anywhere in the list goes before a name match, hence a loop of its own.
    for (const auto& title : titles) {
        if (title.Id() == text) return title;
    }
    const ParsedTitle parsed = FileNameFacts::ParseTitle(text);
    std::string wanted = TextFolding::FoldedWords(parsed.Title);
    // When parsing leaves no title words, the whole text is compared instead.
    if (wanted.empty()) wanted = TextFolding::FoldedWords(text);
    // A title without an alternative name folds to "" below, so an empty wanted text would match
    // it.
    if (wanted.empty()) return std::nullopt;
    for (const auto& title : titles) {
        const bool sameName = TextFolding::FoldedWords(title.Name()) == wanted ||
                              TextFolding::FoldedWords(title.AlternativeName().value_or("")) == wanted;
        if (!sameName) continue;
        const auto year = title.Year();
        // The year rules a title out when both sides know it and differ; an unknown year is
        // accepted.
        if (parsed.Year && year && *parsed.Year != *year) continue;
        return title;
    }
    return std::nullopt;
}

}  // namespace Tavro::Core
