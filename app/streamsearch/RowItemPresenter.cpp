/*
 * Builds, fills and clears the picture cards of a results row. Creation wires the focus and menu
 * callbacks once per card, binding copies a model's texts into the card and starts its picture
 * load, and unbinding drops the model and cancels that load. The holder carries the state these
 * steps share: the bound model, its row object and the token source of the running load.
 */
#include "app/streamsearch/RowItemPresenter.h"

#include "app/uikit/CardTexts.h"
#include "app/uikit/ImageLoader.h"
#include "app/uikit/ItemMenuTrigger.h"
#include "core/Errors.h"
#include "platform/graphics/Drawable.h"
#include "platform/leanback/ImageCardView.h"
#include "platform/widget/TextView.h"

namespace Tavro::App {

StreamItemCardObject::StreamItemCardObject(std::shared_ptr<StreamItemCardModel> model) : m_model(std::move(model)) {
    // The check reads the member because the parameter has already been moved from.
    if (!m_model) throw Core::ArgumentNullException("model");
}

// A null card leaves TitleView null, which SetTitleExpanded accepts.
RowItemViewHolder::RowItemViewHolder(std::shared_ptr<Platform::ImageCardView> card)
    : Platform::Presenter::ViewHolder(card), TitleView(card ? card->GetTitleView() : nullptr) {}

// Resetting after the cancel makes a second call do nothing, so bind and unbind can both call this
// in any order.
void RowItemViewHolder::CancelImageLoad() {
    if (!ImageLoad) return;
    ImageLoad->Cancel();
    ImageLoad.reset();
}

Platform::ColorInt RowItemPresenter::PlaceholderColour() {
    static const Platform::ColorInt colour = Platform::Color::ParseColor(PlaceholderColourText);
    return colour;
}

std::shared_ptr<Platform::Presenter::ViewHolder> RowItemPresenter::OnCreateViewHolder(Platform::ViewGroup* parent) {
    if (!parent) throw Core::ArgumentNullException("parent");
    auto card = std::make_shared<Platform::ImageCardView>(parent->GetContext());
    card->SetFocusable(true);
    card->SetFocusableInTouchMode(true);
    card->SetMainImageDimensions(CardWidth, CardHeight);
    auto holder = std::make_shared<RowItemViewHolder>(card);
    SetTitleExpanded(*holder, false);
    // The card keeps the listener and the holder is built on the card, so a strong capture here
    // could tie the two in a cycle.
    std::weak_ptr<RowItemViewHolder> weakHolder = holder;
    card->SetOnFocusChangeListener([weakHolder](Platform::View&, bool hasFocus) {
        if (auto self = weakHolder.lock()) SetTitleExpanded(*self, hasFocus);
    });
    if (m_onMenu) {
        ItemMenuTrigger::Attach(
            card.get(),
            [weakHolder]() -> std::shared_ptr<Platform::Object> {
                auto self = weakHolder.lock();
                // Unbinding clears both fields, so a card with nothing bound yields null instead
                // of its last item.
                return self && self->Model ? self->Object : nullptr;
            },
            [onMenu = m_onMenu](const std::shared_ptr<Platform::Object>& item, Platform::View& view) {
                // The unchecked cast holds because the getter above hands out only the holder's
                // Object, which is a StreamItemCardObject.
                onMenu(static_cast<const StreamItemCardObject&>(*item).Model(), view);
            });
    }
    return holder;
}

void RowItemPresenter::OnBindViewHolder(Platform::Presenter::ViewHolder& viewHolder,
                                        const std::shared_ptr<Platform::Object>& item) {
    auto* holder = dynamic_cast<RowItemViewHolder*>(&viewHolder);
    auto card = std::dynamic_pointer_cast<Platform::ImageCardView>(viewHolder.GetView());
    // The exact type test is what makes the static cast below valid; an item of a derived class is
    // skipped too.
    if (!holder || !card || !item || typeid(*item) != typeid(StreamItemCardObject)) return;
    auto object = std::static_pointer_cast<StreamItemCardObject>(item);
    holder->Model = object->Model();
    holder->Object = object;
    card->SetTitleText(holder->Model->Name());
    card->SetContentText(CardTexts::BuildDescription(*holder->Model));
    card->SetMainImage(std::make_shared<Platform::ColorDrawable>(PlaceholderColour()));
    // This must come before the return for a missing picture address: otherwise the previous
    // model's load could still finish and put its picture on the reused card.
    holder->CancelImageLoad();
    auto address = holder->Model->ImageUrl();
    if (!address) return;
    holder->ImageLoad.emplace();
    // Not awaited: the placeholder shows until the picture arrives.
    LoadCardImageAsync(card, *address, holder->ImageLoad->Token());
}

void RowItemPresenter::OnUnbindViewHolder(Platform::Presenter::ViewHolder& viewHolder) {
    auto* holder = dynamic_cast<RowItemViewHolder*>(&viewHolder);
    if (!holder) return;
    holder->Model.reset();
    holder->Object.reset();
    // Cancelling before the picture is cleared means a load that resumes later sees its token
    // cancelled and leaves the card empty.
    holder->CancelImageLoad();
    if (auto card = std::dynamic_pointer_cast<Platform::ImageCardView>(viewHolder.GetView())) card->SetMainImage(nullptr);
}

void RowItemPresenter::SetTitleExpanded(RowItemViewHolder& holder, bool focused) {
    if (!holder.TitleView) return;
    if (focused) {
        holder.TitleView->SetMaxLines(3);
        holder.TitleView->SetEllipsize(Platform::TruncateAt::None);
    } else {
        holder.TitleView->SetMaxLines(1);
        holder.TitleView->SetEllipsize(Platform::TruncateAt::End);
    }
}

Core::Task<> RowItemPresenter::LoadCardImageAsync(std::shared_ptr<Platform::ImageCardView> card, std::string address,
                                                  Core::CancellationToken token) {
    auto load = ImageLoader::LoadBitmapAsync(address, token);
    auto bitmap = co_await load;
    // During the wait the card may have been bound to another model, so the token is checked again
    // before the card is touched.
    if (token.IsCancellationRequested() || !bitmap) co_return;
    if (!card->GetContext()) throw Core::InvalidOperationException("The card has no resources for its picture.");
    card->SetMainImage(std::make_shared<Platform::BitmapDrawable>(std::move(bitmap)));
}

}  // namespace Tavro::App
