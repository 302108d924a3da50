#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/content/ContentValues.h"

namespace Tavro::Platform {

// Rows of a query, read forward: MoveToNext before the first row. Closing is idempotent.
class Cursor {
public:
    virtual ~Cursor() = default;
    virtual std::vector<std::string> GetColumnNames() const = 0;
    virtual int GetCount() const = 0;
    virtual bool MoveToNext() = 0;
    virtual bool MoveToFirst() = 0;
    // The cell of the current row.
    virtual ContentValue Get(int column) const = 0;
    virtual void Close() { m_closed = true; }
    bool IsClosed() const { return m_closed; }

    // -1 when the cursor has no such column.
    int GetColumnIndex(const std::string& name) const;
    std::optional<std::string> GetString(int column) const { return ContentValueText(Get(column)); }
    // 0 for an empty cell or a text that is no number.
    std::int64_t GetLong(int column) const { return ContentValueLong(Get(column)).value_or(0); }
    bool IsNull(int column) const { return std::holds_alternative<std::monostate>(Get(column)); }

private:
    bool m_closed = false;
};

// A cursor over rows kept in memory.
class MatrixCursor : public Cursor {
public:
    explicit MatrixCursor(std::vector<std::string> columns) : m_columns(std::move(columns)) {}
    // A row with one value per column (missing ones are empty).
    void AddRow(std::vector<ContentValue> values);

    std::vector<std::string> GetColumnNames() const override { return m_columns; }
    int GetCount() const override { return static_cast<int>(m_rows.size()); }
    bool MoveToNext() override;
    bool MoveToFirst() override;
    ContentValue Get(int column) const override;

private:
    std::vector<std::string> m_columns;
    std::vector<std::vector<ContentValue>> m_rows;
    int m_position = -1;
};

}  // namespace Tavro::Platform
