/*
 * Wires two input paths of a view, the long click and the MENU key, to one menu callback. The
 * getter runs at each event, not at attachment, so a view that is later bound to another item
 * opens the menu of that one.
 */
#include "app/uikit/ItemMenuTrigger.h"

#include "core/Errors.h"
#include "platform/leanback/Object.h"
#include "platform/view/View.h"

namespace Tavro::App {

using namespace Platform;

void ItemMenuTrigger::Attach(View* view, ItemGetter itemGetter, MenuCallback onMenu) {
    if (!view) throw Core::ArgumentNullException("view");
    if (!itemGetter) throw Core::ArgumentNullException("itemGetter");
    if (!onMenu) throw Core::ArgumentNullException("onMenu");
    view->SetLongClickable(true);
    view->SetOnLongClickListener([itemGetter, onMenu](View& v) {
        auto item = itemGetter();
        if (!item) return false;
        onMenu(item, v);
        return true;
    });
    view->SetOnKeyListener([itemGetter, onMenu](View& v, int keyCode, const KeyEvent& event) {
        // Other keys, and the release of MENU, return false, so one press opens the menu at most
        // once.
        if (event.GetAction() != KeyEvent::ActionDown || keyCode != KeyEvent::KeycodeMenu) return false;
        auto item = itemGetter();
        if (!item) return false;
        onMenu(item, v);
        return true;
    });
}

}  // namespace Tavro::App
