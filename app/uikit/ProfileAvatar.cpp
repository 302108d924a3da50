/*
 * Paints a profile's avatar into a fresh bitmap and wraps it in a drawable. Create fills the disc
 * first, then looks up the picture's resource id and draws the picture over the disc, or the
 * initial when the id is 0. The drawing helpers scale from the size they are given, so picture and
 * letter keep their proportions if Size changes. The lookup of the guidance icon is separate and
 * shares only the kit's resources.
 */
#include "app/uikit/ProfileAvatar.h"

#include "app/uikit/UiKitResources.h"
#include "core/Errors.h"
#include "platform/app/Context.h"
#include "platform/content/Resources.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Drawable.h"
#include "platform/graphics/Paint.h"
#include "platform/os/Culture.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

using namespace Platform;

namespace {

bool IsBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Length of the UTF-8 sequence that starts with the byte (1 for a stray byte).
std::size_t SequenceLength(unsigned char lead) {
    // A lead byte of 0xC3 gives 2, 0xE4 gives 3 and 0xF0 gives 4; a continuation byte such as
    // 0x82, or a byte from 0xF8 up, gives 1.
    if (lead >= 0xF0 && lead < 0xF8) return 4;
    if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
    if (lead >= 0xC0) return 2;
    return 1;
}

}  // namespace

std::shared_ptr<BitmapDrawable> ProfileAvatar::Create(Context* context, const Core::UserProfile& profile) {
    if (!context) throw Core::ArgumentNullException("context");
    auto bitmap = Bitmap::CreateBitmap(Size, Size, Bitmap::Config::Argb8888);
    {
        // The inner scope ends the canvas, which draws into the bitmap, before the bitmap is moved
        // into the drawable.
        Canvas canvas(*bitmap);
        Paint disc(Paint::AntiAliasFlag);
        disc.SetStyle(Paint::Style::Fill);
        disc.SetColor(ParseColorOrDefault(profile.Colour));
        const float half = Size / 2.0f;
        canvas.DrawCircle(half, half, half, disc);
        const int icon = FindIconResource(*context, profile.Avatar);
        if (icon != 0) {
            DrawIcon(*context, canvas, Size, icon);
        } else {
            DrawInitial(canvas, Size, profile.Name);
        }
    }
    return std::make_shared<BitmapDrawable>(std::move(bitmap));
}

ColorInt ProfileAvatar::ParseColorOrDefault(const std::optional<std::string>& colour) {
    if (colour && !colour->empty()) {
        // Only an ArgumentException leads to the default colour; other exceptions still reach the
        // caller.
        try {
            return Color::ParseColor(*colour);
        } catch (const Core::ArgumentException&) {
            // Not a colour: the default below.
        }
    }
    return Color::ParseColor(DefaultColor);
}

int ProfileAvatar::FindIconResource(Context& context, const std::optional<std::string>& iconName) {
    if (!iconName || iconName->empty()) return 0;
    const std::string package = context.GetPackageName();
    if (package.empty()) return 0;
    // The kit's resources have to be registered before the lookup by name that follows.
    UiKitResources::EnsureRegistered();
    return context.GetResources().GetIdentifier(UiKitResources::AvatarResourcePrefix + *iconName,
                                                UiKitResources::AvatarResourceType, package);
}

void ProfileAvatar::DrawIcon(Context& context, Canvas& canvas, int size, int resourceId) {
    // For size 128 the inset is 6.4, so the picture fills 6.4 to 121.6 on both axes. A drawable
    // that takes whole-number bounds gets these rounded to 6 and 122.
    const float inset = static_cast<float>(size) * IconInset;
    const RectF target{inset, inset, static_cast<float>(size) - inset, static_cast<float>(size) - inset};
    auto drawable = context.GetResources().GetDrawable(resourceId);
    // The choice between picture and initial has already been made from the id, so a drawable that
    // cannot be loaded leaves the plain disc.
    if (!drawable) return;
    if (auto bitmapDrawable = std::dynamic_pointer_cast<BitmapDrawable>(drawable)) {
        if (!bitmapDrawable->GetBitmap()) return;
        Paint paint(Paint::AntiAliasFlag | Paint::FilterBitmapFlag);
        canvas.DrawBitmap(*bitmapDrawable->GetBitmap(), std::nullopt, target, &paint);
        return;
    }
    // The kit's pictures are drawn by code: they draw straight into the target.
    drawable->SetBounds(Rect{static_cast<int>(target.Left + 0.5f), static_cast<int>(target.Top + 0.5f),
                             static_cast<int>(target.Right + 0.5f), static_cast<int>(target.Bottom + 0.5f)});
    drawable->Draw(canvas);
}

void ProfileAvatar::DrawInitial(Canvas& canvas, int size, const std::string& name) {
    Paint paint(Paint::AntiAliasFlag);
    paint.SetColor(LetterColor);
    paint.SetTextSize(static_cast<float>(size) * LetterSize);
    paint.SetTextAlign(Paint::Align::Center);
    paint.SetTypeface(Typeface::DefaultBold());
    const float x = static_cast<float>(size) / 2.0f;
    // DrawText places the baseline at y, and the ascent is negative because it lies above the
    // baseline. With size 128, an ascent of -65 and a descent of 17, y is 64 + 24 = 88, which
    // centres the line's height on the disc.
    const float y = static_cast<float>(size) / 2.0f - (paint.Ascent() + paint.Descent()) / 2.0f;
    canvas.DrawText(InitialOf(name), x, y, paint);
}

std::string ProfileAvatar::InitialOf(const std::string& name) {
    std::size_t start = 0;
    while (start < name.size() && IsBlank(static_cast<unsigned char>(name[start]))) ++start;
    if (start == name.size()) return Tavro::Resources::UiTexts::AvatarBlankInitial();
    // A name cut off inside a character holds fewer bytes than its lead byte announces, hence the
    // limit. Two spaces followed by "émile" start at byte 2 and take two bytes, giving "É".
    const std::size_t length = std::min(SequenceLength(static_cast<unsigned char>(name[start])), name.size() - start);
    return Culture::ToUpper(name.substr(start, length), Culture::Current());
}

std::shared_ptr<Drawable> AppDrawables::GetGuidanceIcon(Context* context) {
    if (!context) return nullptr;
    return context->GetResources().GetDrawable(UiKitResources::GuidanceIcon());
}

}  // namespace Tavro::App
