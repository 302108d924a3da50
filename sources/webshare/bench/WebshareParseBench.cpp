// Reading a search answer of 1,000 files into stream items.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/http/IHttpClient.h"
#include "sources/webshare/WebshareStreamSource.h"
#include "sources/webshare/WebshareXml.h"

namespace {

using namespace Tavro;
using namespace Tavro::Sources::Webshare;

// Never asked: the benchmark only parses.
class NoHttp final : public Core::IHttpClient {
public:
    // Hands back a failed task instead of throwing, so an unexpected request would surface where
    // the task is awaited.
    Core::Task<Core::HttpResponse> SendAsync(Core::HttpRequest, Core::CancellationToken) override {
        return Core::Task<>::FromException<Core::HttpResponse>(std::make_exception_ptr(Core::HttpRequestException("none")));
    }
    Core::Task<Core::HttpStreamingResponse> SendStreamingAsync(Core::HttpRequest, Core::CancellationToken) override {
        return Core::Task<>::FromException<Core::HttpStreamingResponse>(
            std::make_exception_ptr(Core::HttpRequestException("none")));
    }
};

// Stands in for the settings the credentials object needs: each read finds no value, and writes
// and removals complete without keeping anything.
class NoStore final : public Core::ISettingsStore {
public:
    Core::Task<std::optional<std::string>> GetValueAsync(std::string, Core::CancellationToken) override {
        return Core::Task<>::FromResult(std::optional<std::string>());
    }
    Core::Task<> SetValueAsync(std::string, std::string, Core::CancellationToken) override {
        return Core::Task<>::CompletedTask();
    }
    Core::Task<> RemoveValueAsync(std::string, Core::CancellationToken) override { return Core::Task<>::CompletedTask(); }
};

// Builds one well-formed answer with the given number of files, differing only in their running
// number and size. The total of 57000 exceeds the 1,000 files listed, so the reader keeps it as it
// is.
std::string SearchAnswer(int files) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<response><status>OK</status><total>57000</total>";
    for (int i = 0; i < files; ++i) {
        const std::string n = std::to_string(i);
        // The &amp; makes the parser decode an escape in each name, and the accented letters add
        // multi-byte UTF-8. A hex escape runs on through any hex digits that follow it, so take
        // care when changing the letter after one.
        xml += "<file><ident>Ab12Cd" + n + "</ident><name>Some Movie &amp; Friends " + n +
               " (2010) CZ dabing \xC5\xBElu\xC5\xA5ou\xC4\x8Dk\xC3\xBD.mkv</name><type>mkv</type>"
               "<img>https://img.example.test/thumb/" + n + ".jpg</img>"
               "<stripe>https://img.example.test/stripe/" + n + ".jpg</stripe><stripe_count>10</stripe_count>"
               "<size>" + std::to_string(1468006400LL + i) + "</size><queued>0</queued>"
               "<positive_votes>12</positive_votes><negative_votes>1</negative_votes><password>0</password></file>";
    }
    return xml + "<app_version>30</app_version></response>";
}

void ParseSearchAnswerIntoItems(benchmark::State& state) {
    const std::string xml = SearchAnswer(static_cast<int>(state.range(0)));
    // The document, client and source are built before the loop, so the timing covers only parsing
    // and the conversion to items.
    auto client = std::make_shared<WebshareClient>(std::make_shared<NoHttp>(),
                                                   std::make_shared<WebshareCredentials>(std::make_shared<NoStore>()));
    WebshareStreamSource source(client, std::make_shared<NoHttp>());
    for (auto _ : state) {
        const SearchResponse answer = ParseWebshareAnswer<SearchResponse>(xml);
        auto items = source.ToItems(answer);
        // Keeps the compiler from discarding the items as unused, and with them the work being
        // measured.
        benchmark::DoNotOptimize(items.data());
    }
    // Iterations times document size lets the library report throughput in bytes per second next
    // to the time.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(xml.size()));
}
// The argument arrives as state.range(0) and sets the number of files.
BENCHMARK(ParseSearchAnswerIntoItems)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
