#pragma once

#include <string>
#include <vector>

namespace Tavro::Platform {

class Intent;

// Which implicit broadcasts a registered receiver hears. An intent matches when its action is one
// of the filter's actions, each of its categories is in the filter, and its data address has one
// of the filter's schemes (a filter without schemes takes only intents without data).
class IntentFilter {
public:
    IntentFilter() = default;
    explicit IntentFilter(std::string action);

    IntentFilter& AddAction(std::string action);
    IntentFilter& AddCategory(std::string category);
    IntentFilter& AddDataScheme(std::string scheme);

    const std::vector<std::string>& Actions() const { return m_actions; }
    const std::vector<std::string>& Categories() const { return m_categories; }
    const std::vector<std::string>& DataSchemes() const { return m_schemes; }
    bool HasAction(const std::string& action) const;

    bool Matches(const Intent& intent) const;

    bool operator==(const IntentFilter&) const = default;

private:
    std::vector<std::string> m_actions, m_categories, m_schemes;
};

}  // namespace Tavro::Platform
