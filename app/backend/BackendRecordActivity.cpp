/*
 * Shows a notice and lets the application go on once its acceptance has been stored. Start packs
 * the text and key into an intent, and OnCreate reads them back, fills the layout and connects the
 * button. Accepting runs a coroutine that stores the acknowledgement under the key and then opens
 * LauncherActivity in a cleared task. The button's enabled state doubles as the guard against a
 * second run, so it must be switched off before the wait and on again after a failure.
 */
#include "app/backend/BackendRecordActivity.h"

#include "app/backend/BackendHttp.h"
#include "app/backend/BackendRecordsClient.h"
#include "app/host/LauncherActivity.h"
#include "app/host/MainApplication.h"
#include "app/uikit/TextFormat.h"
#include "backend/contracts/BackendRecord.h"
#include "core/Errors.h"
#include "core/di/ServiceCollection.h"
#include "platform/app/Intent.h"
#include "platform/app/LayoutInflater.h"
#include "platform/content/Resources.h"
#include "platform/graphics/DisplayMetrics.h"
#include "platform/graphics/Typeface.h"
#include "platform/leanback/LeanbackStyle.h"
#include "platform/view/Gravity.h"
#include "platform/widget/Button.h"
#include "platform/widget/LinearLayout.h"
#include "platform/widget/TextView.h"
#include "platform/widget/Toast.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

namespace {

using Contracts = BackendServices::Contracts::BackendRecord;
using Platform::DpToPx;
using Platform::KeyEvent;
using Platform::LeanbackStyle;

// Works without built services too: a null factory leads to the process default logger.
// AcceptAsync depends on this when it logs that the services are missing.
Core::Logger RecordLogger() {
    auto services = MainApplication::Services();
    return BackendHttp::CreateLogger(services ? services->GetService<Core::LoggerFactory>() : nullptr, "BackendRecordActivity");
}

// The layout builder and the lookups in OnCreate use the same accessors, and the views are found
// only as long as one name keeps giving one id.
int ViewId(const char* name) { return Platform::Resources::Instance().RegisterIdentifier(name, "id"); }

// Sets ids and styles but no texts; OnCreate finds the views by id and fills them in, as the
// notice depends on the intent.
std::shared_ptr<Platform::View> BuildLayout(Platform::Context& context) {
    auto page = std::make_shared<Platform::LinearLayout>(&context, Platform::LinearLayout::Vertical);
    page->SetBackgroundColor(LeanbackStyle::Background);
    page->SetGravity(Platform::Gravity::CenterVertical);
    page->SetPadding(DpToPx(120), DpToPx(48), DpToPx(120), DpToPx(48));
    // Gives a view the full width and its own height. The margin is in pixels, so callers convert
    // with DpToPx first.
    const auto add = [&](const std::shared_ptr<Platform::View>& view, int topMargin) {
        auto params = std::make_shared<Platform::LinearLayoutParams>(Platform::LayoutParams::MatchParent,
                                                                     Platform::LayoutParams::WrapContent);
        params->TopMargin = topMargin;
        page->AddView(view, params);
    };
    auto heading = std::make_shared<Platform::TextView>(&context);
    heading->SetId(BackendRecordActivity::HeadingId());
    heading->SetTextSize(34.0f);
    heading->SetTypeface(Platform::Typeface::DefaultBold());
    heading->SetTextColor(LeanbackStyle::PrimaryText);
    add(heading, 0);
    auto text = std::make_shared<Platform::TextView>(&context);
    text->SetId(BackendRecordActivity::TextId());
    text->SetTextSize(20.0f);
    text->SetTextColor(LeanbackStyle::PrimaryText);
    text->SetLineSpacing(0.0f, 1.2f);
    add(text, DpToPx(24));
    auto hint = std::make_shared<Platform::TextView>(&context);
    hint->SetId(BackendRecordActivity::HintId());
    hint->SetTextSize(16.0f);
    hint->SetTextColor(LeanbackStyle::SecondaryText);
    add(hint, DpToPx(24));
    auto accept = std::make_shared<Platform::Button>(&context);
    accept->SetId(BackendRecordActivity::AcceptId());
    accept->SetTextSize(20.0f);
    accept->SetPadding(DpToPx(32), DpToPx(12), DpToPx(32), DpToPx(12));
    // The button gets its own parameters, because the helper above would stretch it across the
    // page.
    auto params = std::make_shared<Platform::LinearLayoutParams>(Platform::LayoutParams::WrapContent,
                                                                 Platform::LayoutParams::WrapContent);
    params->TopMargin = DpToPx(32);
    page->AddView(accept, params);
    return page;
}

// The keys that move the focus, choose, or leave.
bool IsPassedKey(int keyCode) {
    // The range check relies on the four directions and the centre key having consecutive codes,
    // as on Android, where they are 19 to 23.
    return keyCode == KeyEvent::KeycodeBack ||
           (keyCode >= KeyEvent::KeycodeDpadUp && keyCode <= KeyEvent::KeycodeDpadCenter) ||
           keyCode == KeyEvent::KeycodeEnter || keyCode == KeyEvent::KeycodeButtonA || keyCode == KeyEvent::KeycodeNumpadEnter;
}

}  // namespace

int BackendRecordActivity::HeadingId() { return ViewId("backend_record_heading"); }
int BackendRecordActivity::TextId() { return ViewId("backend_record_text"); }
int BackendRecordActivity::HintId() { return ViewId("backend_record_hint"); }
int BackendRecordActivity::AcceptId() { return ViewId("backend_record_accept"); }

