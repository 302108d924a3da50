/*
 * Builds up a request to start a component, compares two such requests, and turns one into an
 * intent address and back. The setters return the intent itself so calls can be chained. The typed
 * extras share one bundle, made when the first extra is put; while it is absent the getters answer
 * with the caller's default or with nothing. ParseUri rebuilds an intent through the same setters,
 * so the field names and extra prefixes it knows must stay in step with those ToUri writes.
 */
#include "platform/app/Intent.h"

#include <cstdio>

#include "core/Errors.h"
#include "platform/app/ActivityRegistry.h"

namespace Tavro::Platform {

// The context is not used. An empty class name is refused before the component is set, so an
// intent built this way names one.
Intent::Intent(const Context*, std::string componentClassName) {
    if (componentClassName.empty()) throw Core::ArgumentNullException("componentClassName");
    m_component = std::move(componentClassName);
}

Intent::Intent(std::string action) { m_action = std::move(action); }

Intent::Intent(std::string action, Uri data) {
    m_action = std::move(action);
    m_data = std::move(data);
}

// Looks the type up in the activity registry, so a class must be registered before Intent::For is
// used on it; otherwise this throws instead of giving an intent without a component.
std::string Intent::ComponentNameOf(std::type_index type) {
    auto name = ActivityRegistry::Instance().NameOf(type);
    if (!name) throw Core::ArgumentException("The class is not registered as a component", "type");
    return *name;
}

Intent& Intent::SetComponent(std::string className) {
    m_component = std::move(className);
    return *this;
}
Intent& Intent::SetAction(std::string action) {
    m_action = std::move(action);
    return *this;
}
Intent& Intent::SetData(Uri data) {
    m_data = std::move(data);
    return *this;
}
Intent& Intent::SetType(std::string mimeType) {
    m_type = std::move(mimeType);
    return *this;
}
Intent& Intent::SetPackage(std::string package) {
    m_package = std::move(package);
    return *this;
}
// Categories are appended in call order and repeats are kept, which matters to FilterEquals
// because it compares the lists as they stand.
Intent& Intent::AddCategory(std::string category) {
    m_categories.push_back(std::move(category));
    return *this;
}
Intent& Intent::SetFlags(std::int32_t flags) {
    m_flags = flags;
    return *this;
}
// Keeps the bits already set, where SetFlags replaces them: 0x10000000 with 0x00008000 added gives
// 0x10008000.
Intent& Intent::AddFlags(std::int32_t flags) {
    m_flags |= flags;
    return *this;
}

// Makes the bundle on first use. Read paths test m_extras instead of calling this, or an intent
// without extras would turn into one with an empty bundle, which operator== tells apart.
Bundle& Intent::Extras() {
    if (!m_extras) m_extras.emplace();
    return *m_extras;
}

Intent& Intent::PutExtra(const std::string& key, std::string value) {
    Extras().PutString(key, std::move(value));
    return *this;
}
// Without this overload a string literal would convert to bool ahead of std::string and be stored
// as a boolean. Null is stored as an empty string, since a std::string can't be built from a null
// pointer.
Intent& Intent::PutExtra(const std::string& key, const char* value) {
    Extras().PutString(key, value ? std::string(value) : std::string());
    return *this;
}
Intent& Intent::PutExtra(const std::string& key, bool value) {
    Extras().PutBoolean(key, value);
    return *this;
}
Intent& Intent::PutExtra(const std::string& key, std::int32_t value) {
    Extras().PutInt(key, value);
    return *this;
}
Intent& Intent::PutExtra(const std::string& key, std::int64_t value) {
    Extras().PutLong(key, value);
    return *this;
}
Intent& Intent::PutExtra(const std::string& key, float value) {
    Extras().PutFloat(key, value);
    return *this;
}
Intent& Intent::PutExtra(const std::string& key, std::vector<std::string> value) {
    Extras().PutStringArrayList(key, std::move(value));
    return *this;
}
Intent& Intent::PutExtra(const std::string& key, std::vector<float> value) {
    Extras().PutFloatArray(key, std::move(value));
    return *this;
}
Intent& Intent::PutExtra(const std::string& key, Bundle value) {
    Extras().PutBundle(key, std::move(value));
    return *this;
}
Intent& Intent::PutExtra(const std::string& key, Intent value) {
    Extras().PutIntent(key, std::move(value));
    return *this;
}
Intent& Intent::PutExtras(const Bundle& extras) {
    Extras().PutAll(extras);
    return *this;
}
// The bundle stays in place even when its last key goes, so GetExtras then gives an empty bundle
// and not null.
Intent& Intent::RemoveExtra(const std::string& key) {
    if (m_extras) m_extras->Remove(key);
    return *this;
}

bool Intent::HasExtra(const std::string& key) const { return m_extras && m_extras->ContainsKey(key); }

std::optional<std::string> Intent::GetStringExtra(const std::string& key) const {
    return m_extras ? m_extras->GetString(key) : std::nullopt;
}
bool Intent::GetBooleanExtra(const std::string& key, bool defaultValue) const {
    return m_extras ? m_extras->GetBoolean(key, defaultValue) : defaultValue;
}
std::int32_t Intent::GetIntExtra(const std::string& key, std::int32_t defaultValue) const {
    return m_extras ? m_extras->GetInt(key, defaultValue) : defaultValue;
}
std::int64_t Intent::GetLongExtra(const std::string& key, std::int64_t defaultValue) const {
    return m_extras ? m_extras->GetLong(key, defaultValue) : defaultValue;
}
float Intent::GetFloatExtra(const std::string& key, float defaultValue) const {
    return m_extras ? m_extras->GetFloat(key, defaultValue) : defaultValue;
}
std::optional<std::vector<std::string>> Intent::GetStringArrayListExtra(const std::string& key) const {
    return m_extras ? m_extras->GetStringArrayList(key) : std::nullopt;
}
std::optional<std::vector<float>> Intent::GetFloatArrayExtra(const std::string& key) const {
    return m_extras ? m_extras->GetFloatArray(key) : std::nullopt;
}
std::shared_ptr<const Bundle> Intent::GetBundleExtra(const std::string& key) const {
    return m_extras ? m_extras->GetBundle(key) : nullptr;
}
std::shared_ptr<const Intent> Intent::GetIntentExtra(const std::string& key) const {
    return m_extras ? m_extras->GetIntent(key) : nullptr;
}

std::string Intent::ToUri(int) const {
    std::string text = "intent:#Intent;";
    // Values are encoded because ParseUri cuts the text at ';'. Names are written as given, so a
    // name made from an extra's key has to be encoded by the caller.
    auto field = [&text](const std::string& name, const std::string& value) {
        text += name + "=" + Uri::Encode(value) + ";";
    };
    if (m_action) field("action", *m_action);
    if (m_data) field("data", m_data->ToString());
    if (m_type) field("type", *m_type);
    if (m_package) field("package", *m_package);
    if (m_component) field("component", *m_component);
    for (const auto& category : m_categories) field("category", category);
    // Zero is left out because a new intent starts with zero flags. The longest text is "0x" with
    // eight digits, eleven characters with the closing null, which fits the buffer.
    if (m_flags != 0) {
        char flags[16];
        std::snprintf(flags, sizeof flags, "0x%x", static_cast<unsigned>(m_flags));
        text += std::string("launchFlags=") + flags + ";";
    }
    if (m_extras) {
        // The letter before the dot records the stored type, so ParseUri can pick the matching
        // PutExtra overload: a 32-bit 5 under "count" becomes "i.count=5;". Extras of other types,
        // such as floats, lists and nested bundles, are not written and so don't come back from
        // the text.
        for (const auto& key : m_extras->KeySet()) {
            const auto* value = m_extras->Find(key);
            if (auto s = std::get_if<std::string>(value)) field("S." + Uri::Encode(key), *s);
            else if (auto b = std::get_if<bool>(value)) field("B." + Uri::Encode(key), *b ? "true" : "false");
            else if (auto i = std::get_if<std::int32_t>(value)) field("i." + Uri::Encode(key), std::to_string(*i));
            else if (auto l = std::get_if<std::int64_t>(value)) field("l." + Uri::Encode(key), std::to_string(*l));
        }
    }
    text += "end";
    return text;
}

Intent Intent::ParseUri(const std::string& text, int) {
    const std::string prefix = "intent:#Intent;";
    // The length test keeps the body length computed below from wrapping around. The shortest
    // accepted text is "intent:#Intent;end", 15 + 3 characters, which gives an empty body and a
    // blank intent.
    if (text.rfind(prefix, 0) != 0 || text.size() < prefix.size() + 3 || text.substr(text.size() - 3) != "end") {
        throw Core::ArgumentException("Not an intent address", "text");
    }
    Intent intent;
    const std::string body = text.substr(prefix.size(), text.size() - prefix.size() - 3);
    std::size_t start = 0;
    // For the body "action=A;i.n=5;" the first ';' is at 8, so the part is "action=A" and start
    // moves to 9. The next ';' is at 14, and start becomes 15, the size of the body, which ends
    // the loop.
    while (start < body.size()) {
        auto end = body.find(';', start);
        // A last part without a closing ';' is still read.
        if (end == std::string::npos) end = body.size();
        const std::string part = body.substr(start, end - start);
        start = end + 1;
        const auto eq = part.find('=');
        if (eq == std::string::npos) continue;
        const std::string name = part.substr(0, eq);
        // Decoding waits until the part is split, so a ';' or '=' that was encoded stays inside
        // the value.
        const std::string value = Uri::Decode(part.substr(eq + 1));
        if (name == "action") intent.SetAction(value);
        else if (name == "data") intent.SetData(Uri::Parse(value));
        else if (name == "type") intent.SetType(value);
        else if (name == "package") intent.SetPackage(value);
        else if (name == "component") intent.SetComponent(value);
        else if (name == "category") intent.AddCategory(value);
        else if (name == "launchFlags") {
            try {
                // Base 0 lets stoul take the "0x" prefix that ToUri writes. Reading as unsigned
                // lets a value with the top bit set through, such as 0x80000000, which is too
                // large for a signed 32-bit number.
                intent.SetFlags(static_cast<std::int32_t>(std::stoul(value, nullptr, 0)));
            } catch (...) {
                throw Core::ArgumentException("Bad launch flags in intent address", "text");
            }
        } else if (name.size() > 2 && name[1] == '.') {
            const std::string key = Uri::Decode(name.substr(2));
            try {
                switch (name[0]) {
                    case 'S': intent.PutExtra(key, value); break;
                    case 'B': intent.PutExtra(key, value == "true"); break;
                    // The casts choose the 32-bit or 64-bit overload, and with it the type the
                    // extra is stored as.
                    case 'i': intent.PutExtra(key, static_cast<std::int32_t>(std::stol(value))); break;
                    case 'l': intent.PutExtra(key, static_cast<std::int64_t>(std::stoll(value))); break;
                    default: break;
                }
            } catch (const std::logic_error&) {
                // stol and stoll throw invalid_argument when there is no number to read and
                // out_of_range when it is too large. Both are logic errors, turned here into the
                // exception used for other malformed addresses.
                throw Core::ArgumentException("Bad extra in intent address", "text");
            }
        }
    }
    return intent;
}

// Category lists are compared as vectors, so order and repeats count: {A, B} does not equal {B,
// A}.
bool Intent::FilterEquals(const Intent& other) const {
    return m_component == other.m_component && m_action == other.m_action && m_type == other.m_type &&
           m_package == other.m_package && m_data == other.m_data && m_categories == other.m_categories;
}

// Component, package and flags stay untouched. Categories are taken over as a whole list when this
// intent has none, and are not merged: {A} filled in from {B} stays {A}.
void Intent::FillIn(const Intent& other) {
    if (!m_action && other.m_action) m_action = other.m_action;
    if (!m_data && other.m_data) m_data = other.m_data;
    if (!m_type && other.m_type) m_type = other.m_type;
    if (m_categories.empty()) m_categories = other.m_categories;
    if (other.m_extras) Extras().PutAll(*other.m_extras);
}

// Stricter than FilterEquals: flags and extras must agree too.
bool Intent::operator==(const Intent& other) const {
    return m_component == other.m_component && m_action == other.m_action && m_type == other.m_type &&
           m_package == other.m_package && m_data == other.m_data && m_categories == other.m_categories &&
           m_flags == other.m_flags && m_extras == other.m_extras;
}

}  // namespace Tavro::Platform
