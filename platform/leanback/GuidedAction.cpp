/*
 * Implements the fluent builder of a guided action and the masking of password descriptions. Each
 * builder setter writes straight into a private draft action and returns the builder for chaining,
 * and Build hands out a copy of that draft. DisplayDescription chooses the input type that applies
 * and asks IsPasswordInputType whether to show bullets.
 */
#include "platform/leanback/GuidedAction.h"

#include <QString>

#include "core/Errors.h"
#include "platform/content/Resources.h"

namespace Tavro::Platform {

GuidedAction::GuidedAction() = default;

// Follows Android's InputType layout: the low four bits are the class, the next eight the
// variation. 0x81 splits into class 1 and variation 0x80, a password; 0x12 is class 2 with
// variation 0x10, also a password. The default 0x80001 has variation 0, because the masks drop its
// higher flag bit, and so stays readable.
bool GuidedAction::IsPasswordInputType(int inputType) {
    const int cls = inputType & 0xF;
    const int variation = inputType & 0xFF0;
    if (cls == 0x1) return variation == 0x80 || variation == 0xE0;
    if (cls == 0x2) return variation == 0x10;
    return false;
}

std::string GuidedAction::DisplayDescription() const {
    const std::string text = m_description.value_or(std::string());
    // An editable description is judged by its editing type, so one edited as 0x81 is masked even
    // when m_descriptionInputType keeps its default.
    const int type = m_descriptionEditable ? m_descriptionEditInputType : m_descriptionInputType;
    if (text.empty() || !IsPasswordInputType(type)) return text;
    std::string bullets;
    // Counts UTF-16 units rather than bytes: "pé" is three bytes in UTF-8 but gives two bullets. A
    // character outside the basic plane gives two.
    for (qsizetype i = 0; i < QString::fromStdString(text).size(); ++i) bullets += "\u2022";
    return bullets;
}

GuidedAction::Builder::Builder(Context* context) : m_context(context), m_action(std::make_shared<GuidedAction>()) {}

GuidedAction::Builder& GuidedAction::Builder::Id(std::int64_t id) { m_action->m_id = id; return *this; }
GuidedAction::Builder& GuidedAction::Builder::Title(std::string title) { m_action->m_title = std::move(title); return *this; }
// Makes the description present even when the string is empty; a builder that skips this call
// leaves it absent.
GuidedAction::Builder& GuidedAction::Builder::Description(std::string description) {
    m_action->m_description = std::move(description);
    return *this;
}
GuidedAction::Builder& GuidedAction::Builder::EditTitle(std::string text) { m_action->m_editTitle = std::move(text); return *this; }
GuidedAction::Builder& GuidedAction::Builder::EditDescription(std::string text) {
    m_action->m_editDescription = std::move(text);
    return *this;
}
GuidedAction::Builder& GuidedAction::Builder::Editable(bool editable) { m_action->m_editable = editable; return *this; }
GuidedAction::Builder& GuidedAction::Builder::DescriptionEditable(bool editable) {
    m_action->m_descriptionEditable = editable;
    return *this;
}
GuidedAction::Builder& GuidedAction::Builder::InputType(int inputType) { m_action->m_inputType = inputType; return *this; }
GuidedAction::Builder& GuidedAction::Builder::EditInputType(int inputType) { m_action->m_editInputType = inputType; return *this; }
GuidedAction::Builder& GuidedAction::Builder::DescriptionInputType(int inputType) {
    m_action->m_descriptionInputType = inputType;
    return *this;
}
GuidedAction::Builder& GuidedAction::Builder::DescriptionEditInputType(int inputType) {
    m_action->m_descriptionEditInputType = inputType;
    return *this;
}
GuidedAction::Builder& GuidedAction::Builder::MultilineDescription(bool multiline) {
    m_action->m_multilineDescription = multiline;
    return *this;
}
GuidedAction::Builder& GuidedAction::Builder::AutofillHints(std::vector<std::string> hints) {
    m_action->m_autofillHints = std::move(hints);
    return *this;
}
GuidedAction::Builder& GuidedAction::Builder::Checked(bool checked) { m_action->m_checked = checked; return *this; }
GuidedAction::Builder& GuidedAction::Builder::CheckSetId(int checkSetId) { m_action->m_checkSetId = checkSetId; return *this; }
GuidedAction::Builder& GuidedAction::Builder::InfoOnly(bool infoOnly) { m_action->m_infoOnly = infoOnly; return *this; }
GuidedAction::Builder& GuidedAction::Builder::Focusable(bool focusable) { m_action->m_focusable = focusable; return *this; }
GuidedAction::Builder& GuidedAction::Builder::Enabled(bool enabled) { m_action->m_enabled = enabled; return *this; }
GuidedAction::Builder& GuidedAction::Builder::Icon(std::shared_ptr<Drawable> icon) { m_action->m_icon = std::move(icon); return *this; }
GuidedAction::Builder& GuidedAction::Builder::IconResourceId(int resourceId) {
    // Zero clears the icon. This and Icon write the same field, so the last call wins.
    m_action->m_icon = resourceId != 0 ? Resources::Instance().GetDrawable(resourceId) : nullptr;
    return *this;
}
GuidedAction::Builder& GuidedAction::Builder::SubActions(std::vector<std::shared_ptr<GuidedAction>> subActions) {
    // Every entry is checked before the draft is touched, so a null throws and leaves the earlier
    // list in place.
    for (const auto& sub : subActions) {
        if (!sub) throw Core::ArgumentNullException("subActions");
    }
    m_action->m_subActions = std::move(subActions);
    return *this;
}
GuidedAction::Builder& GuidedAction::Builder::HasNext(bool hasNext) { m_action->m_hasNext = hasNext; return *this; }

std::shared_ptr<GuidedAction> GuidedAction::Builder::Build() {
    (void)m_context;
    // Later builder calls do not reach an action already built. The icon and sub-actions are
    // shared pointers, though, so a sub-action changed through one built action changes in the
    // others from the same draft.
    return std::make_shared<GuidedAction>(*m_action);
}

}  // namespace Tavro::Platform
