/*
 * Describes the screen from two sources: text in system properties, which wins when it parses, and
 * otherwise the Qt screen. HDR has no Qt source, so without its property it stays unknown. Nothing
 * is cached; each call reads the property or screen again and so follows changes. The parsers
 * throw on bad text, and the getters turn that into a warning and a fallback.
 */
#include "platform/view/Display.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cctype>
#include <cmath>
#include <sstream>

#include "core/Errors.h"
#include "core/logging/Logger.h"
#include "platform/Platform.h"
#include "platform/os/SystemProperties.h"

namespace Tavro::Platform {

namespace {

// The casts matter: isspace is undefined for negative char values, which non-ASCII bytes can be.
std::string Trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

std::string Lower(std::string text) {
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Empty items are dropped, so "a, ,b" gives two items and a trailing comma does no harm.
std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> items;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, ',');) {
        item = Trim(item);
        if (!item.empty()) items.push_back(item);
    }
    return items;
}

// Prefers the screen the host widget is on, which matters with several monitors. Can be null when
// Qt has no screen, so callers check.
QScreen* CurrentScreen() {
    if (auto* platform = Platform::TryCurrent()) {
        if (auto* host = platform->HostWidget(); host && host->screen()) return host->screen();
    }
    return QGuiApplication::primaryScreen();
}

}  // namespace

// Empty text gives an empty list, just as "none" does. One bad item rejects the whole text.
std::vector<Display::Mode> Display::ParseModes(const std::string& text) {
    std::vector<Mode> modes;
    if (Lower(Trim(text)) == "none") return modes;
    for (const auto& item : SplitList(text)) {
        int width = 0, height = 0;
        float rate = 0.0f;
        char x = 0, at = 0;
        std::istringstream in(item);
        in >> width >> x >> height >> at >> rate;
        if (!in || x != 'x' || at != '@' || width <= 0 || height <= 0 || !(rate > 0.0f) || !std::isfinite(rate)) {
            throw Core::ArgumentException("A display mode is written WIDTHxHEIGHT@RATE, not \"" + item + "\"", "text");
        }
        in >> std::ws;
        // Something left after the rate is an error, so "1920x1080@60Hz" is refused rather than
        // read as 60.
        if (!in.eof()) throw Core::ArgumentException("A display mode is written WIDTHxHEIGHT@RATE, not \"" + item + "\"", "text");
        // The size before the push gives the ids 1, 2 and so on in text order.
        modes.push_back(Mode{static_cast<std::int32_t>(modes.size() + 1), width, height, rate});
    }
    return modes;
}

// Names and digits can be mixed, and order and duplicates are kept: "HDR10,4" gives 2 and 4.
std::vector<int> Display::ParseHdrTypes(const std::string& text) {
    std::vector<int> types;
    if (Lower(Trim(text)) == "none") return types;
    for (const auto& raw : SplitList(text)) {
        const std::string item = Lower(raw);
        int type = 0;
        if (item == "dolby_vision" || item == "dolbyvision") type = HdrCapabilities::HdrTypeDolbyVision;
        else if (item == "hdr10") type = HdrCapabilities::HdrTypeHdr10;
        else if (item == "hlg") type = HdrCapabilities::HdrTypeHlg;
        else if (item == "hdr10_plus" || item == "hdr10+") type = HdrCapabilities::HdrTypeHdr10Plus;
        else if (item.size() == 1 && item[0] >= '1' && item[0] <= '4') type = item[0] - '0';
        else throw Core::ArgumentException("Unknown HDR type \"" + raw + "\"", "text");
        types.push_back(type);
    }
    return types;
}

std::string Display::GetName() const {
    QScreen* screen = CurrentScreen();
    const std::string name = screen ? screen->name().toStdString() : std::string();
    return name.empty() ? std::string("Built-in screen") : name;
}

std::vector<Display::Mode> Display::GetSupportedModes() const {
    // A value of "none" returns the empty list from here and does not fall through to the Qt
    // screen.
    if (auto text = SystemProperties::Get(ModesProperty)) {
        try {
            return ParseModes(*text);
        } catch (const Core::ArgumentException& e) {
            // A bad setting is reported and the screen's own answer used.
            Core::LoggerFactory::Default()->CreateLogger("Display").Warning(e, "The display mode property is ignored");
        }
    }
    QScreen* screen = CurrentScreen();
    if (!screen) return {};
    // Qt gives the size in device-independent pixels: 1920x1080 at ratio 2 is a 3840x2160 mode.
    const QSize size = screen->size() * screen->devicePixelRatio();
    if (size.isEmpty()) return {};
    // Qt reports the current mode only.
    return {Mode{1, size.width(), size.height(), static_cast<float>(screen->refreshRate())}};
}

// Relies on the current mode being first in the list.
std::optional<Display::Mode> Display::GetMode() const {
    auto modes = GetSupportedModes();
    if (modes.empty()) return std::nullopt;
    return modes.front();
}

// An empty list means the display reports no HDR type, while none means unknown, which is also the
// answer for bad text.
std::optional<Display::HdrCapabilities> Display::GetHdrCapabilities() const {
    auto text = SystemProperties::Get(HdrProperty);
    if (!text) return std::nullopt;
    try {
        return HdrCapabilities{ParseHdrTypes(*text)};
    } catch (const Core::ArgumentException& e) {
        Core::LoggerFactory::Default()->CreateLogger("Display").Warning(e, "The HDR property is ignored");
        return std::nullopt;
    }
}

}  // namespace Tavro::Platform
