/*
 * Turns each request into a prepared reply by looking up its exact URL: 404 for an unknown one,
 * otherwise the whole body, a 206 slice or a 416. SendAsync returns the bytes in one go and takes
 * no notice of holds, while SendStreamingAsync wraps them in a Body that gives them out piece by
 * piece. The client keeps weak references to its bodies so that Release can wake the held ones.
 * Client and body have separate mutexes, and the client drops its own before it calls into a body.
 */
#pragma once

// An IHttpClient that serves files from memory, with Range support that can be switched off per
// file, scripted statuses, and a hold that stops a body after a number of bytes until released
// (to stop transfers half-way). Records every request. Thread-safe.

#include <algorithm>
#include <charconv>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/http/IHttpClient.h"

namespace Tavro::Core::Testing {

class FakeHttpClient : public IHttpClient, public std::enable_shared_from_this<FakeHttpClient> {
public:
    struct Resource {
        std::string Body;
        int Status = 200;            // an error status is answered as is, with the body
        bool IgnoreRange = false;    // answer 200 with the whole body even to a Range request
        std::size_t PieceSize = 16 * 1024;
        std::optional<std::size_t> HoldAt;  // bytes of the file after which the body waits for Release
    };

    // Adding the same URL again replaces the resource for later requests. Bodies already handed
    // out keep their own copy of the bytes and settings.
    void Add(std::string url, Resource resource) {
        std::lock_guard lock(m_mutex);
        m_resources[std::move(url)] = std::move(resource);
    }

    std::vector<HttpRequest> Requests() const {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

    // Lets held bodies go on (and disables holds from now on).
    void Release();

    Task<HttpResponse> SendAsync(HttpRequest request, CancellationToken token = {}) override {
        // A request cancelled beforehand returns before Answer is called, so it does not show up
        // in Requests.
        if (token.IsCancellationRequested()) return Task<>::FromCanceled<HttpResponse>();
        auto answer = Answer(request);
        HttpResponse response;
        response.StatusCode = answer.Status;
        response.Headers = answer.Headers;
        response.Body = answer.Bytes;
        response.FinalUrl = request.Url;
        return Task<>::FromResult(std::move(response));
    }

    Task<HttpStreamingResponse> SendStreamingAsync(HttpRequest request, CancellationToken token = {}) override;

private:
    struct Prepared {
        int Status = 200;
        HttpHeaders Headers;
        std::string Bytes;
        std::size_t Offset = 0;  // where Bytes start in the file
        std::size_t PieceSize = 16 * 1024;
        std::optional<std::size_t> HoldAt;
    };

    class Body;

    Prepared Answer(const HttpRequest& request) {
        std::lock_guard lock(m_mutex);
        // Recorded before the lookup, so requests that end in 404 or 416 are listed too.
        m_requests.push_back(request);
        Prepared prepared;
        const auto found = m_resources.find(request.Url);
        if (found == m_resources.end()) {
            prepared.Status = 404;
            return prepared;
        }
        const Resource& resource = found->second;
        prepared.PieceSize = resource.PieceSize;
        // A hold is dropped for replies prepared after Release, which lets a resumed transfer run
        // to its end.
        prepared.HoldAt = m_released ? std::nullopt : resource.HoldAt;
        prepared.Status = resource.Status;
        const auto range = request.Headers.Get("Range");
        const std::size_t size = resource.Body.size();
        // The integer division keeps the hundreds: 404 / 100 is 4, so an error status skips the
        // range handling and is sent with its full body.
        if (resource.Status / 100 != 2 || !range || resource.IgnoreRange) {
            prepared.Bytes = resource.Body;
            prepared.Headers.Set("Content-Length", std::to_string(size));
            return prepared;
        }
        // "bytes=a-" or "bytes=a-b"
        std::size_t first = 0;
        // Without a number after the dash the range runs to the last byte. For "bytes=50000-" and
        // a file of 200000 bytes, first becomes 50000 and last stays 199999, so 150000 bytes are
        // sent.
        std::size_t last = size == 0 ? 0 : size - 1;
        const std::string byteRange = range->substr(6);
        const auto dash = byteRange.find('-');
        std::from_chars(byteRange.data(), byteRange.data() + dash, first);
        if (dash + 1 < byteRange.size()) std::from_chars(byteRange.data() + dash + 1, byteRange.data() + byteRange.size(), last);
        // For an empty file each range ends here, because first is at least 0. Past this point
        // size is at least 1, so size - 1 cannot wrap around.
        if (first >= size) {
            prepared.Status = 416;
            prepared.Headers.Set("Content-Range", "bytes */" + std::to_string(size));
            return prepared;
        }
        // A range may ask for more than there is: "bytes=90-500" on 100 bytes is cut to 90-99,
        // which gives 10 bytes.
        last = std::min(last, size - 1);
        prepared.Status = 206;
        prepared.Offset = first;
        prepared.Bytes = resource.Body.substr(first, last - first + 1);
        prepared.Headers.Set("Content-Range",
                             "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" + std::to_string(size));
        prepared.Headers.Set("Content-Length", std::to_string(prepared.Bytes.size()));
        return prepared;
    }

    mutable std::mutex m_mutex;
    std::map<std::string, Resource> m_resources;
    std::vector<HttpRequest> m_requests;
    bool m_released = false;
    // Weak, so the client does not keep a body alive after its reader has dropped it.
    std::vector<std::weak_ptr<Body>> m_bodies;
};

class FakeHttpClient::Body : public IHttpBodyStream {
public:
    explicit Body(Prepared prepared) : m_prepared(std::move(prepared)) {}

