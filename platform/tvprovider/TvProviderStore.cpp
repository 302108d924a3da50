/*
 * Turns content addresses into reads and changes of in-memory tables that are mirrored in a JSON
 * file. Install publishes one store, both as the current one and to the content resolver. A
 * request first goes through Resolve, which needs no lock, then takes the store's mutex, loads the
 * file if that has not been tried yet, and works on the tables. Each successful change writes the
 * whole store back before the mutex is released. The contract's address builders produce the same
 * forms that Resolve takes apart.
 */
#include "platform/tvprovider/TvProviderStore.h"

#include <nlohmann/json.hpp>

#include <set>

#include "core/Errors.h"
#include "core/logging/Logger.h"
#include "platform/content/AtomicFile.h"
#include "platform/content/PackageManager.h"
#include "platform/graphics/Bitmap.h"
#include "platform/os/Folders.h"
#include "platform/tvprovider/TvContractCompat.h"

namespace Tavro::Platform {

namespace {

using Json = nlohmann::json;

// Guards the pointer in CurrentStore, not the rows, which have the store's own mutex. Both are
// function statics, so they exist by the first call, even one made during static initialization.
std::mutex& CurrentMutex() {
    static std::mutex mutex;
    return mutex;
}
std::shared_ptr<TvProviderStore>& CurrentStore() {
    static std::shared_ptr<TvProviderStore> store;
    return store;
}

Uri Address(const std::string& path) {
    return Uri::Parse(std::string("content://") + TvContractCompat::Authority + "/" + path);
}

// A value that is neither number nor text is written as null, which FromJson turns back into an
// empty value.
Json ToJson(const ContentValue& value) {
    if (const auto* number = std::get_if<std::int64_t>(&value)) return *number;
    if (const auto* real = std::get_if<double>(&value)) return *real;
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    return nullptr;
}

// The integer test comes first because is_number also accepts integers; in the other order ids
// would come back as doubles.
ContentValue FromJson(const Json& value) {
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number()) return value.get<double>();
    if (value.is_string()) return value.get<std::string>();
    return std::monostate{};
}

bool IsTable(const std::string& name) {
    return name == TvContractCompat::Channels::Table || name == TvContractCompat::PreviewPrograms::Table ||
           name == TvContractCompat::WatchNextPrograms::Table;
}

// Uses the same conversion as the id columns of the rows, so an address and a stored value are
// read by one rule.
std::optional<std::int64_t> ParseId(const std::string& text) {
    ContentValue value = text;
    return ContentValueLong(value);
}

}  // namespace

// ---- addresses ----

Uri TvContractCompat::Channels::ContentUri() { return Address(Table); }
Uri TvContractCompat::PreviewPrograms::ContentUri() { return Address(Table); }
Uri TvContractCompat::WatchNextPrograms::ContentUri() { return Address(Table); }
Uri TvContractCompat::BuildChannelUri(std::int64_t id) { return Address(std::string(Channels::Table) + "/" + std::to_string(id)); }
Uri TvContractCompat::BuildPreviewProgramsUriForChannel(std::int64_t id) {
    return Address(std::string(Channels::Table) + "/" + std::to_string(id) + "/" + PreviewPrograms::Table);
}
Uri TvContractCompat::BuildPreviewProgramUri(std::int64_t id) {
    return Address(std::string(PreviewPrograms::Table) + "/" + std::to_string(id));
}
Uri TvContractCompat::BuildWatchNextProgramUri(std::int64_t id) {
    return Address(std::string(WatchNextPrograms::Table) + "/" + std::to_string(id));
}

// Update reports 1 only for an existing channel of our own package, so an unknown id and another
// package's channel both end in the exception.
void TvContractCompat::RequestChannelBrowsable(Context*, std::int64_t channelId) {
    ContentValues values;
    values.Put(Channels::ColumnBrowsable, 1);
    if (ContentResolver::Instance().Update(BuildChannelUri(channelId), values) != 1) {
        throw Core::InvalidOperationException("There is no such channel to show");
    }
}

