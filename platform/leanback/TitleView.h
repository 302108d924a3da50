#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/widget/LinearLayout.h"

namespace Tavro::Platform {

class Drawable;
class ImageView;
class SearchOrbView;
class TextView;

// The title bar of the browse, grid and details screens: the search affordance (an orb, shown
// only with a listener) at the start, then the title and the badge at the end. The badge and
// the orb can be found by their resource names (title_badge, title_orb).
class TitleView : public LinearLayout {
public:
    explicit TitleView(Context* context = nullptr);

    void SetTitle(std::string title);
    const std::string& GetTitle() const;
    // None hides the badge.
    void SetBadgeDrawable(std::shared_ptr<Drawable> drawable);
    const std::shared_ptr<Drawable>& GetBadgeDrawable() const;
    // The orb shows while a listener is set.
    void SetOnSearchClickedListener(View::OnClickListener listener);
    bool HasSearchListener() const { return m_hasSearchListener; }

    SearchOrbView* GetSearchAffordanceView() const { return m_orb.get(); }
    ImageView* GetBadgeView() const { return m_badge.get(); }
    TextView* GetTitleTextView() const { return m_title.get(); }

private:
    std::shared_ptr<SearchOrbView> m_orb;
    std::shared_ptr<TextView> m_title;
    std::shared_ptr<ImageView> m_badge;
    bool m_hasSearchListener = false;
};

}  // namespace Tavro::Platform
