#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/uikit/StreamItemCardModel.h"
#include "core/async/CancellationToken.h"
#include "core/async/Task.h"
#include "platform/graphics/Color.h"
#include "platform/leanback/Object.h"
#include "platform/leanback/Presenter.h"

namespace Tavro::Platform {
class ImageCardView;
class TextView;
class View;
}  // namespace Tavro::Platform

namespace Tavro::App {

// One file card of the results row. The model stays mutable: the screen fills its title, progress
// and media details later and rebinds the card.
class StreamItemCardObject : public Platform::Object {
public:
    // A missing model is an ArgumentNullException.
    explicit StreamItemCardObject(std::shared_ptr<StreamItemCardModel> model);
    const std::shared_ptr<StreamItemCardModel>& Model() const { return m_model; }

private:
    std::shared_ptr<StreamItemCardModel> m_model;
};

class RowItemViewHolder : public Platform::Presenter::ViewHolder {
public:
    explicit RowItemViewHolder(std::shared_ptr<Platform::ImageCardView> card);

    std::optional<Core::CancellationTokenSource> ImageLoad;
    std::shared_ptr<StreamItemCardModel> Model;
    std::shared_ptr<StreamItemCardObject> Object;
    Platform::TextView* TitleView = nullptr;

    void CancelImageLoad();
};

// The presenter of the file cards: the file name as title (one line, three while focused), the
// card description below and the matched title's artwork, loaded per bind; a rebind or unbind
// cancels the previous load. With a menu callback a long press or MENU calls it with the card.
class RowItemPresenter : public Platform::Presenter {
public:
    using MenuCallback = std::function<void(const std::shared_ptr<StreamItemCardModel>& model, Platform::View& card)>;

    static constexpr int CardWidth = 280;
    static constexpr int CardHeight = 158;
    static constexpr const char* PlaceholderColourText = "#30343C";

    explicit RowItemPresenter(MenuCallback onMenu = nullptr) : m_onMenu(std::move(onMenu)) {}

    std::shared_ptr<Platform::Presenter::ViewHolder> OnCreateViewHolder(Platform::ViewGroup* parent) override;
    void OnBindViewHolder(Platform::Presenter::ViewHolder& viewHolder, const std::shared_ptr<Platform::Object>& item) override;
    void OnUnbindViewHolder(Platform::Presenter::ViewHolder& viewHolder) override;

    static Platform::ColorInt PlaceholderColour();
    static void SetTitleExpanded(RowItemViewHolder& holder, bool focused);
    static Core::Task<> LoadCardImageAsync(std::shared_ptr<Platform::ImageCardView> card, std::string address,
                                           Core::CancellationToken token);

private:
    MenuCallback m_onMenu;
};

}  // namespace Tavro::App
