#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/Color.h"
#include "platform/leanback/Object.h"
#include "platform/leanback/Presenter.h"
#include "platform/view/View.h"

namespace Tavro::Platform {
class Context;
class GradientDrawable;
class ImageView;
class TextView;
}  // namespace Tavro::Platform

namespace Tavro::App {

// One card of the picture list: a picture key (none for the no-picture card) and whether it is
// the picture chosen now.
class ItemListEntryObject : public Platform::Object {
public:
    ItemListEntryObject(std::optional<std::string> key, bool isNone, bool isSelected)
        : Key(std::move(key)), IsNone(isNone), IsSelected(isSelected) {}
    const std::optional<std::string> Key;
    const bool IsNone;
    const bool IsSelected;
};

// A round picture card: the picture, the no-picture symbol and the oval background whose border
// shows focus and selection. Unbinding clears all of it.
class ItemListCardViewHolder : public Platform::Presenter::ViewHolder {
public:
    ItemListCardViewHolder(std::shared_ptr<Platform::View> card, std::shared_ptr<Platform::ImageView> picture,
                           std::shared_ptr<Platform::TextView> text, std::shared_ptr<Platform::GradientDrawable> background);

    const std::shared_ptr<Platform::ImageView> Picture;
    const std::shared_ptr<Platform::TextView> Text;
    const std::shared_ptr<Platform::GradientDrawable> Background;
    std::optional<std::string> BoundKey;
    bool BoundIsNone = false;
    Platform::View::OnFocusChangeListener FocusHandler;
};

// The cards of the picture list, built in code: 140 × 140 dp, picture padding 14 dp, an oval
// border of 2 dp, 3 dp while focused or selected. Main thread only.
class ItemListCardPresenter : public Platform::Presenter {
public:
    static constexpr int CardSizeDp = 140;
    static constexpr int PicturePaddingDp = 14;
    static constexpr int BorderDp = 2;
    static constexpr int HighlightBorderDp = 3;
    static constexpr float TextSize = 36.0f;
    static constexpr const char* NoPictureSymbol = "∅";
    static constexpr const char* FillText = "#1C2833";
    static constexpr const char* BorderText = "#3E5262";
    static constexpr const char* FocusedBorderText = "#F2B33D";
    static constexpr const char* SelectedBorderText = "#B0BEC5";
    static constexpr const char* TextColourText = "#ECEFF1";

    // Missing parent: ArgumentNullException; a parent without context: InvalidOperationException.
    std::shared_ptr<ViewHolder> OnCreateViewHolder(Platform::ViewGroup* parent) override;
    void OnBindViewHolder(ViewHolder& viewHolder, const std::shared_ptr<Platform::Object>& item) override;
    void OnUnbindViewHolder(ViewHolder& viewHolder) override;

    static void ApplyStaticColours(Platform::Context* context, ItemListCardViewHolder& holder, bool focused, bool selected);
    // dp → whole pixels with the context's display metrics; no context: InvalidOperationException.
    static int DpToPx(Platform::Context* context, int dp);
    // The drawable id of a profile picture; 0 for none, an empty key or an unknown one.
    static int GetPictureResource(Platform::Context* context, const std::optional<std::string>& key);

    static Platform::ColorInt Fill();
    static Platform::ColorInt Border();
    static Platform::ColorInt FocusedBorder();
    static Platform::ColorInt SelectedBorder();
    static Platform::ColorInt TextColour();
};

}  // namespace Tavro::App
