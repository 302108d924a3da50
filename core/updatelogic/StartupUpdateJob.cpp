/*
 * Runs one update check as a chain of awaited steps, in which a setting or a recent check can end
 * the pass before the update service is asked. RunAsync wraps RunPassAsync and turns what it
 * throws into a callback call. The last check time and the outcome are written after the service
 * has answered, so a check that throws leaves both untouched and the next start tries again.
 */
#include "core/updatelogic/StartupUpdateJob.h"

#include "core/Errors.h"
#include "core/settingobjects/SettingText.h"
#include "core/updatelogic/UpdateBookkeeping.h"

namespace Tavro::Core {

StartupUpdateJob::StartupUpdateJob(std::shared_ptr<IUpdateService> updateService, UpdateSwitchSetting updateSwitch,
                                   UpdateStateSetting updateState, FailureCallback onFailure,
                                   std::optional<StartupUpdateJobOptions> options)
    : m_updateService(std::move(updateService)),
      m_switch(std::move(updateSwitch)),
      m_state(std::move(updateState)),
      m_onFailure(std::move(onFailure)) {
    if (!m_updateService) throw ArgumentNullException("updateService");
    if (options) m_clock = options->Clock;
    // Covers both absent options and options that carry a null clock, so the pass can use m_clock
    // without a check.
    if (!m_clock) m_clock = Clock::Current();
}

Task<> StartupUpdateJob::RunPassAsync(CancellationToken cancellationToken) {
    const bool enabled = co_await SettingText::OnAnyThread(m_switch.GetAsync(cancellationToken));
    if (!enabled) co_return;
    const auto& settings = m_state.Settings();
    auto read = UpdateBookkeeping::GetLastCheckAsync(settings, cancellationToken);
    const auto last = co_await SettingText::OnAnyThread(read);
    if (!UpdateBookkeeping::IsCheckDue(last, m_clock->WallNow())) co_return;
    const auto offer = co_await SettingText::OnAnyThread(m_updateService->CheckForUpdateAsync(cancellationToken));
    // The clock is read again, so the stored time is when the answer arrived and not when the pass
    // began.
    auto record = UpdateBookkeeping::RecordCheckAsync(settings, m_clock->WallNow(), cancellationToken);
    co_await SettingText::OnAnyThread(record);
    // No offer and an offer of another kind both count as up to date.
    const std::int32_t outcome =
        offer && offer->Kind == UpdateOffer::Available ? UpdateOffer::Available : UpdateOffer::UpToDate;
    co_await SettingText::OnAnyThread(m_state.SetAsync(outcome, cancellationToken));
}

Task<> StartupUpdateJob::RunAsync(CancellationToken cancellationToken) {
    // The exception is kept here and sorted by type after the try block; without a callback it is
    // dropped.
    std::exception_ptr failure;
    try {
        co_await RunPassAsync(cancellationToken);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !m_onFailure) co_return;
    try {
        std::rethrow_exception(failure);
    } catch (const OperationCanceledException&) {
        // A cancelled pass is no failure.
    } catch (const std::exception& error) {
        m_onFailure(error);
    } catch (...) {
        m_onFailure(InvalidOperationException("The start-up update check failed."));
    }
}

}  // namespace Tavro::Core
