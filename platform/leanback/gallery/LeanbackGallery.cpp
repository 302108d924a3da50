/*
 * Provides four demo screens for the leanback widgets, fed from a fixed list of films. Start
 * registers the screens by name and opens the browse screen; its link cards and search orb then
 * open the others through the same names, so the strings in the links and in Register must match.
 * Three screens host a single fragment through DemoHostActivity, and the fourth runs a flow of two
 * guided steps. Films and links travel through the adapters as Object subclasses; presenters turn
 * them into cards, and click listeners tell them apart by dynamic cast.
 */
#include "platform/leanback/gallery/LeanbackGallery.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/app/Activity.h"
#include "platform/app/ActivityManager.h"
#include "platform/app/ActivityRegistry.h"
#include "platform/app/Application.h"
#include "platform/content/Resources.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Drawable.h"
#include "platform/graphics/Paint.h"
#include "platform/leanback/BrowseSupportFragment.h"
#include "platform/leanback/GuidedStepSupportFragment.h"
#include "platform/leanback/ImageCardView.h"
#include "platform/leanback/ListRowPresenter.h"
#include "platform/leanback/SearchSupportFragment.h"
#include "platform/leanback/VerticalGridSupportFragment.h"
#include "platform/widget/FrameLayout.h"
#include "platform/widget/Toast.h"

