/*
 * Carries one suggested search text behind the catalogue's suggestion interface; the text is fixed
 * at construction and Text hands out a copy.
 */
#pragma once

#include <string>

#include "core/catalogue/ISearchSuggestion.h"

namespace Tavro::Sources::Webshare {

class WebshareSuggestion final : public Core::ISearchSuggestion {
public:
    explicit WebshareSuggestion(std::string text) : m_text(std::move(text)) {}
    std::string Text() const override { return m_text; }

private:
    std::string m_text;
};

}  // namespace Tavro::Sources::Webshare
