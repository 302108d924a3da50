/*
 * Plays the service's side of the protocol for tests, on top of a scripted HTTP server. The
 * constructor routes each API path to a member function, which reads the posted form fields, looks
 * into the accounts, files, suggestions and tokens kept in memory, and answers in XML through Ok
 * or Fatal. One mutex guards that state, because requests and the test's own calls may touch it at
 * the same time. Salt, Login and the token lookup build on each other: Login issues the token that
 * UserData and FileLink later resolve to an account.
 */
#include "FakeWebshareService.h"

#include <algorithm>
#include <cctype>

#include "sources/webshare/WebsharePasswordHash.h"

namespace Tavro::Sources::Webshare::Testing {

using Tavro::Testing::RecordedRequest;
using Tavro::Testing::ScriptedResponse;

namespace {

// Works byte by byte, and the unsigned char parameter keeps std::tolower defined for bytes above
// 127. In the default "C" locale only ASCII letters change, so accented UTF-8 letters still
// compare by case.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Covers the characters that matter inside element text. Quotes are left alone, so the result is
// not meant for attribute values.
std::string Escape(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out.push_back(c);
        }
    }
    return out;
}

// The fallback stands in only for an absent field. A field that is present but holds no number
// makes std::stoi throw.
int NumberField(const RecordedRequest& request, const char* name, int fallback) {
    const auto value = request.FormField(name);
    return value ? std::stoi(*value) : fallback;
}

}  // namespace

// The registered handlers capture this, so the object has to stay alive and in place for as long
// as the server can receive requests for these paths.
FakeWebshareService::FakeWebshareService(Tavro::Testing::LocalHttpServer& server) : m_server(server) {
    auto bind = [this](const char* path, ScriptedResponse (FakeWebshareService::*handler)(const RecordedRequest&)) {
        // The path given keeps its closing slash: "salt/" is served as "/api/salt/".
        m_server.On("POST", std::string("/api/") + path, [this, handler](const RecordedRequest& r) { return (this->*handler)(r); });
    };
    bind("salt/", &FakeWebshareService::Salt);
    bind("login/", &FakeWebshareService::Login);
    bind("user_data/", &FakeWebshareService::UserData);
    bind("search/", &FakeWebshareService::Search);
    bind("suggest/", &FakeWebshareService::Suggest);
    bind("file_link/", &FakeWebshareService::FileLink);
    bind("file_password_salt/", &FakeWebshareService::FilePasswordSalt);
}

// The elements go in as ready markup, so callers have to escape any text inside them first.
std::string FakeWebshareService::Ok(const std::string& elements) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<response><status>OK</status>" + elements +
           "<app_version>30</app_version></response>";
}

// Code and message are inserted as they are and must not contain markup characters.
std::string FakeWebshareService::Fatal(const std::string& code, const std::string& message) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<response><status>FATAL</status><code>" + code +
           "</code><message>" + message + "</message><app_version>30</app_version></response>";
}

std::string FakeWebshareService::BaseAddress() const { return m_server.Url("/api/"); }

// AddFile registers the pictures under this path and Search builds its links from it, so the two
// always agree.
std::string FakeWebshareService::ImagePath(const std::string& ident, bool stripe) const {
    return std::string(stripe ? "/stripe/" : "/img/") + ident + ".jpg";
}

// The ident and the kind of picture are part of the bytes, so a test can tell which picture it was
// given. The explicit length fixes the prefix at three bytes.
std::string FakeWebshareService::ImageBytes(const std::string& ident, bool stripe) {
    return std::string("\xFF\xD8\xFF", 3) + (stripe ? "stripe of " : "picture of ") + ident;
}

void FakeWebshareService::AddAccount(FakeAccount account) {
    std::lock_guard lock(m_mutex);
    m_accounts.push_back(std::move(account));
}

void FakeWebshareService::AddFile(FakeFile file) {
    // Pictures are served as fixed answers by the server itself, without going through a handler.
    // A file without pictures gets no routes, and Search then reports empty picture elements.
    if (file.HasPictures) {
        for (const bool stripe : {false, true}) {
            m_server.On("GET", ImagePath(file.Ident, stripe),
                        ScriptedResponse::Text(200, ImageBytes(file.Ident, stripe), "image/jpeg"));
        }
    }
    std::lock_guard lock(m_mutex);
    m_files.push_back(std::move(file));
}