std::filesystem::path ChannelLogoUtils::LogoPath(std::int64_t channelId) {
    return TvProviderStore::DefaultFile().parent_path() / "tvprovider-logos" / (std::to_string(channelId) + ".png");
}

// The channel must be among the rows already in memory, since Rows does not load the file. Its
// package is not looked at.
bool ChannelLogoUtils::StoreChannelLogo(Context*, std::int64_t channelId, const Bitmap& logo) {
    auto store = TvProviderStore::Current();
    if (!store || !store->Rows(TvContractCompat::Channels::Table).count(channelId)) return false;
    const auto path = LogoPath(channelId);
    std::error_code error;
    // The error code keeps a failure from throwing here; the outcome is then what SavePng returns.
    std::filesystem::create_directories(path.parent_path(), error);
    return logo.SavePng(path.string());
}

// ---- the store ----

TvProviderStore::TvProviderStore(std::filesystem::path file) : m_file(std::move(file)) {}

// A later call replaces the current store. The registered function holds a shared pointer, so it
// hands out this same store and keeps it alive for as long as the function itself is kept.
std::shared_ptr<TvProviderStore> TvProviderStore::Install(std::filesystem::path file) {
    auto store = std::make_shared<TvProviderStore>(std::move(file));
    {
        // The lock ends before the resolver is called, so code run by the registration can call
        // Current without a deadlock.
        std::lock_guard lock(CurrentMutex());
        CurrentStore() = store;
    }
    ContentResolver::Instance().RegisterProvider(TvContractCompat::Authority, [store] { return store; });
    return store;
}

std::shared_ptr<TvProviderStore> TvProviderStore::Current() {
    std::lock_guard lock(CurrentMutex());
    return CurrentStore();
}

// An installed store answers with its own file, which also decides where the logos go. Before
// Install it is a path in the data folder, or in the temporary folder if there is none.
std::filesystem::path TvProviderStore::DefaultFile() {
    if (auto store = Current()) return store->m_file;
    auto folder = Folders::DataDir().value_or(std::filesystem::temp_directory_path());
    return folder / "tvprovider.json";
}

bool TvProviderStore::OnCreate() {
    std::lock_guard lock(m_mutex);
    Load();
    return true;
}

// The caller must hold m_mutex; it is not recursive, so locking it here as well would deadlock.
void TvProviderStore::Load() {
    if (m_loaded) return;
    // Set before reading, so a missing or unreadable file is tried once and later calls work from
    // memory.
    m_loaded = true;
    const auto text = AtomicFile::Read(m_file);
    if (!text) return;
    try {
        const auto json = Json::parse(*text);
        m_nextId = json.value("nextId", std::int64_t{1});
        for (const auto& [name, rows] : json.at("tables").items()) {
            if (!IsTable(name)) continue;
            auto& table = m_tables[name];
            for (const auto& row : rows) {
                Row values;
                for (const auto& [column, value] : row.items()) values[column] = FromJson(value);
                // The id comes from the row's own column, as Save writes no separate key. A row
                // without a usable id is skipped.
                const auto id = ContentValueLong(values[TvContractCompat::ColumnId]);
                if (!id) continue;
                table[*id] = std::move(values);
                // Keeps new ids above all loaded ones even if the saved counter lags: with nextId
                // 3 and a row 7, the next insert gets 8.
                if (*id >= m_nextId) m_nextId = *id + 1;
            }
        }
    } catch (const std::exception& error) {
        Core::LoggerFactory::Default()->CreateLogger("TvProviderStore").Warning(error, "The home-screen store could not be read; it starts empty");
        // Drops tables filled before the error, so a half-read file does not leave some of its
        // rows behind. The id counter keeps the value it had reached.
        m_tables.clear();
    }
}

