#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/catalogue/IPasswordProtectedItem.h"
#include "core/catalogue/IStreamItem.h"

namespace Tavro::Sources::Webshare {

// Where a file's preview pictures are: a single thumbnail and a strip of StripeCount frames.
struct WebshareThumbnail {
    std::string Image;
    std::string Stripe;
    std::int32_t StripeCount = 0;

    bool HasPictures() const noexcept { return !Image.empty() || (!Stripe.empty() && StripeCount > 0); }
    bool operator==(const WebshareThumbnail&) const = default;
};

// A file found by a search. Its key is the service's file id; its link is the file's public page
// (the playable address comes from IStreamSource::ResolveProtectedLinkAsync).
class WebshareStreamItem final : public Core::IStreamItem, public Core::IPasswordProtectedItem {
public:
    WebshareStreamItem(std::string key, std::string name, std::int64_t sizeBytes, std::optional<std::string> link,
                       bool isPasswordProtected, WebshareThumbnail thumbnail);

    std::string Key() const override { return m_key; }
    std::string Name() const override { return m_name; }
    std::int64_t SizeBytes() const override { return m_sizeBytes; }
    std::optional<std::string> Link() const override { return m_link; }
    bool IsPasswordProtected() const override { return m_isPasswordProtected; }
    const WebshareThumbnail& Thumbnail() const noexcept { return m_thumbnail; }

private:
    std::string m_key;
    std::string m_name;
    std::int64_t m_sizeBytes;
    std::optional<std::string> m_link;
    bool m_isPasswordProtected;
    WebshareThumbnail m_thumbnail;
};

}  // namespace Tavro::Sources::Webshare
