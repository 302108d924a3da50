/*
 * Reads the acknowledgement notice and brings its text into one canonical form. Lines cuts the
 * text, Normalize rejoins it, and both Digest and DisplayForm start from that result, so texts
 * that differ only in line-break style or trailing spaces share a key and look the same. A change
 * to Normalize can therefore change the keys of texts that did not change themselves.
 */
#include "backend/contracts/BackendRecord.h"

#include <vector>

#include "backend/contracts/detail/Json.h"
#include "core/subtitlelogic/Sha256.h"

namespace Tavro::BackendServices::Contracts {

namespace {

bool IsLineSpace(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v'; }

// Accepts "\r\n", "\r" and "\n" as one break each. The last line is added even when empty, so an
// empty text gives one empty line.
std::vector<std::string> Lines(std::string_view text) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            lines.push_back(std::move(line));
            // A moved-from string has an unspecified value, so it is cleared before reuse.
            line.clear();
        } else {
            line += c;
        }
    }
    lines.push_back(std::move(line));
    for (auto& each : lines) {
        while (!each.empty() && IsLineSpace(each.back())) each.pop_back();
    }
    return lines;
}

}  // namespace

// Key is copied unchanged, not recomputed from the new text.
BackendRecord BackendRecord::WithText(std::string text) const {
    BackendRecord copy = *this;
    copy.Text = std::move(text);
    return copy;
}

std::optional<BackendRecord> BackendRecord::Parse(std::string_view json) {
    static constexpr std::string_view Record = "BackendRecord";
    const nlohmann::json body = detail::ParseBody(json, Record);
    if (body.is_null()) return std::nullopt;
    detail::RequireObject(body, Record);
    BackendRecord record;
    record.Key = detail::OptionalText(body, "key", Record).value_or("");
    record.Text = detail::OptionalText(body, "text", Record).value_or("");
    return record;
}

// Editing this text changes DefaultKey, which makes it a new notice.
const std::string& BackendRecord::DefaultText() {
    static const std::string text =
        "Tavro plays what you open from the sources you connect to it. You are responsible for what you "
        "open and for respecting the rights of its owners.\n"
        "\n"
        "Your settings and account details stay on this device. A problem report that you choose to send "
        "carries what you write in it and, when you agree, an excerpt of the application's log with "
        "addresses, tokens and passwords removed.";
    return text;
}

const std::string& BackendRecord::DefaultKey() {
    static const std::string key = Digest(DefaultText());
    return key;
}

std::string BackendRecord::Digest(std::string_view text) { return Core::Sha256::HexDigest(Normalize(text)); }

// A blank line is only remembered and is written when a later line follows, so blanks at the end
// vanish. For example, "a \r\n\r\n\r\nb\n" gives the lines "a", "", "", "b", "" and the result
// "a\n\nb".
std::string BackendRecord::Normalize(std::string_view text) {
    const std::vector<std::string> lines = Lines(text);
    std::string out;
    bool pendingBlank = false;
    for (const auto& line : lines) {
        if (line.empty()) {
            pendingBlank = !out.empty();
            continue;
        }
        if (!out.empty()) out += pendingBlank ? "\n\n" : "\n";
        pendingBlank = false;
        out += line;
    }
    return out;
}

// Normalized text never has more than two breaks in a row, so a pair marks a paragraph and a
// single one becomes a space: "a\nb\n\nc" gives "a b\n\nc".
std::string BackendRecord::DisplayForm(std::string_view text) {
    const std::string normalized = Normalize(text);
    std::string out;
    out.reserve(normalized.size());
    for (std::size_t i = 0; i < normalized.size(); ++i) {
        const char c = normalized[i];
        if (c != '\n') {
            out += c;
        } else if (i + 1 < normalized.size() && normalized[i + 1] == '\n') {
            out += "\n\n";
            ++i;
        } else {
            out += ' ';
        }
    }
    return out;
}

}  // namespace Tavro::BackendServices::Contracts
