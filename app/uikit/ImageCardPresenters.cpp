/*
 * Fills recycled image cards from four kinds of model with one shared template. CardFace supplies
 * the texts and the mark of each model, and its ShowsMark flag decides at compile time whether
 * badge, opacity and description code exists for that card. A bind stores the model in the holder,
 * shows the placeholder, cancels the old image load and starts a new one, whose token lives in the
 * holder. An unbind forgets the model, cancels the load and resets the card for its next use.
 */
#include "app/uikit/ImageCardPresenters.h"

#include <typeinfo>

#include "app/uikit/CardBadges.h"
#include "app/uikit/CardTexts.h"
#include "app/uikit/ImageLoader.h"
#include "app/uikit/ItemMenuTrigger.h"
#include "app/uikit/Palette.h"
#include "core/Errors.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Drawable.h"
#include "platform/leanback/ImageCardView.h"
#include "platform/view/ViewGroup.h"

namespace Tavro::App {

using namespace Platform;

namespace {

// What each model shows on its card.
template <class M>
struct CardFace;

template <>
struct CardFace<TitleCardModel> {
    static constexpr bool ShowsMark = true;
    static std::string TitleLine(const TitleCardModel& m) { return m.Name(); }
    static std::string ContentLine(const TitleCardModel& m) { return m.Subtitle(); }
    static Core::CardMark Mark(const TitleCardModel& m) { return m.Mark(); }
};

template <>
struct CardFace<MediaCardInfo> {
    static constexpr bool ShowsMark = true;
    static std::string TitleLine(const MediaCardInfo& m) { return m.Title(); }
    static std::string ContentLine(const MediaCardInfo& m) { return m.ContentText(); }
    static Core::CardMark Mark(const MediaCardInfo& m) { return m.Mark(); }
};

// ShowsMark is false, so the presenter skips its badge, opacity and description steps; Mark still
// has to exist because the bind calls it for all models.
template <>
struct CardFace<DetailCardModel> {
    static constexpr bool ShowsMark = false;
    static std::string TitleLine(const DetailCardModel& m) { return m.Headline(); }
    static std::string ContentLine(const DetailCardModel& m) { return m.Subtitle(); }
    static Core::CardMark Mark(const DetailCardModel&) { return Core::CardMarks::None; }
};

template <>
struct CardFace<JobCardModel> {
    static constexpr bool ShowsMark = false;
    static std::string TitleLine(const JobCardModel& m) { return m.Title(); }
    static std::string ContentLine(const JobCardModel& m) { return m.StatusText(); }
    static Core::CardMark Mark(const JobCardModel&) { return Core::CardMarks::None; }
};

}  // namespace

// ---- ImageCardViewHolder ----

template <class M>
ImageCardViewHolder<M>::ImageCardViewHolder(std::shared_ptr<ImageCardView> card) : ViewHolder(std::move(card)) {}

template <class M>
void ImageCardViewHolder<M>::Remember(std::shared_ptr<Object> object, std::shared_ptr<const M> model) {
    m_object = std::move(object);
    m_model = std::move(model);
}

// After this BoundModel is null, which is how the menu getter recognises a card that shows
// nothing.
template <class M>
void ImageCardViewHolder<M>::Forget() {
    m_object.reset();
    m_model.reset();
}

// The returned token belongs to the new source, so cancelling a later load leaves tokens of
// earlier loads alone and the other way round.
template <class M>
Core::CancellationToken ImageCardViewHolder<M>::BeginImageLoad() {
    CancelImageLoad();
    m_pendingLoad.emplace();
    return m_pendingLoad->Token();
}

template <class M>
void ImageCardViewHolder<M>::CancelImageLoad() {
    if (!m_pendingLoad) return;
    // Dropping the source alone would not signal its token; the running load checks that token
    // before it touches the card.
    m_pendingLoad->Cancel();
    m_pendingLoad.reset();
}

// ---- ImageCardPresenter ----

template <class M>
ColorInt ImageCardPresenter<M>::ImagePlaceholderColor() {
    // The palette is asked once, at the first call, and the colour is kept for the life of the
    // process.
    static const ColorInt color = Palette::ImagePlaceholder();
    return color;
}

template <class M>
std::shared_ptr<Presenter::ViewHolder> ImageCardPresenter<M>::OnCreateViewHolder(ViewGroup* parent) {
    if (!parent) throw Core::ArgumentNullException("parent");
    auto card = std::make_shared<ImageCardView>(parent->GetContext());
    card->SetFocusable(true);
    card->SetFocusableInTouchMode(true);
    card->SetMainImageDimensions(CardWidth, CardHeight);
    auto holder = std::make_shared<CardViewHolder>(card);
    if (m_onMenu) {
        // The holder owns the card, so a strong pointer in a callback attached to that card could
        // keep both alive in a circle.
        std::weak_ptr<CardViewHolder> weakHolder = holder;
        ItemMenuTrigger::Attach(
            card.get(),
            [weakHolder]() -> std::shared_ptr<Object> {
                auto self = weakHolder.lock();
                // Null while the holder is gone or unbound, so the menu has no item to act on
                // between an unbind and the next bind.
                return self && self->BoundModel() ? self->BoundObject() : nullptr;
            },
            [onMenu = m_onMenu](const std::shared_ptr<Object>& item, View& view) {
                // The getter hands on only the wrapper the holder bound, so it is exactly a Wrapper.
                onMenu(static_cast<const Wrapper&>(*item).ModelPtr(), view);
            });
    }
    return holder;
}

template <class M>
void ImageCardPresenter<M>::OnBindViewHolder(Presenter::ViewHolder& viewHolder, const std::shared_ptr<Object>& item) {
    // The exact type is compared because the static_cast below is valid only for this holder
    // class; a holder made for another model is left alone.
    if (typeid(viewHolder) != typeid(CardViewHolder)) return;
    auto card = std::dynamic_pointer_cast<ImageCardView>(viewHolder.GetView());
    // Items of another class stop here, before the unchecked cast to Wrapper and before the holder
    // is changed.
    if (!card || !IsExactly<Wrapper>(item)) return;
    auto& holder = static_cast<CardViewHolder&>(viewHolder);
    const auto& model = static_cast<const Wrapper&>(*item).ModelPtr();
    holder.Remember(item, model);

    using Face = CardFace<M>;
    const std::string titleLine = Face::TitleLine(*model);
    card->SetTitleText(titleLine);
    card->SetContentText(Face::ContentLine(*model));

    std::shared_ptr<Drawable> placeholder = std::make_shared<ColorDrawable>(ImagePlaceholderColor());
    const Core::CardMark mark = Face::Mark(*model);
    if constexpr (Face::ShowsMark) {
        // The badge is applied to the placeholder too, so the mark is visible before the picture
        // arrives and stays if none comes.
        placeholder = CardBadges::Apply(*card, std::move(placeholder), mark);
    }
    card->SetMainImage(std::move(placeholder));
    if constexpr (Face::ShowsMark) {
        std::string description = titleLine;
        if (const auto label = CardBadges::LabelFor(mark)) {
            description += CardLiterals::BadgeDescriptionSeparator;
            description += *label;
        }
        // A title "Harbour" without a label is described as "Harbour"; with one, the separator and
        // the label follow it.
        card->SetContentDescription(std::move(description));
        // The full opacity is set explicitly: a reused card that last showed a marked item would
        // otherwise stay at 0.55.
        card->SetAlpha(CardBadges::HasBadge(mark) ? MarkedAlpha : 1.0f);
    }

    // Must come before the address test. A model without a picture returns below, and the previous
    // model's load could then still finish on this card.
    holder.CancelImageLoad();
    const auto& address = model->ImageUrl();
    if (!address) return;
    const auto token = holder.BeginImageLoad();
    // Stays empty for models that show no mark, which tells BindImageAsync to show the picture
    // without a badge.
    std::optional<Core::CardMark> badgeMark;
    if constexpr (Face::ShowsMark) badgeMark = mark;
    // Not awaited: the card shows the placeholder until the picture arrives.
    BindImageAsync(card, *address, badgeMark, token);
}

template <class M>
void ImageCardPresenter<M>::OnUnbindViewHolder(Presenter::ViewHolder& viewHolder) {
    if (typeid(viewHolder) != typeid(CardViewHolder)) return;
    auto& holder = static_cast<CardViewHolder&>(viewHolder);
    // The holder is cleaned before the view is examined, so the model is released and the load
    // cancelled even if the view is no image card.
    holder.Forget();
    holder.CancelImageLoad();
    auto card = std::dynamic_pointer_cast<ImageCardView>(viewHolder.GetView());
    if (!card) return;
    card->SetMainImage(nullptr);
    if constexpr (CardFace<M>::ShowsMark) {
        // Undoes what a bind with a mark set, so the next user of the card starts without an old
        // description or a faded look.
        card->SetContentDescription(std::nullopt);
        card->SetAlpha(1.0f);
        card->SetMainImageScaleType(ImageView::ScaleType::CenterCrop);
    }
}

// The parameters are taken by value because the bind returns while the load is still running; the
// coroutine keeps its own card, address and token.
template <class M>
Core::Task<> ImageCardPresenter<M>::BindImageAsync(std::shared_ptr<ImageCardView> card, std::string address,
                                                  std::optional<Core::CardMark> mark, Core::CancellationToken token) {
    if (!card) throw Core::ArgumentNullException("card");
    auto load = ImageLoader::LoadBitmapAsync(address, token);
    auto bitmap = co_await load;
    // Checked after the wait, since the card may have been rebound or unbound in the meantime; its
    // new content must not be replaced.
    if (token.IsCancellationRequested() || !bitmap) co_return;
    if (!card->GetContext()) throw Core::InvalidOperationException("The card has no resources for its picture.");
    std::shared_ptr<Drawable> picture = std::make_shared<BitmapDrawable>(std::move(bitmap));
    if (mark) picture = CardBadges::Apply(*card, std::move(picture), *mark);
    card->SetMainImage(std::move(picture));
}

// These match the extern template lines of the header. A further model type needs its CardFace,
// both extern lines and both instantiations, or the program will not link.
template class ImageCardViewHolder<TitleCardModel>;
template class ImageCardViewHolder<MediaCardInfo>;
template class ImageCardViewHolder<DetailCardModel>;
template class ImageCardViewHolder<JobCardModel>;
template class ImageCardPresenter<TitleCardModel>;
template class ImageCardPresenter<MediaCardInfo>;
template class ImageCardPresenter<DetailCardModel>;
template class ImageCardPresenter<JobCardModel>;

}  // namespace Tavro::App
