/*
 * Turns the items of an adapter into focusable rows stacked in a column, below optional headers. A
 * change in the adapter runs its observers, and the one the list registers calls RefreshRows,
 * which rebuilds m_rows and the child views together. Positions in the list count headers first,
 * so they are shifted by the header count before they reach the adapter. Focus doubles as the
 * selection, and taking focus scrolls the row into view. The adapter base class and a string
 * adapter with simple text rows are implemented here too.
 */
#include "platform/widget/ListView.h"

#include <QPainter>

#include "core/Errors.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/DisplayMetrics.h"
#include "platform/graphics/Drawable.h"
#include "platform/view/Gravity.h"
#include "platform/widget/Adapter.h"
#include "platform/widget/FrameLayout.h"
#include "platform/widget/TextView.h"

namespace Tavro::Platform {

// The id is the handle for unregistering. ListView reads 0 as "no observer", so an id must not be
// 0 if the list is to release it.
int Adapter::RegisterDataSetObserver(std::function<void()> observer) {
    const int id = m_nextObserver++;
    m_observers.emplace_back(id, std::move(observer));
    return id;
}

void Adapter::UnregisterDataSetObserver(int id) {
    std::erase_if(m_observers, [id](const auto& entry) { return entry.first == id; });
}

void Adapter::NotifyDataSetChanged() {
    // Iterating over a copy lets an observer register or unregister during the round. One removed
    // midway is still called from the copy.
    auto observers = m_observers;
    for (auto& [id, observer] : observers) {
        if (observer) observer();
    }
}

ArrayAdapter::ArrayAdapter(Context* context, std::vector<std::string> items)
    : m_context(context), m_items(std::move(items)) {}

std::any ArrayAdapter::GetItem(int position) const { return GetItemText(position); }

// The reference points into m_items, so it should not be kept across a change to the list.
const std::string& ArrayAdapter::GetItemText(int position) const {
    if (position < 0 || position >= GetCount()) throw Core::ArgumentOutOfRangeException("position");
    return m_items[static_cast<std::size_t>(position)];
}

std::shared_ptr<View> ArrayAdapter::GetView(int position, std::shared_ptr<View> convertView, ViewGroup&) {
    // The cast yields null both for no view and for a view of another type, and either way a new
    // one is built. Styling is done once, at creation.
    auto text = std::dynamic_pointer_cast<TextView>(convertView);
    if (!text) {
        text = std::make_shared<TextView>(m_context);
        text->SetTextSize(18);
        text->SetPadding(DpToPx(16), DpToPx(10), DpToPx(16), DpToPx(10));
        text->SetGravity(Gravity::Left | Gravity::CenterVertical);
        text->SetMinimumHeight(DpToPx(44));
    }
    // A reused view still shows the item of its former row, so the text is set on each call.
    text->SetText(GetItemText(position));
    return text;
}

void ArrayAdapter::Add(std::string item) {
    m_items.push_back(std::move(item));
    Changed();
}
void ArrayAdapter::Insert(std::string item, int index) {
    // An index equal to the count is allowed and appends.
    if (index < 0 || index > GetCount()) throw Core::ArgumentOutOfRangeException("index");
    m_items.insert(m_items.begin() + index, std::move(item));
    Changed();
}
void ArrayAdapter::Remove(const std::string& item) {
    // Only the first equal string goes. Observers are notified even when nothing matched.
    auto it = std::find(m_items.begin(), m_items.end(), item);
    if (it != m_items.end()) m_items.erase(it);
    Changed();
}
void ArrayAdapter::Clear() {
    m_items.clear();
    Changed();
}
void ArrayAdapter::Changed() {
    // With notification off, observers hear of edits only when NotifyDataSetChanged is called
    // directly.
    if (m_notifyOnChange) NotifyDataSetChanged();
}

// Wraps a row so the list owns its focus and look: a focusable frame that highlights.
class ListView::Row final : public FrameLayout {
public:
    explicit Row(Context* context) : FrameLayout(context) {
        SetFocusable(true);
        // The state background below draws the focus, so the default highlight is turned off to
        // avoid showing two.
        SetDefaultFocusHighlightEnabled(false);
        auto normal = std::make_shared<ColorDrawable>(Color::Transparent);
        auto focused = std::make_shared<GradientDrawable>();
        focused->SetColor(0x33FFFFFF);
        focused->SetCornerRadius(static_cast<float>(DpToPx(4)));
        auto states = std::make_shared<StateListDrawable>();
        states->AddState({StateListDrawable::StateFlag::Focused}, focused);
        states->AddState({}, normal);
        SetBackground(states);
    }
    std::shared_ptr<View> Content() const { return GetChildAt(0); }
};

ListView::ListView(Context* context) : ViewGroup(context) {}

ListView::~ListView() {
    // The adapter is shared and may outlive the list, so the observer must not stay behind in it.
    if (m_adapter && m_observerId) m_adapter->UnregisterDataSetObserver(m_observerId);
}

// Drops the observer on the old adapter before taking the new one. A null adapter is allowed and
// leaves just the headers.
void ListView::SetAdapter(std::shared_ptr<Adapter> adapter) {
    if (m_adapter && m_observerId) m_adapter->UnregisterDataSetObserver(m_observerId);
    m_adapter = std::move(adapter);
    m_observerId = 0;
    if (m_adapter) {
        // The adapter stores this callback, so a strong pointer would make list and adapter keep
        // each other alive. The list must already be owned by a shared_ptr for the callback to
        // reach it.
        std::weak_ptr<View> weak = weak_from_this();
        m_observerId = m_adapter->RegisterDataSetObserver([weak] {
            if (auto self = std::static_pointer_cast<ListView>(weak.lock())) self->RefreshRows();
        });
    }
    RefreshRows();
}

void ListView::AddHeaderView(std::shared_ptr<View> header, std::any, bool isSelectable) {
    if (!header) throw Core::ArgumentNullException("header");
    m_headers.push_back({std::move(header), isSelectable});
    RefreshRows();
}

// Rebuilds the children from headers and adapter items, handing old row contents back to the
// adapter for reuse. Focus is restored by position and not by item, so after an insert above it
// the focus lands on a different item.
void ListView::RefreshRows() {
    // This must be read before the rows are removed, as it looks for the row that has focus.
    const int focusedPosition = GetSelectedItemPosition();
    // The copy keeps the old rows alive for reuse after they leave the list.
    std::vector<std::shared_ptr<View>> old = m_rows;
    RemoveAllViews();
    m_rows.clear();
    std::size_t reuse = m_headers.size();
    for (auto& header : m_headers) {
        if (header.view->GetParent()) header.view->GetParent()->RemoveView(header.view.get());
        // This can only take focusability away: a header that is not focusable itself stays so
        // even when marked selectable.
        header.view->SetFocusable(header.selectable && header.view->IsFocusable());
        m_rows.push_back(header.view);
        AddView(header.view, std::make_shared<MarginLayoutParams>(LayoutParams::MatchParent, LayoutParams::WrapContent));
    }
    const int count = m_adapter ? m_adapter->GetCount() : 0;
    for (int i = 0; i < count; ++i) {
        std::shared_ptr<Row> row;
        std::shared_ptr<View> convert;
        if (reuse < old.size()) {
            row = std::dynamic_pointer_cast<Row>(old[reuse]);
            if (row) convert = row->Content();
        }
        ++reuse;
        if (!row) row = std::make_shared<Row>(GetContext());
        auto content = m_adapter->GetView(i, convert, *this);
        // If the adapter returned the view it was given, that view already sits in the row and
        // stays there. Otherwise the row is emptied and the new view moved in.
        if (content != convert) {
            row->RemoveAllViews();
            if (content) {
                if (content->GetParent()) content->GetParent()->RemoveView(content.get());
                row->AddView(content, std::make_shared<FrameLayoutParams>(LayoutParams::MatchParent, LayoutParams::WrapContent));
            }
        }
        row->SetEnabled(m_adapter->IsEnabled(i));
        // Set in both directions, since a reused view may carry the state of another row.
        if (content) content->SetSelected(m_choiceMode == ChoiceModeSingle && m_checked == i + GetHeaderViewsCount());
        const int position = i + GetHeaderViewsCount();
        std::weak_ptr<View> weakList = weak_from_this();
        row->SetOnClickListener([weakList, position](View&) {
            if (auto list = std::static_pointer_cast<ListView>(weakList.lock())) list->PerformItemClick(position);
        });
        m_rows.push_back(row);
        AddView(row, std::make_shared<MarginLayoutParams>(LayoutParams::MatchParent, LayoutParams::WrapContent));
    }
    // If the list became shorter than the old position, no row is focused here.
    if (focusedPosition >= 0 && focusedPosition < static_cast<int>(m_rows.size())) m_rows[focusedPosition]->RequestFocus();
}

int ListView::GetCount() const { return static_cast<int>(m_rows.size()); }

int ListView::PositionOfRow(const View* row) const {
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].get() == row) return static_cast<int>(i);
    }
    return InvalidPosition;
}

