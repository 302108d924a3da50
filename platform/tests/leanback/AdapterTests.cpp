/*
 * Exercises the list model under the leanback screens without any view: an adapter is edited and
 * the notifications it sends are compared, in order, with the exact ranges expected. The same
 * adapters then serve to check argument errors, observer lifetime and the rows that carry them.
 * Presenter selection is tested apart, from an item's type to the presenter returned. Views patch
 * themselves from these ranges, so a wrong range here would show up there as wrong cards.
 */
#include <gtest/gtest.h>

#include "core/Errors.h"
#include "platform/leanback/ListRowPresenter.h"
#include "platform/leanback/ObjectAdapter.h"
#include "platform/leanback/Presenter.h"
#include "platform/leanback/Row.h"
#include "platform/tests/leanback/LeanbackTestSupport.h"

namespace Tavro::Platform::Tests {
namespace {

// Records every notification as text.
class RecordingObserver : public ObjectAdapter::DataObserver {
public:
    void OnChanged() override { Events.push_back("changed"); }
    void OnItemRangeChanged(int start, int count) override { Events.push_back("changed " + Range(start, count)); }
    void OnItemRangeInserted(int start, int count) override { Events.push_back("inserted " + Range(start, count)); }
    void OnItemRangeRemoved(int start, int count) override { Events.push_back("removed " + Range(start, count)); }
    void OnItemMoved(int from, int to) override { Events.push_back("moved " + Range(from, to)); }
    std::vector<std::string> Events;

private:
    // A move uses the same "a,b" form, but there the second number is the target position and not
    // a count.
    static std::string Range(int a, int b) { return std::to_string(a) + "," + std::to_string(b); }
};

std::vector<std::string> Names(const ArrayObjectAdapter& adapter) {
    std::vector<std::string> names;
    // The cast is unchecked, so this helper may be used only on adapters that hold nothing but
    // Movie items.
    for (const auto& item : adapter.Items()) names.push_back(std::static_pointer_cast<Movie>(item)->Name);
    return names;
}

// The list goes c,a,b, then c,a2,b after the replacement, a2,b,c after the move, a2,c after the
// removal, a2,x,y,c after AddAll and a2,x after RemoveItems. Each range is given in the positions
// valid at the time of its edit.
TEST(ArrayObjectAdapterTest, EditsAnnounceTheirRanges) {
    auto adapter = std::make_shared<ArrayObjectAdapter>();
    auto observer = std::make_shared<RecordingObserver>();
    adapter->RegisterObserver(observer);
    auto a = std::make_shared<Movie>("a");
    auto b = std::make_shared<Movie>("b");
    auto c = std::make_shared<Movie>("c");
    adapter->Add(a);
    adapter->Add(b);
    adapter->Add(0, c);
    EXPECT_EQ(Names(*adapter), (std::vector<std::string>{"c", "a", "b"}));
    adapter->Replace(1, std::make_shared<Movie>("a2"));
    adapter->Move(0, 2);
    EXPECT_TRUE(adapter->Remove(b));
    // An item that is no longer there gives false and no notification, so the expected list holds
    // one removal for b.
    EXPECT_FALSE(adapter->Remove(b));
    adapter->AddAll(1, {std::make_shared<Movie>("x"), std::make_shared<Movie>("y")});
    // The count is cut to what exists: from position 2 of four items only two can go, and the
    // event reports 2, not 10.
    EXPECT_EQ(adapter->RemoveItems(2, 10), 2);
    adapter->NotifyArrayItemRangeChanged(0, 1);
    adapter->Clear();
    // Clearing an empty adapter stays silent; the last expected event belongs to the first Clear.
    adapter->Clear();
    const std::vector<std::string> expected{"inserted 0,1", "inserted 1,1", "inserted 0,1", "changed 1,1", "moved 0,2",
                                            "removed 1,1", "inserted 1,2", "removed 2,2", "changed 0,1", "removed 0,2"};
    EXPECT_EQ(observer->Events, expected);
    EXPECT_EQ(adapter->Size(), 0);
}

TEST(ArrayObjectAdapterTest, ReadsAndIndexes) {
    auto adapter = std::make_shared<ArrayObjectAdapter>();
    auto a = std::make_shared<Movie>("a");
    adapter->Add(a);
    adapter->Add(std::make_shared<Movie>("b"));
    EXPECT_EQ(adapter->Size(), 2);
    EXPECT_EQ(adapter->Get(0), a);
    EXPECT_EQ(adapter->IndexOf(a), 0);
    // Items are found by identity, so another Movie with the same name is not a match. A null
    // pointer gives -1 too and raises no error.
    EXPECT_EQ(adapter->IndexOf(std::make_shared<Movie>("a")), -1);
    EXPECT_EQ(adapter->IndexOf(std::shared_ptr<Object>()), -1);
}

// The adapter holds one item throughout, so position 1 is already out of range. Each case must
// throw an error that carries the name of the offending parameter, which callers can tell apart by
// ParamName.
TEST(ArrayObjectAdapterTest, BadArgumentsNameTheirParameter) {
    auto adapter = std::make_shared<ArrayObjectAdapter>();
    adapter->Add(std::make_shared<Movie>("a"));
    struct Case {
        const char* param;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"item", [&] { adapter->Add(nullptr); }},
        {"index", [&] { adapter->Add(2, std::make_shared<Movie>("z")); }},
        {"position", [&] { (void)adapter->Get(1); }},
        {"position", [&] { (void)adapter->Get(-1); }},
        {"position", [&] { adapter->Replace(1, std::make_shared<Movie>("z")); }},
        {"item", [&] { adapter->Replace(0, nullptr); }},
        {"position", [&] { adapter->RemoveItems(5, 1); }},
        {"toPosition", [&] { adapter->Move(0, 3); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.param);
        try {
            c.call();
            // Reached only if the call returned normally; without it a missing check would pass
            // unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const Core::ArgumentException& error) {
            EXPECT_EQ(error.ParamName(), c.param);
        }
    }
    // None of the rejected calls may have changed the list before throwing.
    EXPECT_EQ(adapter->Size(), 1);
}

TEST(ArrayObjectAdapterTest, ObserversAreHeldWeakly) {
    auto adapter = std::make_shared<ArrayObjectAdapter>();
    {
        auto observer = std::make_shared<RecordingObserver>();
        adapter->RegisterObserver(observer);
        // The adapter keeps no owning reference, so leaving this block destroys the observer and
        // HasObserver turns false without an unregister call. Whoever registers an observer must
        // therefore keep it alive.
        EXPECT_TRUE(adapter->HasObserver());
    }
    EXPECT_FALSE(adapter->HasObserver());
    adapter->Add(std::make_shared<Movie>("a"));  // no dangling observer is called
    auto observer = std::make_shared<RecordingObserver>();
    adapter->RegisterObserver(observer);
    // Removal goes by raw address while the observer is still alive, so the empty event list below
    // proves the unregistering and not an expired pointer.
    adapter->UnregisterObserver(observer.get());
    adapter->Add(std::make_shared<Movie>("b"));
    EXPECT_TRUE(observer->Events.empty());
}

TEST(PresenterSelectorTest, ClassSelectorMatchesTheExactType) {
    struct SpecialMovie : Movie {
        SpecialMovie() : Movie("special") {}
    };
    auto movies = std::make_shared<CountingCardPresenter>();
    auto episodes = std::make_shared<CountingCardPresenter>();
    ClassPresenterSelector selector;
    selector.AddClassPresenter<Movie>(movies).AddClassPresenter<Episode>(episodes);
    EXPECT_EQ(selector.GetPresenter(std::make_shared<Movie>("m")), movies);
    EXPECT_EQ(selector.GetPresenter(std::make_shared<Episode>(1)), episodes);
    // A subclass does not inherit the presenter of its base: SpecialMovie is a Movie, yet it gets
    // null until a fallback is set.
    EXPECT_EQ(selector.GetPresenter(std::make_shared<SpecialMovie>()), nullptr);
    auto fallback = std::make_shared<CountingCardPresenter>();
    selector.SetFallbackPresenter(fallback);
    EXPECT_EQ(selector.GetPresenter(std::make_shared<SpecialMovie>()), fallback);
    // The fallback counts as one of the selector's presenters: two by class plus this one.
    EXPECT_EQ(selector.GetPresenters().size(), 3u);
}

TEST(RowTest, HeaderIdsAndAdapters) {
    auto adapter = std::make_shared<ArrayObjectAdapter>();
    // Ids come back unchanged whatever their sign, and the last one does not fit in 32 bits, so a
    // narrowing anywhere on the way would show.
    const std::int64_t ids[] = {1, 17, -2, -1, 5'000'000'000LL};
    for (const auto id : ids) {
        ListRow row(std::make_shared<HeaderItem>(id, "Row"), adapter);
        EXPECT_EQ(row.GetHeaderItem()->GetId(), id);
        EXPECT_EQ(row.GetId(), id);
        EXPECT_EQ(row.GetAdapter(), adapter);
    }
    ListRow bare(adapter);
    EXPECT_EQ(bare.GetHeaderItem(), nullptr);
    // A row without a header has no id of its own and answers with NoId instead of failing.
    EXPECT_EQ(bare.GetId(), HeaderItem::NoId);
    try {
        // The adapter is required even when a header is given, and the constructor is what throws,
        // so no half-built row exists.
        ListRow broken(std::make_shared<HeaderItem>(1, "x"), nullptr);
        ADD_FAILURE();
    } catch (const Core::ArgumentNullException& error) {
        EXPECT_EQ(error.ParamName(), "adapter");
    }
}

}  // namespace
}  // namespace Tavro::Platform::Tests
