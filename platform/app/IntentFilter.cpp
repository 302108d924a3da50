/*
 * Decides whether an implicit intent fits a filter by its action, categories and data scheme. The
 * Add methods refuse empty text and drop repeats; Matches then tests the three lists in turn and
 * stops at the first that fails.
 */
#include "platform/app/IntentFilter.h"

#include <algorithm>
#include <cctype>

#include "core/Errors.h"
#include "platform/app/Intent.h"

namespace Tavro::Platform {

namespace {
bool Contains(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

std::string Lower(std::string text) {
    // tolower is undefined for negative values other than EOF, so a char goes through unsigned
    // char first.
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}
}  // namespace

IntentFilter::IntentFilter(std::string action) { AddAction(std::move(action)); }

IntentFilter& IntentFilter::AddAction(std::string action) {
    if (action.empty()) throw Core::ArgumentNullException("action");
    if (!Contains(m_actions, action)) m_actions.push_back(std::move(action));
    return *this;
}

IntentFilter& IntentFilter::AddCategory(std::string category) {
    if (category.empty()) throw Core::ArgumentNullException("category");
    if (!Contains(m_categories, category)) m_categories.push_back(std::move(category));
    return *this;
}

IntentFilter& IntentFilter::AddDataScheme(std::string scheme) {
    if (scheme.empty()) throw Core::ArgumentNullException("scheme");
    // Lowered before the duplicate check, so "HTTPS" and "https" are one entry; Matches lowers the
    // intent's scheme the same way.
    scheme = Lower(std::move(scheme));
    if (!Contains(m_schemes, scheme)) m_schemes.push_back(std::move(scheme));
    return *this;
}

bool IntentFilter::HasAction(const std::string& action) const { return Contains(m_actions, action); }

bool IntentFilter::Matches(const Intent& intent) const {
    if (!intent.GetAction() || !HasAction(*intent.GetAction())) return false;
    // The filter must list each category the intent carries, but may list more.
    for (const auto& category : intent.GetCategories()) {
        if (!Contains(m_categories, category)) return false;
    }
    const auto& data = intent.GetData();
    // Without schemes the filter takes only intents that have no data; with schemes it needs data
    // whose scheme is listed.
    if (m_schemes.empty()) return !data;
    return data && data->GetScheme() && Contains(m_schemes, Lower(*data->GetScheme()));
}

}  // namespace Tavro::Platform
