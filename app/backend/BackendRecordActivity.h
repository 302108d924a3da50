#pragma once

#include <memory>
#include <string>

#include "core/async/Task.h"
#include "platform/app/Activity.h"

namespace Tavro::Platform {
class Button;
class Context;
}  // namespace Tavro::Platform

namespace Tavro::App {

// The backend's notice as a full screen: a heading, the notice, a hint and one accept button.
// Accepting stores the acknowledgement and restarts the application from its launcher. Only the
// keys that move, choose and go back work here; the others (menu, media, digits) do nothing.
class BackendRecordActivity : public Platform::Activity {
public:
    static constexpr const char* ClassName = "BackendRecordActivity";
    static constexpr const char* ExtraText = "tavro.backend.record.text";
    static constexpr const char* ExtraKey = "tavro.backend.record.key";
    static constexpr const char* LayoutName = "backend_record";

    // Opens the notice as the only screen of a new task (0x10008000). A missing context is an
    // argument error.
    static void Start(Platform::Context* context, const std::string& text, const std::string& key);

    // View ids of the notice layout.
    static int HeadingId();
    static int TextId();
    static int HintId();
    static int AcceptId();

    void OnCreate(const Platform::Bundle* savedInstanceState) override;
    bool DispatchKeyEvent(const Platform::KeyEvent& event) override;

    // The notice shown and the key that accepting stores (the built-in notice's without extras).
    const std::string& Text() const { return m_text; }
    const std::string& Key() const { return m_key; }

    // The accept button's work: stores the acknowledgement, then restarts; a failed store shows a
    // long toast and the button works again.
    Core::Task<> AcceptAsync();

private:
    std::string m_text;
    std::string m_key;
    std::shared_ptr<Platform::Button> m_accept;
};

}  // namespace Tavro::App
