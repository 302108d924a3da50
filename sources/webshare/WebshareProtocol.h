#pragma once

// The fixed texts of the Webshare web API: operation paths (relative to the base address, with
// their trailing slash), form field names, the success status and the request header.

#include <string_view>

namespace Tavro::Sources::Webshare::WebshareProtocol {

inline constexpr std::string_view DefaultBaseAddress = "https://webshare.cz/api/";

// Every request carries this header.
inline constexpr std::string_view AcceptHeaderName = "Accept";
inline constexpr std::string_view AcceptHeaderValue = "text/xml; charset=UTF-8";

// The root element of every answer and the status of a successful one (compared ignoring case).
inline constexpr std::string_view ResponseElement = "response";
inline constexpr std::string_view SuccessStatus = "OK";

// The session token travels in this form field, always last.
inline constexpr std::string_view TokenField = "wst";

namespace Paths {
inline constexpr std::string_view Salt = "salt/";
inline constexpr std::string_view Login = "login/";
inline constexpr std::string_view Logout = "logout/";
inline constexpr std::string_view UserData = "user_data/";
inline constexpr std::string_view Search = "search/";
inline constexpr std::string_view Suggest = "suggest/";
inline constexpr std::string_view FileInfo = "file_info/";
inline constexpr std::string_view FileLink = "file_link/";
inline constexpr std::string_view FilePasswordSalt = "file_password_salt/";
}  // namespace Paths

namespace Fields {
inline constexpr std::string_view UserNameOrEmail = "username_or_email";
inline constexpr std::string_view Password = "password";
inline constexpr std::string_view Digest = "digest";
inline constexpr std::string_view KeepLoggedIn = "keep_logged_in";
inline constexpr std::string_view What = "what";
inline constexpr std::string_view Category = "category";
inline constexpr std::string_view Sort = "sort";
inline constexpr std::string_view Limit = "limit";
inline constexpr std::string_view Offset = "offset";
inline constexpr std::string_view Ident = "ident";
inline constexpr std::string_view DownloadType = "download_type";
inline constexpr std::string_view ForceHttps = "force_https";
}  // namespace Fields

// file_link's value for a download link, and the error code of a missing or wrong file password.
inline constexpr std::string_view FileDownloadType = "file_download";
inline constexpr std::string_view WrongFilePasswordCode = "FILE_LINK_FATAL_3";

// The realm of the log-in digest: MD5("<user>:Webshare:<password>").
inline constexpr std::string_view DigestRealm = "Webshare";

}  // namespace Tavro::Sources::Webshare::WebshareProtocol
