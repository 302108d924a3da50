#pragma once

#include <optional>
#include <string>

#include "platform/app/Activity.h"

namespace Tavro::Platform {
class Context;
}

namespace Tavro::App {

class StatusPanel;

// The catalogue title search: a search bar and one row of the titles of both catalogue kinds that
// match the query. It hosts one RowsPageFragment and owns the status panel. Main thread only.
class RowsPageActivity : public Platform::Activity {
public:
    static constexpr const char* ClassName = "RowsPageActivity";
    // The start query (absent for an empty or blank one).
    static constexpr const char* ExtraQuery = "tavro.rows.query";
    static constexpr const char* RowsPageQueryExtra = ExtraQuery;

    // Opens the screen; the query goes along only when it is not blank. A missing context is an
    // ArgumentNullException.
    static void Start(Platform::Context* context, std::optional<std::string> query);

    static int FragmentContainerId();

    void OnCreate(const Platform::Bundle* savedInstanceState) override;

    // The start query of the intent; none without an intent or extra.
    std::optional<std::string> Query() const;
    void ShowStatus(const std::string& title, const std::optional<std::string>& detail);
    void HideStatus();

private:
    std::shared_ptr<StatusPanel> m_statusPanel;
};

}  // namespace Tavro::App
