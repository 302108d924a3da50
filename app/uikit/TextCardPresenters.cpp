/*
 * Builds the text cards of the rows and fills them from their items. Creation takes the context
 * from the parent and makes a focusable view with its own background; binding then checks the
 * item's exact class and writes its text, and unbinding clears what must not show up on the next
 * item. Labelled entries also keep the bound item in their holder, which the menu callbacks read
 * later. The empty-row cards get their whole content at creation, so their binding does nothing.
 */
#include "app/uikit/TextCardPresenters.h"

#include <typeinfo>

#include "app/uikit/CardBadges.h"
#include "app/uikit/CardTexts.h"
#include "app/uikit/ItemMenuTrigger.h"
#include "app/uikit/Palette.h"
#include "app/uikit/ProfileAvatar.h"
#include "core/Errors.h"
#include "platform/graphics/Drawable.h"
#include "platform/view/Gravity.h"
#include "platform/view/ViewGroup.h"
#include "platform/widget/ImageView.h"
#include "platform/widget/LinearLayout.h"
#include "platform/widget/TextView.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

using namespace Platform;
using Resources::UiTexts;

namespace {

constexpr const char* NoContextMessage = "The parent has no context for the card.";

// A null parent and a parent without a context fail with different exceptions, in both cases
// before a view is made.
Context& ContextOf(ViewGroup* parent) {
    if (!parent) throw Core::ArgumentNullException("parent");
    Context* context = parent->GetContext();
    if (!context) throw Core::InvalidOperationException(NoContextMessage);
    return *context;
}

// Makes a new drawable per call, because the category cards recolour and restroke theirs in place;
// a shared one would change other cards along with it.
std::shared_ptr<GradientDrawable> Background(const TextCardStyle& style, ColorInt fill) {
    auto background = std::make_shared<GradientDrawable>();
    background->SetShape(GradientDrawable::Shape::Rectangle);
    background->SetColor(fill);
    background->SetCornerRadius(style.CornerRadius);
    background->SetStroke(style.BorderWidth, Palette::UnfocusedBorder());
    return background;
}

std::shared_ptr<TextView> TextCard(Context& context, const TextCardStyle& style, ColorInt textColor) {
    auto view = std::make_shared<TextView>(&context);
    view->SetBackground(Background(style, Palette::InactiveFill()));
    view->SetTextSize(style.TextSize);
    view->SetTextColor(textColor);
    view->SetPadding(style.PaddingLeft, style.PaddingTop, style.PaddingRight, style.PaddingBottom);
    // Zero stands for no minimum: the action style's 180 is applied as the width, its 0 leaves the
    // height to the view.
    if (style.MinimumWidth > 0) view->SetMinimumWidth(style.MinimumWidth);
    if (style.MinimumHeight > 0) view->SetMinimumHeight(style.MinimumHeight);
    view->SetGravity(Gravity::Center);
    view->SetFocusable(true);
    view->SetFocusableInTouchMode(true);
    return view;
}

// Null when the holder's view is not a text view; the callers test for that before they touch the
// card.
TextView* TextViewOf(Presenter::ViewHolder& holder) { return dynamic_cast<TextView*>(holder.GetView().get()); }

// Gives null unless the item is exactly a W, which is what makes the static_cast valid. The
// pointer does not own the model, so use it only while the item is held, as the bind methods do.
template <class W>
const typename W::ModelType* ModelOf(const std::shared_ptr<Object>& item) {
    return IsExactly<W>(item) ? &static_cast<const W&>(*item).Model() : nullptr;
}

}  // namespace

// ---- ActionCardPresenter ----

std::shared_ptr<Presenter::ViewHolder> ActionCardPresenter::OnCreateViewHolder(ViewGroup* parent) {
    return std::make_shared<ViewHolder>(TextCard(ContextOf(parent), Style, Palette::ActionText()));
}

void ActionCardPresenter::OnBindViewHolder(ViewHolder& viewHolder, const std::shared_ptr<Object>& item) {
    auto* view = TextViewOf(viewHolder);
    const auto* action = ModelOf<ActionItemObject>(item);
    // An item of another class leaves the card as it was.
    if (view && action) view->SetText(action->Title);
}

void ActionCardPresenter::OnUnbindViewHolder(ViewHolder& viewHolder) {
    if (auto* view = TextViewOf(viewHolder)) view->SetText(std::string());
}

