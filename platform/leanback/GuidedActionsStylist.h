#pragma once

#include <memory>

namespace Tavro::Platform {

class Context;
class EditText;
class GuidedAction;
class ImageView;
class LinearLayout;
class TextView;
class View;
class ViewGroup;

// Builds and binds the rows of a guided step's action list (and of its button column): check
// mark, icon, title, description and a chevron for rows that lead on. Editable titles and
// descriptions are text fields that take the focus only while being edited. Subclasses may
// change a row after the platform's binding (OnBindViewHolder, calling the base first).
class GuidedActionsStylist {
public:
    static constexpr int ViewTypeDefault = 0;
    static constexpr int ViewTypeEditableTitle = 1;
    static constexpr int ViewTypeEditableDescription = 2;

    class ViewHolder {
    public:
        explicit ViewHolder(std::shared_ptr<View> itemView);
        virtual ~ViewHolder() = default;
        ViewHolder(const ViewHolder&) = delete;
        ViewHolder& operator=(const ViewHolder&) = delete;

        const std::shared_ptr<View>& GetItemView() const { return m_itemView; }
        // The action bound now (none while unbound).
        const std::shared_ptr<GuidedAction>& GetAction() const { return m_action; }
        // An EditText when the title is editable.
        TextView* GetTitleView() const { return m_title.get(); }
        // An EditText when the description is editable.
        TextView* GetDescriptionView() const { return m_description.get(); }
        ImageView* GetIconView() const { return m_icon.get(); }
        View* GetCheckmarkView() const { return m_checkmark.get(); }
        TextView* GetChevronView() const { return m_chevron.get(); }
        bool IsInEditing() const { return m_editing != nullptr; }
        // The field being edited, none otherwise.
        EditText* GetEditingView() const { return m_editing; }
        bool IsSubAction() const { return m_subAction; }
        int GetViewType() const { return m_viewType; }

    private:
        friend class GuidedActionsStylist;
        friend class GuidedStepSupportFragment;
        std::shared_ptr<View> m_itemView;
        std::shared_ptr<GuidedAction> m_action;
        std::shared_ptr<TextView> m_title;
        std::shared_ptr<TextView> m_description;
        std::shared_ptr<ImageView> m_icon;
        std::shared_ptr<View> m_checkmark;
        std::shared_ptr<TextView> m_chevron;
        EditText* m_editing = nullptr;
        bool m_subAction = false;
        int m_viewType = ViewTypeDefault;
    };

    virtual ~GuidedActionsStylist() = default;

    static int GetItemViewType(const GuidedAction& action);
    // parent is the list the row goes into (its context is used).
    virtual std::shared_ptr<ViewHolder> OnCreateViewHolder(ViewGroup* parent, int viewType);
    // Shows the action in the row: texts (a masked description for password types), check
    // state, icon, chevron, enabled look and focusability.
    virtual void OnBindViewHolder(ViewHolder& viewHolder, const std::shared_ptr<GuidedAction>& action);
    virtual void OnUnbindViewHolder(ViewHolder& viewHolder);

    // Whether this stylist draws the button column (wider texts, centred).
    void SetAsButtonActions() { m_buttons = true; }
    bool IsButtonActions() const { return m_buttons; }

private:
    bool m_buttons = false;
};

}  // namespace Tavro::Platform
