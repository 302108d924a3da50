/*
 * Opens a title screen for a key and gives the hosted fragment its place and its display calls.
 * The three public starters meet in StartGrid, which packs mode, key and title into an intent; the
 * running screen reads them back from that intent whenever they are asked for, so no field holds a
 * second copy. OnCreate sets the layout first, then looks up the overlays and the subtitle in it,
 * and adds the fragment last. From then on the fragment drives the screen through the status,
 * subtitle, busy and header methods, which mostly forward to the overlays.
 */
#include "app/catalogue/TitleGridActivity.h"

#include "app/catalogue/ScreenHeader.h"
#include "app/catalogue/TitleGridFragment.h"
#include "app/uikit/Palette.h"
#include "app/uikit/StatusPanel.h"
#include "core/Errors.h"
#include "platform/app/Context.h"
#include "platform/app/Fragment.h"
#include "platform/app/Intent.h"
#include "platform/content/Resources.h"
#include "platform/view/Gravity.h"
#include "platform/view/LayoutParams.h"
#include "platform/widget/FrameLayout.h"
#include "platform/widget/TextView.h"

namespace Tavro::App {

namespace {

int Id(const char* name) { return Platform::Resources::Instance().RegisterIdentifier(name, "id"); }

// An empty string counts as blank too, because the search then finds nothing and returns npos; "
// \t" is blank, " a" is not.
bool IsBlank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

}  // namespace

// The name is registered on the first call and the number kept, so the layout and the fragment
// transaction use the same id.
int TitleGridActivity::FragmentContainerId() {
    static const int id = Id("title_grid_fragment");
    return id;
}

int TitleGridActivity::SubtitleId() {
    static const int id = Id("title_grid_subtitle");
    return id;
}

void TitleGridActivity::Start(Platform::Context* context, const std::string& key,
                              const std::optional<std::string>& title) {
    StartGrid(context, TitleGridMode::Related, key, title);
}

void TitleGridActivity::StartForGroup(Platform::Context* context, const std::string& key,
                                      const std::optional<std::string>& title) {
    StartGrid(context, TitleGridMode::Group, key, title);
}

void TitleGridActivity::StartForCredit(Platform::Context* context, const std::string& key,
                                       const std::optional<std::string>& title) {
    StartGrid(context, TitleGridMode::Credit, key, title);
}

// Both checks come before the intent is built, so a bad call throws to its caller and starts no
// screen.
void TitleGridActivity::StartGrid(Platform::Context* context, TitleGridMode mode, const std::string& key,
                                  const std::optional<std::string>& title) {
    if (!context) throw Core::ArgumentNullException("context");
    if (IsBlank(key)) throw Core::ArgumentException("The key must not be empty", "key");
    Platform::Intent intent(context, ClassName);
    intent.PutExtra(TitleGridModeExtra, static_cast<std::int32_t>(mode));
    intent.PutExtra(TitleGridKeyExtra, key);
    // A missing title travels as "", which is also what Title() gives when the extra is absent, so
    // readers handle one case.
    intent.PutExtra(TitleGridTitleExtra, title.value_or(std::string()));
    context->StartActivity(intent);
}

// The switch, unlike a plain cast, cannot yield an enum value without a name: 2 gives Credit, 7
// gives Related.
TitleGridMode TitleGridActivity::ModeOf(std::int32_t value) {
    switch (value) {
        case static_cast<std::int32_t>(TitleGridMode::Group):
            return TitleGridMode::Group;
        case static_cast<std::int32_t>(TitleGridMode::Credit):
            return TitleGridMode::Credit;
        default:
            return TitleGridMode::Related;
    }
}

// With no intent or no mode extra the result is 0, the number of Related, so Mode() needs no
// separate check.
std::int32_t TitleGridActivity::RawMode() const {
    const auto* intent = GetIntent();
    return intent ? intent->GetIntExtra(TitleGridModeExtra, 0) : 0;
}

TitleGridMode TitleGridActivity::Mode() const { return ModeOf(RawMode()); }

std::string TitleGridActivity::Key() const {
    const auto* intent = GetIntent();
    return intent ? intent->GetStringExtra(TitleGridKeyExtra).value_or(std::string()) : std::string();
}

std::string TitleGridActivity::Title() const {
    const auto* intent = GetIntent();
    return intent ? intent->GetStringExtra(TitleGridTitleExtra).value_or(std::string()) : std::string();
}

std::shared_ptr<Platform::View> TitleGridActivity::CreateLayout() {
    using Platform::FrameLayoutParams;
    using Platform::LayoutParams;
    auto root = std::make_shared<Platform::FrameLayout>(this);
    auto container = std::make_shared<Platform::FrameLayout>(this);
    container->SetId(FragmentContainerId());
    root->AddView(container, std::make_shared<FrameLayoutParams>(LayoutParams::MatchParent, LayoutParams::MatchParent));
    // The credited person's description, beside the grid's headline in the title bar (the grid
    // starts right below it); gone until there is one.
    auto subtitle = std::make_shared<Platform::TextView>(this);
    subtitle->SetId(SubtitleId());
    subtitle->SetTextColor(Palette::InactiveText());
    subtitle->SetTextSize(14.0f);
    subtitle->SetMaxLines(2);
    subtitle->SetEllipsize(Platform::TruncateAt::End);
    subtitle->SetVisibility(Platform::View::Gone);
    auto subtitleParams = std::make_shared<FrameLayoutParams>(LayoutParams::MatchParent, LayoutParams::WrapContent,
                                                              Platform::Gravity::Top);
    // The side margins narrow the text although its width is MatchParent: a parent 1920 wide
    // leaves 1920 - 56 - 520 = 1344.
    subtitleParams->SetMargins(56, 20, 520, 0);
    root->AddView(subtitle, subtitleParams);
    // Added last, because a frame layout draws later children over earlier ones and these must lie
    // above the grid.
    ScreenHeader::AddOverlays(*root, *this);
    return root;
}

void TitleGridActivity::OnCreate(const Platform::Bundle* savedInstanceState) {
    Activity::OnCreate(savedInstanceState);
    SetContentView(CreateLayout());
    // The lookups search the content view, so they must follow SetContentView.
    m_overlays = ScreenOverlays::Find(this);
    m_subtitle = FindViewById<Platform::TextView>(SubtitleId());
    // A saved state means the screen is being recreated; its fragment is left to the fragment
    // manager to restore, and a new one here would replace it.
    if (savedInstanceState) return;
    GetSupportFragmentManager()
        .BeginTransaction()
        .Replace(FragmentContainerId(), std::make_shared<TitleGridFragment>())
        .Commit();
}

void TitleGridActivity::ShowStatus(const std::string& title, const std::optional<std::string>& detail) {
    m_overlays.ShowStatus(title, detail);
}

void TitleGridActivity::HideStatus() { m_overlays.HideStatus(); }

// An absent text and "" both end as Gone, and a later non-empty text makes the view visible again.
void TitleGridActivity::SetSubtitle(const std::optional<std::string>& text) {
    if (!m_subtitle) return;
    const std::string shown = text.value_or(std::string());
    m_subtitle->SetText(shown);
    m_subtitle->SetVisibility(shown.empty() ? Platform::View::Gone : Platform::View::Visible);
}

std::optional<LoadingIndicatorLease> TitleGridActivity::ShowBusy() { return m_overlays.ShowBusy(); }

// The note is passed as none, so the header's note line stays hidden on this screen.
void TitleGridActivity::UpdateHeader(const Core::CatalogTitle* title) {
    m_overlays.ShowTitle(title, std::nullopt);
}

}  // namespace Tavro::App