int ListView::GetSelectedItemPosition() const {
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i]->HasFocus()) return static_cast<int>(i);
    }
    return InvalidPosition;
}

void ListView::SetSelection(int position) {
    if (position < 0 || position >= GetCount()) return;
    m_rows[static_cast<std::size_t>(position)]->RequestFocus();
}

// Adapter rows are unwrapped to the view the adapter supplied, while a header is returned as it
// is.
std::shared_ptr<View> ListView::GetRowView(int position) const {
    if (position < 0 || position >= GetCount()) return nullptr;
    auto row = m_rows[static_cast<std::size_t>(position)];
    if (auto wrapped = std::dynamic_pointer_cast<Row>(row)) return wrapped->Content();
    return row;
}

void ListView::SetItemChecked(int position, bool checked) {
    // Checking one position replaces the former one. Unchecking a position that is not the checked
    // one changes nothing.
    if (checked) m_checked = position;
    else if (m_checked == position) m_checked = InvalidPosition;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (auto content = GetRowView(static_cast<int>(i))) content->SetSelected(static_cast<int>(i) == m_checked);
    }
}

bool ListView::PerformItemClick(int position) {
    if (position < 0 || position >= GetCount()) return false;
    // The listener may drop the last outside reference to the list, so one is held until the call
    // returns.
    auto keepAlive = weak_from_this().lock();
    if (m_choiceMode == ChoiceModeSingle && position >= GetHeaderViewsCount()) SetItemChecked(position, true);
    // The result tells whether a listener ran; the checked row may have changed even when it is
    // false.
    if (!m_onItemClick) return false;
    // Listener and row are copied because the listener may replace itself or cause the rows to be
    // rebuilt while it runs.
    auto listener = m_onItemClick;
    auto row = m_rows[static_cast<std::size_t>(position)];
    // With 2 headers, position 5 is adapter item 3. A header has no item and gets -1.
    const std::int64_t id = position >= GetHeaderViewsCount() && m_adapter
                                ? m_adapter->GetItemId(position - GetHeaderViewsCount())
                                : -1;
    listener(*this, *row, position, id);
    return true;
}