void FakeWebshareService::SetSuggestions(std::vector<std::string> suggestions) {
    std::lock_guard lock(m_mutex);
    m_suggestions = std::move(suggestions);
}

// The counter behind new tokens is left alone, so a token issued later never equals a revoked one.
void FakeWebshareService::RevokeTokens() {
    std::lock_guard lock(m_mutex);
    m_tokens.clear();
}

// Takes no lock itself: the caller must already hold m_mutex, which can't be locked twice by one
// thread. The pointer leads into m_accounts and may dangle once an account is added, so use it
// only under that same lock. Null means no "wst" field, an unknown token, or no account of that
// name.
const FakeAccount* FakeWebshareService::AccountOfToken(const RecordedRequest& request) const {
    const auto token = request.FormField("wst");
    if (!token) return nullptr;
    const auto found = m_tokens.find(*token);
    if (found == m_tokens.end()) return nullptr;
    for (const auto& account : m_accounts) {
        if (account.UserName == found->second) return &account;
    }
    return nullptr;
}

// The field name allows for an email, but only the user name is compared here.
ScriptedResponse FakeWebshareService::Salt(const RecordedRequest& request) {
    std::lock_guard lock(m_mutex);
    const auto name = request.FormField("username_or_email").value_or("");
    for (const auto& account : m_accounts) {
        if (account.UserName == name) return ScriptedResponse::Xml(Ok("<salt>" + Escape(account.Salt) + "</salt>"));
    }
    return ScriptedResponse::Xml(Fatal("SALT_FATAL_1", "User not found."));
}

// Recomputes both the password hash and the digest from the stored plain password, and both must
// match. An absent digest equals no string, so it is refused too. An unknown name and a wrong
// password get the same answer.
ScriptedResponse FakeWebshareService::Login(const RecordedRequest& request) {
    std::lock_guard lock(m_mutex);
    const auto name = request.FormField("username_or_email").value_or("");
    const auto password = request.FormField("password").value_or("");
    for (const auto& account : m_accounts) {
        if (account.UserName == name && password == WebsharePasswordHash::PasswordField(account.Password, account.Salt) &&
            request.FormField("digest") == WebsharePasswordHash::LoginDigest(account.UserName, account.Password)) {
            // The ending holds characters with a meaning in form encoding or XML, so a client that
            // mishandles either sends back a different token. The first one is "token-1+/=&",
            // written as "token-1+/=&amp;" in the answer.
            const std::string token = "token-" + std::to_string(++m_issued) + "+/=&";
            m_tokens[token] = name;
            return ScriptedResponse::Xml(Ok("<token>" + Escape(token) + "</token>"));
        }
    }
    return ScriptedResponse::Xml(Fatal("LOGIN_FATAL_1", "Invalid credentials."));
}

ScriptedResponse FakeWebshareService::UserData(const RecordedRequest& request) {
    std::lock_guard lock(m_mutex);
    const FakeAccount* account = AccountOfToken(request);
    if (!account) return ScriptedResponse::Xml(Fatal("GET_USER_DATA_1", "Access denied."));
    // Only the user name and the VIP fields follow the account; the rest is fixed. Without VIP the
    // days are 0 and the end date is an empty element.
    return ScriptedResponse::Xml(Ok("<id>42</id><ident>u42</ident><username>" + Escape(account->UserName) +
                                    "</username><email>someone@example.test</email><vip>" +
                                    (account->Vip ? "1" : "0") + "</vip><vip_days>" + (account->Vip ? "30" : "0") +
                                    "</vip_days><vip_until>" + (account->Vip ? "2031-01-15 12:00:00" : "") +
                                    "</vip_until><credits>0</credits>"));
}

