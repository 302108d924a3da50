#include "app/host/PendingScreenActivity.h"

#include <cstdio>

#include "app/catalogue/RowsPageActivity.h"
#include "app/host/LauncherActivity.h"
#include "app/settings/SettingsHostActivity.h"
#include "app/settings/StartGateActivity.h"
#include "app/uikit/TextFormat.h"
#include "resources/UiTexts.h"
#include "platform/app/ActivityRegistry.h"
#include "platform/app/Bundle.h"
#include "platform/app/Intent.h"
#include "platform/graphics/DisplayMetrics.h"
#include "platform/widget/LinearLayout.h"
#include "platform/widget/TextView.h"

namespace Tavro::App {

namespace {

// The visitor picks the overload by the type the value holds, so a new alternative in
// Bundle::Value needs its own overload here. Lists are cut down to their size: three strings give
// "[3 texts]".
std::string ValueText(const Platform::Bundle::Value& value) {
    struct Visitor {
        std::string operator()(const std::string& text) const { return "\"" + text + "\""; }
        std::string operator()(bool flag) const { return flag ? "true" : "false"; }
        std::string operator()(std::int32_t number) const { return std::to_string(number); }
        std::string operator()(std::int64_t number) const { return std::to_string(number); }
        std::string operator()(float number) const { return std::to_string(number); }
        std::string operator()(const std::vector<std::string>& list) const {
            return "[" + std::to_string(list.size()) + " texts]";
        }
        std::string operator()(const std::vector<float>& list) const {
            return "[" + std::to_string(list.size()) + " numbers]";
        }
        // Nested bundles and intents become a fixed marker; the pointer is never followed, so a
        // null one does no harm and the text can't recurse.
        std::string operator()(const std::shared_ptr<const Platform::Bundle>&) const { return "{bundle}"; }
        std::string operator()(const std::shared_ptr<const Platform::Intent>&) const { return "{intent}"; }
    };
    return std::visit(Visitor{}, value);
}

}  // namespace

const std::vector<std::string>& PendingScreenActivity::StandInNames() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const std::vector<std::string> names = {
        RowsPageActivity::ClassName};
    return names;
}

void PendingScreenActivity::RegisterStandIns() {
    auto& registry = Platform::ActivityRegistry::Instance();
    for (const auto& name : StandInNames()) {
        if (!registry.HasActivity(name)) {
            registry.RegisterActivity(name, [] { return std::static_pointer_cast<Platform::Activity>(
                                                     std::make_shared<PendingScreenActivity>()); });
        }
    }
}

std::vector<std::string> PendingScreenActivity::DescribeIntent(const std::string& screen,
                                                               const Platform::Intent* intent) {
    std::vector<std::string> lines;
    lines.push_back(screen);
    lines.push_back(Resources::UiTexts::PendingScreenNotBuilt());
    if (intent) {
        if (intent->GetAction()) lines.push_back(TextFormat::Format(Resources::UiTexts::PendingScreenAction(), *intent->GetAction()));
        if (intent->GetData()) {
            lines.push_back(TextFormat::Format(Resources::UiTexts::PendingScreenAddress(), intent->GetData()->ToString()));
        }
        char flags[32];
        // The cast matches what %X expects. The result is ten characters plus the terminator, so
        // flags of 0x20 read "0x00000020".
        std::snprintf(flags, sizeof flags, "0x%08X", static_cast<unsigned>(intent->GetFlags()));
        lines.push_back(TextFormat::Format(Resources::UiTexts::PendingScreenFlags(), std::string(flags)));
        if (const auto* extras = intent->GetExtras()) {
            for (const auto& key : extras->KeySet()) {
                if (const auto* value = extras->Find(key)) lines.push_back(key + " = " + ValueText(*value));
            }
        }
    }
    const auto route = LauncherActivity::LastRoute();
    lines.push_back(TextFormat::Format(Resources::UiTexts::PendingScreenRoute(),
                                       route.empty() ? Resources::UiTexts::PendingScreenNoRoute() : route));
    return lines;
}

void PendingScreenActivity::OnCreate(const Platform::Bundle* savedInstanceState) {
    Activity::OnCreate(savedInstanceState);
    m_lines = DescribeIntent(GetComponentName(), GetIntent());
    auto page = std::make_shared<Platform::LinearLayout>(this, Platform::LinearLayout::Vertical);
    page->SetBackgroundColor(0xFF101418);
    page->SetPadding(Platform::DpToPx(48), Platform::DpToPx(36), Platform::DpToPx(48), Platform::DpToPx(36));
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        auto line = std::make_shared<Platform::TextView>(this);
        line->SetText(m_lines[i]);
        // Index 0 is the heading: larger, brighter and without the 6 dp gap that sets the other
        // lines apart.
        line->SetTextSize(i == 0 ? 34.0f : 18.0f);
        line->SetTextColor(i == 0 ? 0xFFFFFFFF : 0xFFB0BEC5);
        line->SetPadding(0, Platform::DpToPx(i == 0 ? 0 : 6), 0, 0);
        page->AddView(line, std::make_shared<Platform::LinearLayoutParams>(Platform::LayoutParams::MatchParent,
                                                                           Platform::LayoutParams::WrapContent));
    }
    SetContentView(page);
}

}  // namespace Tavro::App
