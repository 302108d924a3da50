// The provider against the contracts every metadata provider and lookup meets.

#include "FakeTmdb.h"
#include "core/testing/contract/MetadataLookupContract.h"
#include "core/testing/contract/MetadataProviderContract.h"

namespace Tavro::Metadata::Tmdb::Tests {
namespace {

using namespace Core::Testing::Contract;

// Hands the shared contract suites a provider connected to a fake service, together with the ids,
// search texts and language their tests are to use. Each Create builds a fresh fixture, takes its
// provider and stores the fixture itself in KeepAlive, because the local pointer ends with the
// call and the fake has to stay up while the setup is in use. The two instantiations at the end
// bind the factories to the suites by type.
struct TmdbProviderFactory {
    static MetadataProviderContractSetup Create() {
        auto fixture = std::make_shared<ProviderFixture>();
        MetadataProviderContractSetup setup;
        setup.Provider = fixture->Provider;
        setup.Language = std::string("cs-CZ");
        setup.FilmId = "movie:603";
        setup.SeriesId = "ct:tv:1399";
        setup.SeriesSeason = 1;
        setup.KeepAlive = fixture;
        return setup;
    }
};

struct TmdbLookupFactory {
    static MetadataLookupContractSetup Create() {
        auto fixture = std::make_shared<ProviderFixture>();
        MetadataLookupContractSetup setup;
        setup.Lookup = fixture->Provider;
        setup.Language = std::string("cs-CZ");
        setup.FilmId = "movie:603";
        setup.FilmSearchText = "Matrix";
        setup.FilmYear = 1999;
        setup.SeriesId = "ct:tv:1399";
        setup.SeriesSearchText = "Game of Thrones";
        setup.Season = 1;
        setup.Episode = 1;
        // A bare number without a prefix: credits are not titles, so the forms movie: and ct:tv:
        // do not apply.
        setup.CreditId = "6384";
        setup.NoMatchText = "zzzz";
        setup.KeepAlive = fixture;
        return setup;
    }
};

INSTANTIATE_TYPED_TEST_SUITE_P(Tmdb, MetadataProviderContract, ::testing::Types<TmdbProviderFactory>);
INSTANTIATE_TYPED_TEST_SUITE_P(Tmdb, MetadataLookupContract, ::testing::Types<TmdbLookupFactory>);

}  // namespace
}  // namespace Tavro::Metadata::Tmdb::Tests
