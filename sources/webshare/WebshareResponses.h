#pragma once

// The typed answers of the Webshare API. Every answer is a <response> element with flat children;
// each class reads the children it knows by name and ignores the rest. Missing elements keep the
// defaults below.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Tavro::Sources::Webshare {

struct WebshareResponse {
    std::string Status;
    std::string Code;
    std::string Message;

    bool operator==(const WebshareResponse&) const = default;
};

struct SaltResponse : WebshareResponse {
    static constexpr std::string_view TypeName = "SaltResponse";
    std::string Salt;  // may be empty

    bool operator==(const SaltResponse&) const = default;
};

struct LoginResponse : WebshareResponse {
    static constexpr std::string_view TypeName = "LoginResponse";
    std::string Token;  // secret

    bool operator==(const LoginResponse&) const = default;
};

struct LogoutResponse : WebshareResponse {
    static constexpr std::string_view TypeName = "LogoutResponse";

    bool operator==(const LogoutResponse&) const = default;
};

struct UserDataResponse : WebshareResponse {
    static constexpr std::string_view TypeName = "UserDataResponse";
    std::string Id;
    std::string Ident;
    std::string UserName;
    std::string Email;
    std::optional<bool> Vip;  // none when the element is missing
    std::int32_t VipDays = 0;
    std::string VipUntil;  // "YYYY-MM-DD HH:MM:SS", Czech local time, or empty
    std::int64_t Credits = 0;
    std::int64_t Points = 0;

    bool operator==(const UserDataResponse&) const = default;
};

// One <file> of a search answer.
struct WebshareFile {
    std::string Ident;
    std::string Name;
    std::string Type;
    std::int64_t SizeBytes = 0;
    std::string Image;   // thumbnail address or empty
    std::string Stripe;  // address of a strip of preview frames, or empty
    std::int32_t StripeCount = 0;
    std::optional<bool> Password;  // none when the answer does not say
    std::int32_t PositiveVotes = 0;
    std::int32_t NegativeVotes = 0;

    bool operator==(const WebshareFile&) const = default;
};

struct SearchResponse : WebshareResponse {
    static constexpr std::string_view TypeName = "SearchResponse";
    std::int32_t Total = 0;  // all matches, not the page size
    std::vector<WebshareFile> Files;

    bool operator==(const SearchResponse&) const = default;
};

struct SuggestResponse : WebshareResponse {
    static constexpr std::string_view TypeName = "SuggestResponse";
    std::vector<std::string> Suggestions;

    bool operator==(const SuggestResponse&) const = default;
};

struct FileInfoResponse : WebshareResponse {
    static constexpr std::string_view TypeName = "FileInfoResponse";
    std::string Name;
    std::string Description;
    std::string Type;
    std::int64_t SizeBytes = 0;
    bool Available = true;
    bool Removed = false;
    std::optional<bool> Password;
    std::int32_t PositiveVotes = 0;
    std::int32_t NegativeVotes = 0;

    bool operator==(const FileInfoResponse&) const = default;
};

struct FileLinkResponse : WebshareResponse {
    static constexpr std::string_view TypeName = "FileLinkResponse";
    std::string Link;  // secret: a temporary download address

    bool operator==(const FileLinkResponse&) const = default;
};

struct FilePasswordSaltResponse : WebshareResponse {
    static constexpr std::string_view TypeName = "FilePasswordSaltResponse";
    std::string Salt;

    bool operator==(const FilePasswordSaltResponse&) const = default;
};

}  // namespace Tavro::Sources::Webshare
