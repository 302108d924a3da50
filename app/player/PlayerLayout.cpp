/*
 * Builds the player screen's view tree in code and offers it to the layout inflater. Register
 * reserves the view ids and hands Build to the inflater under the layout's name; Build then stacks
 * the video container and six layers in one FrameLayout. Each layer comes from its own builder,
 * which tags its views through PlayerLayout::Id so that other code can look them up by role. The
 * builders set only the starting look and visibility: text views start empty, and no click handler
 * is attached here.
 */
#include "app/player/PlayerLayout.h"

#include <array>
#include <mutex>

#include "platform/app/LayoutInflater.h"
#include "platform/content/Resources.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/DisplayMetrics.h"
#include "platform/graphics/Drawable.h"
#include "platform/view/Gravity.h"
#include "platform/widget/Button.h"
#include "platform/widget/FrameLayout.h"
#include "platform/widget/ImageView.h"
#include "platform/widget/LinearLayout.h"
#include "platform/widget/SeekBar.h"
#include "platform/widget/TextView.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

namespace {

using namespace Platform;
using Resources::UiTexts;

// Indexed by the numeric value of PlayerView, so the order must follow the enum exactly.
// CloseButton, for example, has the value 5 and therefore takes the sixth string, "player_close".
// A new role needs its name at the same position in this list.
constexpr std::array<const char*, 31> IdNames = {
    "player_video_container", "player_upper_controls", "player_title", "player_meta", "player_file",
    "player_close", "player_home", "player_lower_controls", "player_position", "player_time_labels",
    "player_seek_bar", "player_play_pause", "player_rewind", "player_forward", "player_previous_episode",
    "player_next_episode", "player_options", "player_cast", "player_casting_banner", "player_casting_text",
    "player_status_line", "player_status_text", "player_next_panel", "player_next_heading", "player_next_name",
    "player_next_countdown", "player_next_play", "player_next_cancel", "player_thumbnail_panel",
    "player_thumbnail_image", "player_thumbnail_time",
};
// Ties the length of the table to the last enumerator: ThumbnailTimeText is 30, and 30 + 1 gives
// 31. It compares counts only, so swapping two names still compiles and would give two views each
// other's id. If a role is added at the end, this line must name the new last one.
static_assert(IdNames.size() == static_cast<std::size_t>(PlayerView::ThumbnailTimeText) + 1);

// Rounded background for the floating layers; the upper and lower groups span the full width and
// use a plain colour instead. The radius is given in dp and converted here, because the drawable
// is set in pixels.
std::shared_ptr<Drawable> Plate(ColorInt colour, int radiusDp) {
    auto plate = std::make_shared<GradientDrawable>();
    plate->SetColor(colour);
    plate->SetCornerRadius(static_cast<float>(DpToPx(radiusDp)));
    return plate;
}

// Label of one line that is cut with an ellipsis at its end, so a long title or file name can't
// wrap and make its layer taller. The text itself is left empty for whoever looks the view up by
// its id.
std::shared_ptr<TextView> Text(Context& context, PlayerView role, float size, ColorInt colour) {
    auto text = std::make_shared<TextView>(&context);
    text->SetId(PlayerLayout::Id(role));
    text->SetTextSize(size);
    text->SetTextColor(colour);
    text->SetSingleLine(true);
    text->SetEllipsize(TruncateAt::End);
    return text;
}

// Player button with an id and a shared size. The minimum width keeps a short label, such as the
// play/pause glyph, from making a narrow button: of the 56 dp, 28 go to the side padding and at
// least 28 remain for the label. An empty label is allowed and is used by the next-episode panel.
std::shared_ptr<Button> MakeButton(Context& context, PlayerView role, std::string label) {
    auto button = std::make_shared<Button>(&context);
    button->SetId(PlayerLayout::Id(role));
    button->SetText(std::move(label));
    button->SetTextSize(18);
    button->SetGravity(Gravity::Center);
    button->SetPadding(DpToPx(14), DpToPx(6), DpToPx(14), DpToPx(6));
    button->SetMinWidth(DpToPx(56));
    return button;
}

// Parameters for a child sized by its content, with a gap on its right side. The default of 8 dp
// separates neighbours in a row; the last child passes 0 so that the row doesn't end in an empty
// gap. Each call makes a new object, so a caller may change its margins without touching other
// views.
std::shared_ptr<LinearLayoutParams> Wrap(int rightMarginDp = 8) {
    auto params = std::make_shared<LinearLayoutParams>(LayoutParams::WrapContent, LayoutParams::WrapContent);
    params->RightMargin = DpToPx(rightMarginDp);
    return params;
}

// Upper group: a column of three text lines on the left, then the home and close buttons on the
// right, all centred vertically against each other.
std::shared_ptr<View> BuildUpperControls(Context& context) {
    auto upper = std::make_shared<LinearLayout>(&context, LinearLayout::Horizontal);
    upper->SetId(PlayerLayout::Id(PlayerView::UpperControls));
    upper->SetBackgroundColor(0xE0101418);
    upper->SetPadding(DpToPx(32), DpToPx(16), DpToPx(32), DpToPx(16));
    upper->SetGravity(Gravity::CenterVertical);
    upper->SetNativeLayer(true);

    auto titles = std::make_shared<LinearLayout>(&context, LinearLayout::Vertical);
    titles->AddView(Text(context, PlayerView::TitleText, 24, Color::White),
                    std::make_shared<LinearLayoutParams>(LayoutParams::MatchParent, LayoutParams::WrapContent));
    titles->AddView(Text(context, PlayerView::MetaText, 15, 0xFFCFD8DC),
                    std::make_shared<LinearLayoutParams>(LayoutParams::MatchParent, LayoutParams::WrapContent));
    titles->AddView(Text(context, PlayerView::FileText, 13, 0xFF90A4AE),
                    std::make_shared<LinearLayoutParams>(LayoutParams::MatchParent, LayoutParams::WrapContent));
    // Width 0 with weight 1 gives the titles what the buttons leave over. In a group 1280 dp wide
    // the padding leaves 1216; with buttons of 100 and 90 dp and the 8 dp gap, the titles get
    // 1018. With wrapped width a long title could push the buttons out of the row.
    upper->AddView(titles, std::make_shared<LinearLayoutParams>(0, LayoutParams::WrapContent, 1.0f));
    // Home is placed before close although the enum lists them the other way round. The order of
    // the AddView calls decides the place on screen, and the enum value decides only the id.
    upper->AddView(MakeButton(context, PlayerView::HomeButton, UiTexts::PlayerHomeLabel()), Wrap());
    upper->AddView(MakeButton(context, PlayerView::CloseButton, UiTexts::PlayerCloseLabel()), Wrap(0));
    return upper;
}

// Lower group in two rows: the timeline, with the position, seek bar and time labels, and below it
// the centred row of buttons.
std::shared_ptr<View> BuildLowerControls(Context& context) {
    auto lower = std::make_shared<LinearLayout>(&context, LinearLayout::Vertical);
    lower->SetId(PlayerLayout::Id(PlayerView::LowerControls));
    lower->SetBackgroundColor(0xE0101418);
    lower->SetPadding(DpToPx(32), DpToPx(12), DpToPx(32), DpToPx(16));
    lower->SetNativeLayer(true);

    auto timeline = std::make_shared<LinearLayout>(&context, LinearLayout::Horizontal);
    timeline->SetGravity(Gravity::CenterVertical);
    auto position = Text(context, PlayerView::PositionText, 16, Color::White);
    // Reserves room for the position text, so the left end of the seek bar stays still while the
    // text changes within 110 dp.
    position->SetMinWidth(DpToPx(110));
    timeline->AddView(position, Wrap(12));
    auto seekBar = std::make_shared<SeekBar>(&context);
    seekBar->SetId(PlayerLayout::Id(PlayerView::SeekBar));
    // The seek bar is the only weighted child, so it stretches over the width that the two texts
    // leave. Its height is fixed at 24 dp.
    timeline->AddView(seekBar, std::make_shared<LinearLayoutParams>(0, DpToPx(24), 1.0f));
    auto labels = Text(context, PlayerView::TimeLabelsText, 15, 0xFFCFD8DC);
    labels->SetGravity(Gravity::Right | Gravity::CenterVertical);
    auto labelParams = Wrap(0);
    // Wrap sets only a right margin, so the gap between the seek bar and the labels is added here
    // by hand.
    labelParams->LeftMargin = DpToPx(12);
    timeline->AddView(labels, labelParams);
    lower->AddView(timeline, std::make_shared<LinearLayoutParams>(LayoutParams::MatchParent, LayoutParams::WrapContent));

    auto buttons = std::make_shared<LinearLayout>(&context, LinearLayout::Horizontal);
    buttons->SetGravity(Gravity::Center);
    buttons->AddView(MakeButton(context, PlayerView::PreviousEpisodeButton, UiTexts::PlayerPreviousEpisodeLabel()), Wrap());
    buttons->AddView(MakeButton(context, PlayerView::RewindButton, UiTexts::PlayerRewindLabel()), Wrap());
    buttons->AddView(MakeButton(context, PlayerView::PlayPauseButton, UiTexts::PlayerPlayPauseGlyph()), Wrap());
    buttons->AddView(MakeButton(context, PlayerView::ForwardButton, UiTexts::PlayerForwardLabel()), Wrap());
    buttons->AddView(MakeButton(context, PlayerView::NextEpisodeButton, UiTexts::PlayerNextEpisodeLabel()), Wrap());
    buttons->AddView(MakeButton(context, PlayerView::OptionsButton, UiTexts::PlayerOptionsLabel()), Wrap());
    // Shown by the casting set-up while a receiver is known.
    auto cast = MakeButton(context, PlayerView::CastButton, UiTexts::PlayerCastLabel());
    // Gone takes the button out of the layout altogether. As the row is centred, the other buttons
    // move a little to the left when this one appears.
    cast->SetVisibility(View::Gone);
    buttons->AddView(cast, Wrap(0));
    auto buttonParams = std::make_shared<LinearLayoutParams>(LayoutParams::MatchParent, LayoutParams::WrapContent);
    buttonParams->TopMargin = DpToPx(10);
    lower->AddView(buttons, buttonParams);
    return lower;
}

// Status line. No visibility is set, so unlike the casting banner and the next-episode panel it
// starts out visible, as views do by default.
std::shared_ptr<View> BuildStatusLine(Context& context) {
    auto status = std::make_shared<LinearLayout>(&context, LinearLayout::Horizontal);
    status->SetId(PlayerLayout::Id(PlayerView::StatusLine));
    status->SetBackground(Plate(0xE0101418, 18));
    status->SetPadding(DpToPx(20), DpToPx(8), DpToPx(20), DpToPx(8));
    status->SetNativeLayer(true);
    status->AddView(Text(context, PlayerView::StatusText, 18, Color::White), Wrap(0));
    return status;
}

// Casting banner, built hidden. Its single text has no right margin, so the padding is equal on
// both sides.
std::shared_ptr<View> BuildCastingBanner(Context& context) {
    auto banner = std::make_shared<LinearLayout>(&context, LinearLayout::Horizontal);
    banner->SetId(PlayerLayout::Id(PlayerView::CastingBanner));
    banner->SetBackground(Plate(0xE0263238, 8));
    banner->SetPadding(DpToPx(20), DpToPx(10), DpToPx(20), DpToPx(10));
    banner->SetVisibility(View::Gone);
    banner->SetNativeLayer(true);
    banner->AddView(Text(context, PlayerView::CastingText, 18, Color::White), Wrap(0));
    return banner;
}

std::shared_ptr<View> BuildNextPanel(Context& context) {
    auto panel = std::make_shared<LinearLayout>(&context, LinearLayout::Vertical);
    panel->SetId(PlayerLayout::Id(PlayerView::NextPanel));
    panel->SetBackground(Plate(0xF0263238, 8));
    panel->SetPadding(DpToPx(20), DpToPx(16), DpToPx(20), DpToPx(16));
    panel->SetVisibility(View::Gone);
    panel->SetNativeLayer(true);
    // Makes new parameters on every call. The button row below changes its top margin, and a
    // shared object would give the same margin to the three texts as well.
    auto full = [] { return std::make_shared<LinearLayoutParams>(LayoutParams::MatchParent, LayoutParams::WrapContent); };
    panel->AddView(Text(context, PlayerView::NextHeadingText, 15, 0xFFCFD8DC), full());
    panel->AddView(Text(context, PlayerView::NextNameText, 20, Color::White), full());
    panel->AddView(Text(context, PlayerView::NextCountdownText, 15, 0xFFF2B33D), full());
    auto buttons = std::make_shared<LinearLayout>(&context, LinearLayout::Horizontal);
    // Both buttons of this panel are built without a label, so their texts have to be set before
    // the panel is shown.
    buttons->AddView(MakeButton(context, PlayerView::NextPlayButton, {}), Wrap());
    buttons->AddView(MakeButton(context, PlayerView::NextCancelButton, {}), Wrap(0));
    auto buttonParams = full();
    buttonParams->TopMargin = DpToPx(10);
    panel->AddView(buttons, buttonParams);
    return panel;
}

// Seek-thumbnail panel: a picture with its time centred below. Its width follows the picture, 192
// dp plus 4 dp of padding on each side, so 200 dp unless the time text is wider.
std::shared_ptr<View> BuildThumbnailPanel(Context& context) {
    auto panel = std::make_shared<LinearLayout>(&context, LinearLayout::Vertical);
    panel->SetId(PlayerLayout::Id(PlayerView::ThumbnailPanel));
    panel->SetBackground(Plate(0xF0101418, 6));
    panel->SetPadding(DpToPx(4), DpToPx(4), DpToPx(4), DpToPx(4));
    panel->SetGravity(Gravity::CenterHorizontal);
    // Invisible, not Gone as in the other hidden layers: the panel still takes part in layout, so
    // it has a measured size before it is first shown.
    panel->SetVisibility(View::Invisible);
    panel->SetNativeLayer(true);
    auto image = std::make_shared<ImageView>(&context);
    image->SetId(PlayerLayout::Id(PlayerView::ThumbnailImage));
    image->SetScaleType(ImageView::ScaleType::FitCenter);
    // A fixed 16:9 box (192 / 108 = 1.78). FitCenter scales a picture of another shape to fit
    // inside it without distortion or cropping.
    panel->AddView(image, std::make_shared<LinearLayoutParams>(DpToPx(192), DpToPx(108)));
    auto time = Text(context, PlayerView::ThumbnailTimeText, 14, Color::White);
    time->SetGravity(Gravity::Center);
    panel->AddView(time, Wrap(0));
    return panel;
}

}  // namespace

