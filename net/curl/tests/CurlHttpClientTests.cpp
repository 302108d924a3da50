/*
 * Runs CurlHttpClient over real sockets against a scripted HTTP server in the same process. A
 * typical test registers an answer for a method and path, sends a request, takes the result
 * through a bounded wait and compares it with the script and with what the server recorded. Routes
 * must be registered before the request that needs them goes out. Buffered sends bring the whole
 * body with the response; streaming sends complete at the headers, and the body is then read piece
 * by piece until an empty optional. Failures surface when the result is taken or from a later body
 * read, and the exception type separates bad arguments, transport errors and cancellation.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <ostream>
#include <thread>

#include "core/Errors.h"
#include "net/curl/CurlHttpClient.h"
#include "testing/Gzip.h"
#include "testing/LocalHttpServer.h"

namespace {

using namespace Tavro::Core;
using Tavro::Net::Curl::CurlHttpClient;
using Tavro::Net::Curl::CurlHttpClientOptions;
using Tavro::Testing::BodyWriter;
using Tavro::Testing::LocalHttpServer;
using Tavro::Testing::RecordedRequest;
using Tavro::Testing::ScriptedResponse;

// Kept below the 30 and 60 second stalls scripted in the tests, so a client that fails to abort is
// caught here and cannot pass by waiting until the server wakes up.
constexpr auto Hang = std::chrono::seconds(20);  // bound on waits that should end far sooner

// Result() throws the task's own failure or cancellation. A hang throws a plain std::runtime_error
// instead, which does not satisfy the tests that expect an HttpRequestException or
// OperationCanceledException.
template <class T>
T Await(const Task<T>& task) {
    if (!task.State()->WaitCompleted(Hang)) throw std::runtime_error("The task did not complete.");
    return task.Result();
}

// GoogleTest builds a new fixture for each test, so routes, recorded requests and kept-alive
// connections do not carry over from one test to the next.
class CurlHttpClientTest : public ::testing::Test {
protected:
    // Static, so that tests can derive the options of further clients from it. The 10 seconds stay
    // below Hang, so a silent server shows up as the client's own time-out before Await gives up.
    static CurlHttpClientOptions ShortTimeouts() {
        CurlHttpClientOptions options;
        options.UserAgent = "TavroTest/1";
        options.Timeout = std::chrono::seconds(10);
        return options;
    }

    // The server is declared first so that it outlives the client's kept-alive connections.
    LocalHttpServer server;
    CurlHttpClient client{ShortTimeouts()};
};

TEST_F(CurlHttpClientTest, GetReturnsStatusHeadersBodyAndAddress) {
    ScriptedResponse answer = ScriptedResponse::Text(200, "hello", "text/plain");
    answer.Headers.Add("X-Custom", "value");
    // The route is registered without the query; the request for /hello?x=1 still matches it, and
    // x is checked on the recorded request.
    server.On("GET", "/hello", answer);

    const auto response = Await(client.SendAsync(HttpRequest::Get(server.Url("/hello?x=1"))));

    EXPECT_EQ(response.StatusCode, 200);
    EXPECT_EQ(response.ReasonPhrase, "OK");
    EXPECT_TRUE(response.IsSuccessStatusCode());
    EXPECT_EQ(response.Body, "hello");
    // Added as X-Custom and looked up in lower case: header names must match regardless of case.
    EXPECT_EQ(response.Headers.Get("x-custom"), "value");
    EXPECT_EQ(response.Headers.Get("CONTENT-TYPE"), "text/plain");
    EXPECT_EQ(response.FinalUrl, server.Url("/hello?x=1"));
    const auto recorded = server.RequestsTo("GET", "/hello");
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].QueryParameter("x"), "1");
    EXPECT_EQ(recorded[0].Header("User-Agent"), "TavroTest/1");
}

TEST_F(CurlHttpClientTest, FormPostSendsTheFieldsInOrderEncoded) {
    server.On("POST", "/form", ScriptedResponse::Text(200, "ok"));
    // The values hold characters that carry meaning in a form body. An unencoded & or = would
    // split the first field, and a bare + in the last one would be decoded as a space. The name is
    // raw UTF-8 and must come back byte for byte.
    const std::vector<FormField> fields = {{"what", "a b&c=d"}, {"name", "\xC5\xBElu\xC5\xA5ou\xC4\x8Dk\xC3\xBD"}, {"wst", "t+k"}};
    auto request = HttpRequest::Post(server.Url("/form"), HttpContent::Form(fields));
    request.Headers.Add("Accept", "text/xml; charset=UTF-8");

    const auto response = Await(client.SendAsync(request));

    EXPECT_EQ(response.StatusCode, 200);
    const auto recorded = server.RequestsTo("POST", "/form").at(0);
    // Compares whole vectors, so the order of the fields counts as well as their names and values.
    EXPECT_EQ(recorded.FormFields, fields);
    EXPECT_EQ(recorded.Header("Content-Type"), "application/x-www-form-urlencoded; charset=utf-8");
    EXPECT_EQ(recorded.Header("Accept"), "text/xml; charset=UTF-8");
    // libcurl can add "Expect: 100-continue" to a POST by itself and then hold the body back until
    // the server agrees; the request must go out without it.
    EXPECT_FALSE(recorded.Header("Expect").has_value());
}

TEST_F(CurlHttpClientTest, JsonPostSendsTheTextAndItsType) {
    // Echoes the body, so the comparison below covers the UTF-8 text in both directions. The 201
    // shows that a success status other than 200 is passed through unchanged.
    server.On("POST", "/json", [](const RecordedRequest& request) { return ScriptedResponse::Json(request.Body, 201); });
    const std::string json = R"({"name":"Žluťoučký","items":[1,2,3]})";

    const auto response = Await(client.SendAsync(HttpRequest::Post(server.Url("/json"), HttpContent::Json(json))));

    EXPECT_EQ(response.StatusCode, 201);
    EXPECT_EQ(response.Body, json);
    EXPECT_EQ(server.RequestsTo("POST", "/json").at(0).Header("Content-Type"), "application/json; charset=utf-8");
}

TEST_F(CurlHttpClientTest, OtherMethodsAndBinaryBodiesPass) {
    server.On("PUT", "/blob", [](const RecordedRequest& request) { return ScriptedResponse::Text(200, request.Body); });
    server.On("DELETE", "/blob", ScriptedResponse::StatusOnly(204));
    // The length is given because the data starts with a NUL; built from the literal alone the
    // string would be empty. Treating the body as a C string anywhere on the way would lose these
    // bytes.
    const std::string bytes("\0\x01\xFF\x7F", 4);
    HttpRequest put;
    put.Method = "PUT";
    put.Url = server.Url("/blob");
    put.Content = HttpContent::Bytes(bytes, "application/octet-stream");
    HttpRequest remove;
    remove.Method = "DELETE";
    remove.Url = server.Url("/blob");

    EXPECT_EQ(Await(client.SendAsync(put)).Body, bytes);
    // Covers both a request without content and an answer without a body; the exchange has to
    // complete on the headers alone.
    EXPECT_EQ(Await(client.SendAsync(remove)).StatusCode, 204);
}

TEST_F(CurlHttpClientTest, ErrorStatusesAreAnswersNotExceptions) {
    for (const int status : {400, 404, 429, 500, 503}) {
        const std::string path = "/status/" + std::to_string(status);
        server.On("GET", path, ScriptedResponse::Text(status, "failure " + std::to_string(status)));

        const auto response = Await(client.SendAsync(HttpRequest::Get(server.Url(path))));

        EXPECT_EQ(response.StatusCode, status);
        EXPECT_FALSE(response.IsSuccessStatusCode());
        EXPECT_EQ(response.Body, "failure " + std::to_string(status));
        // Caught by hand instead of with EXPECT_THROW because the status inside the exception is
        // checked too. Here the status is present, unlike in transport failures, which carry none.
        try {
            response.EnsureSuccessStatusCode();
            ADD_FAILURE() << status;
        } catch (const HttpRequestException& error) {
            EXPECT_EQ(error.StatusCode(), status);
        }
    }
}

// The client's own time-out is a failure the caller sees; only the caller's token cancels.
struct TimeOutCase {
    // Also used as the suffix of the test's name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    bool ownTimeout;   // the request's own time-out, else the client's default
    bool streaming;
    bool silentBody;   // the headers come at once, then the body stalls
    // Replaces the request's time-out with 20 seconds, so that the cancellation comes first.
    bool callerCancels;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const TimeOutCase& value, std::ostream* out) { *out << value.name; }

class TimeOutTest : public CurlHttpClientTest, public ::testing::WithParamInterface<TimeOutCase> {};

// Each case must end in an exception. The first half provokes and stores it, the second half sorts
// it by type: OperationCanceledException only if the caller cancelled, otherwise an
// HttpRequestException of kind TimedOut.
TEST_P(TimeOutTest, AClientTimeOutIsAFailureAndOnlyTheCallersCancelIsACancellation) {
    const auto& param = GetParam();
    ScriptedResponse slow = ScriptedResponse::Text(200, "late");
    slow.Delay = std::chrono::seconds(30);
    ScriptedResponse stalling;
    // Sends the headers and one piece, then stays silent, so the time-out or cancellation has to
    // strike while the body is being read.
    stalling.Stream = [](BodyWriter& writer) {
        writer.Write("first");
        writer.Sleep(std::chrono::seconds(30));
    };
    server.On("GET", "/slow", param.silentBody ? stalling : slow);

    CurlHttpClientOptions options = ShortTimeouts();
    // Exactly one of the two places gets the 200 ms. With ownTimeout the client keeps its 10
    // seconds, so a failure that comes quickly proves that the request's value overrides the
    // client's.
    if (!param.ownTimeout) options.Timeout = std::chrono::milliseconds(200);
    CurlHttpClient impatient(options);
    auto request = HttpRequest::Get(server.Url("/slow"));
    if (param.ownTimeout) request.Timeout = std::chrono::milliseconds(200);
    // Must come after the line above, since it overwrites the 200 ms set there; otherwise the
    // time-out could win the race against the cancellation.
    if (param.callerCancels) request.Timeout = std::chrono::seconds(20);
    CancellationTokenSource cancellation;

    std::exception_ptr failure;
    try {
        if (param.streaming) {
            auto sending = impatient.SendStreamingAsync(request, cancellation.Token());
            // Without a silent body the headers do not arrive in time, so the cancellation has to
            // come before the wait. Waiting for the server to see the request first makes sure
            // that a running exchange is cancelled, not one that was never sent.
            if (param.callerCancels && !param.silentBody) {
                ASSERT_TRUE(server.WaitForRequests(1));
                cancellation.Cancel();
            }
            const auto response = Await(sending);
            // Reached only when the body stalls; in the other streaming cases the wait above has
            // already thrown. The first piece must still be delivered, and the failure belongs to
            // the second read.
            EXPECT_EQ(response.Body->Read(), "first");
            if (param.callerCancels) cancellation.Cancel();
            response.Body->Read();
        } else {
            auto sending = impatient.SendAsync(request, cancellation.Token());
            if (param.callerCancels) {
                ASSERT_TRUE(server.WaitForRequests(1));
                cancellation.Cancel();
            }
            Await(sending);
        }
        ADD_FAILURE() << "no failure";
    } catch (...) {
        failure = std::current_exception();
    }
    ASSERT_TRUE(failure);
    // An exception of neither type, such as the one Await throws for a hang, leaves the test body
    // and is reported by GoogleTest as a failure.
    try {
        std::rethrow_exception(failure);
    } catch (const OperationCanceledException&) {
        EXPECT_TRUE(param.callerCancels) << "the client's time-out looked like the caller's cancellation";
    } catch (const HttpRequestException& error) {
        EXPECT_FALSE(param.callerCancels) << error.what();
        EXPECT_EQ(error.RequestError(), HttpRequestError::TimedOut);
        // Holds for the silent body too, where a 200 had already been handed out: a time-out does
        // not borrow the status of the unfinished answer.
        EXPECT_FALSE(error.StatusCode().has_value());
        EXPECT_NE(std::string(error.what()).find("timed out"), std::string::npos) << error.what();
    }
}

// The flags follow the order of the struct's fields. StreamingBodyFallsSilent, for instance, is
// true, true, true, false: 200 ms on the request, streaming, headers and "first" delivered, then
// the second Read times out with nobody cancelling.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimeOutTest,
    ::testing::Values(TimeOutCase{"RequestsOwnTimeOut", true, false, false, false},
                      TimeOutCase{"ClientsDefaultTimeOut", false, false, false, false},
                      TimeOutCase{"StreamingBeforeTheHeaders", false, true, false, false},
                      TimeOutCase{"StreamingBodyFallsSilent", true, true, true, false},
                      TimeOutCase{"CallerCancelsAWaitingRequest", true, false, false, true},
                      TimeOutCase{"CallerCancelsAStreamingRequest", true, true, false, true},
                      TimeOutCase{"CallerCancelsAStalledBody", true, true, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CurlHttpClientTest, CancellationAbortsATransferInTheMiddleOfItsBody) {
    std::promise<void> firstPieceSent;
    ScriptedResponse answer;
    answer.Stream = [&firstPieceSent](BodyWriter& writer) {
        writer.Write("first piece");
        // Set after the write, so the cancellation below hits an exchange whose answer has begun.
        // A promise can be set only once, so the route must serve a single request.
        firstPieceSent.set_value();
        writer.Sleep(std::chrono::seconds(60));
        writer.Write("never read");
    };
    server.On("GET", "/stalls", answer);
    CancellationTokenSource cancellation;

    auto task = client.SendAsync(HttpRequest::Get(server.Url("/stalls")), cancellation.Token());
    ASSERT_EQ(firstPieceSent.get_future().wait_for(Hang), std::future_status::ready);
    cancellation.Cancel();

    ASSERT_TRUE(task.State()->WaitCompleted(Hang));
    // A cancelled task is a state of its own, and taking its result throws
    // OperationCanceledException instead of HttpRequestException.
    EXPECT_TRUE(task.IsCanceled());
    EXPECT_THROW(task.Result(), OperationCanceledException);
}

TEST_F(CurlHttpClientTest, AnAlreadyCancelledTokenSendsNothing) {
    server.On("GET", "/x", ScriptedResponse::Text(200, "x"));
    CancellationTokenSource cancellation;
    cancellation.Cancel();

    EXPECT_THROW(Await(client.SendAsync(HttpRequest::Get(server.Url("/x")), cancellation.Token())),
                 OperationCanceledException);
    EXPECT_THROW(Await(client.SendStreamingAsync(HttpRequest::Get(server.Url("/x")), cancellation.Token())),
                 OperationCanceledException);
    // The route exists, so a request that slipped out would have been answered and counted. Zero
    // shows that the token is checked before anything is sent, for both kinds of send.
    EXPECT_EQ(server.RequestCount(), 0u);
}

TEST_F(CurlHttpClientTest, RedirectsAreFollowedOnlyToHttpAddresses) {
    server.On("GET", "/target", ScriptedResponse::Text(200, "arrived"));
    server.On("GET", "/to-ftp", ScriptedResponse::Redirect(302, "ftp://127.0.0.1/file"));
    server.On("GET", "/to-file", ScriptedResponse::Redirect(301, "file:///etc/passwd"));
    // Points back at itself, so only the client's limit on redirects ends the exchange.
    server.On("GET", "/loop", ScriptedResponse::Redirect(307, server.Url("/loop")));

    // libcurl follows every 3xx answer that names a Location; the answer is the target's.
    for (const int status : {302, 300}) {
        server.On("GET", "/moved", ScriptedResponse::Redirect(status, server.Url("/target")));
        const auto followed = Await(client.SendAsync(HttpRequest::Get(server.Url("/moved"))));
        EXPECT_EQ(followed.StatusCode, 200) << status;
        EXPECT_EQ(followed.Body, "arrived") << status;
        EXPECT_EQ(followed.FinalUrl, server.Url("/target")) << status;
    }

    // A refused scheme and an exhausted limit are both failures without a status, although a 3xx
    // answer did arrive in each case.
    for (const std::string path : {"/to-ftp", "/to-file", "/loop"}) {
        try {
            Await(client.SendAsync(HttpRequest::Get(server.Url(path))));
            ADD_FAILURE() << path;
        } catch (const HttpRequestException& error) {
            EXPECT_FALSE(error.StatusCode().has_value()) << path;
        }
    }
}

TEST_F(CurlHttpClientTest, ARequestCanTakeARedirectAsItsAnswer) {
    server.On("GET", "/moved", ScriptedResponse::Redirect(307, server.Url("/target")));
    server.On("GET", "/target", ScriptedResponse::Text(200, "arrived"));
    auto request = HttpRequest::Get(server.Url("/moved"));
    // Zero means that no redirect is followed and the 3xx itself is the answer. That differs from
    // running out of a larger limit, which is an error as with /loop.
    request.MaxRedirects = 0;

    const auto response = Await(client.SendAsync(request));
    EXPECT_EQ(response.StatusCode, 307);
    EXPECT_EQ(response.Headers.Get("Location"), server.Url("/target"));
    // The streaming path decides at the headers whether an answer is the final one, so it has to
    // recognise this 307 as final as well.
    const auto streamed = Await(client.SendStreamingAsync(request));
    EXPECT_EQ(streamed.StatusCode, 307);
    EXPECT_TRUE(server.RequestsTo("GET", "/target").empty());
}

TEST_F(CurlHttpClientTest, AddressesOtherThanHttpAreRefusedUpFront) {
    // Besides foreign schemes the list holds a relative address, an empty one and a host with a
    // space. All are refused as bad arguments, not as transport failures.
    for (const std::string url : {"ftp://127.0.0.1/file", "file:///etc/passwd", "/relative", "", "http://a b/"}) {
        EXPECT_THROW(Await(client.SendAsync(HttpRequest::Get(url))), ArgumentException) << url;
    }
    HttpRequest injected = HttpRequest::Get(server.Url("/x"));
    // The line break would end this header and start a second one named Injected, so the value
    // must be refused before the request is written.
    injected.Headers.Add("X-Bad", "a\r\nInjected: yes");
    EXPECT_THROW(Await(client.SendAsync(injected)), ArgumentException);
}

TEST_F(CurlHttpClientTest, BodiesOverTheLimitFail) {
    const std::string big(100, 'x');
    server.On("GET", "/sized", ScriptedResponse::Text(200, big));
    ScriptedResponse chunked;
    // 120 bytes in three pieces. Under the limit of 50 the first 40 fit and the second piece
    // brings the total to 80, so the failure comes in the middle of the body.
    chunked.Chunks = {std::string(40, 'a'), std::string(40, 'b'), std::string(40, 'c')};
    server.On("GET", "/chunked", chunked);

    for (const std::string path : {"/sized", "/chunked"}) {
        auto request = HttpRequest::Get(server.Url(path));
        request.MaxResponseBodyBytes = 50;
        try {
            Await(client.SendAsync(request));
            ADD_FAILURE() << path;
        } catch (const HttpRequestException& error) {
            EXPECT_FALSE(error.StatusCode().has_value());
        }
        // Equal to the size of the chunked body: the limit is inclusive, and exactly 120 bytes
        // still pass.
        request.MaxResponseBodyBytes = 120;
        EXPECT_EQ(Await(client.SendAsync(request)).Body.size(), path == "/sized" ? 100u : 120u);
    }

    CurlHttpClientOptions options;
    // The request sets no limit of its own here, so the client's 10 applies to the 100 byte body.
    options.MaxResponseBodyBytes = 10;
    CurlHttpClient strict(options);
    EXPECT_THROW(Await(strict.SendAsync(HttpRequest::Get(server.Url("/sized")))), HttpRequestException);
}

TEST_F(CurlHttpClientTest, TransportFailuresCarryNoStatusAndTellTheirKind) {
    server.On("GET", "/dropped", ScriptedResponse::Dropped("partial"));
    server.On("GET", "/big", ScriptedResponse::Text(200, std::string(100, 'x')));
    server.On("GET", "/loop", ScriptedResponse::Redirect(307, server.Url("/loop")));
    // Announces gzip but sends plain text, so the exchange fails while decoding, not while
    // receiving.
    ScriptedResponse badlyEncoded = ScriptedResponse::Text(200, "this is not gzip at all");
    badlyEncoded.Headers.Set("Content-Encoding", "gzip");
    server.On("GET", "/bad-gzip", badlyEncoded);
    int closedPort = 0;
    {
        // Takes a port and gives it up again at the end of the block, which leaves an address
        // where connecting is refused.
        LocalHttpServer gone;
        closedPort = gone.Port();
    }
    const std::string port = std::to_string(server.Port());
    struct Case {
        std::string url;
        HttpRequestError kind;
        std::optional<std::int64_t> bodyLimit;
    };
    const std::vector<Case> cases = {
        {server.Url("/dropped"), HttpRequestError::ResponseEnded, std::nullopt},
        {"http://127.0.0.1:" + std::to_string(closedPort) + "/", HttpRequestError::ConnectionError, std::nullopt},
        // TLS spoken to a server that answers plain HTTP: the handshake fails.
        {"https://127.0.0.1:" + port + "/big", HttpRequestError::SecureConnectionError, std::nullopt},
        {server.Url("/big"), HttpRequestError::ConfigurationLimitExceeded, 50},
        {server.Url("/loop"), HttpRequestError::ConfigurationLimitExceeded, std::nullopt},
        {server.Url("/bad-gzip"), HttpRequestError::InvalidResponse, std::nullopt},
    };

    // An empty bodyLimit leaves the request without a limit of its own; only the /big case sets
    // one, 50 against a body of 100 bytes.
    for (const auto& [url, kind, bodyLimit] : cases) {
        auto request = HttpRequest::Get(url);
        request.MaxResponseBodyBytes = bodyLimit;
        try {
            Await(client.SendAsync(request));
            ADD_FAILURE() << url;
        } catch (const HttpRequestException& error) {
            EXPECT_FALSE(error.StatusCode().has_value()) << url;
            EXPECT_EQ(static_cast<int>(error.RequestError()), static_cast<int>(kind)) << url << ": " << error.what();
        }
    }
}

TEST_F(CurlHttpClientTest, CompressedAnswersAreAskedForAndDecoded) {
    // The run of 3000 equal letters shrinks to very little in gzip. The encoded answer therefore
    // stays below the limit of 1000 used at the end while the decoded text exceeds it.
    const std::string text = "1\n00:00:01,000 --> 00:00:02,000\nZkomprimovaný řádek\n\n" + std::string(3000, 'z');
    ScriptedResponse compressed = ScriptedResponse::Text(200, Tavro::Testing::GzipEncode(text), "application/x-subrip");
    compressed.Headers.Set("Content-Encoding", "gzip");
    server.On("GET", "/sub.srt", compressed);
    server.On("GET", "/plain.srt", ScriptedResponse::Text(200, text, "application/x-subrip"));

    for (const std::string path : {"/sub.srt", "/plain.srt"}) {
        const auto response = Await(client.SendAsync(HttpRequest::Get(server.Url(path))));
        EXPECT_EQ(response.Body, text) << path;
        // The body is handed out decoded, so a remaining Content-Encoding would make a caller
        // decode it a second time.
        EXPECT_FALSE(response.Headers.Contains("Content-Encoding")) << path;
        const auto streamed = Await(client.SendStreamingAsync(HttpRequest::Get(server.Url(path))));
        std::string body;
        while (auto piece = streamed.Body->Read()) body += *piece;
        EXPECT_EQ(body, text) << path;
        EXPECT_FALSE(streamed.Headers.Contains("Content-Encoding")) << path;
    }
    // Without compression the announced length still describes the body and is kept.
    EXPECT_EQ(Await(client.SendAsync(HttpRequest::Get(server.Url("/plain.srt")))).Headers.Get("Content-Length"),
              std::to_string(text.size()));
    const auto asked = server.RequestsTo("GET", "/sub.srt").at(0).Header("Accept-Encoding").value_or("");
    EXPECT_NE(asked.find("gzip"), std::string::npos) << asked;

    // The body limit counts the decoded bytes.
    auto limited = HttpRequest::Get(server.Url("/sub.srt"));
    limited.MaxResponseBodyBytes = 1000;
    EXPECT_THROW(Await(client.SendAsync(limited)), HttpRequestException);
}

TEST_F(CurlHttpClientTest, StreamingResponseArrivesWithItsHeadersBeforeTheBody) {
    std::promise<void> releaseBody;
    // A shared future can be copied into the handler. If the test ends early, destroying the
    // promise also makes the future ready, so the handler does not wait for ever.
    auto released = releaseBody.get_future().share();
    ScriptedResponse answer;
    answer.Headers.Add("Content-Type", "video/x-matroska");
    answer.Stream = [released](BodyWriter& writer) {
        released.wait();
        writer.Write("part one,");
        writer.Write("part two");
    };
    server.On("GET", "/download", answer);

    auto task = client.SendStreamingAsync(HttpRequest::Get(server.Url("/download")));
    // The body is held back until the response is in hand.
    const auto response = Await(task);
    EXPECT_EQ(response.StatusCode, 200);
    EXPECT_EQ(response.Headers.Get("content-type"), "video/x-matroska");
    ASSERT_TRUE(response.Body);
    // Must stay after the wait for the response: a client that held the headers back for body
    // bytes would leave that wait unfinished until Hang runs out.
    releaseBody.set_value();

    std::string body;
    while (auto piece = Await(response.Body->ReadAsync())) body += *piece;
    EXPECT_EQ(body, "part one,part two");
    // Reading past the end reports the end again instead of waiting or failing.
    EXPECT_FALSE(Await(response.Body->ReadAsync()).has_value());
}

TEST_F(CurlHttpClientTest, StreamingALargeBodyKeepsEveryByteInOrder) {
    constexpr std::size_t pieceSize = 64 * 1024;
    constexpr int pieces = 80;  // 5 MiB: the transfer pauses and resumes while the reader lags
    // Neighbouring pieces get different letters (0 is 'a', 1 is 'b', 26 is 'a' again), so a lost,
    // repeated or swapped neighbour shows up in the comparison.
    auto pieceOf = [](int index) { return std::string(pieceSize, static_cast<char>('a' + index % 26)); };
    ScriptedResponse answer;
    answer.Stream = [&](BodyWriter& writer) {
        for (int i = 0; i < pieces; ++i) {
            if (!writer.Write(pieceOf(i))) return;
        }
    };
    server.On("GET", "/large", answer);

    const auto response = Await(client.SendStreamingAsync(HttpRequest::Get(server.Url("/large"))));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // let the queue fill up
    std::string body;
    int reads = 0;
    // Even turns read synchronously and odd turns asynchronously, so both ways of reading drain
    // the same queue. The pieces need not match the server's writes, which is why only the joined
    // body is compared.
    while (auto piece = (reads++ % 2 == 0) ? response.Body->Read() : Await(response.Body->ReadAsync())) {
        body += *piece;
    }

    // An ASSERT, because the loop below compares at offsets up to the full 5 MiB and needs a body
    // of that length.
    ASSERT_EQ(body.size(), pieceSize * pieces);
    for (int i = 0; i < pieces; ++i) {
        ASSERT_EQ(body.compare(i * pieceSize, pieceSize, pieceOf(i)), 0) << "piece " << i;
    }
}

TEST_F(CurlHttpClientTest, StreamingReadsCanBeCancelled) {
    ScriptedResponse answer;
    answer.Stream = [](BodyWriter& writer) {
        writer.Write("first");
        writer.Sleep(std::chrono::seconds(60));
    };
    server.On("GET", "/stream", answer);

    const auto response = Await(client.SendStreamingAsync(HttpRequest::Get(server.Url("/stream"))));
    EXPECT_EQ(Await(response.Body->ReadAsync()), "first");
    CancellationTokenSource cancellation;
    // The first piece is consumed and the server is asleep, so this read is still waiting when the
    // token is cancelled.
    auto read = response.Body->ReadAsync(cancellation.Token());
    cancellation.Cancel();

    ASSERT_TRUE(read.State()->WaitCompleted(Hang));
    EXPECT_TRUE(read.IsCanceled());
    // Cancelling one read ends the whole stream: a later read fails the same way although its own
    // token was never cancelled.
    EXPECT_THROW(Await(response.Body->ReadAsync()), OperationCanceledException);
}

TEST_F(CurlHttpClientTest, AbandoningAStreamClosesItsConnection) {
    std::promise<void> writeFailed;
    ScriptedResponse answer;
    answer.Stream = [&writeFailed](BodyWriter& writer) {
        // Bounded so that the handler ends even if the connection is never closed. At 5 ms a
        // round, 2000 rounds sleep for about 10 seconds, and the promise then stays unset and the
        // wait below fails.
        for (int i = 0; i < 2000; ++i) {
            if (!writer.Write(std::string(16 * 1024, 'x'))) {
                writeFailed.set_value();
                return;
            }
            writer.Sleep(std::chrono::milliseconds(5));
        }
    };
    server.On("GET", "/endless", answer);

    auto response = Await(client.SendStreamingAsync(HttpRequest::Get(server.Url("/endless"))));
    EXPECT_TRUE(response.Body->Read().has_value());
    // Letting go of the body before its end is the only signal the client gets; no token is
    // cancelled and nothing is closed by hand.
    response.Body.reset();

    EXPECT_EQ(writeFailed.get_future().wait_for(Hang), std::future_status::ready);
}

TEST_F(CurlHttpClientTest, SequentialRequestsReuseTheConnection) {
    server.On("GET", "/a", ScriptedResponse::Text(200, "a"));
    for (int i = 0; i < 3; ++i) Await(client.SendAsync(HttpRequest::Get(server.Url("/a"))));
    const auto requests = server.RequestsTo("GET", "/a");
    ASSERT_EQ(requests.size(), 3u);
    // The client's port identifies the TCP connection, so equal ports mean that one connection was
    // kept alive and used again.
    EXPECT_EQ(requests[0].RemotePort, requests[1].RemotePort);
    EXPECT_EQ(requests[1].RemotePort, requests[2].RemotePort);
}

TEST_F(CurlHttpClientTest, StreamingTransferErrorsReachTheReader) {
    server.On("GET", "/dropped", ScriptedResponse::Dropped("partial"));
    server.On("GET", "/missing", ScriptedResponse::Text(404, "no such file"));

    // The headers arrive intact, so the send itself succeeds with 200; the break can only be
    // reported by a read.
    const auto dropped = Await(client.SendStreamingAsync(HttpRequest::Get(server.Url("/dropped"))));
    EXPECT_EQ(dropped.StatusCode, 200);
    std::string body;
    try {
        while (auto piece = dropped.Body->Read()) body += *piece;
        ADD_FAILURE() << "the broken body ended normally";
    } catch (const HttpRequestException& error) {
        EXPECT_FALSE(error.StatusCode().has_value());
    }
    // Bytes received before the break are handed out first and the error follows them.
    EXPECT_EQ(body, "partial");

    const auto missing = Await(client.SendStreamingAsync(HttpRequest::Get(server.Url("/missing"))));
    EXPECT_EQ(missing.StatusCode, 404);
    EXPECT_THROW(missing.EnsureSuccessStatusCode(), HttpRequestException);
    // An error status does not cost the caller the body, which can still be read after
    // EnsureSuccessStatusCode has thrown.
    EXPECT_EQ(missing.Body->Read(), "no such file");
}

TEST_F(CurlHttpClientTest, ConcurrentRequestsFromSeveralThreads) {
    server.On("POST", "/echo", [](const RecordedRequest& request) {
        return ScriptedResponse::Text(200, request.FormField("n").value_or("?"));
    });
    constexpr int threads = 6;
    constexpr int perThread = 15;
    std::atomic<int> correct{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // t is captured by value because the loop changes it while the workers run; everything
        // else is shared by reference and outlives the joins below.
        workers.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i) {
                // Unique across all workers, as i stays below 1000: worker 2 in round 7 sends
                // 2007. An answer delivered to the wrong request is therefore noticed.
                const std::string n = std::to_string(t * 1000 + i);
                std::vector<FormField> fields = {{"n", n}};
                const auto response = Await(client.SendAsync(HttpRequest::Post(server.Url("/echo"), HttpContent::Form(fields))));
                if (response.StatusCode == 200 && response.Body == n) ++correct;
            }
        });
    }
    for (auto& worker : workers) worker.join();
    EXPECT_EQ(correct.load(), threads * perThread);
    // Exactly 6 * 15 = 90 requests: nothing was sent twice, even if every answer was right.
    EXPECT_EQ(server.RequestCount(), static_cast<std::size_t>(threads * perThread));
}

// A proxy on 127.0.0.1 that accepts one tunnel request, agrees to it and hangs up, with the
// process's https proxy pointing at it while it lives.
class OneShotTunnelProxy {
public:
    // Binds to port 0 so that the system picks a free port, which getsockname then reads back for
    // the proxy address. The environment is changed only once listening has succeeded, because the
    // destructor that restores it does not run after a throwing constructor.
    OneShotTunnelProxy() {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(m_listener, 1) != 0 || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("The proxy could not listen.");
        }
        const std::string proxy = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
        // The no_proxy variables are cleared as well, since an entry there could send the request
        // past this proxy. Only variables that were set are remembered.
        for (const char* name : {"https_proxy", "HTTPS_PROXY", "no_proxy", "NO_PROXY"}) {
            if (const char* value = std::getenv(name)) m_saved.emplace_back(name, value);
            ::unsetenv(name);
        }
        ::setenv("https_proxy", proxy.c_str(), 1);
        m_thread = std::thread([this] {
            const int connection = ::accept(m_listener, nullptr, nullptr);
            if (connection < 0) return;
            std::string request;
            char buffer[1024];
            // The tunnel request ends with an empty line and may arrive in several parts, so the
            // text is collected until that line is in it.
            while (request.find("\r\n\r\n") == std::string::npos) {
                const auto received = ::recv(connection, buffer, sizeof(buffer), 0);
                if (received <= 0) break;
                request.append(buffer, static_cast<std::size_t>(received));
            }
            const std::string agreed = "HTTP/1.1 200 Connection established\r\n\r\n";
            ::send(connection, agreed.data(), agreed.size(), MSG_NOSIGNAL);
            ::close(connection);
        });
    }
    // Removes its own setting before restoring the saved ones, so a variable that was unset before
    // is unset again. Shutting the listener down releases a thread still waiting in accept when no
    // client came. The descriptor is closed only after the join, as the thread uses it until then.
    ~OneShotTunnelProxy() {
        ::unsetenv("https_proxy");
        for (const auto& [name, value] : m_saved) ::setenv(name.c_str(), value.c_str(), 1);
        ::shutdown(m_listener, SHUT_RDWR);
        m_thread.join();
        ::close(m_listener);
    }

private:
    int m_listener = -1;
    std::thread m_thread;
    std::vector<std::pair<std::string, std::string>> m_saved;
};

// libcurl passes the header lines of a proxy's CONNECT answer to the header callback too. Its "200
// Connection established" must not complete the streaming task, or the caller would receive a
// response that the server never gave.
TEST_F(CurlHttpClientTest, AProxyTunnelAnswerIsNotTakenForTheServersAnswer) {
    // Has to exist before the request is sent, as the proxy address is taken from the environment.
    // The proxy gets the host by name, so the reserved .invalid name is never looked up here.
    OneShotTunnelProxy proxy;
    // The tunnel is agreed to and then broken before any answer of the server came through it.
    EXPECT_THROW(Await(client.SendStreamingAsync(HttpRequest::Get("https://tavro.invalid/file"))), HttpRequestException);
}

TEST(CurlHttpClientOptionsTest, RefusesNonsense) {
    CurlHttpClientOptions options;
    options.Timeout = std::chrono::milliseconds(0);
    EXPECT_THROW(CurlHttpClient{options}, ArgumentOutOfRangeException);
    // Resets the time-out to its default, so the second check can fail only because of
    // MaxRedirects.
    options = {};
    options.MaxRedirects = -1;
    EXPECT_THROW(CurlHttpClient{options}, ArgumentOutOfRangeException);
}

}  // namespace
