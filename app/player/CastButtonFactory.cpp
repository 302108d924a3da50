/*
 * Ties a view's visibility to the Cast device list and its click to a chooser dialog.
 * SetUpMediaRouteButton creates a Binding, starts it and returns it; the caller has to keep that
 * pointer, since the subscription holds the Binding only weakly and its destructor releases it.
 * Device changes travel from the sender's thread through the Handler to Refresh, while ShowChooser
 * reads devices and session afresh at each click.
 */
#include "app/player/CastButtonFactory.h"

#include <mutex>

#include "app/uikit/Dialogs.h"
#include "core/Errors.h"
#include "platform/app/Context.h"
#include "platform/os/Handler.h"
#include "platform/view/View.h"
#include "platform/widget/Toast.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

using Resources::UiTexts;

namespace {

class Binding : public MediaRouteButtonBinding, public std::enable_shared_from_this<Binding> {
public:
    Binding(std::shared_ptr<Cast::CastContext> castContext, std::shared_ptr<Platform::View> button)
        : m_castContext(std::move(castContext)), m_button(std::move(button)) {}

    ~Binding() override { Release(); }

    // Separate from the constructor because shared_from_this works only once a shared_ptr owns the
    // object.
    void Start() {
        std::weak_ptr<Binding> weak = shared_from_this();
        // The device list changes on the sender's thread; the button is changed on the main thread.
        m_token = m_castContext->DevicesChanged().Subscribe([weak] {
            auto self = weak.lock();
            if (!self) return;
            // The posted task captures the weak pointer, not self, so a queued refresh does not
            // keep a dropped binding alive.
            self->m_handler.Post(Platform::Runnable([weak] {
                if (auto binding = weak.lock()) binding->Refresh();
            }));
        });
        // Sets the initial state; subscribing first means a change arriving in between still posts
        // its own refresh.
        Refresh();
    }

    void Refresh() {
        auto button = m_button.lock();
        if (!button || m_released) return;
        button->SetVisibility(m_castContext->Devices().empty() ? Platform::View::Gone : Platform::View::Visible);
    }

    // Reached from the owner and again from the destructor; the flag makes the second call do
    // nothing, and Refresh checks it too.
    void Release() override {
        if (m_released) return;
        m_released = true;
        if (m_token.IsValid()) m_castContext->DevicesChanged().Unsubscribe(m_token);
        m_token = {};
        m_handler.Release();
    }

private:
    std::shared_ptr<Cast::CastContext> m_castContext;
    std::weak_ptr<Platform::View> m_button;
    Platform::Handler m_handler;
    Core::EventToken m_token;
    bool m_released = false;
};

}  // namespace

std::string CastButtonFactory::DeviceLabel(const Cast::CastDevice& device) {
    return device.FriendlyName.empty() ? device.Address : device.FriendlyName;
}

std::shared_ptr<MediaRouteButtonBinding> CastButtonFactory::SetUpMediaRouteButton(
    Platform::Context* context, const std::shared_ptr<Platform::View>& button) {
    if (!context) throw Core::ArgumentNullException("context");
    if (!button) throw Core::ArgumentNullException("button");
    auto castContext = Cast::CastContext::GetSharedInstance();
    if (!castContext) throw Core::InvalidOperationException("No Cast context");
    auto binding = std::make_shared<Binding>(castContext, button);
    binding->Start();
    button->SetOnClickListener([context, castContext](Platform::View&) { ShowChooser(context, castContext); });
    return binding;
}

void CastButtonFactory::ShowChooser(Platform::Context* context, const std::shared_ptr<Cast::CastContext>& castContext) {
    auto manager = castContext->GetSessionManager();
    const auto devices = castContext->Devices();
    const auto session = manager ? manager->GetCurrentCastSession() : nullptr;
    const bool connected = session && session->IsConnected();
    // A connected session opens the dialog even with no devices listed, so casting can still be
    // stopped: the stop row is then row 0.
    if (devices.empty() && !connected) {
        Platform::Toast::MakeText(context, UiTexts::PlayerCastNoDevices(), Platform::Toast::LengthShort)->Show();
        return;
    }
    std::vector<std::string> rows;
    int checked = -1;
    const auto current = session ? session->GetCastDevice() : std::nullopt;
    for (const auto& device : devices) {
        // Matched by DeviceId because two devices may share a label. With three devices and the
        // second one connected, checked becomes 1 and the stop row gets index 3.
        if (connected && current && current->DeviceId == device.DeviceId) checked = static_cast<int>(rows.size());
        rows.push_back(DeviceLabel(device));
    }
    if (connected) rows.push_back(UiTexts::PlayerCastStop());
    std::weak_ptr<Cast::CastContext> weak = castContext;
    // The callback captures the device list as it was when the rows were built, so an index still
    // means the row shown if devices come or go while the dialog is open. The context is held
    // weakly, and a choice made after it is gone does nothing.
    Dialogs::ShowSingleChoice(context, UiTexts::PlayerCastChooserTitle(), rows, checked,
                              [weak, devices, connected, checked](int index) {
                                  auto cast = weak.lock();
                                  auto sessions = cast ? cast->GetSessionManager() : nullptr;
                                  if (!sessions || index < 0) return;
                                  if (index < static_cast<int>(devices.size())) {
                                      // The device already playing stays as it is.
                                      if (index != checked) sessions->StartSession(devices[static_cast<std::size_t>(index)]);
                                  } else if (connected) {
                                      sessions->EndCurrentSession(true);
                                  }
                              });
}

}  // namespace Tavro::App
