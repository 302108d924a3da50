#pragma once

#include <string>

#include "core/library/StorageError.h"

namespace Tavro::Storage::Sqlite {

// A failure reported by SQLite; a StorageError, so callers catch it by the core's failure kind.
class SqliteException : public Core::StorageError {
public:
    SqliteException(const std::string& message, int resultCode)
        : Core::StorageError(message), m_resultCode(resultCode) {}

    // The SQLite (extended) result code.
    int ResultCode() const noexcept { return m_resultCode; }

private:
    int m_resultCode;
};

}  // namespace Tavro::Storage::Sqlite
