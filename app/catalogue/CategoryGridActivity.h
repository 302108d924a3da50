#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/catalogue/ScreenHeader.h"
#include "app/uikit/LoadingIndicator.h"
#include "platform/app/Activity.h"
#include "platform/graphics/Color.h"

namespace Tavro::Core {
class CatalogTitle;
}
namespace Tavro::Platform {
class Context;
class LinearLayout;
class TextView;
class View;
}  // namespace Tavro::Platform

namespace Tavro::App {

class CategoryGridFragment;
class StatusPanel;

// The category grid: the catalogue titles of one kind whose name starts with a prefix, under a
// bar of buttons that lengthen the prefix letter by letter (and a back button that shortens it).
// It owns the bar, status panel, header and busy indicator, hosts one CategoryGridFragment and
// leads UP from the grid's first row to the back button. Main thread only.
class CategoryGridActivity : public Platform::Activity {
public:
    static constexpr const char* ClassName = "CategoryGridActivity";
    static constexpr const char* CategoryGridKindExtra = "tavro.categorygrid.kind";
    static constexpr const char* CategoryGridPrefixExtra = "tavro.categorygrid.prefix";
    static constexpr const char* CategoryGridPrefixState = "tavro.categorygrid.prefix.state";
    static constexpr const char* DefaultPrefix = "A";

    // Bar button sizes in pixels (text in scaled pixels).
    static constexpr float ButtonCornerRadius = 12.0f;
    static constexpr int ButtonBorder = 1;
    static constexpr int ButtonFocusedBorder = 2;
    static constexpr float ButtonTextSize = 20.0f;
    static constexpr int ButtonPaddingHorizontal = 20;
    static constexpr int ButtonPaddingVertical = 12;
    static constexpr int ButtonMinimumWidth = 72;
    static constexpr int ButtonGap = 12;

    // Missing context: ArgumentNullException; a blank prefix: ArgumentException.
    static void Start(Platform::Context* context, std::int32_t kind, const std::string& prefix);

    static int FragmentContainerId();
    static int LetterBarId();

    void OnCreate(const Platform::Bundle* savedInstanceState) override;
    void OnSaveInstanceState(Platform::Bundle& outState) override;
    bool DispatchKeyEvent(const Platform::KeyEvent& event) override;

    bool IsSecondary() const;
    const std::string& Prefix() const { return m_prefix; }
    std::string PrefixFromIntent() const;
    void ShowStatus(const std::string& title, const std::optional<std::string>& detail);
    void HideStatus();
    std::optional<LoadingIndicatorLease> ShowLoading();
    void ShowHeaderFor(const Core::CatalogTitle* title, bool firstRow);

    void BuildLetterBar();
    std::shared_ptr<Platform::TextView> CreateBarButton(const std::string& label, std::function<void(Platform::View&)> onClick);
    void AddLetter(const std::string& letter);
    void RemoveLetter();
    std::shared_ptr<Platform::View> FindLetterButton(const std::string& letter) const;

    // For the screen's tests.
    const std::shared_ptr<Platform::LinearLayout>& LetterBar() const { return m_letterBar; }
    CategoryGridFragment* Fragment() const { return m_fragment.get(); }
    bool IsFirstRow() const { return m_firstRow; }
    const std::shared_ptr<ScreenHeader>& Header() const { return m_overlays.Header; }

private:
    std::shared_ptr<Platform::View> CreateLayout();

    ScreenOverlays m_overlays;
    std::shared_ptr<Platform::LinearLayout> m_letterBar;
    std::string m_prefix = DefaultPrefix;
    std::shared_ptr<CategoryGridFragment> m_fragment;
    bool m_firstRow = false;
};

}  // namespace Tavro::App
