#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/catalogue/IPasswordProtectedItem.h"
#include "core/catalogue/IStreamItem.h"

namespace Tavro::App {

// The smallest stream item: a key, a name, an optional absolute link and whether it needs a
// password. The player builds one from its start extras and hands it to the stream source to
// resolve; the main browse screen builds one for a clicked card. Immutable; its size is always 0.
class StreamLink final : public Core::IStreamItem, public Core::IPasswordProtectedItem {
public:
    StreamLink(std::string key, std::string name, std::optional<std::string> link, bool requiresPassword)
        : m_key(std::move(key)), m_name(std::move(name)), m_link(std::move(link)), m_requiresPassword(requiresPassword) {}

    std::string Key() const override { return m_key; }
    std::string Name() const override { return m_name; }
    std::int64_t SizeBytes() const override { return 0; }
    std::optional<std::string> Link() const override { return m_link; }
    bool IsPasswordProtected() const override { return m_requiresPassword; }
    bool RequiresPassword() const { return m_requiresPassword; }

private:
    std::string m_key;
    std::string m_name;
    std::optional<std::string> m_link;
    bool m_requiresPassword;
};

}  // namespace Tavro::App