void ListView::RequestChildFocus(View* child, View* focused) {
    if (child) ScrollRectIntoView(Rect{child->GetLeft(), child->GetTop(), child->GetRight(), child->GetBottom()});
    ViewGroup::RequestChildFocus(child, focused);
}

void ListView::OnMeasure(int widthMeasureSpec, int heightMeasureSpec) {
    int height = GetPaddingTop() + GetPaddingBottom();
    int width = 0;
    const int childWidth = GetChildMeasureSpec(widthMeasureSpec, GetPaddingLeft() + GetPaddingRight(), LayoutParams::MatchParent);
    for (const auto& child : Children()) {
        if (child->GetVisibility() == Gone) continue;
        // Rows get unlimited height, so the sum is the full content height; ResolveSize then fits
        // it to the list's spec.
        child->Measure(childWidth, MeasureSpec::MakeMeasureSpec(0, MeasureSpec::Unspecified));
        height += child->GetMeasuredHeight();
        width = std::max(width, child->GetMeasuredWidth());
    }
    width += GetPaddingLeft() + GetPaddingRight();
    SetMeasuredDimension(ResolveSize(std::max(width, GetMinimumWidth()), widthMeasureSpec),
                         ResolveSize(std::max(height, GetMinimumHeight()), heightMeasureSpec));
}

void ListView::OnLayout(bool, int left, int, int right, int) {
    int y = GetPaddingTop();
    const int width = right - left - GetPaddingLeft() - GetPaddingRight();
    for (const auto& child : Children()) {
        if (child->GetVisibility() == Gone) continue;
        // Rows take the full inner width whatever width they measured.
        child->Layout(GetPaddingLeft(), y, GetPaddingLeft() + width, y + child->GetMeasuredHeight());
        y += child->GetMeasuredHeight();
    }
    // Keep the focused row in view after the rows changed.
    const int max = std::max(0, y + GetPaddingBottom() - GetHeight());
    // A shorter list can leave the scroll past its end: content of 900 in a height of 400 allows
    // at most 500.
    if (GetScrollY() > max) ScrollTo(0, max);
    if (View* focused = GetFocusedChild()) {
        ScrollRectIntoView(Rect{focused->GetLeft(), focused->GetTop(), focused->GetRight(), focused->GetBottom()});
    }
}

}  // namespace Tavro::Platform
