#pragma once

// The text cards of the rows, built in code: actions and more entries, list entries, labelled
// entries with their mark, category options and the two placeholders of empty rows. Each card is
// a focusable text view on a rounded GradientDrawable of the palette (Palette); each presenter
// binds only its own wrapper class (exact class). Main thread only.

#include <functional>
#include <memory>

#include "app/uikit/CardObjects.h"
#include "platform/leanback/Presenter.h"

namespace Tavro::Platform {
class TextView;
class View;
}  // namespace Tavro::Platform

namespace Tavro::App {

// The style of one kind of text card (sizes in pixels, text size in scaled pixels).
struct TextCardStyle {
    float CornerRadius;
    int BorderWidth;
    float TextSize;
    int PaddingLeft, PaddingTop, PaddingRight, PaddingBottom;
    int MinimumWidth;
    int MinimumHeight;
};

// The title of an ActionItem (actions, more entries).
class ActionCardPresenter : public Platform::Presenter {
public:
    static constexpr TextCardStyle Style{16.0f, 1, 14.0f, 24, 12, 24, 12, 180, 0};

    std::shared_ptr<ViewHolder> OnCreateViewHolder(Platform::ViewGroup* parent) override;
    void OnBindViewHolder(ViewHolder& viewHolder, const std::shared_ptr<Platform::Object>& item) override;
    void OnUnbindViewHolder(ViewHolder& viewHolder) override;
};

// The view holder of a labelled entry: the entry bound now (none while unbound).
class LabeledEntryViewHolder : public Platform::Presenter::ViewHolder {
public:
    using ViewHolder::ViewHolder;
    std::shared_ptr<const LabeledEntry> Entry;
    std::shared_ptr<Platform::Object> Object;
};

// A stored text with its mark: mark 1 reads "label text" struck through, mark 2 "label text" at
// 70 % opacity; any other mark shows the text alone.
class LabeledEntryPresenter : public Platform::Presenter {
public:
    static constexpr TextCardStyle Style{16.0f, 1, 14.0f, 24, 12, 24, 12, 180, 0};
    static constexpr float FadedAlpha = 0.7f;
    // Called with the entry and the card on a long press or a MENU key-down.
    using MenuCallback = std::function<void(const std::shared_ptr<const LabeledEntry>& entry, Platform::View& card)>;

    explicit LabeledEntryPresenter(MenuCallback onMenu = nullptr) : m_onMenu(std::move(onMenu)) {}

    std::shared_ptr<ViewHolder> OnCreateViewHolder(Platform::ViewGroup* parent) override;
    void OnBindViewHolder(ViewHolder& viewHolder, const std::shared_ptr<Platform::Object>& item) override;
    void OnUnbindViewHolder(ViewHolder& viewHolder) override;

    // The card text of an entry: the mark's label and the text for marks 1 and 2, else the text.
    static std::string TextOf(const LabeledEntry& entry);
    // Strike-through for mark 1, 70 % opacity for mark 2, neither for any other mark.
    static void ApplyMarkStyle(Platform::TextView& view, Core::CardMark mark);

private:
    MenuCallback m_onMenu;
};

// The key of a CategoryEntry.
class ListEntryPresenter : public Platform::Presenter {
public:
    static constexpr TextCardStyle Style{12.0f, 1, 22.0f, 20, 12, 20, 12, 72, 72};

    std::shared_ptr<ViewHolder> OnCreateViewHolder(Platform::ViewGroup* parent) override;
    void OnBindViewHolder(ViewHolder& viewHolder, const std::shared_ptr<Platform::Object>& item) override;
    void OnUnbindViewHolder(ViewHolder& viewHolder) override;
};

// A category option: the selected one is filled with ActiveFill and written in ActiveText; the
// border is 2 px FocusedBorder while the card has the focus, 1 px UnfocusedBorder otherwise.
class CategoryCardPresenter : public Platform::Presenter {
public:
    static constexpr TextCardStyle Style{12.0f, 1, 18.0f, 28, 14, 28, 14, 72, 72};
    static constexpr int FocusedBorderWidth = 2;

    std::shared_ptr<ViewHolder> OnCreateViewHolder(Platform::ViewGroup* parent) override;
    void OnBindViewHolder(ViewHolder& viewHolder, const std::shared_ptr<Platform::Object>& item) override;
    void OnUnbindViewHolder(ViewHolder& viewHolder) override;

    static void OnCardFocusChanged(Platform::View& view, bool hasFocus);
};

// The placeholder card of an empty row: the guidance icon and a localized text on one line.
class EmptyRowPresenterBase : public Platform::Presenter {
public:
    static constexpr TextCardStyle Style{16.0f, 1, 14.0f, 20, 8, 28, 8, 0, 0};
    static constexpr int IconSize = 72;
    static constexpr int IconMargin = 16;

    std::shared_ptr<ViewHolder> OnCreateViewHolder(Platform::ViewGroup* parent) override;
    void OnBindViewHolder(ViewHolder&, const std::shared_ptr<Platform::Object>&) override {}
    void OnUnbindViewHolder(ViewHolder&) override {}

protected:
    virtual std::string Text() const = 0;
};

// The placeholder of a core-list row without entries (item: EmptyRowItem).
class EmptyRowPresenter : public EmptyRowPresenterBase {
protected:
    std::string Text() const override;
};

// The placeholder of a labelled-entry row without entries (item: EmptyLabeledRowItem).
class EmptyLabeledRowPresenter : public EmptyRowPresenterBase {
protected:
    std::string Text() const override;
};

}  // namespace Tavro::App