    // Blocks the calling thread. On a held body it returns only after Release, Abort or
    // cancellation, and the last two surface as a cancelled result.
    std::optional<std::string> Read(CancellationToken token = {}) override { return ReadAsync(token).Result(); }

    // Answers at once unless the body is held. In that case it stores a completion source as the
    // waiter, which Release completes with the next piece and Abort or the token cancels.
    Task<std::optional<std::string>> ReadAsync(CancellationToken token = {}) override {
        std::shared_ptr<TaskCompletionSource<std::optional<std::string>>> waiter;
        {
            std::lock_guard lock(m_mutex);
            if (m_aborted || token.IsCancellationRequested()) return Task<>::FromCanceled<std::optional<std::string>>();
            if (!IsHeld()) return Task<>::FromResult(NextPiece());
            waiter = std::make_shared<TaskCompletionSource<std::optional<std::string>>>();
            m_waiter = waiter;
        }
        // Registered after the lock is dropped, because a token that is already cancelled runs its
        // callback at once. The callback captures the waiter and not the body, and uses the Try
        // form since Release or Abort may have completed it first.
        m_registration = token.Register([waiter] { waiter->TrySetCanceled(); });
        return waiter->GetTask();
    }

    void Abort() override {
        std::shared_ptr<TaskCompletionSource<std::optional<std::string>>> waiter;
        {
            std::lock_guard lock(m_mutex);
            m_aborted = true;
            // Taking the waiter out under the lock ensures that only one of Abort and Release
            // completes it. The completion itself happens outside the lock, so the resumed reader
            // can use this body again.
            waiter = std::move(m_waiter);
        }
        if (waiter) waiter->TrySetCanceled();
    }

    void Release() {
        std::shared_ptr<TaskCompletionSource<std::optional<std::string>>> waiter;
        std::optional<std::string> piece;
        {
            std::lock_guard lock(m_mutex);
            // The hold must be cleared before NextPiece is called, so that the piece is not
            // measured against it and later reads are not held.
            m_prepared.HoldAt.reset();
            waiter = std::move(m_waiter);
            if (waiter) piece = NextPiece();
        }
        if (waiter) waiter->TrySetResult(std::move(piece));
    }

private:
    // Compares positions in the whole file. A slice that starts at byte 50000 with a hold at 50000
    // is therefore held before its first piece.
    bool IsHeld() const { return m_prepared.HoldAt && m_prepared.Offset + m_position >= *m_prepared.HoldAt; }

    // Returns nothing at the end of the bytes. A piece is also cut so that it stops exactly at the
    // hold: with pieces of 16384 and a hold at 50000, three full pieces reach 49152 and the fourth
    // has 848 bytes. Callers must hold m_mutex, as the position moves here.
    std::optional<std::string> NextPiece() {
        if (m_position >= m_prepared.Bytes.size()) return std::nullopt;
        std::size_t length = std::min(m_prepared.PieceSize, m_prepared.Bytes.size() - m_position);
        if (m_prepared.HoldAt && m_prepared.Offset + m_position < *m_prepared.HoldAt) {
            length = std::min(length, *m_prepared.HoldAt - (m_prepared.Offset + m_position));
        }
        std::string piece = m_prepared.Bytes.substr(m_position, length);
        m_position += length;
        return piece;
    }

    std::mutex m_mutex;
    Prepared m_prepared;
    std::size_t m_position = 0;
    bool m_aborted = false;
    std::shared_ptr<TaskCompletionSource<std::optional<std::string>>> m_waiter;
    CancellationRegistration m_registration;
};

inline void FakeHttpClient::Release() {
    std::vector<std::shared_ptr<Body>> bodies;
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
        // Collects strong references under the client lock and skips bodies that are gone, so
        // those released below stay alive during the call.
        for (auto& weak : m_bodies) {
            if (auto body = weak.lock()) bodies.push_back(body);
        }
    }
    for (auto& body : bodies) body->Release();
}

inline Task<HttpStreamingResponse> FakeHttpClient::SendStreamingAsync(HttpRequest request, CancellationToken token) {
    if (token.IsCancellationRequested()) return Task<>::FromCanceled<HttpStreamingResponse>();
    auto answer = Answer(request);
    HttpStreamingResponse response;
    response.StatusCode = answer.Status;
    response.Headers = answer.Headers;
    response.FinalUrl = request.Url;
    // Moves the prepared reply into the body, so the status and headers had to be copied out
    // before this line.
    auto body = std::make_shared<Body>(std::move(answer));
    {
        std::lock_guard lock(m_mutex);
        m_bodies.push_back(body);
    }
    response.Body = body;
    return Task<>::FromResult(std::move(response));
}

}  // namespace Tavro::Core::Testing
