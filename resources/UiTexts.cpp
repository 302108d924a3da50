/*
 * Serves the UI texts by expanding one macro table several times: into compile-time checks, into
 * the entry list and into one accessor per role. A read asks the installed culture source for a
 * name, reduces it to a language and picks one of the two wordings. The source is the only
 * changeable state shared between threads, and a mutex guards its pointer.
 */
#include "resources/UiTexts.h"

#include <memory>
#include <mutex>

namespace Tavro::Resources {

#define TAVRO_UI_TEXT_CHECK(role, count, czech, english)                                                     \
    static_assert(UiTextChecks::IsValidEntry(czech, english, count),                                          \
                  "UiTexts::" #role ": a text is empty or its placeholders are not exactly {0}..{" #count "-1}");
TAVRO_UI_TEXTS(TAVRO_UI_TEXT_CHECK)
#undef TAVRO_UI_TEXT_CHECK

namespace {

std::mutex g_mutex;
std::shared_ptr<const UiTexts::CultureSource> g_source;

// A plain text is returned as its own string, while a format text keeps only a view, so the
// characters passed in must outlive the result.
template <int N>
typename detail::UiTextType<N>::Type Make(std::string_view text) {
    if constexpr (N == 0) {
        return std::string(text);
    } else {
        return UiFormatText<N>(text);
    }
}

}  // namespace

void UiTexts::SetCultureSource(CultureSource source) {
    // An empty function becomes a null pointer, so readers need to test only the pointer.
    auto shared = source ? std::make_shared<const CultureSource>(std::move(source)) : nullptr;
    std::lock_guard lock(g_mutex);
    // A reader that copied the old pointer earlier may still be calling the old source after this
    // returns.
    g_source = std::move(shared);
}

UiLanguage UiTexts::LanguageOf(std::string_view cultureName) {
    // "cs_CZ" is cut at index 2 to "cs"; without a separator the whole name is kept, so "csb"
    // fails the length test below.
    const auto end = cultureName.find_first_of("-_");
    const std::string_view language = cultureName.substr(0, end);
    if (language.size() == 2 && (language[0] == 'c' || language[0] == 'C') && (language[1] == 's' || language[1] == 'S')) {
        return UiLanguage::Czech;
    }
    return UiLanguage::English;
}

UiLanguage UiTexts::CurrentLanguage() {
    std::shared_ptr<const CultureSource> source;
    {
        std::lock_guard lock(g_mutex);
        source = g_source;
    }
    // The source is called outside the lock: it may take locks of its own.
    return source ? LanguageOf((*source)()) : UiLanguage::English;
}

std::string_view UiTexts::Pick(std::string_view czech, std::string_view english) {
    return CurrentLanguage() == UiLanguage::Czech ? czech : english;
}

const std::vector<UiTexts::Entry>& UiTexts::Entries() {
#define TAVRO_UI_TEXT_ENTRY(role, count, czech, english) Entry{#role, count, czech, english},
    // Built once, on the first call; later calls return the same vector.
    static const std::vector<Entry> entries{TAVRO_UI_TEXTS(TAVRO_UI_TEXT_ENTRY)};
#undef TAVRO_UI_TEXT_ENTRY
    return entries;
}

std::optional<std::string> UiTexts::Find(std::string_view role) {
    for (const auto& entry : Entries()) {
        // Names match exactly, including letter case, and the culture source is asked only once a
        // role matches.
        if (entry.Role == role) return std::string(Pick(entry.Czech, entry.English));
    }
    return std::nullopt;
}

#define TAVRO_UI_TEXT_DEFINITION(role, count, czech, english) \
    detail::UiTextType<count>::Type UiTexts::role() { return Make<count>(Pick(czech, english)); }
TAVRO_UI_TEXTS(TAVRO_UI_TEXT_DEFINITION)
#undef TAVRO_UI_TEXT_DEFINITION

}  // namespace Tavro::Resources
