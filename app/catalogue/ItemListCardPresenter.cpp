/*
 * Creates and fills the round picture cards of the item list. OnCreateViewHolder builds a card
 * from an oval background, a picture and a text laid over it, and the holder keeps all three for
 * later changes. Binding shows either the picture or the no-picture symbol, draws the border and
 * installs a focus listener that redraws it. Unbinding undoes the listener and the content, so
 * that a recycled holder carries nothing of them into its next entry. Border changes go through
 * ApplyStaticColours, both at binding and on focus.
 */
#include "app/catalogue/ItemListCardPresenter.h"

#include "app/catalogue/ItemListNavigation.h"
#include "app/uikit/UiKitResources.h"
#include "core/Errors.h"
#include "platform/app/Context.h"
#include "platform/content/Resources.h"
#include "platform/graphics/DisplayMetrics.h"
#include "platform/graphics/Drawable.h"
#include "platform/view/Gravity.h"
#include "platform/view/LayoutParams.h"
#include "platform/view/ViewGroup.h"
#include "platform/widget/FrameLayout.h"
#include "platform/widget/ImageView.h"
#include "platform/widget/TextView.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

namespace {

using Platform::Color;

struct Colours {
    Platform::ColorInt Fill = Color::ParseColor(ItemListCardPresenter::FillText);
    Platform::ColorInt Border = Color::ParseColor(ItemListCardPresenter::BorderText);
    Platform::ColorInt Focused = Color::ParseColor(ItemListCardPresenter::FocusedBorderText);
    Platform::ColorInt Selected = Color::ParseColor(ItemListCardPresenter::SelectedBorderText);
    Platform::ColorInt Text = Color::ParseColor(ItemListCardPresenter::TextColourText);
};

// The colour texts are parsed on first use and then shared by all cards, so drawing a border does
// no parsing.
const Colours& Parsed() {
    static const Colours colours;
    return colours;
}

}  // namespace

// The focus handler starts as an empty function rather than a null one, so it can be called before
// the first binding.
ItemListCardViewHolder::ItemListCardViewHolder(std::shared_ptr<Platform::View> card,
                                               std::shared_ptr<Platform::ImageView> picture,
                                               std::shared_ptr<Platform::TextView> text,
                                               std::shared_ptr<Platform::GradientDrawable> background)
    : ViewHolder(std::move(card)), Picture(std::move(picture)), Text(std::move(text)), Background(std::move(background)),
      FocusHandler([](Platform::View&, bool) {}) {}

Platform::ColorInt ItemListCardPresenter::Fill() { return Parsed().Fill; }
Platform::ColorInt ItemListCardPresenter::Border() { return Parsed().Border; }
Platform::ColorInt ItemListCardPresenter::FocusedBorder() { return Parsed().Focused; }
Platform::ColorInt ItemListCardPresenter::SelectedBorder() { return Parsed().Selected; }
Platform::ColorInt ItemListCardPresenter::TextColour() { return Parsed().Text; }

int ItemListCardPresenter::DpToPx(Platform::Context* context, int dp) {
    if (!context) throw Core::InvalidOperationException("The card has no context with display metrics.");
    const auto& metrics = context->GetResources().GetDisplayMetrics();
    // The cast drops the fraction: 3 dp at a density of 1.5 is 4.5 and becomes 4 pixels.
    return static_cast<int>(Platform::TypedValue::ApplyDimension(Platform::TypedValue::ComplexUnitDip,
                                                                 static_cast<float>(dp), metrics));
}

int ItemListCardPresenter::GetPictureResource(Platform::Context* context, const std::optional<std::string>& key) {
    // The platform uses 0 for "no such resource", so a missing context, key or package gives the
    // same answer as an unknown name, and the caller needs one test only.
    if (!context || !key || key->empty()) return 0;
    const std::string package = context->GetPackageName();
    if (package.empty()) return 0;
    // The picture names have to be registered before the lookup by name can find them.
    UiKitResources::EnsureRegistered();
    return context->GetResources().GetIdentifier(UiKitResources::AvatarResourcePrefix + *key,
                                                 UiKitResources::AvatarResourceType, package);
}

void ItemListCardPresenter::ApplyStaticColours(Platform::Context* context, ItemListCardViewHolder& holder, bool focused,
                                               bool selected) {
    // Focus wins over selection: a card that is both gets the focused colour, and the selected
    // colour returns when focus leaves. Either state uses the highlight width; only a card with
    // neither has the plain border.
    const auto colour = focused ? FocusedBorder() : selected ? SelectedBorder() : Border();
    const int width = DpToPx(context, focused || selected ? HighlightBorderDp : BorderDp);
    // The stroke goes to the drawable that OnCreateViewHolder set as the card's background, so the
    // holder must keep that same object.
    holder.Background->SetStroke(width, colour);
    if (holder.GetView()) holder.GetView()->Invalidate();
}

