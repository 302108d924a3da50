#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/app/Uri.h"
#include "platform/content/ContentValues.h"
#include "platform/content/Cursor.h"

namespace Tavro::Platform {

// Data that the program serves by address (content://<authority>/...). Calls may come on any
// thread and may block; insert, update and delete do nothing unless a provider takes them.
class ContentProvider {
public:
    virtual ~ContentProvider() = default;
    virtual bool OnCreate() { return true; }
    virtual std::string GetType(const Uri& uri) = 0;
    virtual std::shared_ptr<Cursor> Query(const Uri& uri, const std::vector<std::string>& projection,
                                          const std::optional<std::string>& selection,
                                          const std::vector<std::string>& selectionArgs,
                                          const std::optional<std::string>& sortOrder) = 0;
    virtual std::optional<Uri> Insert(const Uri& uri, const ContentValues& values) {
        (void)uri;
        (void)values;
        return std::nullopt;
    }
    virtual int Update(const Uri& uri, const ContentValues& values, const std::optional<std::string>& selection,
                       const std::vector<std::string>& selectionArgs) {
        (void)uri;
        (void)values;
        (void)selection;
        (void)selectionArgs;
        return 0;
    }
    virtual int Delete(const Uri& uri, const std::optional<std::string>& selection,
                       const std::vector<std::string>& selectionArgs) {
        (void)uri;
        (void)selection;
        (void)selectionArgs;
        return 0;
    }
};

// Reaches the providers by the authority of the address. Providers are registered by authority;
// a provider is made (and its OnCreate run) on first use. Thread-safe.
class ContentResolver {
public:
    using Factory = std::function<std::shared_ptr<ContentProvider>()>;

    static ContentResolver& Instance();

    void RegisterProvider(const std::string& authority, Factory factory);
    // Forgets the made providers (tests; the next call makes them anew).
    void ResetProviders();

    // None when no provider has the authority.
    std::shared_ptr<Cursor> Query(const Uri& uri, const std::vector<std::string>& projection,
                                  const std::optional<std::string>& selection = std::nullopt,
                                  const std::vector<std::string>& selectionArgs = {},
                                  const std::optional<std::string>& sortOrder = std::nullopt);
    std::optional<Uri> Insert(const Uri& uri, const ContentValues& values);
    int Update(const Uri& uri, const ContentValues& values, const std::optional<std::string>& selection = std::nullopt,
               const std::vector<std::string>& selectionArgs = {});
    int Delete(const Uri& uri, const std::optional<std::string>& selection = std::nullopt,
               const std::vector<std::string>& selectionArgs = {});

private:
    std::shared_ptr<ContentProvider> ProviderFor(const Uri& uri);

    std::mutex m_mutex;
    std::map<std::string, Factory> m_factories;
    std::map<std::string, std::shared_ptr<ContentProvider>> m_providers;
};

}  // namespace Tavro::Platform
