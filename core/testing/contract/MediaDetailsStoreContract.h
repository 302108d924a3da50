/*
 * Checks any media details store through typed gtest cases that are generic over a factory. Each
 * test gets its own fixture, which builds a store, then saves and reads records keyed by source id
 * and file key. The expected behaviour is that a missing record reads as none, a save replaces the
 * whole record, empty ids are refused by name and a cancelled save leaves no record.
 */
#pragma once

// The contract of IMediaDetailsStore. A factory type provides
//   std::shared_ptr<IMediaDetailsStore> Create();
// and is instantiated with
//   INSTANTIATE_TYPED_TEST_SUITE_P(Name, MediaDetailsStoreContract, ::testing::Types<Factory>);

#include <memory>

#include "core/library/IMediaDetailsStore.h"
#include "core/testing/contract/ContractSupport.h"

namespace Tavro::Core::Contract {

inline MediaDetails SampleMediaDetails() {
    MediaDetails details;
    details.Video = VideoTrackDetails{"h264", 1920, 1080, 23.976};
    // The second track has no language and no name, so missing values must survive next to filled
    // ones.
    details.AudioTracks = {MediaTrackEntry{1, "cze", "Czech 5.1", "ac3"}, MediaTrackEntry{2, std::nullopt, std::nullopt, "aac"}};
    // The embedded double quotes catch a store that writes text without escaping them.
    details.SubtitleTracks = {MediaTrackEntry{3, "eng", "English \"forced\"", std::nullopt}};
    return details;
}

template <class Factory>
class MediaDetailsStoreContract : public ::testing::Test {
protected:
    // Must stay declared before store: members are initialised in declaration order, and store
    // calls Create() on it.
    Factory factory;
    std::shared_ptr<IMediaDetailsStore> store = factory.Create();
};

TYPED_TEST_SUITE_P(MediaDetailsStoreContract);

TYPED_TEST_P(MediaDetailsStoreContract, MissingDetailsReadAsNone) {
    EXPECT_EQ(Await(this->store->GetMediaDetailsAsync("ws", "a")), std::nullopt);
}

TYPED_TEST_P(MediaDetailsStoreContract, DetailsReadBackAsSavedAndAreReplaced) {
    auto& store = *this->store;
    const auto details = SampleMediaDetails();
    Await(store.SaveMediaDetailsAsync("ws", "a", details));
    EXPECT_EQ(Await(store.GetMediaDetailsAsync("ws", "a")), details);
    // Keys are case-sensitive, and the same file key under another source is a different record.
    EXPECT_EQ(Await(store.GetMediaDetailsAsync("ws", "A")), std::nullopt);
    EXPECT_EQ(Await(store.GetMediaDetailsAsync("demo", "a")), std::nullopt);

    MediaDetails bare;  // no video part, empty lists stay empty lists
    // Saving over the same key must drop the earlier video and tracks, not merge with them.
    Await(store.SaveMediaDetailsAsync("ws", "a", bare));
    const auto stored = Await(store.GetMediaDetailsAsync("ws", "a"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, bare);

    // Keeps 1920x1080 but drops codec and rate, so a partly filled video part must not read back
    // as none.
    MediaDetails noRate = details;
    noRate.Video->FrameRate.reset();
    noRate.Video->Codec.reset();
    Await(store.SaveMediaDetailsAsync("ws", "b", noRate));
    EXPECT_EQ(Await(store.GetMediaDetailsAsync("ws", "b")), noRate);
}

TYPED_TEST_P(MediaDetailsStoreContract, EmptyIdsAreArgumentErrors) {
    auto& store = *this->store;
    ExpectArgumentError([&] { Await(store.GetMediaDetailsAsync("", "a")); }, "sourceId");
    ExpectArgumentError([&] { Await(store.GetMediaDetailsAsync("ws", "")); }, "fileKey");
    ExpectArgumentError([&] { Await(store.SaveMediaDetailsAsync("", "a", MediaDetails{})); }, "sourceId");
    ExpectArgumentError([&] { Await(store.SaveMediaDetailsAsync("ws", "", MediaDetails{})); }, "fileKey");
}

TYPED_TEST_P(MediaDetailsStoreContract, CancelledSaveStoresNothing) {
    auto& store = *this->store;
    ExpectCanceled([&] { Await(store.SaveMediaDetailsAsync("ws", "a", SampleMediaDetails(), CanceledToken())); });
    // The store started empty, so none here shows that the cancelled save wrote nothing.
    EXPECT_EQ(Await(store.GetMediaDetailsAsync("ws", "a")), std::nullopt);
}

REGISTER_TYPED_TEST_SUITE_P(MediaDetailsStoreContract, MissingDetailsReadAsNone, DetailsReadBackAsSavedAndAreReplaced,
                            EmptyIdsAreArgumentErrors, CancelledSaveStoresNothing);

}  // namespace Tavro::Core::Contract
