// A small program showing the platform layer at work: a focusable grid of text and image cards
// moved over with the arrow keys, a dialog and a toast. Enter clicks, Escape goes back, M opens
// the menu dialog. Built, not installed.

#include <QApplication>

#include <cstring>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/PlatformApplication.h"
#include "platform/app/Activity.h"
#include "platform/app/ActivityManager.h"
#include "platform/app/ActivityRegistry.h"
#include "platform/app/Application.h"
#include "platform/app/Window.h"
#include "platform/graphics/Bitmap.h"
#include "platform/leanback/gallery/LeanbackGallery.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/DisplayMetrics.h"
#include "platform/graphics/Drawable.h"
#include "platform/os/Handler.h"
#include "platform/view/Gravity.h"
#include "platform/widget/AlertDialog.h"
#include "platform/widget/Button.h"
#include "platform/widget/LinearLayout.h"
#include "platform/widget/ImageView.h"
#include "platform/widget/TextView.h"
#include "platform/widget/Toast.h"

namespace {

using namespace Tavro::Platform;

// Draws a 280 by 158 card picture: a vertical gradient from top to bottom with one large letter in
// the middle.
std::shared_ptr<Bitmap> Poster(ColorInt top, ColorInt bottom, const std::string& letter) {
    auto bitmap = Bitmap::CreateBitmap(280, 158);
    Canvas canvas(*bitmap);
    Paint fill(Paint::AntiAliasFlag);
    // Both ends of the gradient have x 0, so the colour changes with y alone, from top at 0 to
    // bottom at 158.
    fill.SetShader(LinearGradient{0, 0, 0, 158, {top, bottom}, {}});
    canvas.DrawRect(0, 0, 280, 158, fill);
    Paint text(Paint::AntiAliasFlag);
    text.SetColor(0xDDFFFFFF);
    text.SetTextSize(72);
    text.SetTypeface(Typeface::DefaultBold());
    text.SetTextAlign(Paint::Align::Center);
    // DrawText takes a baseline, not a centre, so the baseline is shifted by half the sum of
    // ascent (negative) and descent. With an ascent of -70 and a descent of 18 it lands at 79 + 26
    // = 105, and the letter's box runs from 35 to 123, centred on 79.
    canvas.DrawText(letter, 140, 79 - (text.Ascent() + text.Descent()) / 2, text);
    return bitmap;
}

// Builds a fresh state list for each call, so no two cards share a background whose state follows
// the focus.
std::shared_ptr<Drawable> CardBackground() {
    auto normal = std::make_shared<GradientDrawable>();
    normal->SetColor(0xFF1E272C);
    normal->SetCornerRadius(static_cast<float>(DpToPx(6)));
    auto focused = std::make_shared<GradientDrawable>();
    focused->SetColor(0xFF37474F);
    focused->SetCornerRadius(static_cast<float>(DpToPx(6)));
    // The outline is at least 2 pixels wide, so it stays visible on a low density where 2 dp would
    // round to less.
    focused->SetStroke(std::max(2, DpToPx(2)), 0xFFF2B33D);
    auto states = std::make_shared<StateListDrawable>();
    // The focused look is added ahead of the entry without flags, which sets no condition and
    // serves as the fallback.
    states->AddState({StateListDrawable::StateFlag::Focused}, focused);
    states->AddState({}, normal);
    return states;
}

// The gallery's one screen. Its view tree is built in code, and the cards, the buttons and the
// menu key share ShowMenu, which remembers the last choice in m_choice.
class GalleryActivity : public Activity {
public:
    // Builds the tree from the top down and attaches it with SetContentView at the end. The saved
    // state is ignored, so a new instance starts with no menu choice.
    void OnCreate(const Bundle*) override {
        auto page = std::make_shared<LinearLayout>(this, LinearLayout::Vertical);
        page->SetPadding(DpToPx(48), DpToPx(27), DpToPx(48), DpToPx(27));

        auto title = std::make_shared<TextView>(this);
        title->SetText("Platform gallery");
        title->SetTextSize(28);
        title->SetTypeface(Typeface::DefaultBold());
        page->AddView(title);

        auto hint = std::make_shared<TextView>(this);
        hint->SetText("Arrows move the focus · Enter clicks · M opens a dialog · TV screens opens rows, a grid, search and a guided flow · Escape leaves");
        hint->SetTextSize(14);
        hint->SetTextColor(0xFFB0BEC5);
        auto hintParams = std::make_shared<LinearLayoutParams>(LayoutParams::MatchParent, LayoutParams::WrapContent);
        hintParams->BottomMargin = DpToPx(16);
        page->AddView(hint, hintParams);

        // Colours and names are matched by position and both need an entry for each of the 2 by 4
        // cards. A larger grid needs both lists extended, or the index below runs past their ends.
        const std::vector<std::pair<ColorInt, ColorInt>> colours{
            {0xFF1565C0, 0xFF0D47A1}, {0xFFC62828, 0xFF8E0000}, {0xFF2E7D32, 0xFF1B5E20}, {0xFF6A1B9A, 0xFF38006B},
            {0xFFEF6C00, 0xFFB53D00}, {0xFF00838F, 0xFF005662}, {0xFF4E342E, 0xFF260E04}, {0xFF37474F, 0xFF102027}};
        const char* names[] = {"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot", "Golf", "Hotel"};
        for (int r = 0; r < 2; ++r) {
            auto row = std::make_shared<LinearLayout>(this, LinearLayout::Horizontal);
            for (int c = 0; c < 4; ++c) {
                // Counts across the rows: row 1, column 2 gives 1 * 4 + 2 = 6, which is "Golf".
                const int index = r * 4 + c;
                auto card = std::make_shared<LinearLayout>(this, LinearLayout::Vertical);
                // The card itself is the focus stop, so the arrow keys move from card to card and
                // not into the picture or label.
                card->SetFocusable(true);
                card->SetDescendantFocusability(ViewGroupFocus());
                card->SetBackground(CardBackground());
                card->SetPadding(DpToPx(6), DpToPx(6), DpToPx(6), DpToPx(6));
                auto image = std::make_shared<ImageView>(this);
                image->SetImageBitmap(Poster(colours[index].first, colours[index].second, std::string(1, names[index][0])));
                // The picture's proportions (280 by 158) differ slightly from the 180 by 101 dp
                // view, so it is cropped to fill the view instead of leaving a thin gap.
                image->SetScaleType(ImageView::ScaleType::CenterCrop);
                card->AddView(image, std::make_shared<LinearLayoutParams>(DpToPx(180), DpToPx(101)));
                auto label = std::make_shared<TextView>(this);
                label->SetText(names[index]);
                // One line with an ellipsis in a fixed width keeps the cards equally tall and
                // wide, however long a name is.
                label->SetTextSize(16);
                label->SetMaxLines(1);
                label->SetEllipsize(TruncateAt::End);
                label->SetPadding(DpToPx(4), DpToPx(6), DpToPx(4), DpToPx(2));
                card->AddView(label, std::make_shared<LinearLayoutParams>(DpToPx(180), LayoutParams::WrapContent));
                // The listeners run long after this loop has ended, so they hold their own copy of
                // the name.
                const std::string name = names[index];
                card->SetOnClickListener([this, name](View&) {
                    Toast::MakeText(this, "Clicked " + name, Toast::LengthShort)->Show();
                });
                card->SetOnLongClickListener([this, name](View&) {
                    ShowMenu(name);
                    // True reports the long press as handled.
                    return true;
                });
                // The margin sits on the right and below, so it spaces the cards within a row and
                // the rows from each other.
                auto params = std::make_shared<LinearLayoutParams>(LayoutParams::WrapContent, LayoutParams::WrapContent);
                params->SetMargins(0, 0, DpToPx(16), DpToPx(16));
                row->AddView(card, params);
            }
            page->AddView(row);
        }

        auto buttons = std::make_shared<LinearLayout>(this, LinearLayout::Horizontal);
        auto dialogButton = std::make_shared<Button>(this);
        dialogButton->SetText("Show dialog");
        dialogButton->SetOnClickListener([this](View&) { ShowMenu("the gallery"); });
        auto toastButton = std::make_shared<Button>(this);
        toastButton->SetText("Show toast");
        toastButton->SetOnClickListener([this](View&) {
            Toast::MakeText(this, "A long toast stays three and a half seconds", Toast::LengthLong)->Show();
        });
        auto buttonParams = std::make_shared<LinearLayoutParams>(LayoutParams::WrapContent, LayoutParams::WrapContent);
        buttonParams->RightMargin = DpToPx(16);
        buttons->AddView(dialogButton, buttonParams);
        buttons->AddView(toastButton, buttonParams);
        auto screensButton = std::make_shared<Button>(this);
        screensButton->SetText("TV screens");
        screensButton->SetOnClickListener([this](View&) { LeanbackGallery::Start(this); });
        buttons->AddView(screensButton, std::make_shared<LinearLayoutParams>(LayoutParams::WrapContent, LayoutParams::WrapContent));
        page->AddView(buttons);
        SetContentView(page);
    }