// Matches the query anywhere in the name, ignoring case, and then cuts out one page. An empty
// query finds nothing.
ScriptedResponse FakeWebshareService::Search(const RecordedRequest& request) {
    std::lock_guard lock(m_mutex);
    const std::string what = Lower(request.FormField("what").value_or(""));
    const int limit = NumberField(request, "limit", 10);
    const int offset = NumberField(request, "offset", 0);
    std::vector<const FakeFile*> matches;
    for (const auto& file : m_files) {
        if (!what.empty() && Lower(file.Name).find(what) != std::string::npos) matches.push_back(&file);
    }
    // Counts every match, not just the page. With 25 matches, offset 20 and limit 10, the answer
    // lists the matches at indexes 20 to 24 and still says 25.
    std::string elements = "<total>" + std::to_string(matches.size()) + "</total>";
    for (int i = offset; i < static_cast<int>(matches.size()) && i < offset + limit; ++i) {
        const FakeFile& file = *matches[static_cast<std::size_t>(i)];
        elements += "<file><ident>" + file.Ident + "</ident><name>" + Escape(file.Name) + "</name><type>mkv</type>";
        if (file.HasPictures) {
            elements += "<img>" + m_server.Url(ImagePath(file.Ident, false)) + "</img><stripe>" +
                        m_server.Url(ImagePath(file.Ident, true)) + "</stripe><stripe_count>10</stripe_count>";
        } else {
            // The elements are present but empty, a different case for the reader than leaving
            // them out.
            elements += "<img/><stripe/><stripe_count>0</stripe_count>";
        }
        elements += "<size>" + std::to_string(file.SizeBytes) + "</size><queued>0</queued>";
        // With the report flag off the element is left out entirely, so the reader leaves the
        // file's password flag unset instead of false.
        if (file.ReportPasswordFlag) elements += std::string("<password>") + (file.Password ? "1" : "0") + "</password>";
        elements += "</file>";
    }
    return ScriptedResponse::Xml(Ok(elements));
}

ScriptedResponse FakeWebshareService::Suggest(const RecordedRequest& request) {
    std::lock_guard lock(m_mutex);
    const std::string what = Lower(request.FormField("what").value_or(""));
    std::string elements;
    for (const auto& suggestion : m_suggestions) {
        // rfind with position 0 can match only at the start, which makes this a prefix test. An
        // empty query therefore returns every suggestion.
        if (Lower(suggestion).rfind(what, 0) == 0) elements += "<suggestion>" + Escape(suggestion) + "</suggestion>";
    }
    return ScriptedResponse::Xml(Ok(elements));
}

ScriptedResponse FakeWebshareService::FileLink(const RecordedRequest& request) {
    std::lock_guard lock(m_mutex);
    const auto ident = request.FormField("ident").value_or("");
    for (const auto& file : m_files) {
        if (file.Ident != ident) continue;
        // An absent password field compares unequal to any string, so leaving it out is refused
        // just like a wrong one. Files without a password skip the check.
        if (file.Password &&
            request.FormField("password") != WebsharePasswordHash::PasswordField(*file.Password, file.PasswordSalt)) {
            return ScriptedResponse::Xml(Fatal("FILE_LINK_FATAL_3", "Wrong password."));
        }
        // The host shows whether the request carried a known token, so a test can see from the
        // link that the session was sent. The account's Vip flag plays no part here.
        const std::string host = AccountOfToken(request) ? "vip" : "free";
        return ScriptedResponse::Xml(Ok("<link>https://" + host + ".1.dl.example.test/" + ident + "/file.mkv</link>"));
    }
    return ScriptedResponse::Xml(Fatal("FILE_LINK_FATAL_1", "File not found."));
}

ScriptedResponse FakeWebshareService::FilePasswordSalt(const RecordedRequest& request) {
    std::lock_guard lock(m_mutex);
    const auto ident = request.FormField("ident").value_or("");
    for (const auto& file : m_files) {
        // Answers with the salt whether or not the file has a password.
        if (file.Ident == ident) return ScriptedResponse::Xml(Ok("<salt>" + file.PasswordSalt + "</salt>"));
    }
    return ScriptedResponse::Xml(Fatal("FILE_PASSWORD_SALT_FATAL_1", "File not found."));
}

}  // namespace Tavro::Sources::Webshare::Testing
