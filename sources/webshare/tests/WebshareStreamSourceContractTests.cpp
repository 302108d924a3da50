// The core's stream-source contract, run against the Webshare source over a fake service.

#include "FakeWebshareService.h"
#include "core/testing/InMemorySettingsStore.h"
#include "core/testing/contract/StreamSourceContract.h"
#include "net/curl/CurlHttpClient.h"
#include "sources/webshare/WebshareStreamSource.h"
#include "testing/LocalHttpServer.h"

namespace {

using namespace Tavro::Sources::Webshare;
using Tavro::Core::StreamSourceLogin;
using Tavro::Core::Testing::Contract::StreamSourceContractSetup;

// An HTTP client that keeps the fake service alive until its connections are closed, so the
// server never waits for kept-alive connections when a test ends.
class ServiceBoundHttpClient final : public Tavro::Core::IHttpClient {
public:
    // The untyped pointer spares the class from naming the type it keeps alive; a shared_ptr to
    // void still runs the deleter of the object it was made from.
    explicit ServiceBoundHttpClient(std::shared_ptr<void> service) : m_service(std::move(service)) {}
    Tavro::Core::Task<Tavro::Core::HttpResponse> SendAsync(Tavro::Core::HttpRequest request,
                                                           Tavro::Core::CancellationToken token) override {
        return m_inner->SendAsync(std::move(request), token);
    }
    Tavro::Core::Task<Tavro::Core::HttpStreamingResponse> SendStreamingAsync(Tavro::Core::HttpRequest request,
                                                                             Tavro::Core::CancellationToken token) override {
        return m_inner->SendStreamingAsync(std::move(request), token);
    }

private:
    std::shared_ptr<void> m_service;  // destroyed after the client below
    std::shared_ptr<Tavro::Net::Curl::CurlHttpClient> m_inner = std::make_shared<Tavro::Net::Curl::CurlHttpClient>();
};

// Hands the contract suite a source together with the log-ins and queries that fit the data loaded
// here. Each call builds its own server, accounts and settings store, so no token or request
// carries over from one setup to the next.
struct WebshareSourceFactory {
    static StreamSourceContractSetup Create() {
        struct World {
            // The server is declared first because the service is initialised with it, and so is
            // also destroyed after the service.
            Tavro::Testing::LocalHttpServer server;
            Testing::FakeWebshareService service{server};
        };
        // Once Create returns, only the two HTTP clients below own the world, and the last of them
        // to go takes the server with it.
        auto world = std::make_shared<World>();
        world->service.AddAccount({"contract", "contract-password", "S4lt"});
        // Eight matches at the page size of 3 below give pages of 3, 3 and 2, so the last page is
        // a short one.
        for (int i = 0; i < 8; ++i) {
            world->service.AddFile({"P" + std::to_string(i), "Paged Film part " + std::to_string(i) + ".mkv", 1000 + i});
        }
        world->service.AddFile({"S1", "Secret Film.mkv", 50, std::string("open sesame")});
        world->service.SetSuggestions({"paged film", "paged film sequel"});

        WebshareClientOptions options;
        options.BaseAddress = world->service.BaseAddress();
        options.Retry.FirstDelay = std::chrono::milliseconds(1);
        auto http = std::make_shared<ServiceBoundHttpClient>(world);
        auto credentials = std::make_shared<WebshareCredentials>(std::make_shared<Tavro::Core::InMemorySettingsStore>());
        auto client = std::make_shared<WebshareClient>(http, credentials, options);

        StreamSourceContractSetup setup;
        setup.Source = std::make_shared<WebshareStreamSource>(client, std::make_shared<ServiceBoundHttpClient>(world));
        setup.ValidLogin = StreamSourceLogin{"contract", "contract-password"};
        // The account exists, so it is the password that gets refused, not the name.
        setup.RefusedLogin = StreamSourceLogin{"contract", "not the password"};
        setup.PagedQuery = "paged film";
        setup.PageSize = 3;
        setup.NoMatchQuery = "nothing matches this";
        setup.SuggestQuery = "paged";
        setup.ProtectedQuery = "secret film";
        // Has to stay equal to the password S1 was added with.
        setup.ProtectedPassword = "open sesame";
        return setup;
    }
};

}  // namespace

namespace Tavro::Core::Testing::Contract {
// The macro uses names generated when the suite was registered, so it has to stand in the suite's
// own namespace.
INSTANTIATE_TYPED_TEST_SUITE_P(Webshare, StreamSourceContract, ::testing::Types<WebshareSourceFactory>);
}
