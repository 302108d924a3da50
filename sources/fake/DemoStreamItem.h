/*
 * An immutable record of one demonstration file, filled by its constructor and read through the
 * two core interfaces. The accessors return copies, so a caller cannot change an item that others
 * share.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/catalogue/IPasswordProtectedItem.h"
#include "core/catalogue/IStreamItem.h"

namespace Tavro::Sources::Fake {

// One file of the demonstration source. A protected file has no link until it is resolved.
class DemoStreamItem final : public Core::IStreamItem, public Core::IPasswordProtectedItem {
public:
    // The link and the protection flag are taken as given and not checked against each other. The
    // caller must pass no link for a protected file, as DemoStreamSource does.
    DemoStreamItem(std::string key, std::string name, std::int64_t sizeBytes, std::optional<std::string> link,
                   bool isPasswordProtected)
        : m_key(std::move(key)),
          m_name(std::move(name)),
          m_sizeBytes(sizeBytes),
          m_link(std::move(link)),
          m_isPasswordProtected(isPasswordProtected) {}

    std::string Key() const override { return m_key; }
    std::string Name() const override { return m_name; }
    std::int64_t SizeBytes() const override { return m_sizeBytes; }
    std::optional<std::string> Link() const override { return m_link; }
    bool IsPasswordProtected() const override { return m_isPasswordProtected; }

private:
    std::string m_key;
    std::string m_name;
    std::int64_t m_sizeBytes;
    std::optional<std::string> m_link;
    bool m_isPasswordProtected;
};

}  // namespace Tavro::Sources::Fake
