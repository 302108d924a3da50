/*
 * Builds small in-memory film catalogues and puts a fragment on screen to show them. A test gives
 * one counting presenter to MovieRows or MovieRow, which wrap it in array adapters; as cards are
 * bound and unbound, the presenter tallies them by title. The fragment reaches the activity
 * through a static factory, so the host must be registered and the factory set before the activity
 * starts.
 */
#pragma once

// Items, presenters and host activities shared by the Leanback tests.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/app/Activity.h"
#include "platform/app/ActivityRegistry.h"
#include "platform/app/Fragment.h"
#include "platform/leanback/ImageCardView.h"
#include "platform/leanback/ListRowPresenter.h"
#include "platform/leanback/ObjectAdapter.h"
#include "platform/leanback/Presenter.h"
#include "platform/leanback/Row.h"
#include "platform/widget/FrameLayout.h"

namespace Tavro::Platform::Tests {

struct Movie : Object {
    explicit Movie(std::string name) : Name(std::move(name)) {}
    std::string Name;
};

struct Episode : Object {
    explicit Episode(int number) : Number(number) {}
    int Number;
};

// Image cards titled by the movie's name; counts every bind and unbind by title.
class CountingCardPresenter : public Presenter {
public:
    std::shared_ptr<ViewHolder> OnCreateViewHolder(ViewGroup* parent) override {
        auto card = std::make_shared<ImageCardView>(parent->GetContext());
        card->SetMainImageDimensions(280, 158);
        ++Created;
        return std::make_shared<ViewHolder>(card);
    }
    void OnBindViewHolder(ViewHolder& holder, const std::shared_ptr<Object>& item) override {
        auto card = std::static_pointer_cast<ImageCardView>(holder.GetView());
        if (auto movie = std::dynamic_pointer_cast<Movie>(item)) {
            card->SetTitleText(movie->Name);
            card->SetContentText("Film");
        } else if (auto episode = std::dynamic_pointer_cast<Episode>(item)) {
            card->SetTitleText("Episode " + std::to_string(episode->Number));
        }
        // The key is read back from the card, so an Episode with number 3 counts under "Episode
        // 3". An item of another type leaves the title alone and counts under whatever the card
        // held.
        ++Binds[card->GetTitleText()];
    }
    void OnUnbindViewHolder(ViewHolder& holder) override {
        auto card = std::static_pointer_cast<ImageCardView>(holder.GetView());
        // Counted before the title is cleared; the other way round, each unbind would land under
        // the empty key.
        ++Unbinds[card->GetTitleText()];
        card->SetTitleText(std::string());
    }
    int Created = 0;
    std::map<std::string, int> Binds;
    std::map<std::string, int> Unbinds;
};

// Prefix "A" with count 3 gives A0, A1 and A2; a count of 0 gives an empty adapter.
inline std::shared_ptr<ArrayObjectAdapter> MovieRow(const std::shared_ptr<Presenter>& presenter, const std::string& prefix, int count) {
    auto adapter = std::make_shared<ArrayObjectAdapter>(presenter);
    for (int i = 0; i < count; ++i) adapter->Add(std::make_shared<Movie>(prefix + std::to_string(i)));
    return adapter;
}

// Rows "A", "B", "C"… each with `cards` movies named <letter><index>, header ids 1, 2, 3…
inline std::shared_ptr<ArrayObjectAdapter> MovieRows(const std::shared_ptr<Presenter>& presenter, int rows, int cards) {
    auto adapter = std::make_shared<ArrayObjectAdapter>(std::make_shared<ListRowPresenter>());
    for (int r = 0; r < rows; ++r) {
        // Yields capital letters only up to r = 25.
        const std::string name(1, static_cast<char>('A' + r));
        adapter->Add(std::make_shared<ListRow>(std::make_shared<HeaderItem>(r + 1, "Row " + name), MovieRow(presenter, name, cards)));
    }
    return adapter;
}

// An activity showing one fragment, made by the static factory (only without saved state).
class FragmentHostActivity : public Activity {
public:
    static constexpr int ContainerId = 0x7E000001;
    // Static because the activity is started by name and takes no constructor argument; it stays
    // set until a test clears it.
    static inline std::function<std::shared_ptr<Fragment>()> MakeFragment;

    void OnCreate(const Bundle* saved) override {
        Activity::OnCreate(saved);
        auto frame = std::make_shared<FrameLayout>(this);
        frame->SetId(ContainerId);
        SetContentView(frame);
        // The frame carrying ContainerId is already the content view here, so the transaction has
        // a container to add to. Shown stays null when this branch is skipped.
        if (!saved && MakeFragment) {
            Shown = MakeFragment();
            GetSupportFragmentManager().BeginTransaction().Add(ContainerId, Shown).Commit();
        }
    }
    std::shared_ptr<Fragment> Shown;
};

inline void RegisterHost() {
    ActivityRegistry::Instance().RegisterActivity<FragmentHostActivity>("FragmentHostActivity");
}

// The title text of a focused image card, or "" when the focus is elsewhere.
inline std::string FocusedCardTitle(View* focused) {
    // A null pointer also fails the cast, so having no focused view gives "".
    if (auto* card = dynamic_cast<ImageCardView*>(focused)) return card->GetTitleText();
    return {};
}

}  // namespace Tavro::Platform::Tests
