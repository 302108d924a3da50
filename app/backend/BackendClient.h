#pragma once

// The pairing client of the system's backend (JSON under the base address):
//   POST pairing/sessions {"restart": bool}        -> 200 {"session": {"id", "expiresAt"}}
//   POST pairing/sessions/{id}/poll {"clientKey"}  -> 200 sealed payload | 204 pending | 404 gone
// The payload travels sealed for this device's key (PairingProtocol), so only a base address on
// https (or plain http to a numeric loopback address) is used; any other leaves the client
// unconfigured. Outcomes are values, never errors: non-success statuses are logged as warnings,
// transport failures at information level. The caller's own cancellation raises
// OperationCanceledException; an HTTP time-out is a transport failure. Key derivation and payload
// decoding run on the pool. No state between calls: safe to use from any thread.

#include <memory>
#include <optional>
#include <string>

#include "app/backend/BackendResult.h"
#include "backend/contracts/BackendAddress.h"
#include "core/async/Task.h"
#include "core/http/IHttpClient.h"
#include "core/logging/Logger.h"

namespace Tavro::App {

class BackendClient {
public:
    // `baseAddress` as configured (none, or not a secure absolute address: nothing is ever sent).
    BackendClient(std::shared_ptr<Core::IHttpClient> httpClient, std::optional<std::string> baseAddress,
                  std::shared_ptr<Core::LoggerFactory> loggerFactory = nullptr);

    bool IsConfigured() const noexcept { return m_base.has_value(); }
    // "https://<host>[:port]/pair?code=<code>", or none without a base address.
    std::optional<std::string> BuildPairingLink(const std::string& code) const;
    // "<host>/pair", or "<host>:<port>/pair" off the scheme's default port; none without a base address.
    std::optional<std::string> DisplayAddress() const;

    // Starts a session: its code, keys and expiry, or none (no address, a failed status, an
    // unusable session, a transport failure).
    Core::Task<std::optional<BackendResult>> FetchResultAsync(bool restart, Core::CancellationToken cancellationToken = {});
    // One poll of the session. A session whose id is not usable is an argument error.
    Core::Task<PairingPollResult> PollAsync(BackendResult session, Core::CancellationToken cancellationToken = {});

private:
    std::shared_ptr<Core::IHttpClient> m_http;
    std::optional<BackendServices::Contracts::BackendAddress> m_base;
    Core::Logger m_log;
};

}  // namespace Tavro::App
