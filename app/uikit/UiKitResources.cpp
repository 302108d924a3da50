/*
 * Builds the kit's drawables and layouts and registers them by name with the platform. Register
 * does the work inside a function-local static, and the public accessors reach it either directly,
 * for the two drawable ids it keeps, or through RegisteredId, for the view ids. The registered
 * builders and factories are plain functions and lambdas that create new objects when called. The
 * layout builders call public accessors themselves, so they may run only after Register has
 * finished.
 */
#include "app/uikit/UiKitResources.h"

#include <mutex>

#include "app/uikit/AvatarPictures.h"
#include "core/profiles/ProfileOptions.h"
#include "platform/app/LayoutInflater.h"
#include "platform/content/Resources.h"
#include "platform/graphics/DisplayMetrics.h"
#include "platform/graphics/Drawable.h"
#include "platform/view/Gravity.h"
#include "platform/widget/ImageView.h"
#include "platform/widget/LinearLayout.h"
#include "platform/widget/TextView.h"

namespace Tavro::App {

namespace {

using namespace Platform;

// Serves both to create an id and to find it again, so it relies on a repeated name giving the
// same number.
int Id(const char* name) { return Platform::Resources::Instance().RegisterIdentifier(name, "id"); }

// Builds a plate per button state. The catch-all empty state set is added last, because in a
// first-match lookup it would hide any set placed after it.
std::shared_ptr<Drawable> MakeDialogButtonBackground() {
    auto plate = [](ColorInt fill) {
        auto drawable = std::make_shared<GradientDrawable>();
        drawable->SetColor(fill);
        drawable->SetCornerRadius(static_cast<float>(DpToPx(6)));
        return drawable;
    };
    // The white plates differ only in alpha: 0x1A is 26 of 255, about 10%, when disabled, and 0x33
    // is 51 of 255, 20%, otherwise.
    auto states = std::make_shared<StateListDrawable>();
    states->AddState({StateListDrawable::StateFlag::NotEnabled}, plate(0x1AFFFFFF));
    // A light plate under the focus (the button then draws its text dark).
    states->AddState({StateListDrawable::StateFlag::Focused}, plate(0xFFF2B33D));
    states->AddState({}, plate(0x33FFFFFF));
    return states;
}

// The text view gets its id from MessageHeaderTextId, so code that inflates the layout can find
// the view and fill it in; it starts empty.
std::shared_ptr<View> BuildMessageHeader(Context& context) {
    auto header = std::make_shared<LinearLayout>(&context, LinearLayout::Vertical);
    header->SetPadding(0, 0, 0, DpToPx(8));
    auto text = std::make_shared<TextView>(&context);
    text->SetId(UiKitResources::MessageHeaderTextId());
    text->SetTextSize(16);
    text->SetTextColor(0xFFCFD8DC);
    header->AddView(text, std::make_shared<LinearLayoutParams>(LayoutParams::MatchParent, LayoutParams::WrapContent));
    return header;
}

// Icon and label start empty and are found by ChoiceIconId and ChoiceLabelId.
std::shared_ptr<View> BuildChoiceRow(Context& context) {
    auto row = std::make_shared<LinearLayout>(&context, LinearLayout::Horizontal);
    row->SetGravity(Gravity::CenterVertical);
    row->SetPadding(DpToPx(8), DpToPx(4), DpToPx(16), DpToPx(4));
    auto icon = std::make_shared<ImageView>(&context);
    icon->SetId(UiKitResources::ChoiceIconId());
    icon->SetScaleType(ImageView::ScaleType::FitCenter);
    auto iconParams = std::make_shared<LinearLayoutParams>(72, 72);
    iconParams->RightMargin = 16;
    row->AddView(icon, iconParams);
    auto label = std::make_shared<TextView>(&context);
    label->SetId(UiKitResources::ChoiceLabelId());
    label->SetTextSize(18);
    label->SetTextColor(Color::White);
    label->SetGravity(Gravity::Left | Gravity::CenterVertical);
    // Width 0 with weight 1 gives the label all the width the icon leaves, so a long label wraps
    // instead of growing past the row.
    row->AddView(label, std::make_shared<LinearLayoutParams>(0, LayoutParams::WrapContent, 1.0f));
    return row;
}

// Drawable ids kept from registration; view ids are looked up by name instead.
struct Registered {
    int dialogButtonBackground = 0;
    int guidanceIcon = 0;
};

// The language runs a local static's initializer once and makes concurrent callers wait for it, so
// no explicit lock is needed. If the initializer throws, the next call runs it again from the
// start.
const Registered& Register() {
    static const Registered registered = [] {
        Registered r;
        // Ids first: the layouts use them.
        for (const char* name : {"loading_indicator", "status_panel", "status_title", "status_detail", "status_extra",
                                 "message_header_text", "choice_icon", "choice_label"}) {
            // Calls Id and not RegisteredId, which would enter Register again while its static is
            // still being initialized.
            Id(name);
        }
        LayoutInflater::Register(UiKitResources::MessageHeaderLayout, BuildMessageHeader);
        LayoutInflater::Register(UiKitResources::ChoiceRowLayout, BuildChoiceRow);
        auto& resources = Platform::Resources::Instance();
        r.dialogButtonBackground = resources.RegisterDrawable("dialog_button_background", MakeDialogButtonBackground);
        r.guidanceIcon = resources.RegisterDrawable("guidance_icon", [] { return AvatarPictures::CreateGuidanceIcon(); });
        // Each factory holds a copy of the string_view, not of the characters, so the key texts
        // must outlive the registered drawables.
        for (std::string_view key : Core::AvatarKeys) {
            resources.RegisterDrawable(std::string(UiKitResources::AvatarResourcePrefix) + std::string(key),
                                       [key] { return AvatarPictures::Create(key); });
        }
        return r;
    }();
    return registered;
}

// Register comes first so that asking for a single id also makes the layouts and drawables
// available.
int RegisteredId(const char* name) {
    Register();
    return Id(name);
}

}  // namespace

void UiKitResources::EnsureRegistered() { Register(); }

int UiKitResources::LoadingIndicatorId() { return RegisteredId("loading_indicator"); }
int UiKitResources::StatusPanelId() { return RegisteredId("status_panel"); }
int UiKitResources::StatusTitleId() { return RegisteredId("status_title"); }
int UiKitResources::StatusDetailId() { return RegisteredId("status_detail"); }
int UiKitResources::StatusExtraId() { return RegisteredId("status_extra"); }
int UiKitResources::MessageHeaderTextId() { return RegisteredId("message_header_text"); }
int UiKitResources::ChoiceIconId() { return RegisteredId("choice_icon"); }
int UiKitResources::ChoiceLabelId() { return RegisteredId("choice_label"); }
int UiKitResources::DialogButtonBackground() { return Register().dialogButtonBackground; }
int UiKitResources::GuidanceIcon() { return Register().guidanceIcon; }

}  // namespace Tavro::App
