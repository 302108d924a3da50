/*
 * Builds the row views for actions and copies an action's state into them. OnCreateViewHolder lays
 * out check mark, icon, text column and chevron once, and OnBindViewHolder can then run repeatedly
 * on the same holder, hiding the parts its action does not use. The view type from GetItemViewType
 * decides which texts become EditTexts, so a holder fits actions of the type it was created for.
 * The holder's editing field is shared with GuidedStepSupportFragment: the fragment sets it, and
 * binding reads it to leave the texts alone during an edit.
 */
#include "platform/leanback/GuidedActionsStylist.h"

#include <algorithm>

#include "core/Errors.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/DisplayMetrics.h"
#include "platform/graphics/Drawable.h"
#include "platform/graphics/Paint.h"
#include "platform/leanback/GuidedAction.h"
#include "platform/leanback/LeanbackStyle.h"
#include "platform/view/Gravity.h"
#include "platform/view/ViewGroup.h"
#include "platform/widget/EditText.h"
#include "platform/widget/ImageView.h"
#include "platform/widget/LinearLayout.h"
#include "platform/widget/TextView.h"

namespace Tavro::Platform {

namespace {

// The check box (check set −1) or radio mark (positive check set) of a row.
class CheckmarkView : public View {
public:
    // The row's background shows the focus, so the mark itself opts out of the default highlight.
    explicit CheckmarkView(Context* context) : View(context) { SetDefaultFocusHighlightEnabled(false); }
    void SetMark(int checkSetId, bool checked) {
        m_checkSet = checkSetId;
        m_checked = checked;
        Invalidate();
    }

protected:
    void OnMeasure(int w, int h) override {
        const int size = DpToPx(20);
        // 20 dp is the wished size; ResolveSize lets the parent's measure spec override it.
        SetMeasuredDimension(ResolveSize(size, w), ResolveSize(size, h));
    }
    void OnDraw(Canvas& canvas) override {
        // The shorter side keeps the mark square or round when the view is not.
        const float s = static_cast<float>(std::min(GetWidth(), GetHeight()));
        // A stroke reaches half its width past the shape's edge, here 1 px, so an inset of 2 keeps
        // the outline within the view.
        const float inset = 2.0f;
        Paint outline;
        outline.SetAntiAlias(true);
        outline.SetStyle(Paint::Style::Stroke);
        outline.SetStrokeWidth(2.0f);
        outline.SetColor(LeanbackStyle::PrimaryText);
        Paint fill;
        fill.SetAntiAlias(true);
        fill.SetStyle(Paint::Style::Fill);
        fill.SetColor(LeanbackStyle::Accent);
        if (m_checkSet == GuidedAction::CheckboxCheckSetId) {
            const RectF box{inset, inset, s - inset, s - inset};
            // The fill is drawn first so that the outline lies on top of its edge.
            if (m_checked) canvas.DrawRoundRect(box, 3.0f, 3.0f, fill);
            canvas.DrawRoundRect(box, 3.0f, 3.0f, outline);
            if (m_checked) {
                // Copying the outline keeps its antialiasing and stroke style, and the changes to
                // the tick do not touch the outline itself.
                Paint tick = outline;
                tick.SetStrokeWidth(2.5f);
                tick.SetColor(Color::White);
                // The two strokes share their middle point. For s = 40 the tick runs from (10,
                // 20.8) down to (17.2, 28) and up to (30.4, 12).
                canvas.DrawLine(s * 0.25f, s * 0.52f, s * 0.43f, s * 0.7f, tick);
                canvas.DrawLine(s * 0.43f, s * 0.7f, s * 0.76f, s * 0.3f, tick);
            }
        } else {
            // For s = 40 the ring has radius 18 and the dot inside it 15. An action without a
            // check set would land here too, but binding hides the view in that case.
            canvas.DrawCircle(s / 2.0f, s / 2.0f, s / 2.0f - inset, outline);
            if (m_checked) canvas.DrawCircle(s / 2.0f, s / 2.0f, s / 2.0f - inset - 3.0f, fill);
        }
    }

private:
    int m_checkSet = GuidedAction::NoCheckSet;
    bool m_checked = false;
};

std::shared_ptr<Drawable> RowBackground() {
    auto focused = std::make_shared<GradientDrawable>();
    focused->SetColor(LeanbackStyle::RowFocused);
    focused->SetCornerRadius(static_cast<float>(DpToPx(4)));
    auto states = std::make_shared<StateListDrawable>();
    states->AddState({StateListDrawable::StateFlag::Focused}, focused);
    // A row being edited (its field holds the focus) stays lit.
    states->AddState({StateListDrawable::StateFlag::Selected}, focused);
    // The empty state set matches whatever state the row is in, so it has to come last; placed
    // first it would win over the two highlighted states.
    states->AddState({}, std::make_shared<ColorDrawable>(Color::Transparent));
    return states;
}

// Makes a title or description view. An editable one starts out unfocusable, so the focus stays on
// the row until GuidedStepSupportFragment::StartEditing opens the field. Its background, padding
// and minimum size are removed so that it lines up like a plain text.
std::shared_ptr<TextView> MakeText(Context* context, bool editable, float sp, ColorInt color) {
    std::shared_ptr<TextView> text;
    if (editable) {
        auto field = std::make_shared<EditText>(context);
        field->SetFocusable(false);
        field->SetFocusableInTouchMode(false);
        field->SetBackground(nullptr);
        field->SetPadding(0, 0, 0, 0);
        field->SetMinimumWidth(0);
        field->SetMinimumHeight(0);
        text = field;
    } else {
        text = std::make_shared<TextView>(context);
    }
    text->SetTextSize(sp);
    text->SetTextColor(color);
    return text;
}

}  // namespace

GuidedActionsStylist::ViewHolder::ViewHolder(std::shared_ptr<View> itemView) : m_itemView(std::move(itemView)) {
    // Tests the member, because the parameter has already been moved from at this point.
    if (!m_itemView) throw Core::ArgumentNullException("itemView");
}

// The result is a bit set: an action with only an editable description gives 2, one with both
// texts editable gives 1 | 2 = 3.
int GuidedActionsStylist::GetItemViewType(const GuidedAction& action) {
    int type = ViewTypeDefault;
    if (action.IsEditable()) type |= ViewTypeEditableTitle;
    if (action.IsDescriptionEditable()) type |= ViewTypeEditableDescription;
    return type;
}

std::shared_ptr<GuidedActionsStylist::ViewHolder> GuidedActionsStylist::OnCreateViewHolder(ViewGroup* parent, int viewType) {
    Context* context = parent ? parent->GetContext() : nullptr;
    auto row = std::make_shared<LinearLayout>(context, LinearLayout::Horizontal);
    row->SetGravity(Gravity::CenterVertical);
    row->SetPadding(DpToPx(16), DpToPx(8), DpToPx(16), DpToPx(8));
    row->SetMinimumHeight(DpToPx(44));
    row->SetBackground(RowBackground());
    // Only the starting value: each binding sets the focusability again from the action.
    row->SetFocusable(true);
    row->SetFocusableInTouchMode(true);
    row->SetLayoutParams(std::make_shared<LayoutParams>(LayoutParams::MatchParent, LayoutParams::WrapContent));

    auto holder = std::make_shared<ViewHolder>(row);
    // Kept so that the fragment's Rebind can compare it with the action's current type and see
    // when this row no longer fits.
    holder->m_viewType = viewType;
    holder->m_checkmark = std::make_shared<CheckmarkView>(context);
    auto markParams = std::make_shared<LinearLayoutParams>(DpToPx(20), DpToPx(20));
    markParams->RightMargin = DpToPx(14);
    row->AddView(holder->m_checkmark, markParams);
    holder->m_icon = std::make_shared<ImageView>(context);
    holder->m_icon->SetScaleType(ImageView::ScaleType::FitCenter);
    auto iconParams = std::make_shared<LinearLayoutParams>(DpToPx(28), DpToPx(28));
    iconParams->RightMargin = DpToPx(14);
    row->AddView(holder->m_icon, iconParams);

    auto texts = std::make_shared<LinearLayout>(context, LinearLayout::Vertical);
    // The text size is fixed here, so SetAsButtonActions has to be called before rows are created.
    // Called later, it would change the title's gravity at the next binding but not its size.
    holder->m_title = MakeText(context, (viewType & ViewTypeEditableTitle) != 0, m_buttons ? 16.0f : 18.0f, LeanbackStyle::PrimaryText);
    holder->m_description = MakeText(context, (viewType & ViewTypeEditableDescription) != 0, 14.0f, LeanbackStyle::SecondaryText);
    texts->AddView(holder->m_title, std::make_shared<LinearLayoutParams>(LayoutParams::MatchParent, LayoutParams::WrapContent));
    auto descriptionParams = std::make_shared<LinearLayoutParams>(LayoutParams::MatchParent, LayoutParams::WrapContent);
    descriptionParams->TopMargin = DpToPx(2);
    texts->AddView(holder->m_description, descriptionParams);
    // Zero width with weight 1 gives the text column whatever the mark, icon and chevron leave
    // over, which also pushes the chevron to the right edge.
    row->AddView(texts, std::make_shared<LinearLayoutParams>(0, LayoutParams::WrapContent, 1.0f));

    holder->m_chevron = std::make_shared<TextView>(context);
    holder->m_chevron->SetText("\u203A");
    holder->m_chevron->SetTextSize(26);
    holder->m_chevron->SetTextColor(LeanbackStyle::SecondaryText);
    auto chevronParams = std::make_shared<LinearLayoutParams>(LayoutParams::WrapContent, LayoutParams::WrapContent);
    chevronParams->LeftMargin = DpToPx(10);
    row->AddView(holder->m_chevron, chevronParams);
    return holder;
}

void GuidedActionsStylist::OnBindViewHolder(ViewHolder& holder, const std::shared_ptr<GuidedAction>& action) {
    holder.m_action = action;
    // A null action still replaces the old one, which leaves the row without a click target, but
    // the views keep their earlier content.
    if (!action) return;
    // During an edit the texts and input types are left alone, since setting them would overwrite
    // what the user has typed. Everything below this block is still refreshed.
    if (!holder.IsInEditing()) {
        // While not edited, a field shows its value (masked for passwords) without the edit filters.
        auto displayType = [](int type) { return GuidedAction::IsPasswordInputType(type) ? 0x81 : 0x1; };
        // The display type goes in before the text, so that the value does not appear under the
        // edit type a finished edit left behind.
        if (auto* field = dynamic_cast<EditText*>(holder.m_title.get())) field->SetInputType(displayType(action->GetEditInputType()));
        holder.m_title->SetText(action->GetTitle());
        if (auto* field = dynamic_cast<EditText*>(holder.m_description.get())) {
            field->SetInputType(displayType(action->GetDescriptionEditInputType()));
            field->SetText(action->GetDescription().value_or(std::string()));
        } else {
            holder.m_description->SetText(action->DisplayDescription());
        }
    }
    const bool editableDescription = dynamic_cast<EditText*>(holder.m_description.get()) != nullptr;
    const bool hasDescription = action->GetDescription() && !action->GetDescription()->empty();
    // An editable description stays visible even when empty, so its place in the row remains; an
    // empty plain one gives up its space.
    holder.m_description->SetVisibility(hasDescription || editableDescription || holder.IsInEditing() ? View::Visible : View::Gone);
    if (!dynamic_cast<EditText*>(holder.m_description.get())) {
        holder.m_description->SetMaxLines(action->HasMultilineDescription() ? 0 : 1);
        holder.m_description->SetSingleLine(!action->HasMultilineDescription());
        holder.m_description->SetEllipsize(action->HasMultilineDescription() ? TruncateAt::None : TruncateAt::End);
    }
    if (!dynamic_cast<EditText*>(holder.m_title.get())) {
        holder.m_title->SetMaxLines(2);
        holder.m_title->SetEllipsize(TruncateAt::End);
    }
    holder.m_title->SetTextColor(action->IsInfoOnly() ? LeanbackStyle::SecondaryText : LeanbackStyle::PrimaryText);
    holder.m_title->SetGravity(m_buttons ? Gravity::Center : Gravity::Left | Gravity::Top);

    // The cast is unchecked and relies on OnCreateViewHolder having stored a CheckmarkView, so a
    // holder has to come from there before it is bound here.
    static_cast<CheckmarkView&>(*holder.m_checkmark).SetMark(action->GetCheckSetId(), action->IsChecked());
    holder.m_checkmark->SetVisibility(action->GetCheckSetId() != GuidedAction::NoCheckSet ? View::Visible : View::Gone);
    holder.m_icon->SetImageDrawable(action->GetIcon());
    holder.m_icon->SetVisibility(action->GetIcon() ? View::Visible : View::Gone);
    holder.m_chevron->SetVisibility(action->HasNext() || action->HasSubActions() ? View::Visible : View::Gone);

    const auto& row = holder.m_itemView;
    row->SetEnabled(action->IsEnabled());
    // Focusability and alpha are always written, which undoes the dimming that ExpandSubActions
    // applies; CollapseSubActions relies on this to restore the rows.
    row->SetFocusable(action->IsSelectable());
    row->SetAlpha(action->IsEnabled() ? 1.0f : 0.45f);
    row->SetContentDescription(action->GetTitle());
}

// Without an action the row is inert: the click and focus listeners test GetAction before they do
// anything.
void GuidedActionsStylist::OnUnbindViewHolder(ViewHolder& holder) { holder.m_action.reset(); }

}  // namespace Tavro::Platform