// The caller must hold m_mutex. The counter is saved beside the rows, so the id of a deleted row
// is not given out again after a restart.
void TvProviderStore::Save() {
    Json tables = Json::object();
    for (const auto& [name, table] : m_tables) {
        Json rows = Json::array();
        for (const auto& [id, row] : table) {
            Json values = Json::object();
            for (const auto& [column, value] : row) values[column] = ToJson(value);
            rows.push_back(std::move(values));
        }
        tables[name] = std::move(rows);
    }
    Json json = {{"nextId", m_nextId}, {"tables", std::move(tables)}};
    std::error_code error;
    std::filesystem::create_directories(m_file.parent_path(), error);
    AtomicFile::Write(m_file, json.dump());
}

// Accepts three forms: channel gives the whole table, channel/5 gives row 5, and
// channel/5/preview_program gives the programmes whose channel is 5. Another host, an unknown
// table, an id that is no number or a longer path gives none.
std::optional<TvProviderStore::Target> TvProviderStore::Resolve(const Uri& uri) {
    if (!uri.GetHost() || *uri.GetHost() != TvContractCompat::Authority) return std::nullopt;
    const auto segments = uri.GetPathSegments();
    if (segments.empty() || !IsTable(segments[0])) return std::nullopt;
    Target target{segments[0], std::nullopt, std::nullopt};
    if (segments.size() >= 2) {
        target.id = ParseId(segments[1]);
        if (!target.id) return std::nullopt;
    }
    if (segments.size() == 3) {
        if (segments[0] != TvContractCompat::Channels::Table || segments[2] != TvContractCompat::PreviewPrograms::Table) {
            return std::nullopt;
        }
        // The number in the path names the channel, not a programme, so it moves from id to
        // channelId. The new value is built before the assignment, so target.id can still be read.
        target = {TvContractCompat::PreviewPrograms::Table, std::nullopt, target.id};
    }
    if (segments.size() > 3) return std::nullopt;
    return target;
}

// A channel's programme list has no id and so counts as a directory; an address that does not
// resolve gives an empty text.
std::string TvProviderStore::GetType(const Uri& uri) {
    const auto target = Resolve(uri);
    if (!target) return std::string();
    return std::string(target->id ? "vnd.android.cursor.item/" : "vnd.android.cursor.dir/") + target->table;
}

// The address alone picks the rows, and they come in ascending id order because the table is an
// ordered map.
std::shared_ptr<Cursor> TvProviderStore::Query(const Uri& uri, const std::vector<std::string>& projection,
                                               const std::optional<std::string>&, const std::vector<std::string>&,
                                               const std::optional<std::string>&) {
    const auto target = Resolve(uri);
    if (!target) return nullptr;
    std::lock_guard lock(m_mutex);
    Load();
    const auto& table = m_tables[target->table];
    // Pointers into the table avoid copying rows; they stay valid because the mutex is held until
    // the cursor is filled.
    std::vector<const Row*> rows;
    for (const auto& [id, row] : table) {
        if (target->id && id != *target->id) continue;
        if (target->channelId) {
            auto channel = row.find(TvContractCompat::PreviewPrograms::ColumnChannelId);
            if (channel == row.end() || ContentValueLong(channel->second) != target->channelId) continue;
        }
        rows.push_back(&row);
    }
    std::vector<std::string> columns = projection;
    // Rows can have different columns, so without a projection the cursor gets the union of those
    // in the matching rows, sorted by name.
    if (columns.empty()) {
        std::set<std::string> all;
        for (const auto* row : rows) {
            for (const auto& [column, value] : *row) all.insert(column);
        }
        columns.assign(all.begin(), all.end());
    }
    auto cursor = std::make_shared<MatrixCursor>(columns);
    for (const auto* row : rows) {
        std::vector<ContentValue> values;
        for (const auto& column : columns) {
            auto it = row->find(column);
            // A column the row lacks still gets an empty value, so the values stay lined up with
            // the columns.
            values.push_back(it == row->end() ? ContentValue{} : it->second);
        }
        cursor->AddRow(std::move(values));
    }
    return cursor;
}

