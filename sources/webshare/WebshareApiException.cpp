#include "sources/webshare/WebshareApiException.h"

namespace Tavro::Sources::Webshare {

namespace {

// The service's own sentence when it gave one ("Invalid credentials."), else status and code.
std::string Describe(const std::string& status, const std::string& code, const std::string& message) {
    if (!message.empty()) return message;
    std::string text = "The Webshare service answered " + (status.empty() ? std::string("no status") : status);
    if (!code.empty()) text += " (" + code + ")";
    return text + ".";
}

}  // namespace

WebshareApiException::WebshareApiException(std::string operation, std::string status, std::string code,
                                           std::string message)
    : std::runtime_error(Describe(status, code, message)),
      m_operation(std::move(operation)),
      m_status(std::move(status)),
      m_code(std::move(code)),
      m_message(std::move(message)) {}

}  // namespace Tavro::Sources::Webshare