std::shared_ptr<Platform::Presenter::ViewHolder> ItemListCardPresenter::OnCreateViewHolder(Platform::ViewGroup* parent) {
    using Platform::FrameLayoutParams;
    using Platform::LayoutParams;
    if (!parent) throw Core::ArgumentNullException("parent");
    Platform::Context* context = parent->GetContext();
    if (!context) throw Core::InvalidOperationException("The card's parent has no context.");
    auto background = std::make_shared<Platform::GradientDrawable>();
    background->SetShape(Platform::GradientDrawable::Shape::Oval);
    background->SetColor(Fill());
    background->SetStroke(DpToPx(context, BorderDp), Border());
    auto card = std::make_shared<Platform::FrameLayout>(context);
    card->SetFocusable(true);
    card->SetFocusableInTouchMode(true);
    card->SetBackground(background);
    const int size = DpToPx(context, CardSizeDp);
    card->SetLayoutParams(std::make_shared<LayoutParams>(size, size));
    auto picture = std::make_shared<Platform::ImageView>(context);
    const int padding = DpToPx(context, PicturePaddingDp);
    picture->SetPadding(padding, padding, padding, padding);
    picture->SetScaleType(Platform::ImageView::ScaleType::CenterInside);
    card->AddView(picture, std::make_shared<FrameLayoutParams>(LayoutParams::MatchParent, LayoutParams::MatchParent));
    auto text = std::make_shared<Platform::TextView>(context);
    text->SetGravity(Platform::Gravity::Center);
    text->SetTextSize(TextSize);
    text->SetText("");
    text->SetTextColor(TextColour());
    // Picture and text both fill the card, with the text on top because it is added last. Binding
    // leaves at most one of them with content.
    card->AddView(text, std::make_shared<FrameLayoutParams>(LayoutParams::MatchParent, LayoutParams::MatchParent));
    return std::make_shared<ItemListCardViewHolder>(card, picture, text, background);
}

void ItemListCardPresenter::OnBindViewHolder(ViewHolder& viewHolder, const std::shared_ptr<Platform::Object>& item) {
    auto* holder = dynamic_cast<ItemListCardViewHolder*>(&viewHolder);
    auto* entry = dynamic_cast<const ItemListEntryObject*>(item.get());
    // A foreign holder, a null item or an item of another type leaves the card as it was.
    if (!holder || !entry || !holder->GetView() || !holder->GetView()->GetContext()) return;
    auto card = holder->GetView();
    Platform::Context* context = card->GetContext();
    holder->BoundKey = entry->Key;
    holder->BoundIsNone = entry->IsNone;
    if (entry->IsNone) {
        holder->Picture->SetImageDrawable(nullptr);
        holder->Text->SetText(NoPictureSymbol);
        card->SetContentDescription(Resources::UiTexts::ItemListNoPicture());
    } else {
        // A reused holder may still show the no-picture symbol, so the text is cleared before the
        // picture is set.
        holder->Text->SetText("");
        const int resource = GetPictureResource(context, entry->Key);
        if (resource != 0) {
            holder->Picture->SetImageResource(resource);
        } else {
            // With no resource for the key the old picture is removed, leaving an empty circle
            // that the content description still names.
            holder->Picture->SetImageDrawable(nullptr);
        }
        card->SetContentDescription(ItemListNavigation::HumanizeName(entry->Key));
    }
    // The listener reports only changes of focus, so a card that already has focus while being
    // bound needs its border drawn here.
    ApplyStaticColours(context, *holder, card->HasFocus(), entry->IsSelected);
    const bool selected = entry->IsSelected;
    ItemListCardViewHolder* target = holder;
    // The handler is stored in the holder it points to, so a raw pointer is used; a shared one
    // would keep the holder alive through itself. The selection is copied as it stands now, so a
    // changed selection shows only after the entry is bound again.
    holder->FocusHandler = [target, selected](Platform::View& view, bool hasFocus) {
        ItemListCardPresenter::ApplyStaticColours(view.GetContext(), *target, hasFocus, selected);
    };
    card->SetOnFocusChangeListener(holder->FocusHandler);
}

void ItemListCardPresenter::OnUnbindViewHolder(ViewHolder& viewHolder) {
    auto* holder = dynamic_cast<ItemListCardViewHolder*>(&viewHolder);
    if (!holder) return;
    // The listener is taken off the view first, so later focus changes no longer draw the old
    // entry's border on this card.
    if (holder->GetView()) holder->GetView()->SetOnFocusChangeListener(nullptr);
    holder->FocusHandler = [](Platform::View&, bool) {};
    holder->Picture->SetImageDrawable(nullptr);
    holder->Text->SetText("");
    holder->BoundKey.reset();
    holder->BoundIsNone = false;
}

}  // namespace Tavro::App