// Looks the name up by role and asks the resource table for its id on every call, so it relies on
// the table returning the same id for a name it already holds. The index isn't range-checked; the
// argument must be one of the listed enumerators.
int PlayerLayout::Id(PlayerView view) {
    return Platform::Resources::Instance().RegisterIdentifier(IdNames[static_cast<std::size_t>(view)], "id");
}

void PlayerLayout::Register() {
    static std::once_flag once;
    // call_once also covers calls from several threads: the others wait until the first has
    // finished. All names are registered before the layout itself, so the ids exist before
    // anything can be inflated under this name.
    std::call_once(once, [] {
        for (const char* name : IdNames) Platform::Resources::Instance().RegisterIdentifier(name, "id");
        LayoutInflater::Register(Name, &PlayerLayout::Build);
    });
}

// Children of a FrameLayout are drawn in the order they are added, so the video container must
// come first and each later layer lies over the earlier ones. The black background shows wherever
// the video doesn't fill the screen.
std::shared_ptr<Platform::View> PlayerLayout::Build(Platform::Context& context) {
    auto root = std::make_shared<FrameLayout>(&context);
    root->SetBackgroundColor(0xFF000000);

    auto container = std::make_shared<FrameLayout>(&context);
    container->SetId(Id(PlayerView::VideoContainer));
    root->AddView(container, std::make_shared<FrameLayoutParams>(LayoutParams::MatchParent, LayoutParams::MatchParent));

    root->AddView(BuildUpperControls(context),
                  std::make_shared<FrameLayoutParams>(LayoutParams::MatchParent, LayoutParams::WrapContent, Gravity::Top));
    root->AddView(BuildLowerControls(context), std::make_shared<FrameLayoutParams>(
                                                   LayoutParams::MatchParent, LayoutParams::WrapContent, Gravity::Bottom));

    auto statusParams = std::make_shared<FrameLayoutParams>(LayoutParams::WrapContent, LayoutParams::WrapContent,
                                                            Gravity::Top | Gravity::CenterHorizontal);
    // Layers in a FrameLayout don't push each other aside, so this fixed offset is what moves the
    // status line down from the upper group at the same edge. It has to follow if that group
    // becomes taller.
    statusParams->TopMargin = DpToPx(110);
    root->AddView(BuildStatusLine(context), statusParams);

    auto bannerParams = std::make_shared<FrameLayoutParams>(LayoutParams::WrapContent, LayoutParams::WrapContent,
                                                            Gravity::Center);
    root->AddView(BuildCastingBanner(context), bannerParams);

    auto nextParams = std::make_shared<FrameLayoutParams>(DpToPx(360), LayoutParams::WrapContent,
                                                          Gravity::Bottom | Gravity::Right);
    // The same 32 dp as the side padding of the lower group, so the panel lines up with the right
    // end of its content. The bottom margin lifts the panel above that group.
    nextParams->RightMargin = DpToPx(32);
    nextParams->BottomMargin = DpToPx(150);
    root->AddView(BuildNextPanel(context), nextParams);

    auto thumbParams = std::make_shared<FrameLayoutParams>(LayoutParams::WrapContent, LayoutParams::WrapContent,
                                                           Gravity::Bottom | Gravity::Left);
    // Lifts the thumbnail above the lower group. No left margin is set, so the panel starts at the
    // left edge of the screen.
    thumbParams->BottomMargin = DpToPx(130);
    root->AddView(BuildThumbnailPanel(context), thumbParams);
    return root;
}

}  // namespace Tavro::App