// ---- LabeledEntryPresenter ----

std::shared_ptr<Presenter::ViewHolder> LabeledEntryPresenter::OnCreateViewHolder(ViewGroup* parent) {
    auto view = TextCard(ContextOf(parent), Style, Palette::ActionText());
    auto holder = std::make_shared<LabeledEntryViewHolder>(view);
    if (m_onMenu) {
        // The callback is attached to the view that the holder is built on. A strong pointer to
        // the holder in it could close a cycle and keep both alive.
        std::weak_ptr<LabeledEntryViewHolder> weakHolder = holder;
        ItemMenuTrigger::Attach(
            view.get(),
            [weakHolder]() -> std::shared_ptr<Object> {
                auto self = weakHolder.lock();
                // Binding sets both fields and unbinding resets both, so an unbound card offers no
                // item for the menu.
                return self && self->Entry ? self->Object : nullptr;
            },
            [onMenu = m_onMenu](const std::shared_ptr<Object>& item, View& card) {
                // The cast relies on the bind method, which stores an item in the holder only
                // after checking that it is exactly a LabeledEntryObject.
                onMenu(static_cast<const LabeledEntryObject&>(*item).ModelPtr(), card);
            });
    }
    return holder;
}

std::string LabeledEntryPresenter::TextOf(const LabeledEntry& entry) {
    const auto label = CardBadges::LabelFor(entry.Mark);
    if (!label) return entry.Text;
    return *label + std::string(CardLiterals::SizeSeparator) + entry.Text;
}

void LabeledEntryPresenter::OnBindViewHolder(ViewHolder& viewHolder, const std::shared_ptr<Object>& item) {
    auto* view = TextViewOf(viewHolder);
    // The typeid test asks for the exact holder class, so a derived holder is turned away too. All
    // checks come before the first change, so a mismatch leaves the holder and the view untouched.
    if (!view || typeid(viewHolder) != typeid(LabeledEntryViewHolder) || !IsExactly<LabeledEntryObject>(item)) return;
    auto& holder = static_cast<LabeledEntryViewHolder&>(viewHolder);
    const auto& entry = static_cast<const LabeledEntryObject&>(*item).ModelPtr();
    // The holder shares ownership of the entry and the item, so both are still there when the menu
    // is opened after this call has returned.
    holder.Entry = entry;
    holder.Object = item;
    view->SetText(TextOf(*entry));
    ApplyMarkStyle(*view, entry->Mark);
}

void LabeledEntryPresenter::OnUnbindViewHolder(ViewHolder& viewHolder) {
    auto* view = TextViewOf(viewHolder);
    if (!view || typeid(viewHolder) != typeid(LabeledEntryViewHolder)) return;
    auto& holder = static_cast<LabeledEntryViewHolder&>(viewHolder);
    holder.Entry.reset();
    holder.Object.reset();
    view->SetText(std::string());
    // Strike-through and opacity belong to the view and outlast a change of text, so they are
    // reset here for the next use of the card.
    ApplyMarkStyle(*view, Core::CardMarks::None);
}

void LabeledEntryPresenter::ApplyMarkStyle(TextView& view, Core::CardMark mark) {
    // Only the strike-through bit is changed and other paint flags are kept. If that bit were
    // 0x10, flags of 0x01 would become 0x11 when struck through and 0x01 again afterwards.
    const int flags = view.GetPaintFlags();
    if (mark == Core::CardMarks::NothingFound) {
        view.SetPaintFlags(flags | TextView::StrikeThruTextFlag);
        // Set here as well, since the view may still be at 0.7 from an earlier mark.
        view.SetAlpha(1.0f);
    } else {
        view.SetPaintFlags(flags & ~TextView::StrikeThruTextFlag);
        view.SetAlpha(mark == Core::CardMarks::NothingFoundEarlier ? FadedAlpha : 1.0f);
    }
}

// ---- ListEntryPresenter ----

std::shared_ptr<Presenter::ViewHolder> ListEntryPresenter::OnCreateViewHolder(ViewGroup* parent) {
    return std::make_shared<ViewHolder>(TextCard(ContextOf(parent), Style, Palette::ActiveText()));
}

void ListEntryPresenter::OnBindViewHolder(ViewHolder& viewHolder, const std::shared_ptr<Object>& item) {
    auto* view = TextViewOf(viewHolder);
    const auto* entry = ModelOf<ListEntryObject>(item);
    if (view && entry) view->SetText(entry->Key);
}

