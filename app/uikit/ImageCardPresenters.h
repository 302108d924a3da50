#pragma once

// The image card presenters of the rows: a 280 × 158 card with its artwork, a title line and a
// content line. The card shows the placeholder colour until the artwork arrives through the
// ImageLoader; a rebind or an unbind cancels the pending load first, so a late picture never
// reaches a card bound to something else. Title and history cards also show the card mark: the
// badge over the artwork (CardBadges), the card at 55 % opacity and the label in its description.
// Each presenter binds only its own wrapper class (exact class) and ignores every other item.
// Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/uikit/CardObjects.h"
#include "core/async/CancellationToken.h"
#include "core/async/Task.h"
#include "core/search/CardMarks.h"
#include "platform/graphics/Color.h"
#include "platform/leanback/Presenter.h"

namespace Tavro::Platform {
class ImageCardView;
class View;
}  // namespace Tavro::Platform

namespace Tavro::App {

// The view holder of one image card: the model bound now (none while unbound) and the
// cancellation of its pending image load (none when there is none). Each model type has its own
// class (TitleCardViewHolder, ...).
template <class M>
class ImageCardViewHolder : public Platform::Presenter::ViewHolder {
public:
    explicit ImageCardViewHolder(std::shared_ptr<Platform::ImageCardView> card);

    const std::shared_ptr<const M>& BoundModel() const { return m_model; }
    // The wrapper the model came in (what the item menu hands on).
    const std::shared_ptr<Platform::Object>& BoundObject() const { return m_object; }
    void Remember(std::shared_ptr<Platform::Object> object, std::shared_ptr<const M> model);
    void Forget();

    // A new cancellation for the next load (the previous one is cancelled first).
    Core::CancellationToken BeginImageLoad();
    // Cancels the pending load, if any, and forgets its cancellation.
    void CancelImageLoad();
    bool HasPendingImageLoad() const { return m_pendingLoad.has_value(); }

private:
    std::optional<Core::CancellationTokenSource> m_pendingLoad;
    std::shared_ptr<const M> m_model;
    std::shared_ptr<Platform::Object> m_object;
};

using TitleCardViewHolder = ImageCardViewHolder<TitleCardModel>;
using BrowseCardViewHolder = ImageCardViewHolder<MediaCardInfo>;
using DetailCardViewHolder = ImageCardViewHolder<DetailCardModel>;
using JobCardViewHolder = ImageCardViewHolder<JobCardModel>;

template <class M>
class ImageCardPresenter : public Platform::Presenter {
public:
    using Model = M;
    using Wrapper = CardObject<M>;
    using CardViewHolder = ImageCardViewHolder<M>;
    // Called with the card's model and the card on a long press or a MENU key-down.
    using MenuCallback = std::function<void(const std::shared_ptr<const M>& model, Platform::View& card)>;

    static constexpr int CardWidth = 280;
    static constexpr int CardHeight = 158;
    static constexpr float MarkedAlpha = 0.55f;

    explicit ImageCardPresenter(MenuCallback onMenu = nullptr) : m_onMenu(std::move(onMenu)) {}

    // A missing parent is an ArgumentNullException.
    std::shared_ptr<Platform::Presenter::ViewHolder> OnCreateViewHolder(Platform::ViewGroup* parent) override;
    void OnBindViewHolder(Platform::Presenter::ViewHolder& viewHolder, const std::shared_ptr<Platform::Object>& item) override;
    void OnUnbindViewHolder(Platform::Presenter::ViewHolder& viewHolder) override;

    // The colour of a card until its artwork arrives.
    static Platform::ColorInt ImagePlaceholderColor();
    // Loads the artwork and shows it on the card (with the mark's badge when a mark is given),
    // unless the token was cancelled meanwhile or no picture came. A card without a context fails
    // with an InvalidOperationException; bind does not await the task, so its failures go to the
    // handler of unobserved failures.
    static Core::Task<> BindImageAsync(std::shared_ptr<Platform::ImageCardView> card, std::string address,
                                       std::optional<Core::CardMark> mark, Core::CancellationToken token);

private:
    MenuCallback m_onMenu;
};

extern template class ImageCardViewHolder<TitleCardModel>;
extern template class ImageCardViewHolder<MediaCardInfo>;
extern template class ImageCardViewHolder<DetailCardModel>;
extern template class ImageCardViewHolder<JobCardModel>;
extern template class ImageCardPresenter<TitleCardModel>;
extern template class ImageCardPresenter<MediaCardInfo>;
extern template class ImageCardPresenter<DetailCardModel>;
extern template class ImageCardPresenter<JobCardModel>;

// Catalogue title cards: Name, Subtitle and the mark.
class TitleCardPresenter : public ImageCardPresenter<TitleCardModel> {
public:
    using ImageCardPresenter::ImageCardPresenter;
};

// Viewing-history cards: Title, ContentText and the mark.
class BrowseCardPresenter : public ImageCardPresenter<MediaCardInfo> {
public:
    using ImageCardPresenter::ImageCardPresenter;
};

// Episode cards of the details screen: Headline and Subtitle (the mark is in the subtitle).
class DetailCardPresenter : public ImageCardPresenter<DetailCardModel> {
public:
    using ImageCardPresenter::ImageCardPresenter;
};

// Background-job cards: the job's title and status line.
class JobCardPresenter : public ImageCardPresenter<JobCardModel> {
public:
    using ImageCardPresenter::ImageCardPresenter;
};

}  // namespace Tavro::App
