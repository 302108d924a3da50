/*
 * Turns the text of a service answer into a typed response. ParseWebshareAnswer lets Root parse
 * and check the document, ReadBase copy the status fields, and the Read overload for the requested
 * type copy the rest. The small helpers work on string views into the parsed document, so text has
 * to be copied into the response before that document goes away. Missing or malformed fields fall
 * back to a default or stay unset, while a document of the wrong overall shape raises an
 * exception.
 */
#include "sources/webshare/WebshareXml.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>
#include <string>

#include "core/Errors.h"
#include "sources/webshare/WebshareProtocol.h"

namespace Tavro::Sources::Webshare {

namespace {

// parse_default alone would drop a document type declaration without a trace. parse_doctype keeps
// it as a node, which is what lets Root find and refuse it.
constexpr unsigned ReaderSettings = pugi::parse_default | pugi::parse_doctype;

// Never returns, so Root can go on after a check without a return of its own. An empty detail
// leaves out the parentheses; otherwise the message ends like "document (more than one root
// element).".
[[noreturn]] void Unreadable(std::string_view typeName, std::string_view detail) {
    std::string message = "The Webshare answer is not a valid ";
    message.append(typeName);
    message += " document";
    if (!detail.empty()) {
        message += " (";
        message.append(detail);
        message += ")";
    }
    message += ".";
    throw Core::HttpRequestException(message);
}

// The result is a view into the same characters, so it lives no longer than they do. Text made
// only of blanks gives an empty view.
std::string_view Trim(std::string_view text) {
    constexpr std::string_view blanks = " \t\r\n";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// The text of an element: its character data (CDATA included), trimmed.
std::string_view TextOf(const pugi::xml_node& element) { return Trim(element.text().get()); }

// A missing child is a null node whose text is empty, so callers can't tell a missing element from
// an empty one. The copy into a string frees the result from the document's lifetime.
std::string Text(const pugi::xml_node& parent, const char* name) { return std::string(TextOf(parent.child(name))); }

// Reads through 64 bits and then clamps to Int: "3000000000" read as a 32-bit number gives
// 2147483647. The whole text has to be a number, so "12 MB", an empty text or a value too large
// for 64 bits gives the fallback.
template <class Int>
Int NumberOf(const pugi::xml_node& element, Int fallback = 0) {
    const std::string_view text = TextOf(element);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return fallback;
    if (value < std::numeric_limits<Int>::min()) return std::numeric_limits<Int>::min();
    if (value > std::numeric_limits<Int>::max()) return std::numeric_limits<Int>::max();
    return static_cast<Int>(value);
}

template <class Int>
Int Number(const pugi::xml_node& parent, const char* name, Int fallback = 0) {
    return NumberOf<Int>(parent.child(name), fallback);
}

// The casts matter because std::tolower is undefined for negative values, which a plain char can
// hold for bytes above 127.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// "1"/"0", also "true"/"false"; none when missing or anything else.
std::optional<bool> FlagOf(const pugi::xml_node& element) {
    const std::string_view text = TextOf(element);
    if (text == "1" || EqualsIgnoringCase(text, "true")) return true;
    if (text == "0" || EqualsIgnoringCase(text, "false")) return false;
    return std::nullopt;
}

std::optional<bool> Flag(const pugi::xml_node& parent, const char* name) { return FlagOf(parent.child(name)); }

// Parses the document and hands back its <response> root.
pugi::xml_node Root(pugi::xml_document& document, std::string_view xml, std::string_view typeName) {
    const pugi::xml_parse_result result =
        document.load_buffer(xml.data(), xml.size(), ReaderSettings, pugi::encoding_auto);
    if (!result) Unreadable(typeName, result.description());
    int elements = 0;
    // pugixml accepts several elements side by side at the top level, so the single root is
    // checked by counting. With a second element, document_element would just return the first and
    // hide the rest.
    for (const pugi::xml_node& node : document.children()) {
        if (node.type() == pugi::node_doctype) Unreadable(typeName, "a document type declaration is not allowed");
        if (node.type() == pugi::node_element && ++elements > 1) Unreadable(typeName, "more than one root element");
    }
    const pugi::xml_node root = document.document_element();
    // A null root has an empty name, so the message can be built without a separate case.
    if (!root || WebshareProtocol::ResponseElement != root.name()) {
        Unreadable(typeName, std::string("root element <") + root.name() + ">");
    }
    return root;
}

// Runs for every response type. The status is only stored, so an answer that reports a failure is
// still read in full and the caller has to look at Status.
void ReadBase(const pugi::xml_node& root, WebshareResponse& response) {
    response.Status = Text(root, "status");
    response.Code = Text(root, "code");
    response.Message = Text(root, "message");
}

// If an element is repeated the last one wins here, unlike the lookups by name elsewhere, which
// take the first. Unknown elements are ignored.
void ReadFile(const pugi::xml_node& node, WebshareFile& file) {
    // One pass over the children: a search answer can hold many files.
    for (const pugi::xml_node& child : node.children()) {
        if (child.type() != pugi::node_element) continue;
        const std::string_view name = child.name();
        if (name == "ident") {
            file.Ident = TextOf(child);
        } else if (name == "name") {
            file.Name = TextOf(child);
        } else if (name == "type") {
            file.Type = TextOf(child);
        } else if (name == "size") {
            // A negative or unreadable size becomes 0, so "-5" and "n/a" give the same result. The
            // vote counts below are not limited this way.
            file.SizeBytes = std::max<std::int64_t>(0, NumberOf<std::int64_t>(child));
        } else if (name == "img") {
            file.Image = TextOf(child);
        } else if (name == "stripe") {
            file.Stripe = TextOf(child);
        } else if (name == "stripe_count") {
            file.StripeCount = std::max<std::int32_t>(0, NumberOf<std::int32_t>(child));
        } else if (name == "password") {
            // Stays without a value when the element is missing or is no flag, which keeps "not
            // told" apart from "no password".
            file.Password = FlagOf(child);
        } else if (name == "positive_votes") {
            file.PositiveVotes = NumberOf<std::int32_t>(child);
        } else if (name == "negative_votes") {
            file.NegativeVotes = NumberOf<std::int32_t>(child);
        }
    }
}

// Names the elements that must not be taken for suggestions, since SuggestResponse otherwise
// accepts a child of any name.
bool IsCommonElement(std::string_view name) {
    return name == "status" || name == "code" || name == "message" || name == "app_version" || name == "total";
}

void Read(const pugi::xml_node& root, SaltResponse& response) { response.Salt = Text(root, "salt"); }
void Read(const pugi::xml_node& root, LoginResponse& response) { response.Token = Text(root, "token"); }
// Nothing beyond the base fields is read, but ParseWebshareAnswer needs an overload for each type
// it is instantiated with.
void Read(const pugi::xml_node&, LogoutResponse&) {}

void Read(const pugi::xml_node& root, UserDataResponse& response) {
    response.Id = Text(root, "id");
    response.Ident = Text(root, "ident");
    response.UserName = Text(root, "username");
    response.Email = Text(root, "email");
    response.Vip = Flag(root, "vip");
    response.VipDays = std::max<std::int32_t>(0, Number<std::int32_t>(root, "vip_days"));
    response.VipUntil = Text(root, "vip_until");
    response.Credits = Number<std::int64_t>(root, "credits");
    response.Points = Number<std::int64_t>(root, "points");
}

void Read(const pugi::xml_node& root, SearchResponse& response) {
    for (const pugi::xml_node& node : root.children("file")) {
        WebshareFile file;
        ReadFile(node, file);
        response.Files.push_back(std::move(file));
    }
    // The total is never lower than the number of files listed. With 3 files, a total of 1 or none
    // at all gives 3, while 57000 stays 57000. The count is capped first so that the cast can't
    // overflow.
    const auto files = static_cast<std::int32_t>(std::min<std::size_t>(response.Files.size(), INT32_MAX));
    response.Total = std::max(files, Number<std::int32_t>(root, "total", files));
}

void Read(const pugi::xml_node& root, SuggestResponse& response) {
    // The shape of this answer is not documented: every child other than the common ones is taken
    // as one suggestion, its own text or that of its first element.
    for (const pugi::xml_node& child : root.children()) {
        if (child.type() != pugi::node_element || IsCommonElement(child.name())) continue;
        std::string_view text = TextOf(child);
        // Covers a nested form such as <item><text>abc</text></item>, which gives "abc". Without
        // an inner element the null node yields empty text and the child is skipped.
        if (text.empty()) text = TextOf(child.find_child([](const pugi::xml_node& n) { return n.type() == pugi::node_element; }));
        if (!text.empty()) response.Suggestions.emplace_back(text);
    }
}

void Read(const pugi::xml_node& root, FileInfoResponse& response) {
    response.Name = Text(root, "name");
    response.Description = Text(root, "description");
    response.Type = Text(root, "type");
    response.SizeBytes = std::max<std::int64_t>(0, Number<std::int64_t>(root, "size"));
    // An answer silent about these flags counts as available and not removed. Password has no such
    // default and stays unset.
    response.Available = Flag(root, "available").value_or(true);
    response.Removed = Flag(root, "removed").value_or(false);
    response.Password = Flag(root, "password");
    response.PositiveVotes = Number<std::int32_t>(root, "positive_votes");
    response.NegativeVotes = Number<std::int32_t>(root, "negative_votes");
}

void Read(const pugi::xml_node& root, FileLinkResponse& response) { response.Link = Text(root, "link"); }
void Read(const pugi::xml_node& root, FilePasswordSaltResponse& response) { response.Salt = Text(root, "salt"); }

}  // namespace

// The document is local, so whatever Read stores must be a copy. T supplies TypeName for error
// messages and selects the Read overload.
template <class T>
T ParseWebshareAnswer(std::string_view xml) {
    pugi::xml_document document;
    const pugi::xml_node root = Root(document, xml, T::TypeName);
    T response;
    ReadBase(root, response);
    Read(root, response);
    return response;
}

// The template body is visible only in this source file, so callers link against these
// instantiations. A new response type needs a Read overload and a line here, or its callers fail
// to link.
template SaltResponse ParseWebshareAnswer<SaltResponse>(std::string_view);
template LoginResponse ParseWebshareAnswer<LoginResponse>(std::string_view);
template LogoutResponse ParseWebshareAnswer<LogoutResponse>(std::string_view);
template UserDataResponse ParseWebshareAnswer<UserDataResponse>(std::string_view);
template SearchResponse ParseWebshareAnswer<SearchResponse>(std::string_view);
template SuggestResponse ParseWebshareAnswer<SuggestResponse>(std::string_view);
template FileInfoResponse ParseWebshareAnswer<FileInfoResponse>(std::string_view);
template FileLinkResponse ParseWebshareAnswer<FileLinkResponse>(std::string_view);
template FilePasswordSaltResponse ParseWebshareAnswer<FilePasswordSaltResponse>(std::string_view);

}  // namespace Tavro::Sources::Webshare