    // The menu key opens the dialog on release and is consumed. Other keys go to the base class,
    // which must still see them for its own handling.
    bool OnKeyUp(int keyCode, const KeyEvent& event) override {
        if (keyCode == KeyEvent::KeycodeMenu) {
            ShowMenu("the gallery");
            return true;
        }
        return Activity::OnKeyUp(keyCode, event);
    }

    // Public because main also calls it for the screenshot run. The text in about appears in the
    // title and nowhere else.
    void ShowMenu(const std::string& about) {
        // The theme id has the same value as Resources::ThemeMaterialDialogAlert. The list
        // callback stores a choice as soon as it is made, so Cancel doesn't undo it and the next
        // dialog opens with it selected.
        AlertDialog::Builder(*this, 0x01030226)
            .SetTitle("Options for " + about)
            .SetSingleChoiceItems({"Play", "Show details", "Remove"}, m_choice,
                                  [this](DialogInterface&, int which) { m_choice = which; })
            .SetPositiveButton("OK",
                               [this](DialogInterface&, int) {
                                   // Must list the same texts in the same order as the items
                                   // above, because m_choice is an index into both. With m_choice
                                   // at 1 the toast reads "Chose Show details".
                                   const char* labels[] = {"Play", "Show details", "Remove"};
                                   Toast::MakeText(this, std::string("Chose ") + (m_choice >= 0 ? labels[m_choice] : "nothing"),
                                                   Toast::LengthShort)
                                       ->Show();
                               })
            .SetNegativeButton("Cancel")
            .Show();
    }

private:
    static int ViewGroupFocus() { return 0x60000; }  // the card takes the focus, not its parts
    // Index of the last item chosen in the menu, or -1 while nothing has been chosen.
    int m_choice = -1;
};

}  // namespace