namespace Tavro::Platform {

namespace {

// The transaction in DemoHostActivity finds its container by this id, so the frame and the
// transaction must use the same value.
constexpr int DemoContainerId = 0x7E0A0001;

// Deriving from Object lets a film sit in an adapter and be recovered with dynamic_pointer_cast in
// presenters and listeners.
struct DemoFilm : Object {
    DemoFilm(std::string title, std::string year, ColorInt colour) : Title(std::move(title)), Year(std::move(year)), Colour(colour) {}
    std::string Title;
    std::string Year;
    ColorInt Colour;
};

// Opens another demo screen.
struct DemoLink : Object {
    // The target is passed to an Intent as it is, so it must be one of the activity names given in
    // Register.
    DemoLink(std::string title, std::string target) : Title(std::move(title)), Target(std::move(target)) {}
    std::string Title;
    std::string Target;
};

// Draws the card image in memory: a diagonal gradient from the film's colour to a dark tone, with
// the first letter of the title in the middle. The size matches the image dimensions set in
// FilmCardPresenter, so change both together.
std::shared_ptr<Drawable> Poster(const DemoFilm& film) {
    auto bitmap = Bitmap::CreateBitmap(280, 158);
    Canvas canvas(*bitmap);
    Paint fill(Paint::AntiAliasFlag);
    fill.SetShader(LinearGradient{0, 0, 280, 158, {film.Colour, 0xFF0B0F14}, {}});
    canvas.DrawRect(0, 0, 280, 158, fill);
    Paint text(Paint::AntiAliasFlag);
    text.SetColor(0xCCFFFFFF);
    text.SetTextSize(64);
    text.SetTypeface(Typeface::DefaultBold());
    text.SetTextAlign(Paint::Align::Center);
    // DrawText takes a baseline, and the ascent is negative, so half the sum of ascent and descent
    // centres the letter on y = 79. With an ascent of −60 and a descent of 16 the baseline is 79 +
    // 22 = 101, and the text spans 41 to 117. The one-byte substring is a whole letter because the
    // titles in Catalogue are ASCII.
    canvas.DrawText(film.Title.substr(0, 1), 140, 79 - (text.Ascent() + text.Descent()) / 2, text);
    return std::make_shared<BitmapDrawable>(bitmap);
}

void ShowToast(Context* context, const std::string& text) {
    // Without a context the message is dropped.
    if (context) Toast::MakeText(context, text, Toast::LengthShort)->Show();
}

class FilmCardPresenter : public Presenter {
public:
    std::shared_ptr<ViewHolder> OnCreateViewHolder(ViewGroup* parent) override {
        auto card = std::make_shared<ImageCardView>(parent ? parent->GetContext() : nullptr);
        card->SetMainImageDimensions(280, 158);
        auto holder = std::make_shared<ViewHolder>(card);
        // MENU on a card: its menu hook (here a toast with the year).
        std::weak_ptr<ViewHolder> weak = holder;
        // The card is owned by the holder and owns this listener, so a strong pointer to the
        // holder would form a cycle. The film is looked up when the key is pressed, because a
        // holder can be bound to another item after the listener was set.
        card->SetOnKeyListener([weak](View& view, int keyCode, const KeyEvent& event) {
            auto self = weak.lock();
            // Returning false passes other keys, and the release of MENU, on to the usual
            // handling, so navigation and clicks keep working.
            if (!self || keyCode != KeyEvent::KeycodeMenu || event.GetAction() != KeyEvent::ActionDown) return false;
            if (auto film = std::dynamic_pointer_cast<DemoFilm>(self->GetBoundItem())) {
                ShowToast(view.GetContext(), film->Title + " (" + film->Year + ")");
            }
            return true;
        });
        return holder;
    }
    void OnBindViewHolder(ViewHolder& holder, const std::shared_ptr<Object>& item) override {
        // The static cast holds because OnCreateViewHolder above puts an ImageCardView into its
        // holders. An item that is not a DemoFilm leaves the card as it was.
        auto card = std::static_pointer_cast<ImageCardView>(holder.GetView());
        if (auto film = std::dynamic_pointer_cast<DemoFilm>(item)) {
            card->SetTitleText(film->Title);
            card->SetContentText(film->Year);
            card->SetMainImage(Poster(*film));
        }
    }
    void OnUnbindViewHolder(ViewHolder& holder) override {
        auto card = std::static_pointer_cast<ImageCardView>(holder.GetView());
        // Lets go of the poster bitmap, so a holder waiting to be reused does not keep it in
        // memory. Binding draws a new one.
        card->SetMainImage(nullptr);
    }
};

class LinkCardPresenter : public Presenter {
public:
    std::shared_ptr<ViewHolder> OnCreateViewHolder(ViewGroup* parent) override {
        auto card = std::make_shared<TextCardView>(parent ? parent->GetContext() : nullptr);
        // Same size as the image on the film cards.
        card->SetCardDimensions(280, 158);
        return std::make_shared<ViewHolder>(card);
    }
    void OnBindViewHolder(ViewHolder& holder, const std::shared_ptr<Object>& item) override {
        if (auto link = std::dynamic_pointer_cast<DemoLink>(item)) {
            std::static_pointer_cast<TextCardView>(holder.GetView())->SetTitleText(link->Title);
            std::static_pointer_cast<TextCardView>(holder.GetView())->SetContentText("Open");
        }
    }
    // Nothing to release: a link card holds just two strings, and the next bind overwrites them.
    void OnUnbindViewHolder(ViewHolder&) override {}
};

const std::vector<DemoFilm>& Catalogue() {
    // Built on the first call and kept until the program ends, so references to it stay valid.
    // Adapters receive copies of the films.
    static const std::vector<DemoFilm> films = {
        {"Amber Tide", "2016", 0xFF3D6E8F},    {"Brass Orchard", "1982", 0xFF8F3D5A}, {"Cinder Vale", "1997", 0xFF3D8F6A},
        {"Dusk Harbour", "2021", 0xFFB08A3A},  {"Ember Quay", "2014", 0xFF5A5A8F},    {"Fennel Road", "1996", 0xFF8F6A3D},
        {"Glass Meridian", "2013", 0xFF2F4F7F}, {"Hollow Pines", "2013", 0xFFAF4F4F}, {"Iron Lantern", "2010", 0xFF4F6F5F},
        {"Juniper Drift", "1975", 0xFF2F6F8F}, {"Kestrel Bay", "2019", 0xFF7F5FAF},   {"Lumen Street", "2012", 0xFF6F4F2F},
        {"Moss Ledger", "2009", 0xFF5F5F5F},   {"Nettle Point", "2022", 0xFF8F7F3F},  {"Opal Signal", "2013", 0xFF3F7F8F},
        {"Pale Rook", "2019", 0xFF4F8F4F},     {"Quartz Hollow", "2013", 0xFFAF3F3F}, {"Rust Meadow", "2015", 0xFF7F6F4F},
    };
    return films;
}

// Makes an adapter with count films starting at first, wrapping around at the end of the
// catalogue. With 18 films, first 11 and count 9 give the films at 11 to 17 and then 0 and 1. The
// films are copied, so the same title in two rows is two separate objects. The modulo relies on
// the catalogue not being empty.
std::shared_ptr<ArrayObjectAdapter> FilmsAdapter(std::size_t first, std::size_t count, const std::shared_ptr<Presenter>& presenter) {
    auto adapter = std::make_shared<ArrayObjectAdapter>(presenter);
    const auto& films = Catalogue();
    for (std::size_t i = 0; i < count; ++i) adapter->Add(std::make_shared<DemoFilm>(films[(first + i) % films.size()]));
    return adapter;
}

void Open(Context* from, const std::string& target) {
    if (from) from->StartActivity(Intent(from, target));
}


// A host for one demo fragment (made only without saved state).
class DemoHostActivity : public Activity {
protected:
    // Called from OnCreate and not from a constructor, so the call reaches the subclass.
    virtual std::shared_ptr<Fragment> MakeFragment() = 0;
    void OnCreate(const Bundle* saved) override {
        Activity::OnCreate(saved);
        auto frame = std::make_shared<FrameLayout>(this);
        frame->SetId(DemoContainerId);
        // The container has to be in the content view before the transaction below looks for its
        // id.
        SetContentView(frame);
        // A recreated activity has saved state and skips this, so a restored fragment is not
        // joined by a second one.
        if (!saved) GetSupportFragmentManager().BeginTransaction().Add(DemoContainerId, MakeFragment()).Commit();
    }
};

// Shows three rows of films and one row of links that lead to the other demos. Each row has its
// own adapter and the cards come from that adapter's presenter, so film and link cards can stand
// on one screen.
class BrowseDemoActivity : public DemoHostActivity {
    std::shared_ptr<Fragment> MakeFragment() override {
        auto films = std::make_shared<FilmCardPresenter>();
        auto rows = std::make_shared<ArrayObjectAdapter>(std::make_shared<ListRowPresenter>());
        rows->Add(std::make_shared<ListRow>(std::make_shared<HeaderItem>(1, "Continue watching"), FilmsAdapter(0, 8, films)));
        // Films 6 to 15; 6 and 7 also appear in the first row, which holds 0 to 7.
        rows->Add(std::make_shared<ListRow>(std::make_shared<HeaderItem>(2, "Science fiction"), FilmsAdapter(6, 10, films)));
        rows->Add(std::make_shared<ListRow>(std::make_shared<HeaderItem>(3, "Recently added"), FilmsAdapter(11, 9, films)));
        auto links = std::make_shared<ArrayObjectAdapter>(std::make_shared<LinkCardPresenter>());
        links->Add(std::make_shared<DemoLink>("All films (grid)", "LeanbackGridDemo"));
        links->Add(std::make_shared<DemoLink>("Search", "LeanbackSearchDemo"));
        links->Add(std::make_shared<DemoLink>("Guided steps", "LeanbackStepsDemo"));
        rows->Add(std::make_shared<ListRow>(std::make_shared<HeaderItem>(4, "More demos"), links));

        auto browse = std::make_shared<BrowseSupportFragment>();
        browse->SetTitle("Tavro");
        browse->SetHeadersState(BrowseSupportFragment::HeadersEnabled);
        browse->SetHeadersTransitionOnBackEnabled(true);
        browse->SetAdapter(rows);
        // The orb opens the same screen as the "Search" link card below it.
        browse->SetOnSearchClickedListener([this](View&) { Open(this, "LeanbackSearchDemo"); });
        browse->SetOnItemViewClickedListener([this](Presenter::ViewHolder*, const std::shared_ptr<Object>& item,
                                                    RowPresenterViewHolder*, const std::shared_ptr<Row>&) {
            // One listener serves all rows, so the type of the item decides: a link opens its
            // target, while a film just shows a toast.
            if (auto link = std::dynamic_pointer_cast<DemoLink>(item)) Open(this, link->Target);
            else if (auto film = std::dynamic_pointer_cast<DemoFilm>(item)) ShowToast(this, "Play " + film->Title);
        });
        return browse;
    }
};

class GridDemoActivity : public DemoHostActivity {
    std::shared_ptr<Fragment> MakeFragment() override {
        auto grid = std::make_shared<VerticalGridSupportFragment>();
        grid->SetTitle("All films");
        // Four columns in place of the default five, so the 18 films fill four lines and leave two
        // on a fifth.
        grid->SetGridPresenter(std::make_shared<VerticalGridPresenter>(4));
        grid->SetAdapter(FilmsAdapter(0, Catalogue().size(), std::make_shared<FilmCardPresenter>()));
        grid->SetOnItemViewClickedListener([this](Presenter::ViewHolder*, const std::shared_ptr<Object>& item,
                                                  RowPresenterViewHolder*, const std::shared_ptr<Row>&) {
            if (auto film = std::dynamic_pointer_cast<DemoFilm>(item)) ShowToast(this, "Play " + film->Title);
        });
        return grid;
    }
};

// Films whose title contains the query (any case), in one row.
class DemoSearchProvider : public SearchSupportFragment::SearchResultProvider {
public:
    // This adapter is made once and Fill changes its contents in place. GetResultsAdapter thus
    // returns the same pointer on each call, and the search fragment keeps its observer registered
    // across queries.
    DemoSearchProvider() : m_rows(std::make_shared<ArrayObjectAdapter>(std::make_shared<ListRowPresenter>())) {}
    std::shared_ptr<ObjectAdapter> GetResultsAdapter() override { return m_rows; }
    bool OnQueryTextChange(const std::string& text) override {
        // Typing filters at once, so a submit of the same text rebuilds the same results; what it
        // adds is the fragment's move of the focus.
        Fill(text);
        return true;
    }
    bool OnQueryTextSubmit(const std::string& query) override {
        Fill(query);
        return true;
    }

private:
    static std::string Lower(std::string text) {
        // The lambda takes unsigned char because tolower is undefined for negative values, which
        // plain char can give for bytes above 127. The text is converted byte by byte, which suits
        // the ASCII titles.
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return text;
    }
    // Rebuilds the results from scratch. The rows are cleared first, so an empty query leaves the
    // screen empty instead of matching each title. The query "HA" finds "Brass Orchard" and "Dusk
    // Harbour", since both sides are lowered and a match may lie inside a word.
    void Fill(const std::string& query) {
        m_rows->Clear();
        if (query.empty()) return;
        auto results = std::make_shared<ArrayObjectAdapter>(m_presenter);
        for (const auto& film : Catalogue()) {
            if (Lower(film.Title).find(Lower(query)) != std::string::npos) results->Add(std::make_shared<DemoFilm>(film));
        }
        // A query without matches still adds a row: its header carries the message and its list of
        // cards is empty.
        const std::string title = results->Size() == 0 ? "No films match \"" + query + "\"" : "Films matching \"" + query + "\"";
        m_rows->Add(std::make_shared<ListRow>(std::make_shared<HeaderItem>(1, title), results));
    }
    // Shared by the result rows of all queries, so a new query does not need a new presenter.
    std::shared_ptr<Presenter> m_presenter = std::make_shared<FilmCardPresenter>();
    std::shared_ptr<ArrayObjectAdapter> m_rows;
};

class SearchDemoActivity : public DemoHostActivity {
    std::shared_ptr<Fragment> MakeFragment() override {
        auto search = std::make_shared<SearchSupportFragment>();
        // The search screen shows its title as the hint of the text field.
        search->SetTitle("Search films");
        // Passing a shared pointer picks the owning overload, so the fragment keeps the provider
        // alive.
        search->SetSearchResultProvider(std::make_shared<DemoSearchProvider>());
        search->SetOnItemViewClickedListener([this](Presenter::ViewHolder*, const std::shared_ptr<Object>& item,
                                                    RowPresenterViewHolder*, const std::shared_ptr<Row>&) {
            if (auto film = std::dynamic_pointer_cast<DemoFilm>(item)) ShowToast(this, "Play " + film->Title);
        });
        return search;
    }
};

// Builds one guided action. An empty description is not set at all, and the options callback runs
// last, so it can add to or override what was set before it.
std::shared_ptr<GuidedAction> DemoAction(std::int64_t id, const std::string& title, const std::string& description,
                                         const std::function<void(GuidedAction::Builder&)>& options = {}) {
    GuidedAction::Builder builder(nullptr);
    builder.Id(id).Title(title);
    if (!description.empty()) builder.Description(description);
    if (options) options(builder);
    return builder.Build();
}

// The second step of the flow, a small form whose fields are actions with an editable description.
// What is typed lives in the edit description of each action, and OnGuidedActionClicked reads the
// name from there when the user finishes.
class ProfileStep : public GuidedStepSupportFragment {
public:
    GuidanceStylist::Guidance OnCreateGuidance(const Bundle*) override {
        return {"Your profile", "Type a name and an e-mail address, then finish.", "Set-up · step 2 of 2", nullptr};
    }
    void OnCreateActions(std::vector<std::shared_ptr<GuidedAction>>& actions, const Bundle*) override {
        // The description shows a hint until a value is typed; editing starts from the empty value.
        actions.push_back(DemoAction(1, "Name", "Enter a name", [](auto& b) {
            b.DescriptionEditable(true).DescriptionEditInputType(0x80001).EditDescription("");
        }));
        actions.push_back(DemoAction(2, "E-mail", "Enter an address", [](auto& b) {
            b.DescriptionEditable(true).DescriptionEditInputType(0x21).EditDescription("");
        }));
        actions.push_back(DemoAction(3, "Password", "", [](auto& b) {
            b.DescriptionEditable(true).DescriptionEditInputType(0x81).EditDescription("");
        }));
    }
    void OnCreateButtonActions(std::vector<std::shared_ptr<GuidedAction>>& actions, const Bundle*) override {
        // These two ids are what OnGuidedActionClicked compares against, so the titles can change
        // freely.
        actions.push_back(DemoAction(GuidedAction::ActionIdFinish, "Finish", ""));
        actions.push_back(DemoAction(GuidedAction::ActionIdCancel, "Back", ""));
    }
    std::int64_t OnGuidedActionEditedAndProceed(std::shared_ptr<GuidedAction> action) override {
        const std::string value = action->GetEditDescription().value_or("");
        // An empty value leaves the description alone, so an untouched field goes on showing its
        // hint.
        if (!value.empty()) {
            action->SetDescription(value);
            // Changing the action does not redraw it by itself; its position is reported so that
            // the list shows the new description.
            NotifyActionChanged(FindActionPositionById(action->GetId()));
        }
        // Moves the focus on to the next action in the list.
        return GuidedAction::ActionIdNext;
    }
    void OnGuidedActionClicked(std::shared_ptr<GuidedAction> action) override {
        auto activity = GetActivity();
        // A fragment that is not attached has no activity, and both branches below need one.
        if (!activity) return;
        if (action->GetId() == GuidedAction::ActionIdFinish) {
            // Depends on OnCreateActions having made the name action with id 1. If nothing was
            // typed, the name in the toast is empty.
            auto name = FindActionById(1)->GetEditDescription().value_or("");
            ShowToast(activity.get(), "Saved profile " + name);
            activity->Finish();
        } else if (action->GetId() == GuidedAction::ActionIdCancel) {
            // Goes back to PlaybackStep, which added this step on top of itself; the activity
            // stays open.
            activity->GetSupportFragmentManager().PopBackStack();
        }
    }
};

// The first step of the flow, showing the kinds of action a step can hold: a checkbox, a pair of
// exclusive choices, a choice with sub-actions, a disabled entry and one that leads on.
class PlaybackStep : public GuidedStepSupportFragment {
public:
    GuidanceStylist::Guidance OnCreateGuidance(const Bundle*) override {
        return {"Playback", "Pick the picture quality and whether subtitles start on.", "Set-up · step 1 of 2", nullptr};
    }
    void OnCreateActions(std::vector<std::shared_ptr<GuidedAction>>& actions, const Bundle*) override {
        actions.push_back(DemoAction(1, "Subtitles", "Shown when a film starts", [](auto& b) {
            // The checkbox set id lets this action be switched on and off without affecting
            // others.
            b.CheckSetId(GuidedAction::CheckboxCheckSetId).Checked(true);
        }));
        // Actions with the same check set id act as radio buttons, so choosing one of these two
        // unchecks the other. The number itself just has to differ from that of other groups.
        actions.push_back(DemoAction(2, "Standard quality", "Uses less data", [](auto& b) { b.CheckSetId(7); }));
        actions.push_back(DemoAction(3, "High quality", "Best picture", [](auto& b) { b.CheckSetId(7).Checked(true); }));
        actions.push_back(DemoAction(4, "Audio language", "English", [](auto& b) {
            // The languages form their own group, 8, so a choice here leaves the quality in group
            // 7 alone. Their ids differ from those of the outer actions, which are looked up by
            // id.
            b.SubActions({DemoAction(41, "English", "", [](auto& s) { s.CheckSetId(8).Checked(true); }),
                          DemoAction(42, "Czech", "", [](auto& s) { s.CheckSetId(8); }),
                          DemoAction(43, "German", "", [](auto& s) { s.CheckSetId(8); })});
        }));
        actions.push_back(DemoAction(5, "Hardware decoding", "Not available here", [](auto& b) { b.Enabled(false); }));
        actions.push_back(DemoAction(6, "Continue", "", [](auto& b) { b.HasNext(true); }));
    }
    bool OnSubGuidedActionClicked(std::shared_ptr<GuidedAction> action) override {
        // Shows the choice on the parent action: picking "Czech" changes the description of "Audio
        // language" from "English" to "Czech".
        if (auto audio = FindActionById(4)) {
            audio->SetDescription(action->GetTitle());
            NotifyActionChanged(FindActionPositionById(4));
        }
        // True closes the list of sub-actions after the choice.
        return true;
    }
    void OnGuidedActionClicked(std::shared_ptr<GuidedAction> action) override {
        // The id of "Continue". Clicks on the other actions need no code here, as the step handles
        // their checked state itself.
        if (action->GetId() == 6) {
            // Adding the step instead of replacing the activity keeps this one on the back stack,
            // which is where "Back" in ProfileStep returns to.
            if (auto* manager = GetParentFragmentManager()) Add(*manager, std::make_shared<ProfileStep>());
        }
    }
};

// Derives from Activity directly because AddAsRoot places the first step in the activity's content
// area, with no container frame to set up.
class StepsDemoActivity : public Activity {
    void OnCreate(const Bundle* saved) override {
        Activity::OnCreate(saved);
        if (!saved) GuidedStepSupportFragment::AddAsRoot(*this, std::make_shared<PlaybackStep>(), Resources::IdContent);
    }
};

}  // namespace

// Makes the screens known by name. Start calls this each time, so registering the same names again
// has to remain acceptable.
void LeanbackGallery::Register() {
    auto& registry = ActivityRegistry::Instance();
    registry.RegisterActivity<BrowseDemoActivity>("LeanbackBrowseDemo");
    registry.RegisterActivity<GridDemoActivity>("LeanbackGridDemo");
    registry.RegisterActivity<SearchDemoActivity>("LeanbackSearchDemo");
    registry.RegisterActivity<StepsDemoActivity>("LeanbackStepsDemo");
    // The steps are registered too, so that they can be made again from their names.
    registry.RegisterFragment<PlaybackStep>("LeanbackDemoPlaybackStep");
    registry.RegisterFragment<ProfileStep>("LeanbackDemoProfileStep");
}

void LeanbackGallery::Start(Context* from) {
    // Comes first because the browse screen is started by name below.
    Register();
    auto& platform = Platform::Current();
    // Without a calling context the application serves as one, so the gallery can be started from
    // outside an activity.
    Context* context = from ? from : static_cast<Context*>(platform.GetApplication());
    platform.Activities().StartActivity(context, Intent(context, "LeanbackBrowseDemo"));
}

}  // namespace Tavro::Platform
