/*
 * Converts loosely typed column values, walks rows held in memory, and routes content addresses to
 * providers. Each resolver call looks up the provider by the address's authority, making it on
 * first use, and then forwards the arguments unchanged. Factories and made providers sit in two
 * maps under one mutex, so providers can be dropped and made again from the same factory.
 */
#include "platform/content/ContentProvider.h"

#include <charconv>

namespace Tavro::Platform {

// A double is written with six decimals, so 1.5 becomes "1.500000". A value that is neither text
// nor number gives none.
std::optional<std::string> ContentValueText(const ContentValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    if (const auto* number = std::get_if<std::int64_t>(&value)) return std::to_string(*number);
    if (const auto* real = std::get_if<double>(&value)) return std::to_string(*real);
    return std::nullopt;
}

// A double loses its fraction towards zero: 2.9 gives 2 and -2.9 gives -2. Text must be a whole
// decimal number, so "42" gives 42, while "42x", " 42", "+42", empty text and numbers beyond 64
// bits give none.
std::optional<std::int64_t> ContentValueLong(const ContentValue& value) {
    if (const auto* number = std::get_if<std::int64_t>(&value)) return *number;
    if (const auto* real = std::get_if<double>(&value)) return static_cast<std::int64_t>(*real);
    if (const auto* text = std::get_if<std::string>(&value)) {
        std::int64_t parsed = 0;
        const auto* end = text->data() + text->size();
        auto [ptr, error] = std::from_chars(text->data(), end, parsed);
        if (error == std::errc() && ptr == end && !text->empty()) return parsed;
    }
    return std::nullopt;
}

// None means either that the column is absent or that its value has no text form; the caller
// cannot tell which.
std::optional<std::string> ContentValues::GetAsString(const std::string& column) const {
    auto it = m_values.find(column);
    return it == m_values.end() ? std::nullopt : ContentValueText(it->second);
}

std::optional<std::int64_t> ContentValues::GetAsLong(const std::string& column) const {
    auto it = m_values.find(column);
    return it == m_values.end() ? std::nullopt : ContentValueLong(it->second);
}

// The match is exact and case-sensitive, and the first of several equal names wins.
int Cursor::GetColumnIndex(const std::string& name) const {
    const auto columns = GetColumnNames();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i] == name) return static_cast<int>(i);
    }
    return -1;
}

void MatrixCursor::AddRow(std::vector<ContentValue> values) {
    // Makes each row as wide as the column list: missing values are filled with default ones and
    // extra ones dropped. Get relies on this when it checks the column against m_columns only.
    values.resize(m_columns.size());
    m_rows.push_back(std::move(values));
}

bool MatrixCursor::MoveToNext() {
    // At the end the position rests just past the last row. With 2 rows and position 1, it moves
    // to 2 and returns false, and further calls stay there. The cast keeps the comparison signed.
    if (m_position + 1 >= static_cast<int>(m_rows.size())) {
        m_position = static_cast<int>(m_rows.size());
        return false;
    }
    ++m_position;
    return true;
}

bool MatrixCursor::MoveToFirst() {
    // With no rows the position is still 0, which Get treats as out of range.
    m_position = 0;
    return !m_rows.empty();
}

ContentValue MatrixCursor::Get(int column) const {
    if (m_position < 0 || m_position >= static_cast<int>(m_rows.size())) return std::monostate{};
    if (column < 0 || column >= static_cast<int>(m_columns.size())) return std::monostate{};
    return m_rows[static_cast<std::size_t>(m_position)][static_cast<std::size_t>(column)];
}

ContentResolver& ContentResolver::Instance() {
    static ContentResolver resolver;
    return resolver;
}

void ContentResolver::RegisterProvider(const std::string& authority, Factory factory) {
    std::lock_guard lock(m_mutex);
    m_factories[authority] = std::move(factory);
    // Drops the provider made by the earlier factory, so the next call uses the new one. Callers
    // still holding the old one keep it alive.
    m_providers.erase(authority);
}

void ContentResolver::ResetProviders() {
    std::lock_guard lock(m_mutex);
    m_providers.clear();
}

// Returns null for addresses without the "content" scheme or a host, and for authorities nobody
// registered.
std::shared_ptr<ContentProvider> ContentResolver::ProviderFor(const Uri& uri) {
    if (!uri.GetScheme() || *uri.GetScheme() != "content" || !uri.GetHost()) return nullptr;
    std::lock_guard lock(m_mutex);
    const std::string authority = *uri.GetHost();
    if (auto it = m_providers.find(authority); it != m_providers.end()) return it->second;
    auto factory = m_factories.find(authority);
    if (factory == m_factories.end()) return nullptr;
    // The factory and OnCreate run with m_mutex held. This keeps two threads from making the same
    // provider twice, but neither may call back into the resolver, as the mutex is not recursive.
    auto provider = factory->second();
    // A failed start is not stored, so the next call tries the factory again.
    if (!provider || !provider->OnCreate()) return nullptr;
    m_providers[authority] = provider;
    return provider;
}

std::shared_ptr<Cursor> ContentResolver::Query(const Uri& uri, const std::vector<std::string>& projection,
                                               const std::optional<std::string>& selection,
                                               const std::vector<std::string>& selectionArgs,
                                               const std::optional<std::string>& sortOrder) {
    // The lock is already released when the provider works, so a slow query does not block others,
    // and one provider may be called from several threads at once.
    auto provider = ProviderFor(uri);
    return provider ? provider->Query(uri, projection, selection, selectionArgs, sortOrder) : nullptr;
}

std::optional<Uri> ContentResolver::Insert(const Uri& uri, const ContentValues& values) {
    auto provider = ProviderFor(uri);
    return provider ? provider->Insert(uri, values) : std::nullopt;
}

int ContentResolver::Update(const Uri& uri, const ContentValues& values, const std::optional<std::string>& selection,
                            const std::vector<std::string>& selectionArgs) {
    auto provider = ProviderFor(uri);
    // An address without a provider gives 0, the same as an update that changed no rows.
    return provider ? provider->Update(uri, values, selection, selectionArgs) : 0;
}

int ContentResolver::Delete(const Uri& uri, const std::optional<std::string>& selection,
                            const std::vector<std::string>& selectionArgs) {
    auto provider = ProviderFor(uri);
    return provider ? provider->Delete(uri, selection, selectionArgs) : 0;
}

}  // namespace Tavro::Platform