int main(int argc, char** argv) {
    PlatformApplication qt(argc, argv);
    auto options = PlatformOptions::FromArguments(argc, argv);
    std::string screenshot;
    for (int i = 1; i < argc; ++i) {
        // 13 is the length of "--screenshot=", so the rest of the argument is the path. When the
        // option is repeated the last one counts, and an empty path means a normal run.
        if (std::strncmp(argv[i], "--screenshot=", 13) == 0) screenshot = argv[i] + 13;
    }
    Platform platform(options);
    // Registration comes before StartActivity, since the Intent finds the activity by this very
    // name.
    ActivityRegistry::Instance().RegisterActivity<GalleryActivity>("GalleryActivity");
    LeanbackGallery::Register();
    platform.SetApplication(std::make_shared<Application>());
    platform.Activities().StartActivity(platform.GetApplication(), Intent(nullptr, "GalleryActivity"));
    if (!screenshot.empty()) {
        // Renders once (opening the dialog) and saves the window, for a look without a display.
        Handler handler;
        // Both callbacks capture platform and screenshot by reference, which works because these
        // live in main until Exec returns.
        handler.PostDelayed(
            [&] {
                if (auto top = platform.Activities().Top()) {
                    platform.DispatchKeyEvent(KeyEvent(KeyEvent::ActionDown, KeyEvent::KeycodeDpadRight));
                    platform.DispatchKeyEvent(KeyEvent(KeyEvent::ActionUp, KeyEvent::KeycodeDpadRight));
                    // The cast is unchecked and relies on GalleryActivity being the top activity
                    // at this moment.
                    static_cast<GalleryActivity*>(top.get())->ShowMenu("Bravo");
                    Toast::MakeText(top.get(), "Clicked Bravo", Toast::LengthShort)->Show();
                }
            },
            std::chrono::milliseconds(200));
        // Runs 400 ms after the first callback, which leaves the event loop time to lay out and
        // draw the dialog and toast before the window is grabbed. Quit then ends Exec.
        handler.PostDelayed(
            [&] {
                if (platform.GetWindow()) platform.GetWindow()->Grab()->SavePng(screenshot);
                platform.Quit();
            },
            std::chrono::milliseconds(600));
    }
    return platform.Exec();
}
