#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include "platform/os/Handler.h"
#include "platform/os/Runnable.h"

namespace Tavro::Platform {
class Activity;
class Context;
class View;
}  // namespace Tavro::Platform

namespace Tavro::App {

class LoadingIndicator;

// One hold on a screen's busy indicator. Disposing gives the hold back, once; the destructor
// disposes too. Movable, not copyable.
class LoadingIndicatorLease {
public:
    LoadingIndicatorLease() = default;
    explicit LoadingIndicatorLease(std::weak_ptr<LoadingIndicator> indicator) : m_indicator(std::move(indicator)) {}
    ~LoadingIndicatorLease() { Dispose(); }
    LoadingIndicatorLease(LoadingIndicatorLease&& other) noexcept : m_indicator(std::move(other.m_indicator)) {
        other.m_indicator.reset();
    }
    LoadingIndicatorLease& operator=(LoadingIndicatorLease&& other) noexcept;
    LoadingIndicatorLease(const LoadingIndicatorLease&) = delete;
    LoadingIndicatorLease& operator=(const LoadingIndicatorLease&) = delete;

    void Dispose();
    bool IsDisposed() const { return m_indicator.expired(); }

private:
    std::weak_ptr<LoadingIndicator> m_indicator;
};

// The busy indicator of a screen, shared by all its loads: each load takes a lease (Show) and
// disposes of it when it ends. The view shows once some lease has been held for ShowDelay and goes
// (GONE) when the last one is given back, so fast loads never make it flash. Main thread only
// (a lease disposed elsewhere posts its release to the main thread).
class LoadingIndicator : public std::enable_shared_from_this<LoadingIndicator> {
public:
    static constexpr std::chrono::milliseconds ShowDelay{200};

    explicit LoadingIndicator(std::shared_ptr<Platform::View> view);
    ~LoadingIndicator();

    // The indicator over the activity's view with UiKitResources::LoadingIndicatorId, or none when
    // its layout has none. A missing activity is an ArgumentNullException.
    static std::shared_ptr<LoadingIndicator> Find(Platform::Activity* activity);
    // The view a screen layout puts where the indicator shows (gone until a load takes long).
    static std::shared_ptr<Platform::View> CreateView(Platform::Context& context);

    [[nodiscard]] LoadingIndicatorLease Show();
    // Gives back one hold (never below 0); at 0 the view goes.
    void Release();
    std::int32_t Holders() const { return m_holders; }
    const std::shared_ptr<Platform::View>& GetView() const { return m_view; }

private:
    void CancelPendingShow();

    std::shared_ptr<Platform::View> m_view;
    Platform::Handler m_handler;
    Platform::Runnable m_pendingShow;
    std::int32_t m_holders = 0;
};

}  // namespace Tavro::App
