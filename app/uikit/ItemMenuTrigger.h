#pragma once

#include <functional>
#include <memory>

namespace Tavro::Platform {
class Object;
class View;
}  // namespace Tavro::Platform

namespace Tavro::App {

// Opens an item's menu from its card: a long click, or the MENU key going down, calls the menu
// callback with the item the getter yields now (and marks the event handled); without an item the
// event stays unhandled. The card presenters attach it to every card they make.
class ItemMenuTrigger {
public:
    // Yields the item bound to the view now, or none (null).
    using ItemGetter = std::function<std::shared_ptr<Platform::Object>()>;
    using MenuCallback = std::function<void(const std::shared_ptr<Platform::Object>& item, Platform::View& view)>;

    // Replaces the view's long-click and key listeners. A missing argument is an ArgumentNullException.
    static void Attach(Platform::View* view, ItemGetter itemGetter, MenuCallback onMenu);
};

}  // namespace Tavro::App
