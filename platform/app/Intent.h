#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/app/Bundle.h"
#include "platform/app/Uri.h"

namespace Tavro::Platform {

class Context;

// A request to start a component: explicit (a registered class name) or implicit (an action and
// an address), with flags and typed extras.
class Intent {
public:
    static constexpr std::int32_t FlagActivityNewTask = 0x10000000;
    static constexpr std::int32_t FlagActivityClearTask = 0x00008000;
    static constexpr std::int32_t FlagActivityClearTop = 0x04000000;
    static constexpr std::int32_t FlagActivitySingleTop = 0x20000000;
    static constexpr std::int32_t FlagActivityNoHistory = 0x40000000;
    static constexpr int UriIntentScheme = 1;

    static constexpr const char* ActionMain = "android.intent.action.MAIN";
    static constexpr const char* ActionView = "android.intent.action.VIEW";
    static constexpr const char* ActionSearch = "android.intent.action.SEARCH";
    static constexpr const char* ActionManageUnknownAppSources = "android.settings.MANAGE_UNKNOWN_APP_SOURCES";
    static constexpr const char* ActionCreateDocument = "android.intent.action.CREATE_DOCUMENT";
    static constexpr const char* CategoryOpenable = "android.intent.category.OPENABLE";
    static constexpr const char* ExtraIntent = "android.intent.extra.INTENT";
    static constexpr const char* ExtraTitle = "android.intent.extra.TITLE";

    Intent() = default;
    // Explicit: the component is the registered class name.
    Intent(const Context* context, std::string componentClassName);
    explicit Intent(std::string action);
    Intent(std::string action, Uri data);

    // Explicit intent for a registered class (its name comes from the activity registry).
    template <class T>
    static Intent For(const Context* context) {
        return Intent(context, ComponentNameOf(typeid(T)));
    }
    static std::string ComponentNameOf(std::type_index type);

    const std::optional<std::string>& GetComponent() const { return m_component; }
    Intent& SetComponent(std::string className);
    Intent& SetClassName(std::string className) { return SetComponent(std::move(className)); }
    const std::optional<std::string>& GetAction() const { return m_action; }
    Intent& SetAction(std::string action);
    const std::optional<Uri>& GetData() const { return m_data; }
    Intent& SetData(Uri data);
    const std::optional<std::string>& GetType() const { return m_type; }
    Intent& SetType(std::string mimeType);
    const std::optional<std::string>& GetPackage() const { return m_package; }
    Intent& SetPackage(std::string package);
    const std::vector<std::string>& GetCategories() const { return m_categories; }
    Intent& AddCategory(std::string category);

    std::int32_t GetFlags() const { return m_flags; }
    Intent& SetFlags(std::int32_t flags);
    Intent& AddFlags(std::int32_t flags);

    Intent& PutExtra(const std::string& key, std::string value);
    Intent& PutExtra(const std::string& key, const char* value);
    Intent& PutExtra(const std::string& key, bool value);
    Intent& PutExtra(const std::string& key, std::int32_t value);
    Intent& PutExtra(const std::string& key, std::int64_t value);
    Intent& PutExtra(const std::string& key, float value);
    Intent& PutExtra(const std::string& key, std::vector<std::string> value);
    Intent& PutExtra(const std::string& key, std::vector<float> value);
    Intent& PutExtra(const std::string& key, Bundle value);
    Intent& PutExtra(const std::string& key, Intent value);
    Intent& PutExtras(const Bundle& extras);
    Intent& RemoveExtra(const std::string& key);

    bool HasExtra(const std::string& key) const;
    std::optional<std::string> GetStringExtra(const std::string& key) const;
    bool GetBooleanExtra(const std::string& key, bool defaultValue) const;
    std::int32_t GetIntExtra(const std::string& key, std::int32_t defaultValue) const;
    std::int64_t GetLongExtra(const std::string& key, std::int64_t defaultValue) const;
    float GetFloatExtra(const std::string& key, float defaultValue) const;
    std::optional<std::vector<std::string>> GetStringArrayListExtra(const std::string& key) const;
    std::optional<std::vector<float>> GetFloatArrayExtra(const std::string& key) const;
    std::shared_ptr<const Bundle> GetBundleExtra(const std::string& key) const;
    std::shared_ptr<const Intent> GetIntentExtra(const std::string& key) const;
    // The extras, or none when no extra was ever put.
    const Bundle* GetExtras() const { return m_extras ? &*m_extras : nullptr; }

    // "intent:" text of the intent (with URI_INTENT_SCHEME) and back.
    std::string ToUri(int flags = UriIntentScheme) const;
    static Intent ParseUri(const std::string& text, int flags = UriIntentScheme);

    // Same action, data, type, package, component and categories (extras and flags aside): the
    // identity pending intents are looked up by.
    bool FilterEquals(const Intent& other) const;
    // Copies the other intent's extras in, and its action, data, type and categories where this
    // one has none.
    void FillIn(const Intent& other);

    bool operator==(const Intent& other) const;

private:
    Bundle& Extras();

    std::optional<std::string> m_component, m_action, m_type, m_package;
    std::optional<Uri> m_data;
    std::vector<std::string> m_categories;
    std::int32_t m_flags = 0;
    std::optional<Bundle> m_extras;
};

// A start found no component to handle the intent.
class ActivityNotFoundException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace Tavro::Platform