// Only a plain table address is accepted. A programme's channel therefore has to come in the
// values, not in the address.
std::optional<Uri> TvProviderStore::Insert(const Uri& uri, const ContentValues& values) {
    const auto target = Resolve(uri);
    if (!target || target->id || target->channelId) return std::nullopt;
    const auto id = InsertForPackage(target->table, values, PackageManager::OwnPackageName);
    return Address(target->table + "/" + std::to_string(id));
}

std::int64_t TvProviderStore::InsertForPackage(const std::string& table, const ContentValues& values,
                                               const std::string& package) {
    if (!IsTable(table)) throw Core::ArgumentException("No such table", "table");
    std::lock_guard lock(m_mutex);
    Load();
    // One counter serves all tables: a channel with id 1 may be followed by a programme with id 2.
    const std::int64_t id = m_nextId++;
    Row row;
    for (const auto& [column, value] : values.Values()) row[column] = value;
    // Written after the caller's values, so an id or package among them is overwritten.
    row[TvContractCompat::ColumnId] = id;
    row[TvContractCompat::ColumnPackageName] = package;
    m_tables[table][id] = std::move(row);
    Save();
    return id;
}

// Needs the address of a single row; a whole table or a channel's programme list changes 0 rows.
// Columns not named in the values keep what they had.
int TvProviderStore::Update(const Uri& uri, const ContentValues& values, const std::optional<std::string>&,
                            const std::vector<std::string>&) {
    const auto target = Resolve(uri);
    if (!target || !target->id) return 0;
    std::lock_guard lock(m_mutex);
    Load();
    auto& table = m_tables[target->table];
    auto it = table.find(*target->id);
    if (it == table.end()) return 0;
    if (ContentValueText(it->second[TvContractCompat::ColumnPackageName]) != std::string(PackageManager::OwnPackageName)) {
        return 0;  // another package's row
    }
    for (const auto& [column, value] : values.Values()) {
        // The id column must go on matching the map key, which Load rebuilds from it, and the
        // package column decides who may change the row.
        if (column == TvContractCompat::ColumnId || column == TvContractCompat::ColumnPackageName) continue;
        it->second[column] = value;
    }
    Save();
    return 1;
}

int TvProviderStore::Delete(const Uri& uri, const std::optional<std::string>&, const std::vector<std::string>&) {
    const auto target = Resolve(uri);
    if (!target || !target->id) return 0;
    std::lock_guard lock(m_mutex);
    Load();
    auto& table = m_tables[target->table];
    auto it = table.find(*target->id);
    if (it == table.end()) return 0;
    if (ContentValueText(it->second[TvContractCompat::ColumnPackageName]) != std::string(PackageManager::OwnPackageName)) {
        return 0;
    }
    table.erase(it);
    // Programmes go in the same locked step and the same Save, so neither a query nor the file
    // shows them without their channel.
    if (target->table == TvContractCompat::Channels::Table) {
        auto& programs = m_tables[TvContractCompat::PreviewPrograms::Table];
        std::erase_if(programs, [&](const auto& entry) {
            auto channel = entry.second.find(TvContractCompat::PreviewPrograms::ColumnChannelId);
            return channel != entry.second.end() && ContentValueLong(channel->second) == target->id;
        });
    }
    Save();
    return 1;
}

// Returns a copy, so the caller can walk it without the lock while others change the store. Before
// the first load it is empty.
TvProviderStore::Table TvProviderStore::Rows(const std::string& table) const {
    std::lock_guard lock(m_mutex);
    auto it = m_tables.find(table);
    return it == m_tables.end() ? Table{} : it->second;
}

}  // namespace Tavro::Platform
