#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace Tavro::Core {

// An argument was not acceptable; names the parameter.
class ArgumentException : public std::invalid_argument {
public:
    ArgumentException(const std::string& message, std::string paramName)
        : std::invalid_argument(paramName.empty() ? message : message + " (parameter '" + paramName + "')"),
          m_paramName(std::move(paramName)) {}
    const std::string& ParamName() const noexcept { return m_paramName; }

private:
    std::string m_paramName;
};

class ArgumentNullException : public ArgumentException {
public:
    explicit ArgumentNullException(std::string paramName)
        : ArgumentException("Value cannot be null or empty.", std::move(paramName)) {}
    ArgumentNullException(std::string paramName, const std::string& message)
        : ArgumentException(message, std::move(paramName)) {}
};

class ArgumentOutOfRangeException : public ArgumentException {
public:
    explicit ArgumentOutOfRangeException(std::string paramName,
                                         const std::string& message = "Value is out of range.")
        : ArgumentException(message, std::move(paramName)) {}
};

class InvalidOperationException : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

class NotSupportedException : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// What kind of transport failure an HttpRequestException reports; Unknown for an answer with an
// unsuccessful status and for failures of no kind below.
enum class HttpRequestError {
    Unknown,
    // No connection was made: the name did not resolve, the peer refused, or the time-out passed
    // before the connection (and its TLS handshake) was up.
    ConnectionError,
    // The connection broke off (reset or closed) before the whole answer had arrived.
    ResponseEnded,
    // The TLS handshake failed or the peer's certificate did not verify.
    SecureConnectionError,
    // The time-out passed once connected: the service did not answer in time.
    TimedOut,
    // The answer went past a limit of the request: its body size or the number of redirects.
    ConfigurationLimitExceeded,
    // The answer could not be read: broken HTTP, a content encoding that does not decode.
    InvalidResponse,
};

// An HTTP exchange failed: transport failure (no status, its kind in RequestError) or an
// unexpected answer (with status).
class HttpRequestException : public std::runtime_error {
public:
    explicit HttpRequestException(const std::string& message, std::optional<int> statusCode = std::nullopt,
                                  HttpRequestError requestError = HttpRequestError::Unknown)
        : std::runtime_error(message), m_statusCode(statusCode), m_requestError(requestError) {}
    const std::optional<int>& StatusCode() const noexcept { return m_statusCode; }
    HttpRequestError RequestError() const noexcept { return m_requestError; }

private:
    std::optional<int> m_statusCode;
    HttpRequestError m_requestError;
};

// The operation was cancelled through its token; ends silently at an operation boundary.
class OperationCanceledException : public std::runtime_error {
public:
    OperationCanceledException() : std::runtime_error("The operation was canceled.") {}
    explicit OperationCanceledException(const std::string& message) : std::runtime_error(message) {}
};

class TimeoutException : public std::runtime_error {
public:
    TimeoutException() : std::runtime_error("The operation has timed out.") {}
    explicit TimeoutException(const std::string& message) : std::runtime_error(message) {}
};

// File-system failures (missing file, unreadable or unwritable folder).
class IOException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class UnauthorizedAccessException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace Tavro::Core
