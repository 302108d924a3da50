/*
 * Turns rows into views in two forms: a label above a body that subclasses supply, and a focusable
 * name for the headers column. RowPresenter fixes the outer create, bind and unbind steps and
 * calls the row hooks from inside them, so the label and the holder's row are kept in one place. A
 * subclass builds its view with WrapWithHeader and hands the label to AttachHeader; without that
 * second call, binding and selection leave the label alone. RowHeaderPresenter keeps no state
 * beyond its text view.
 */
#include "platform/leanback/RowPresenter.h"

#include "core/Errors.h"
#include "platform/graphics/DisplayMetrics.h"
#include "platform/graphics/Drawable.h"
#include "platform/leanback/LeanbackStyle.h"
#include "platform/view/Gravity.h"
#include "platform/view/ViewGroup.h"
#include "platform/widget/LinearLayout.h"
#include "platform/widget/TextView.h"

namespace Tavro::Platform {

RowPresenterViewHolder::RowPresenterViewHolder(std::shared_ptr<View> view, RowPresenter& presenter)
    : Presenter::ViewHolder(std::move(view)), m_presenter(&presenter) {}

std::shared_ptr<Presenter::ViewHolder> RowPresenter::OnCreateViewHolder(ViewGroup* parent) {
    if (!parent) throw Core::ArgumentNullException("parent");
    return CreateRowViewHolder(parent);
}

void RowPresenter::OnBindViewHolder(Presenter::ViewHolder& viewHolder, const std::shared_ptr<Object>& item) {
    auto* holder = dynamic_cast<RowPresenterViewHolder*>(&viewHolder);
    if (!holder) return;
    auto row = std::dynamic_pointer_cast<Row>(item);
    // The row is stored before the hook below runs, so a subclass can already read it through the
    // holder. An item that is not a Row is stored as null and still reaches the hook.
    holder->m_row = row;
    if (holder->m_header) {
        // The mixed conditional produces a temporary shared_ptr, whose life the reference extends,
        // so the header stays alive to the end of this block.
        const auto& header = row ? row->GetHeaderItem() : nullptr;
        holder->m_header->SetText(header ? header->GetName() : std::string());
        // A row without a header takes no label space even when labels are on. The flag is read
        // here, so a change to it shows on a holder at its next bind.
        holder->m_header->SetVisibility(m_headerVisible && header ? View::Visible : View::Gone);
    }
    OnBindRowViewHolder(*holder, row);
}

void RowPresenter::OnUnbindViewHolder(Presenter::ViewHolder& viewHolder) {
    auto* holder = dynamic_cast<RowPresenterViewHolder*>(&viewHolder);
    if (!holder) return;
    // The hook runs first because it may still need the holder's row for its cleanup; the row is
    // released afterwards.
    OnUnbindRowViewHolder(*holder);
    holder->m_row.reset();
}

void RowPresenter::OnBindRowViewHolder(RowPresenterViewHolder&, const std::shared_ptr<Row>&) {}
void RowPresenter::OnUnbindRowViewHolder(RowPresenterViewHolder&) {}

void RowPresenter::SetRowViewSelected(RowPresenterViewHolder& holder, bool selected) {
    // A holder starts unselected and WrapWithHeader gives its label the secondary colour, so flag
    // and colour agree from the start. Repeated calls with the same value end here and do not
    // reach OnRowViewSelected.
    if (holder.m_selected == selected) return;
    holder.m_selected = selected;
    if (holder.m_header) holder.m_header->SetTextColor(selected ? LeanbackStyle::PrimaryText : LeanbackStyle::SecondaryText);
    OnRowViewSelected(holder, selected);
}

// The label comes back through the header parameter because the returned column does not expose
// it; the caller needs it for AttachHeader.
std::shared_ptr<View> RowPresenter::WrapWithHeader(Context* context, std::shared_ptr<View> body, std::shared_ptr<TextView>& header) {
    auto column = std::make_shared<LinearLayout>(context, LinearLayout::Vertical);
    header = std::make_shared<TextView>(context);
    header->SetTextSize(18);
    header->SetTextColor(LeanbackStyle::SecondaryText);
    header->SetSingleLine(true);
    header->SetEllipsize(TruncateAt::End);
    header->SetPadding(DpToPx(24), DpToPx(6), DpToPx(24), 0);
    column->AddView(header, std::make_shared<LinearLayoutParams>(LayoutParams::MatchParent, LayoutParams::WrapContent));
    column->AddView(std::move(body), std::make_shared<LinearLayoutParams>(LayoutParams::MatchParent, LayoutParams::WrapContent));
    return column;
}

// ---- headers column ----

std::shared_ptr<Presenter::ViewHolder> RowHeaderPresenter::OnCreateViewHolder(ViewGroup* parent) {
    if (!parent) throw Core::ArgumentNullException("parent");
    auto text = std::make_shared<TextView>(parent->GetContext());
    text->SetFocusable(true);
    text->SetFocusableInTouchMode(true);
    text->SetTextSize(18);
    text->SetTextColor(LeanbackStyle::SecondaryText);
    text->SetSingleLine(true);
    text->SetEllipsize(TruncateAt::End);
    text->SetGravity(Gravity::Left | Gravity::CenterVertical);
    text->SetPadding(DpToPx(20), DpToPx(8), DpToPx(12), DpToPx(8));
    text->SetMinimumHeight(DpToPx(36));
    text->SetDefaultFocusHighlightEnabled(false);
    auto focused = std::make_shared<GradientDrawable>();
    focused->SetColor(LeanbackStyle::RowFocused);
    focused->SetCornerRadius(static_cast<float>(DpToPx(18)));
    auto states = std::make_shared<StateListDrawable>();
    // The entry with no flags matches any state and the first match wins, so the focused entry has
    // to be added before it.
    states->AddState({StateListDrawable::StateFlag::Focused}, focused);
    states->AddState({}, std::make_shared<ColorDrawable>(Color::Transparent));
    text->SetBackground(states);
    text->SetOnFocusChangeListener([](View& view, bool hasFocus) {
        // The cast holds because this listener is installed on a TextView created just above.
        static_cast<TextView&>(view).SetTextColor(hasFocus ? LeanbackStyle::PrimaryText : LeanbackStyle::SecondaryText);
    });
    text->SetLayoutParams(std::make_shared<LayoutParams>(LayoutParams::MatchParent, LayoutParams::WrapContent));
    return std::make_shared<Presenter::ViewHolder>(text);
}

void RowHeaderPresenter::OnBindViewHolder(Presenter::ViewHolder& viewHolder, const std::shared_ptr<Object>& item) {
    auto text = std::dynamic_pointer_cast<TextView>(viewHolder.GetView());
    if (!text) return;
    std::shared_ptr<HeaderItem> header;
    // Both a whole row and a bare header item are accepted; anything else leaves header null and
    // shows as an empty entry.
    if (auto row = std::dynamic_pointer_cast<Row>(item)) header = row->GetHeaderItem();
    else header = std::dynamic_pointer_cast<HeaderItem>(item);
    text->SetText(header ? header->GetName() : std::string());
    // Written even when there is none, so a reused view does not keep the description of its
    // previous header.
    text->SetContentDescription(header ? header->GetContentDescription() : std::nullopt);
    // An entry without a header cannot take focus; this overrides the value set at creation and is
    // renewed on each bind.
    text->SetFocusable(header != nullptr);
}

void RowHeaderPresenter::OnUnbindViewHolder(Presenter::ViewHolder& viewHolder) {
    if (auto text = std::dynamic_pointer_cast<TextView>(viewHolder.GetView())) text->SetText(std::string());
}

}  // namespace Tavro::Platform
