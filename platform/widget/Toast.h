#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace Tavro::Platform {

class Context;
class Handler;
class TextView;
class View;
class ViewRoot;

// A short message at the bottom of the window for 2 s (short) or 3.5 s (long). Toasts queue: one
// shows at a time.
class Toast : public std::enable_shared_from_this<Toast> {
public:
    static constexpr int LengthShort = 0;
    static constexpr int LengthLong = 1;

    static std::shared_ptr<Toast> MakeText(Context* context, std::string text, int duration);
    static std::chrono::milliseconds DurationOf(int duration);

    Toast(Context* context, std::string text, int duration);
    void Show();
    // Hides it now, or takes it out of the queue.
    void Cancel();
    void SetText(std::string text) { m_text = std::move(text); }
    const std::string& GetText() const { return m_text; }
    int GetDuration() const { return m_duration; }
    void SetDuration(int duration) { m_duration = duration; }

private:
    std::weak_ptr<Context> m_context;
    bool m_hadContext;
    std::string m_text;
    int m_duration;
};

struct ToastRecord {
    std::string Text;
    int Duration = Toast::LengthShort;
    std::uint64_t Sequence = 0;
    bool operator==(const ToastRecord&) const = default;
};

// Shows queued toasts one after the other on the window, timed on the injectable clock.
class ToastManager {
public:
    explicit ToastManager(QWidget* hostWidget);
    ~ToastManager();

    void Enqueue(std::shared_ptr<Toast> toast);
    void Cancel(const Toast* toast);
    // The toast on screen now, if any.
    std::shared_ptr<Toast> Current() const { return m_current; }
    std::size_t QueuedCount() const { return m_queue.size(); }
    // Every toast that was shown, in order.
    const std::vector<ToastRecord>& Log() const { return m_log; }
    void ClearLog() { m_log.clear(); }
    // Keeps the toast overlay above everything else.
    void Raise();

private:
    void ShowNext();
    void Hide();

    QWidget* m_host;
    std::vector<std::shared_ptr<Toast>> m_queue;
    std::shared_ptr<Toast> m_current;
    std::vector<ToastRecord> m_log;
    std::uint64_t m_sequence = 0;
    std::unique_ptr<Handler> m_handler;
    std::unique_ptr<ViewRoot> m_root;
    std::shared_ptr<View> m_overlay;
    std::shared_ptr<TextView> m_textView;
};

}  // namespace Tavro::Platform
