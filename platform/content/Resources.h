#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/graphics/DisplayMetrics.h"

namespace Tavro::Platform {

class Drawable;

// Resource ids by name and type ("id", "drawable", "layout"), packaged drawables and the fixed
// system ids the screens use. Unknown names answer 0.
class Resources {
public:
    // Fixed system ids.
    static constexpr int ThemeMaterialDialogAlert = 0x01030226;
    static constexpr int LayoutSimpleListItem1 = 0x01090003;
    static constexpr int IdContent = 0x01020002;
    static constexpr int DrawableCheckboxOffBackground = 0x0108000f;
    static constexpr int DrawableCheckboxOnBackground = 0x01080010;
    static constexpr int DrawableIcMediaFf = 0x01080021;
    static constexpr int DrawableIcMediaNext = 0x01080022;
    static constexpr int DrawableIcMediaPause = 0x01080023;
    static constexpr int DrawableIcMediaPlay = 0x01080024;
    static constexpr int DrawableIcMediaPrevious = 0x01080025;
    static constexpr int DrawableIcMediaRew = 0x01080026;
    static constexpr int DrawableIcInputAdd = 0x0108002b;
    static constexpr int DrawableIcMenuAdd = 0x01080033;
    static constexpr int DrawableIcMenuCloseClearCancel = 0x01080038;
    static constexpr int DrawableIcMenuDelete = 0x0108003c;
    static constexpr int DrawableIcMenuEdit = 0x0108003e;
    static constexpr int DrawableIcMenuGallery = 0x0108003f;
    static constexpr int DrawableIcMenuInfoDetails = 0x01080041;
    static constexpr int DrawableIcMenuPreferences = 0x01080049;
    static constexpr int DrawableIcMenuRevert = 0x0108004c;
    static constexpr int DrawableIcMenuRotate = 0x0108004d;
    static constexpr int DrawableIcMenuSave = 0x0108004e;
    static constexpr int DrawableIcMenuSearch = 0x0108004f;
    static constexpr int DrawableIcMenuView = 0x01080057;
    static constexpr int DrawableStatSysDownload = 0x01080081;
    static constexpr int DrawableIcMenuSortAlphabetically = 0x0108009c;

    using DrawableFactory = std::function<std::shared_ptr<Drawable>()>;

    static Resources& Instance();

    int GetIdentifier(const std::string& name, const std::string& type, const std::string& package = {}) const;
    // The id of a name of a type, allocated on first use (stable for the process).
    int RegisterIdentifier(const std::string& name, const std::string& type);
    std::optional<std::string> GetResourceName(int id) const;

    // Packaged drawables: a factory, or an image file (Qt resources ":/drawable/<name>.png" are
    // found on their own).
    int RegisterDrawable(const std::string& name, DrawableFactory factory);
    int RegisterDrawableFile(const std::string& name, std::string path);
    // A new drawable for the id (system ids included); none when unknown.
    std::shared_ptr<Drawable> GetDrawable(int id) const;
    std::optional<std::string> GetDrawablePath(int id) const;

    const DisplayMetrics& GetDisplayMetrics() const { return DisplayMetrics::Current(); }
    static std::optional<std::string> SystemDrawableName(int id);

private:
    int Allocate(const std::string& name, const std::string& type);
    mutable std::mutex m_mutex;
    std::map<std::pair<std::string, std::string>, int> m_ids;
    std::map<int, std::pair<std::string, std::string>> m_names;
    std::map<int, DrawableFactory> m_factories;
    std::map<int, std::string> m_paths;
    std::map<std::string, int> m_nextByType;
};

}  // namespace Tavro::Platform