void BackendRecordActivity::Start(Platform::Context* context, const std::string& text, const std::string& key) {
    if (!context) throw Core::ArgumentNullException("context");
    Platform::Intent intent(context, ClassName);
    // Together the flags empty the task before the notice opens, so Back cannot return to a screen
    // that was open before it.
    intent.SetFlags(Platform::Intent::FlagActivityNewTask | Platform::Intent::FlagActivityClearTask);
    intent.PutExtra(ExtraText, text);
    intent.PutExtra(ExtraKey, key);
    context->StartActivity(intent);
}

void BackendRecordActivity::OnCreate(const Platform::Bundle* savedInstanceState) {
    Activity::OnCreate(savedInstanceState);
    // The layout is registered by name for the whole process, so a second notice finds it there
    // and does not register it again.
    if (!Platform::LayoutInflater::Has(LayoutName)) Platform::LayoutInflater::Register(LayoutName, BuildLayout);
    SetContentView(LayoutName);

    const Platform::Intent* intent = GetIntent();
    const auto text = intent ? intent->GetStringExtra(ExtraText) : std::nullopt;
    const auto key = intent ? intent->GetStringExtra(ExtraKey) : std::nullopt;
    // An empty extra is treated like a missing one. The key chosen here is what AcceptAsync
    // acknowledges later.
    m_text = text && !text->empty() ? *text : Contracts::DefaultText();
    m_key = key && !key->empty() ? *key : Contracts::DefaultKey();

    if (auto heading = FindViewById<Platform::TextView>(HeadingId())) heading->SetText(Resources::UiTexts::BackendRecordHeading());
    if (auto notice = FindViewById<Platform::TextView>(TextId())) notice->SetText(Contracts::DisplayForm(m_text));
    if (auto hint = FindViewById<Platform::TextView>(HintId())) hint->SetText(Resources::UiTexts::BackendRecordHint());
    m_accept = FindViewById<Platform::Button>(AcceptId());
    if (m_accept) {
        m_accept->SetText(Resources::UiTexts::BackendRecordAccept());
        // The activity holds the button and the button holds its listener, so a strong pointer
        // here would close a cycle and keep all three alive. If the activity is gone, the lock
        // fails and the click does nothing.
        std::weak_ptr<Platform::Activity> weak = std::static_pointer_cast<Platform::Activity>(shared_from_this());
        m_accept->SetOnClickListener([weak](Platform::View&) {
            if (auto self = std::static_pointer_cast<BackendRecordActivity>(weak.lock())) self->AcceptAsync();
        });
        // The accept button is the view that takes the focus.
        m_accept->RequestFocus();
    }
}

bool BackendRecordActivity::DispatchKeyEvent(const KeyEvent& event) {
    // Returning true for the other keys marks them as handled, so they reach no view. Only presses
    // are held back; releases go on to the base class.
    if (event.GetAction() != KeyEvent::ActionDown || IsPassedKey(event.GetKeyCode())) return Activity::DispatchKeyEvent(event);
    return true;
}

Core::Task<> BackendRecordActivity::AcceptAsync() {
    // Keeps the activity alive across the wait, since the click listener holds just a weak pointer
    // and nobody keeps the returned task.
    auto self = std::static_pointer_cast<BackendRecordActivity>(shared_from_this());
    // A second press during the wait ends here, so the acknowledgement is not sent twice.
    if (m_accept && !m_accept->IsEnabled()) co_return;
    if (m_accept) m_accept->SetEnabled(false);
    // Carries the message out of the handler, so that the check for a closed activity comes before
    // anything is shown.
    std::optional<std::string> failure;
    try {
        auto services = MainApplication::Services();
        // Thrown inside the try, so missing services reach the viewer by the same path as a failed
        // store.
        if (!services) throw Core::InvalidOperationException("The services are not built.");
        auto records = services->GetRequiredService<BackendRecordsClient>();
        auto storing = records->AcknowledgeAsync(m_key);
        // Awaited directly and not through OnAnyThread, because the code after it touches views
        // and needs the caller's thread.
        co_await storing;
    } catch (const std::exception& error) {
        failure = error.what();
        RecordLogger().Warning(error, "The notice could not be acknowledged");
    }
    // The viewer may have left during the wait. Then neither the message nor the restart follows,
    // even if the acknowledgement was stored.
    if (IsFinishing() || IsDestroyed()) co_return;
    if (failure) {
        // The viewer can try again; the failure is not the end of the application.
        Platform::Toast::MakeText(this, TextFormat::Format(Resources::UiTexts::BackendRecordAcceptFailed(), *failure),
                                  Platform::Toast::LengthLong)
            ->Show();
        if (m_accept) {
            // Enabling comes first, as a disabled view does not take the focus on Android; it also
            // lifts the guard at the top for the next try.
            m_accept->SetEnabled(true);
            m_accept->RequestFocus();
        }
        co_return;
    }
    // On this path the button stays disabled, so no further press can start another
    // acknowledgement while the launcher opens.
    Platform::Intent restart(this, LauncherActivity::ClassName);
    restart.SetFlags(Platform::Intent::FlagActivityNewTask | Platform::Intent::FlagActivityClearTask);
    StartActivity(restart);
    Finish();
}

}  // namespace Tavro::App
