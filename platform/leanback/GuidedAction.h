#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Tavro::Platform {

class Context;
class Drawable;

// One row of a guided step: an id, a title and a description (either may be edited in place),
// check state in a checkbox (check set −1) or a radio group (positive check set), sub-actions,
// and whether the row is information only, focusable and enabled. Title, description, enabled,
// icon and checked stay changeable after building; tell the step with NotifyActionChanged.
class GuidedAction {
public:
    static constexpr std::int64_t NoId = -1;
    static constexpr std::int64_t ActionIdNext = -2;
    static constexpr std::int64_t ActionIdCurrent = -3;
    static constexpr std::int64_t ActionIdOk = -4;
    static constexpr std::int64_t ActionIdCancel = -5;
    static constexpr std::int64_t ActionIdFinish = -6;
    static constexpr std::int64_t ActionIdContinue = -7;
    static constexpr std::int64_t ActionIdYes = -8;
    static constexpr std::int64_t ActionIdNo = -9;

    static constexpr int NoCheckSet = 0;
    static constexpr int CheckboxCheckSetId = -1;
    static constexpr int DefaultCheckSetId = 1;

    // Builds an action; made with the step's hosting activity as context (which may be none).
    class Builder {
    public:
        explicit Builder(Context* context);
        Builder& Id(std::int64_t id);
        Builder& Title(std::string title);
        Builder& Description(std::string description);
        Builder& EditTitle(std::string text);
        Builder& EditDescription(std::string text);
        Builder& Editable(bool editable);
        Builder& DescriptionEditable(bool editable);
        Builder& InputType(int inputType);
        Builder& EditInputType(int inputType);
        Builder& DescriptionInputType(int inputType);
        Builder& DescriptionEditInputType(int inputType);
        Builder& MultilineDescription(bool multiline);
        Builder& AutofillHints(std::vector<std::string> hints);
        Builder& Checked(bool checked);
        Builder& CheckSetId(int checkSetId);
        Builder& InfoOnly(bool infoOnly);
        Builder& Focusable(bool focusable);
        Builder& Enabled(bool enabled);
        Builder& Icon(std::shared_ptr<Drawable> icon);
        Builder& IconResourceId(int resourceId);
        Builder& SubActions(std::vector<std::shared_ptr<GuidedAction>> subActions);
        Builder& HasNext(bool hasNext);
        std::shared_ptr<GuidedAction> Build();

    private:
        Context* m_context;
        std::shared_ptr<GuidedAction> m_action;
    };

    GuidedAction();

    std::int64_t GetId() const { return m_id; }
    void SetId(std::int64_t id) { m_id = id; }
    const std::string& GetTitle() const { return m_title; }
    void SetTitle(std::string title) { m_title = std::move(title); }
    // Absent (none) when the step passed no description.
    const std::optional<std::string>& GetDescription() const { return m_description; }
    void SetDescription(std::optional<std::string> description) { m_description = std::move(description); }
    const std::optional<std::string>& GetEditTitle() const { return m_editTitle; }
    void SetEditTitle(std::optional<std::string> text) { m_editTitle = std::move(text); }
    const std::optional<std::string>& GetEditDescription() const { return m_editDescription; }
    void SetEditDescription(std::optional<std::string> text) { m_editDescription = std::move(text); }

    bool IsEditable() const { return m_editable; }
    bool IsDescriptionEditable() const { return m_descriptionEditable; }
    bool HasTextEditable() const { return m_editable || m_descriptionEditable; }
    int GetInputType() const { return m_inputType; }
    int GetEditInputType() const { return m_editInputType; }
    int GetDescriptionInputType() const { return m_descriptionInputType; }
    int GetDescriptionEditInputType() const { return m_descriptionEditInputType; }
    bool HasMultilineDescription() const { return m_multilineDescription; }
    const std::vector<std::string>& GetAutofillHints() const { return m_autofillHints; }

    bool IsChecked() const { return m_checked; }
    void SetChecked(bool checked) { m_checked = checked; }
    int GetCheckSetId() const { return m_checkSetId; }
    bool IsInfoOnly() const { return m_infoOnly; }
    bool IsFocusable() const { return m_focusable; }
    void SetFocusable(bool focusable) { m_focusable = focusable; }
    bool IsEnabled() const { return m_enabled; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    const std::shared_ptr<Drawable>& GetIcon() const { return m_icon; }
    void SetIcon(std::shared_ptr<Drawable> icon) { m_icon = std::move(icon); }
    bool HasNext() const { return m_hasNext; }

    const std::vector<std::shared_ptr<GuidedAction>>& GetSubActions() const { return m_subActions; }
    void SetSubActions(std::vector<std::shared_ptr<GuidedAction>> subActions) { m_subActions = std::move(subActions); }
    bool HasSubActions() const { return !m_subActions.empty(); }

    // Whether the row can take the focus and be clicked.
    bool IsSelectable() const { return m_focusable && m_enabled && !m_infoOnly; }
    // The description as shown when not being edited: masked for password input types.
    std::string DisplayDescription() const;
    // Whether an input type is a password (masked) one.
    static bool IsPasswordInputType(int inputType);

private:
    std::int64_t m_id = NoId;
    std::string m_title;
    std::optional<std::string> m_description;
    std::optional<std::string> m_editTitle;
    std::optional<std::string> m_editDescription;
    bool m_editable = false;
    bool m_descriptionEditable = false;
    int m_inputType = 0x80001;
    int m_editInputType = 1;
    int m_descriptionInputType = 0x80001;
    int m_descriptionEditInputType = 1;
    bool m_multilineDescription = false;
    std::vector<std::string> m_autofillHints;
    bool m_checked = false;
    int m_checkSetId = NoCheckSet;
    bool m_infoOnly = false;
    bool m_focusable = true;
    bool m_enabled = true;
    std::shared_ptr<Drawable> m_icon;
    bool m_hasNext = false;
    std::vector<std::shared_ptr<GuidedAction>> m_subActions;
};

}  // namespace Tavro::Platform
