#pragma once

// A small Webshare service on the local scripted server: accounts, issued tokens, a file catalogue
// with protected files, suggestions and preview pictures, answering in the service's XML shapes.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "testing/LocalHttpServer.h"

namespace Tavro::Sources::Webshare::Testing {

struct FakeAccount {
    std::string UserName{};
    std::string Password{};
    std::string Salt{};
    bool Vip = true;
};

struct FakeFile {
    std::string Ident{};
    std::string Name{};
    std::int64_t SizeBytes = 0;
    std::optional<std::string> Password{};  // the file's own password
    std::string PasswordSalt = "Xy9";
    bool ReportPasswordFlag = true;  // whether search answers carry <password>
    bool HasPictures = true;
};

class FakeWebshareService {
public:
    explicit FakeWebshareService(Tavro::Testing::LocalHttpServer& server);

    void AddAccount(FakeAccount account);
    void AddFile(FakeFile file);
    void SetSuggestions(std::vector<std::string> suggestions);
    // Ends every issued session (the service's "log out all devices").
    void RevokeTokens();

    std::string BaseAddress() const;  // ".../api/"
    std::string ImagePath(const std::string& ident, bool stripe) const;
    static std::string ImageBytes(const std::string& ident, bool stripe);

    static std::string Ok(const std::string& elements);
    static std::string Fatal(const std::string& code, const std::string& message);

private:
    Tavro::Testing::ScriptedResponse Salt(const Tavro::Testing::RecordedRequest& request);
    Tavro::Testing::ScriptedResponse Login(const Tavro::Testing::RecordedRequest& request);
    Tavro::Testing::ScriptedResponse UserData(const Tavro::Testing::RecordedRequest& request);
    Tavro::Testing::ScriptedResponse Search(const Tavro::Testing::RecordedRequest& request);
    Tavro::Testing::ScriptedResponse Suggest(const Tavro::Testing::RecordedRequest& request);
    Tavro::Testing::ScriptedResponse FileLink(const Tavro::Testing::RecordedRequest& request);
    Tavro::Testing::ScriptedResponse FilePasswordSalt(const Tavro::Testing::RecordedRequest& request);
    const FakeAccount* AccountOfToken(const Tavro::Testing::RecordedRequest& request) const;

    Tavro::Testing::LocalHttpServer& m_server;
    mutable std::mutex m_mutex;
    std::vector<FakeAccount> m_accounts;
    std::vector<FakeFile> m_files;
    std::vector<std::string> m_suggestions;
    std::map<std::string, std::string> m_tokens;  // token -> user name
    int m_issued = 0;
};

}  // namespace Tavro::Sources::Webshare::Testing