void ListEntryPresenter::OnUnbindViewHolder(ViewHolder& viewHolder) {
    if (auto* view = TextViewOf(viewHolder)) view->SetText(std::string());
}

// ---- CategoryCardPresenter ----

std::shared_ptr<Presenter::ViewHolder> CategoryCardPresenter::OnCreateViewHolder(ViewGroup* parent) {
    auto view = TextCard(ContextOf(parent), Style, Palette::InactiveText());
    // The border shows the focus.
    view->SetDefaultFocusHighlightEnabled(false);
    // A static function that needs no presenter object, so the listener does not depend on the
    // presenter's lifetime.
    view->SetOnFocusChangeListener(&CategoryCardPresenter::OnCardFocusChanged);
    return std::make_shared<ViewHolder>(view);
}

void CategoryCardPresenter::OnBindViewHolder(ViewHolder& viewHolder, const std::shared_ptr<Object>& item) {
    auto* view = TextViewOf(viewHolder);
    const auto* card = ModelOf<CategoryCardObject>(item);
    if (!view || !card) return;
    view->SetText(card->Title);
    // Fill and text colour change together, or not at all when the background is of another kind.
    // The border is left alone here, since it follows the focus and not the selection.
    if (auto* background = dynamic_cast<GradientDrawable*>(view->GetBackground().get())) {
        background->SetColor(card->IsSelected ? Palette::ActiveFill() : Palette::InactiveFill());
        view->SetTextColor(card->IsSelected ? Palette::ActiveText() : Palette::InactiveText());
    }
}

void CategoryCardPresenter::OnUnbindViewHolder(ViewHolder& viewHolder) {
    if (auto* view = TextViewOf(viewHolder)) view->SetText(std::string());
}

void CategoryCardPresenter::OnCardFocusChanged(View& view, bool hasFocus) {
    auto* background = dynamic_cast<GradientDrawable*>(view.GetBackground().get());
    if (!background) return;
    if (hasFocus) {
        background->SetStroke(FocusedBorderWidth, Palette::FocusedBorder());
    } else {
        // Returns to the width the card was created with: the border goes from 1 to 2 on focus and
        // back to 1.
        background->SetStroke(Style.BorderWidth, Palette::UnfocusedBorder());
    }
}

// ---- the empty-row placeholders ----

std::shared_ptr<Presenter::ViewHolder> EmptyRowPresenterBase::OnCreateViewHolder(ViewGroup* parent) {
    Context& context = ContextOf(parent);
    auto row = std::make_shared<LinearLayout>(&context, LinearLayout::Horizontal);
    row->SetFocusable(true);
    row->SetFocusableInTouchMode(true);
    // A layout draws no focus frame of its own; this card needs one to show where the focus is.
    row->SetDefaultFocusHighlightEnabled(true);
    row->SetGravity(Gravity::CenterVertical);
    row->SetPadding(Style.PaddingLeft, Style.PaddingTop, Style.PaddingRight, Style.PaddingBottom);
    row->SetBackground(Background(Style, Palette::InactiveFill()));

    auto icon = std::make_shared<ImageView>(&context);
    icon->SetScaleType(ImageView::ScaleType::FitCenter);
    icon->SetImageDrawable(AppDrawables::GetGuidanceIcon(&context));
    auto iconParams = std::make_shared<LinearLayoutParams>(IconSize, IconSize);
    // Puts the gap between icon and text: with a left padding of 20, an icon of 72 and this margin
    // of 16, the text starts 108 pixels from the card's left edge.
    iconParams->RightMargin = IconMargin;
    row->AddView(icon, iconParams);

    auto text = std::make_shared<TextView>(&context);
    text->SetTextSize(Style.TextSize);
    text->SetTextColor(Palette::PlaceholderText());
    // Asked of the derived class once, at creation. As binding does nothing, an existing card
    // keeps this text even if the localized text changes later.
    text->SetText(Text());
    row->AddView(text, std::make_shared<LinearLayoutParams>(LayoutParams::WrapContent, LayoutParams::WrapContent));
    return std::make_shared<ViewHolder>(row);
}

std::string EmptyRowPresenter::Text() const { return UiTexts::EmptyRowText(); }
std::string EmptyLabeledRowPresenter::Text() const { return UiTexts::EmptyLabeledRowText(); }

}  // namespace Tavro::App
