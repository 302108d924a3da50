#pragma once

#include <string>
#include <string_view>

namespace Tavro::Sources::Webshare {

// The password forms the Webshare log-in and protected files require. Inputs are UTF-8 bytes;
// outputs are lower-case hex. Results are secrets like the passwords they come from.
struct WebsharePasswordHash {
    // The classic MD5-crypt string "$1$<salt>$<22 characters>" (at most 8 salt characters are used).
    static std::string Md5Crypt(std::string_view password, std::string_view salt);
    // SHA-1 of the whole MD5-crypt string: the "password" field of log-in and file requests.
    static std::string PasswordField(std::string_view password, std::string_view salt);
    // MD5 of "<user name>:Webshare:<password>": the log-in's "digest" field.
    static std::string LoginDigest(std::string_view userName, std::string_view password);
};

}  // namespace Tavro::Sources::Webshare
