/*
 * Opens the stream search screen, builds its views and fades its backdrop. The static starters
 * turn a title into search texts and put them into an intent; OnCreate reads the same extras and
 * passes them to a new StreamSearchFragment, or sends the query to the rows page and finishes when
 * the gate is set. Status, title and busy calls are passed on to the overlays, which OnCreate
 * looks up once the layout is in place. SetBackdrop replaces the picture address and its load
 * together, and OnDestroy cancels a load that is still held.
 */
#include "app/streamsearch/StreamSearchActivity.h"

#include "app/catalogue/RowsPageActivity.h"
#include "app/catalogue/ScreenHeader.h"
#include "app/host/MainApplication.h"
#include "app/streamsearch/NavigationStrip.h"
#include "app/streamsearch/StreamSearchFragment.h"
#include "app/uikit/CatalogueGate.h"
#include "app/uikit/ImageLoader.h"
#include "app/uikit/StatusPanel.h"
#include "core/Errors.h"
#include "core/di/ServiceCollection.h"
#include "core/logging/Logger.h"
#include "core/search/SearchTextBuilder.h"
#include "platform/app/Context.h"
#include "platform/app/Fragment.h"
#include "platform/app/Intent.h"
#include "platform/content/Resources.h"
#include "platform/graphics/Drawable.h"
#include "platform/view/Gravity.h"
#include "platform/view/LayoutParams.h"
#include "platform/view/ViewPropertyAnimator.h"
#include "platform/widget/FrameLayout.h"
#include "platform/widget/ImageView.h"

