#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/content/ContentProvider.h"

namespace Tavro::Platform {

// The home screen's store of channels and programmes, in the program: rows with automatic ids,
// addressed as content://android.media.tv/..., kept as one JSON file written atomically. Rows of
// other packages are kept and never changed; an update or delete of one changes 0 rows. Deleting a
// channel deletes its preview programmes. Thread-safe.
class TvProviderStore final : public ContentProvider {
public:
    using Row = std::map<std::string, ContentValue>;
    using Table = std::map<std::int64_t, Row>;

    explicit TvProviderStore(std::filesystem::path file);

    // Registers a store over the file with the content resolver and returns it.
    static std::shared_ptr<TvProviderStore> Install(std::filesystem::path file);
    // The store's file in the program's data folder.
    static std::filesystem::path DefaultFile();
    // The installed store (none before Install).
    static std::shared_ptr<TvProviderStore> Current();

    bool OnCreate() override;
    std::string GetType(const Uri& uri) override;
    std::shared_ptr<Cursor> Query(const Uri& uri, const std::vector<std::string>& projection,
                                  const std::optional<std::string>& selection, const std::vector<std::string>& selectionArgs,
                                  const std::optional<std::string>& sortOrder) override;
    std::optional<Uri> Insert(const Uri& uri, const ContentValues& values) override;
    int Update(const Uri& uri, const ContentValues& values, const std::optional<std::string>& selection,
               const std::vector<std::string>& selectionArgs) override;
    int Delete(const Uri& uri, const std::optional<std::string>& selection,
               const std::vector<std::string>& selectionArgs) override;

    // A row of another package (tests, imported rows); returns its id.
    std::int64_t InsertForPackage(const std::string& table, const ContentValues& values, const std::string& package);
    // A copy of a table's rows.
    Table Rows(const std::string& table) const;

private:
    struct Target {
        std::string table;
        std::optional<std::int64_t> id;
        std::optional<std::int64_t> channelId;  // the preview programmes of a channel
    };
    static std::optional<Target> Resolve(const Uri& uri);
    void Load();
    void Save();

    std::filesystem::path m_file;
    mutable std::mutex m_mutex;
    std::map<std::string, Table> m_tables;
    std::int64_t m_nextId = 1;
    bool m_loaded = false;
};

}  // namespace Tavro::Platform
