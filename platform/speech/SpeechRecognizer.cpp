/*
 * Passes speech requests to an installed engine and its answers back to a listener on the main
 * thread. StartListening marks the recognizer as listening and calls the engine; an answer or a
 * Cancel clears the mark, and answers travel through Post to the main looper. The engine slot is
 * shared by the process under its own mutex, while each recognizer guards its listener and flags
 * with another, which is let go before the engine is called.
 */
#include "platform/speech/SpeechRecognizer.h"

#include "core/Errors.h"
#include "platform/Platform.h"
#include "platform/os/Looper.h"
#include "platform/speech/RecognizerIntent.h"

namespace Tavro::Platform {

namespace {
// Guards the engine slot only; a recognizer keeps the engine it was created with, so a later
// SetEngine does not affect it.
std::mutex g_engineMutex;
std::shared_ptr<SpeechRecognitionEngine>& EngineSlot() {
    static std::shared_ptr<SpeechRecognitionEngine> engine;
    return engine;
}
std::shared_ptr<SpeechRecognitionEngine> CurrentEngine() {
    std::lock_guard lock(g_engineMutex);
    return EngineSlot();
}
}  // namespace

bool SpeechRecognizer::IsRecognitionAvailable(Context*) { return CurrentEngine() != nullptr; }

std::shared_ptr<SpeechRecognizer> SpeechRecognizer::CreateSpeechRecognizer(Context* context) {
    if (!context) throw Core::ArgumentNullException("context");
    auto engine = CurrentEngine();
    if (!engine) return nullptr;
    return std::make_shared<SpeechRecognizer>(std::move(engine));
}

std::shared_ptr<SpeechRecognitionEngine> SpeechRecognizer::SetEngine(std::shared_ptr<SpeechRecognitionEngine> engine) {
    std::lock_guard lock(g_engineMutex);
    auto previous = std::move(EngineSlot());
    EngineSlot() = std::move(engine);
    return previous;
}

SpeechRecognizer::SpeechRecognizer(std::shared_ptr<SpeechRecognitionEngine> engine) : m_engine(std::move(engine)) {
    if (!m_engine) throw Core::ArgumentNullException("engine");
}

void SpeechRecognizer::SetRecognitionListener(std::shared_ptr<RecognitionListener> listener) {
    std::lock_guard lock(m_mutex);
    m_listener = std::move(listener);
}

void SpeechRecognizer::StartListening(const Intent& request) {
    if (request.GetAction() != std::optional<std::string>(RecognizerIntent::ActionRecognizeSpeech)) {
        throw Core::ArgumentException("The request is not a speech recognition intent", "request");
    }
    bool busy = false;
    {
        // Testing and setting the flag under one lock lets only one of two simultaneous starts
        // through.
        std::lock_guard lock(m_mutex);
        if (m_destroyed) throw Core::InvalidOperationException("The speech recognizer was destroyed");
        busy = m_listening;
        m_listening = true;
    }
    if (busy) {
        // One recognition at a time: the running one goes on, the new request is refused.
        Post([](RecognitionListener& listener) { listener.OnError(ErrorRecognizerBusy); });
        return;
    }
    try {
        // Called without the lock: an engine that answers at once comes back through
        // DeliverResults or DeliverError, which take the same non-recursive mutex.
        m_engine->StartListening(shared_from_this(), request);
    } catch (...) {
        std::lock_guard lock(m_mutex);
        // Otherwise every later start would be refused as busy.
        m_listening = false;
        throw;
    }
}

void SpeechRecognizer::StopListening() {
    {
        std::lock_guard lock(m_mutex);
        if (!m_listening || m_destroyed) return;
    }
    m_engine->StopListening(shared_from_this());
}

void SpeechRecognizer::Cancel() {
    {
        std::lock_guard lock(m_mutex);
        if (!m_listening) return;
        m_listening = false;
    }
    m_engine->Cancel(shared_from_this());
}

void SpeechRecognizer::Destroy() {
    // Comes before the lock, because Cancel takes the mutex itself.
    Cancel();
    std::lock_guard lock(m_mutex);
    m_destroyed = true;
}

bool SpeechRecognizer::IsDestroyed() const {
    std::lock_guard lock(m_mutex);
    return m_destroyed;
}

bool SpeechRecognizer::IsListening() const {
    std::lock_guard lock(m_mutex);
    return m_listening;
}

// Picks the listener at the time of the call, so one replaced later still gets this answer.
// Without a main looper or a listener the call is dropped.
void SpeechRecognizer::Post(std::function<void(RecognitionListener&)> call) {
    auto looper = Looper::Main();
    if (!looper) return;
    std::shared_ptr<RecognitionListener> listener;
    {
        std::lock_guard lock(m_mutex);
        listener = m_listener;
    }
    if (!listener) return;
    // The listener is held, so an answer still reaches it after the recognizer was let go.
    looper->Post([listener, call = std::move(call)] { call(*listener); });
}

void SpeechRecognizer::DeliverResults(Bundle results) {
    {
        std::lock_guard lock(m_mutex);
        // Cleared before the post, so the listener can start the next recognition from within
        // OnResults.
        m_listening = false;
    }
    Post([results = std::move(results)](RecognitionListener& listener) { listener.OnResults(results); });
}

void SpeechRecognizer::DeliverError(int error) {
    {
        std::lock_guard lock(m_mutex);
        m_listening = false;
    }
    Post([error](RecognitionListener& listener) { listener.OnError(error); });
}

}  // namespace Tavro::Platform
