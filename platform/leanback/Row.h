#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/leanback/Object.h"

namespace Tavro::Platform {

class ObjectAdapter;

// The header of a row: a 64-bit id (any value, negative ones included) and a name.
class HeaderItem : public Object {
public:
    static constexpr std::int64_t NoId = -1;

    explicit HeaderItem(std::string name) : HeaderItem(NoId, std::move(name)) {}
    HeaderItem(std::int64_t id, std::string name) : m_id(id), m_name(std::move(name)) {}

    std::int64_t GetId() const { return m_id; }
    const std::string& GetName() const { return m_name; }
    const std::optional<std::string>& GetDescription() const { return m_description; }
    void SetDescription(std::optional<std::string> description) { m_description = std::move(description); }
    const std::optional<std::string>& GetContentDescription() const { return m_contentDescription; }
    void SetContentDescription(std::optional<std::string> text) { m_contentDescription = std::move(text); }

private:
    std::int64_t m_id;
    std::string m_name;
    std::optional<std::string> m_description;
    std::optional<std::string> m_contentDescription;
};

// One row of a browse screen; its id is the header's unless set.
class Row : public Object {
public:
    Row() = default;
    explicit Row(std::shared_ptr<HeaderItem> header) : m_header(std::move(header)) {}
    Row(std::int64_t id, std::shared_ptr<HeaderItem> header) : m_header(std::move(header)), m_id(id) {}

    // None for a row without header.
    const std::shared_ptr<HeaderItem>& GetHeaderItem() const { return m_header; }
    void SetHeaderItem(std::shared_ptr<HeaderItem> header) { m_header = std::move(header); }
    std::int64_t GetId() const;
    void SetId(std::int64_t id) { m_id = id; }

private:
    std::shared_ptr<HeaderItem> m_header;
    std::optional<std::int64_t> m_id;
};

// A row of cards: a header and the adapter of its cards.
class ListRow : public Row {
public:
    // ArgumentNullException (adapter) without an adapter.
    ListRow(std::shared_ptr<HeaderItem> header, std::shared_ptr<ObjectAdapter> adapter);
    ListRow(std::int64_t id, std::shared_ptr<HeaderItem> header, std::shared_ptr<ObjectAdapter> adapter);
    explicit ListRow(std::shared_ptr<ObjectAdapter> adapter) : ListRow(nullptr, std::move(adapter)) {}

    const std::shared_ptr<ObjectAdapter>& GetAdapter() const { return m_adapter; }
    const std::optional<std::string>& GetContentDescription() const { return m_contentDescription; }
    void SetContentDescription(std::optional<std::string> text) { m_contentDescription = std::move(text); }

private:
    std::shared_ptr<ObjectAdapter> m_adapter;
    std::optional<std::string> m_contentDescription;
};

}  // namespace Tavro::Platform
