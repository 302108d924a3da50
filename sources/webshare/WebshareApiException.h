#pragma once

#include <stdexcept>
#include <string>

namespace Tavro::Sources::Webshare {

// The Webshare service answered with a status other than success (a refused sign-in included).
// An error of the source, unrelated to transport failures (HttpRequestException).
class WebshareApiException final : public std::runtime_error {
public:
    // operation: the name of the expected response type; status, code and message: the answer's.
    WebshareApiException(std::string operation, std::string status, std::string code, std::string message);

    const std::string& Operation() const noexcept { return m_operation; }
    const std::string& Status() const noexcept { return m_status; }
    const std::string& Code() const noexcept { return m_code; }
    const std::string& Message() const noexcept { return m_message; }

private:
    std::string m_operation;
    std::string m_status;
    std::string m_code;
    std::string m_message;
};

}  // namespace Tavro::Sources::Webshare