namespace Tavro::App {

namespace {

int Id(const char* name) { return Platform::Resources::Instance().RegisterIdentifier(name, "id"); }

// Without services or a logger factory this returns the null logger, so callers can log without a
// check, even while the gate is being read.
Core::Logger ActivityLogger() {
    auto services = MainApplication::Services();
    auto factory = services ? services->GetService<Core::LoggerFactory>() : nullptr;
    return factory ? factory->CreateLogger("StreamSearchActivity") : Core::Logger::Null();
}

// Turns an empty text into none, so that OnCreate has one test for both cases.
std::optional<std::string> NonEmpty(const std::optional<std::string>& text) {
    return text && !text->empty() ? text : std::nullopt;
}

}  // namespace

int StreamSearchActivity::BackdropId() {
    static const int id = Id("stream_search_backdrop");
    return id;
}

int StreamSearchActivity::FragmentContainerId() {
    static const int id = Id("stream_search_fragment");
    return id;
}

void StreamSearchActivity::Start(Platform::Context* context, std::optional<std::string> query,
                                 std::optional<std::string> titleText, std::optional<std::string> alternativeQuery) {
    if (!context) throw Core::ArgumentNullException("context");
    Platform::Intent intent(context, ClassName);
    if (query && !query->empty()) intent.PutExtra(ExtraQuery, *query);
    if (titleText && !titleText->empty()) intent.PutExtra(ExtraTitleText, *titleText);
    // An alternative that equals the query would only repeat the same search. Without a query the
    // alternative is still passed on.
    if (alternativeQuery && !alternativeQuery->empty() && (!query || *alternativeQuery != *query)) {
        intent.PutExtra(ExtraAlternativeQuery, *alternativeQuery);
    }
    context->StartActivity(intent);
}

void StreamSearchActivity::StartForItemByQueryA(Platform::Context* context, const Core::ParsedTitle* title,
                                                const std::string& name, std::int32_t offset,
                                                std::optional<std::string> titleText,
                                                std::optional<std::string> titleName) {
    if (!context) throw Core::ArgumentNullException("context");
    if (!title) throw Core::ArgumentNullException("title");
    // The offset shapes the main query only; the alternative below is built from the title, the
    // name and the title name, whatever the offset.
    const auto query = Core::SearchTextBuilder::ForVariantA(*title, offset, name);
    if (!query) return;
    Start(context, query, std::move(titleText), Core::SearchTextBuilder::Alternative(*title, name, titleName));
}

void StreamSearchActivity::StartForItemByQueryB(Platform::Context* context, const Core::ParsedTitle* title,
                                                const std::string& name, std::optional<std::string> titleText,
                                                std::optional<std::string> titleName) {
    if (!context) throw Core::ArgumentNullException("context");
    if (!title) throw Core::ArgumentNullException("title");
    const auto query = Core::SearchTextBuilder::ForVariantB(*title, name);
    if (!query) return;
    Start(context, query, std::move(titleText), Core::SearchTextBuilder::Alternative(*title, name, titleName));
}

void StreamSearchActivity::StartForItemByQueryC(Platform::Context* context, const Core::ParsedTitle* title,
                                                const std::string& name, std::optional<std::string> titleText,
                                                std::optional<std::string> titleName) {
    if (!context) throw Core::ArgumentNullException("context");
    if (!title) throw Core::ArgumentNullException("title");
    const auto query = Core::SearchTextBuilder::ForVariantC(*title, name);
    if (!query) return;
    Start(context, query, std::move(titleText), Core::SearchTextBuilder::Alternative(*title, name, titleName));
}

std::shared_ptr<Platform::View> StreamSearchActivity::CreateLayout() {
    using Platform::FrameLayoutParams;
    using Platform::LayoutParams;
    auto root = std::make_shared<Platform::FrameLayout>(this);
    auto backdrop = std::make_shared<Platform::ImageView>(this);
    backdrop->SetId(BackdropId());
    backdrop->SetScaleType(Platform::ImageView::ScaleType::CenterCrop);
    // The backdrop starts fully transparent, so LoadBackdropAsync skips the fade-out for the first
    // picture and only fades it in.
    backdrop->SetAlpha(0.0f);
    // Children of a frame are drawn in the order they are added: the backdrop lies at the bottom,
    // then the fragment, then the strip, with the overlays on top.
    root->AddView(backdrop, std::make_shared<FrameLayoutParams>(LayoutParams::MatchParent, LayoutParams::MatchParent));
    auto container = std::make_shared<Platform::FrameLayout>(this);
    container->SetId(FragmentContainerId());
    root->AddView(container, std::make_shared<FrameLayoutParams>(LayoutParams::MatchParent, LayoutParams::MatchParent));
    // The strip starts here; it moves itself into the search frame once that is laid out.
    root->AddView(NavigationStrip::CreateView(*this),
                  std::make_shared<FrameLayoutParams>(LayoutParams::MatchParent, LayoutParams::WrapContent,
                                                      Platform::Gravity::Top));
    ScreenHeader::AddOverlays(*root, *this);
    return root;
}

void StreamSearchActivity::OnCreate(const Platform::Bundle* savedInstanceState) {
    Activity::OnCreate(savedInstanceState);
    bool gateSet = false;
    try {
        // The gate is read before any view exists. When it is set, m_backdrop stays null and
        // SetBackdrop returns at its first check.
        gateSet = CatalogueGate::IsSet(MainApplication::Services());
    } catch (const std::exception& error) {
        // A switch that cannot be read counts as set: a restricted profile stays restricted.
        ActivityLogger().Warning(error, "The catalogue-only switch could not be read");
        gateSet = true;
    }
    if (gateSet) {
        const auto* intent = GetIntent();
        RowsPageActivity::Start(this, intent ? intent->GetStringExtra(ExtraQuery) : std::nullopt);
        // The rows page is started first because this activity serves as its context; the return
        // keeps the layout and the fragment from being created.
        Finish();
        return;
    }
    // The lookups below search the content view, so it has to be set before them.
    SetContentView(CreateLayout());
    m_backdrop = FindViewById<Platform::ImageView>(BackdropId());
    m_overlays = ScreenOverlays::Find(this);
    m_strip = NavigationStrip::Attach(this);
    // On a re-creation the fragment manager restores the earlier fragment by itself, and adding
    // one here would give the screen two. The view lookups above still have to run, since the
    // layout is new.
    if (savedInstanceState) return;
    auto fragment = std::make_shared<StreamSearchFragment>();
    const auto* intent = GetIntent();
    const auto query = intent ? NonEmpty(intent->GetStringExtra(ExtraQuery)) : std::nullopt;
    const auto title = intent ? NonEmpty(intent->GetStringExtra(ExtraTitleText)) : std::nullopt;
    const auto alternative = intent ? NonEmpty(intent->GetStringExtra(ExtraAlternativeQuery)) : std::nullopt;
    // Arguments are set only when there is a text to pass, and before the transaction, because a
    // fragment reads them once it is attached.
    if (query || title || alternative) {
        Platform::Bundle arguments;
        if (query) arguments.PutString(StreamSearchFragment::ArgQuery, *query);
        if (title) arguments.PutString(StreamSearchFragment::ArgTitleText, *title);
        if (alternative) arguments.PutString(StreamSearchFragment::ArgAlternativeQuery, *alternative);
        fragment->SetArguments(std::move(arguments));
    }
    GetSupportFragmentManager().BeginTransaction().Add(FragmentContainerId(), fragment).Commit();
}

void StreamSearchActivity::OnDestroy() {
    // A load that resumes after this finds its token cancelled and ends before it reaches the
    // check for a destroyed screen, which would throw.
    if (m_backdropLoad) {
        m_backdropLoad->Cancel();
        m_backdropLoad.reset();
    }
    Activity::OnDestroy();
}

void StreamSearchActivity::ShowStatus(const std::string& title, const std::optional<std::string>& detail) {
    m_overlays.ShowStatus(title, detail);
}

void StreamSearchActivity::HideStatus() { m_overlays.HideStatus(); }

void StreamSearchActivity::ShowSelectedTitle(const Core::CatalogTitle* title, const std::optional<std::string>& detail) {
    m_overlays.ShowTitle(title, detail);
}

std::optional<LoadingIndicatorLease> StreamSearchActivity::ShowLoading() { return m_overlays.ShowBusy(); }

void StreamSearchActivity::SetBackdrop(const std::optional<std::string>& address) {
    if (!m_backdrop) return;
    // The same address again leaves the shown picture or the running load alone, so repeated
    // selection events cause no flicker.
    if (address == m_backdropAddress) return;
    m_backdropAddress = address;
    // The old load must be cancelled before the new one starts, or a slow earlier picture could
    // arrive last and replace the newer one.
    if (m_backdropLoad) {
        m_backdropLoad->Cancel();
        m_backdropLoad.reset();
    }
    if (!address) {
        // Only the opacity changes; the old drawable stays in the view and is replaced by the next
        // load.
        m_backdrop->Animate().Alpha(0.0f).SetDuration(FadeDuration);
        return;
    }
    m_backdropLoad.emplace();
    // The task is not awaited. It works with its own copies of the address and the token, so
    // replacing m_backdropLoad later does not disturb it.
    LoadBackdropAsync(*address, m_backdropLoad->Token());
}

Core::Task<> StreamSearchActivity::LoadBackdropAsync(std::string address, Core::CancellationToken token) {
    // The local copy keeps the view alive across the wait.
    auto backdrop = m_backdrop;
    if (!backdrop) co_return;
    // The old picture fades out while the new one loads, so a picture already shown goes from 0.35
    // to 0 and the new one from 0 to 0.35, each in 220 ms.
    if (backdrop->GetAlpha() > 0.0f) backdrop->Animate().Alpha(0.0f).SetDuration(FadeDuration);
    auto load = ImageLoader::LoadBitmapAsync(address, token);
    auto bitmap = co_await load;
    // Cancellation is tested before the destroyed state, so a load cancelled by OnDestroy ends
    // quietly. A missing bitmap leaves the backdrop faded out.
    if (token.IsCancellationRequested() || !bitmap) co_return;
    if (IsDestroyed()) throw Core::InvalidOperationException("The screen has no resources for the backdrop.");
    backdrop->SetImageDrawable(std::make_shared<Platform::BitmapDrawable>(std::move(bitmap)));
    backdrop->Animate().Alpha(BackdropAlpha).SetDuration(FadeDuration);
}

}  // namespace Tavro::App
