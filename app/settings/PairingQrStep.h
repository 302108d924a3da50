#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/backend/BackendResult.h"
#include "app/backend/BackendSetup.h"
#include "app/settings/GuidedStep.h"
#include "backend/contracts/PairingPayload.h"
#include "core/async/CancellationToken.h"
#include "core/async/Task.h"
#include "platform/leanback/GuidanceStylist.h"

namespace Tavro::App {

class BackendClient;

// Pairs this device with the viewer's account on the backend: asks for a code, shows the pairing
// link as a QR code with the code, a short address and the minutes left, and polls every
// PollInterval until the viewer confirms on another device. The delivered settings are listed and,
// once confirmed, written by BackendPairing; then the application restarts (opened from the start
// gate, after a source sign-in) or the step closes. A run is cancelled on pause and destroy; a
// resume starts a new code unless a delivery came.
class PairingQrStep : public GuidedStep {
public:
    static constexpr const char* ClassName = "PairingQrStep";
    static constexpr const char* PairingRestartFlag = "tavro.pairing.restart";
    static constexpr std::chrono::milliseconds PollInterval{3000};
    static constexpr std::int64_t CodeRowId = 1;
    static constexpr std::int64_t StatusRowId = 2;
    static constexpr std::int64_t NewCodeActionId = 100;
    // The QR code's size in density-independent pixels.
    static constexpr int QrSizeDp = 220;
    // The confirmation lists each value as label, separator, value; one per line.
    static constexpr const char* EntrySeparator = ": ";
    static constexpr const char* LineSeparator = "\n";

    // The guidance panel with an icon view large enough for the QR code.
    class PairingGuidanceStylist : public Platform::GuidanceStylist {
    public:
        static constexpr const char* LayoutName = "pairing_guidance";
        int OnProvideLayoutId() override;
    };

    // The step of the start gate: a delivery that signed in restarts the application.
    static std::shared_ptr<PairingQrStep> Create();

    // "" when the expiry is not after now; else the minutes left, rounded up.
    static std::string FormatRemaining(std::chrono::system_clock::time_point expiresAt,
                                       std::chrono::system_clock::time_point now);
    // The integer part of QrSizeDp × density.
    static int QrSizePixels(float density) noexcept;
    // Restart after applying only from the start gate and after a successful sign-in.
    static bool ShouldRestart(bool restartFlag, const BackendSetup& setup) noexcept;

    bool RestartFlag() const;
    bool Delivered() const { return m_delivered; }
    bool IsRunning() const { return m_run != nullptr; }
    const std::optional<BackendResult>& Ticket() const { return m_ticket; }

    Guidance OnCreateGuidance(const Platform::Bundle* savedInstanceState) override;
    std::shared_ptr<Platform::GuidanceStylist> OnCreateGuidanceStylist() override;
    void OnCreateActions(Actions& actions, const Platform::Bundle* savedInstanceState) override;
    void OnCreateButtonActions(Actions& actions, const Platform::Bundle* savedInstanceState) override;
    void OnGuidedActionClicked(std::shared_ptr<Platform::GuidedAction> action) override;
    void OnResume() override;
    void OnPause() override;
    void OnDestroy() override;

    // A new run: a new code, then polling until it ends or is cancelled.
    Core::Task<> StartPairingAsync();
    // Writes the delivery, then restarts or closes (see above).
    Core::Task<> ApplyDeliveryAsync(BackendServices::Contracts::PairingPayload payload);

private:
    Core::Task<> PollLoopAsync(std::shared_ptr<BackendClient> client, BackendResult ticket,
                               Core::CancellationToken token);
    void OfferDelivery(const BackendServices::Contracts::PairingPayload& payload);
    void FinishPairing(const BackendSetup& setup);
    // The QR code of the link in the guidance icon, or the standard icon again.
    void ShowQr(const std::optional<std::string>& link);
    void ShowEnded(std::string codeRow, std::string statusRow);
    void CancelPairing();

    std::optional<BackendResult> m_ticket;
    std::shared_ptr<Core::CancellationTokenSource> m_run;
    bool m_delivered = false;
    std::shared_ptr<PairingGuidanceStylist> m_guidanceStylist;
};

}  // namespace Tavro::App
