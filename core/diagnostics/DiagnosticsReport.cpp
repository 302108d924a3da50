/*
 * Renders playback diagnostics as labelled text lines, with addresses shortened and secret values
 * masked. Render passes every value through AddLine, which scrubs it, prints a dash for a missing
 * or empty one and indents text of several lines. Scrubbing runs in two passes over the text: the
 * first cuts addresses down to scheme and host, the second masks the values that follow known
 * names. A new line added through AddLine is scrubbed in the same way.
 */
#include "core/diagnostics/DiagnosticsReport.h"

#include <cstdio>
#include <sstream>
#include <string_view>
#include <vector>

#include "core/player/PlaybackTime.h"

namespace Tavro::Core {

namespace {

bool IsAddressCharacter(char c) {
    // Both passes use this set to find where an address or a secret value ends, so whitespace,
    // quotes and angle brackets survive in the output.
    return !(c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '"' || c == '\'' || c == '<' || c == '>');
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithIgnoringCase(std::string_view text, std::size_t at, std::string_view prefix) {
    // The caller keeps `at` within the text, as the unsigned subtraction would wrap otherwise.
    // Only the text is lowered, so the prefix has to be given in lower case.
    if (text.size() - at < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (Lower(text[at + i]) != prefix[i]) return false;
    }
    return true;
}

std::string ScrubAddresses(const std::string& text) {
    std::string result;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto scheme = text.find("://", i);
        if (scheme == std::string::npos) {
            result.append(text, i, std::string::npos);
            break;
        }
        // The scheme: the letters right before "://".
        std::size_t start = scheme;
        // The walk back stops at i, so characters already copied or belonging to the previous
        // address are not taken again.
        while (start > i && ((text[start - 1] >= 'a' && text[start - 1] <= 'z') ||
                             (text[start - 1] >= 'A' && text[start - 1] <= 'Z'))) {
            --start;
        }
        result.append(text, i, start - i);
        std::size_t end = scheme + 3;
        while (end < text.size() && IsAddressCharacter(text[end])) ++end;
        const std::string_view address(text.data() + scheme + 3, end - scheme - 3);
        std::size_t hostEnd = 0;
        // The host part ends at the first slash, question mark or hash. For user:pw@host/a?b after
        // the scheme, hostEnd is 12 and the output keeps host followed by a slash and an ellipsis.
        while (hostEnd < address.size() && address[hostEnd] != '/' && address[hostEnd] != '?' && address[hostEnd] != '#') {
            ++hostEnd;
        }
        std::string_view host = address.substr(0, hostEnd);
        // The last @ is used, so a password that itself contains one is dropped whole. A port
        // after the host is kept.
        if (const auto at = host.rfind('@'); at != std::string_view::npos) host.remove_prefix(at + 1);  // user:password@
        result.append(text, start, scheme + 3 - start);
        result.append(host);
        // The ellipsis shows that something was cut; an address that is only a host gets none.
        if (hostEnd < address.size()) result.append("/\u2026");
        i = end;
    }
    return result;
}

std::string ScrubSecrets(const std::string& text) {
    static const std::vector<std::string_view> names{"token=", "password=", "passwd=", "key=", "secret=", "wst="};
    std::string result;
    std::size_t i = 0;
    while (i < text.size()) {
        bool replaced = false;
        for (const auto name : names) {
            // A letter or underscore just before a name means it is the tail of a longer word,
            // which does not count as a match, except for key=. In apikey=abc&x=1 the match starts
            // at index 3, the value is skipped up to the & at index 10, and the result is
            // apikey=***&x=1.
            const bool boundary = i == 0 || !((text[i - 1] >= 'a' && text[i - 1] <= 'z') ||
                                              (text[i - 1] >= 'A' && text[i - 1] <= 'Z') || text[i - 1] == '_');
            if ((boundary || name == "key=") && StartsWithIgnoringCase(text, i, name)) {
                // Copied from the text rather than from the list, so the original upper and lower
                // case is kept.
                result.append(text, i, name.size());
                result.append("***");
                i += name.size();
                while (i < text.size() && IsAddressCharacter(text[i]) && text[i] != '&' && text[i] != ';' &&
                       text[i] != ',') {
                    ++i;
                }
                replaced = true;
                break;
            }
        }
        if (!replaced) result.push_back(text[i++]);
    }
    return result;
}

void AddLine(std::ostringstream& out, std::string_view label, const std::optional<std::string>& value) {
    // Scrubbing comes before the layout choice. Trailing line breaks are then dropped, so a single
    // line that ends in one still prints beside its label.
    std::string text = value ? DiagnosticsReport::Scrub(*value) : std::string();
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (text.empty()) {
        out << label << ": -\n";
        return;
    }
    if (text.find('\n') == std::string::npos) {
        out << label << ": " << text << "\n";
        return;
    }
    out << label << ":\n";
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // Text with CRLF line ends leaves a carriage return after getline: a, CRLF, b becomes two
        // indented lines holding just a and b.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out << "  " << line << "\n";
    }
}

std::optional<std::string> Rate(const std::optional<double>& bytesPerSecond) {
    if (!bytesPerSecond) return std::nullopt;
    char buffer[64];
    // A kilobyte is 1000 bytes here, so 125000 prints as 125.0 kB/s.
    std::snprintf(buffer, sizeof buffer, "%.1f kB/s", *bytesPerSecond / 1000.0);
    return std::string(buffer);
}

std::string Tracks(const std::vector<MediaTrackEntry>& tracks) {
    std::string text;
    for (const auto& track : tracks) {
        // Parts that are absent are left out, giving for example #1 en aac "Main"; #2. An empty
        // list yields an empty text, which AddLine prints as a dash, just as it does when there
        // are no details.
        if (!text.empty()) text += "; ";
        text += "#" + std::to_string(track.Id);
        if (track.Language) text += " " + *track.Language;
        if (track.Codec) text += " " + *track.Codec;
        if (track.Name) text += " \"" + *track.Name + "\"";
    }
    return text;
}

}  // namespace

// The address pass removes whole paths and queries first, which leaves the second pass the
// name=value pairs outside them.
std::string DiagnosticsReport::Scrub(const std::string& text) { return ScrubSecrets(ScrubAddresses(text)); }

std::string DiagnosticsReport::Render(const DiagnosticsReport& report) {
    std::ostringstream out;
    const auto& summary = report.Summary;
    AddLine(out, "Version", report.VersionText);
    AddLine(out, "Device", report.DeviceText);
    AddLine(out, "Engine", report.EngineText);
    AddLine(out, "Stream", report.StreamIdentity);
    AddLine(out, "Buffer mode", report.BufferModeLabel);
    AddLine(out, "Playback level", std::to_string(PlaybackStatsSummary::GetLevel(summary)));
    AddLine(out, "Samples", std::to_string(summary.Samples.size()));
    AddLine(out, "Re-bufferings", std::to_string(summary.WholeValue) + " (" + PlaybackTime::Format(summary.TimeValue) + ")");
    AddLine(out, "Audio buffers played/lost", std::to_string(summary.CounterA) + "/" + std::to_string(summary.CounterB));
    AddLine(out, "Pictures shown/lost", std::to_string(summary.CounterC) + "/" + std::to_string(summary.CounterD));
    AddLine(out, "Input rate", Rate(summary.RateA));
    AddLine(out, "Demux rate", Rate(summary.RateB));
    AddLine(out, "Average input rate", Rate(summary.RateC));
    if (report.Details && report.Details->Video) {
        const auto& video = *report.Details->Video;
        std::string text = std::to_string(video.Width) + "x" + std::to_string(video.Height);
        // The codec goes in front and the frame rate behind, as in h264 1920x1080 23.976 fps;
        // either one may be missing.
        if (video.Codec) text = *video.Codec + " " + text;
        if (video.FrameRate) {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, " %.3f fps", *video.FrameRate);
            text += buffer;
        }
        AddLine(out, "Video", text);
    } else {
        // The line is printed even without video details, so the report keeps the same labels in
        // the same order.
        AddLine(out, "Video", std::nullopt);
    }
    AddLine(out, "Audio tracks", report.Details ? std::optional(Tracks(report.Details->AudioTracks)) : std::nullopt);
    AddLine(out, "Subtitle tracks",
            report.Details ? std::optional(Tracks(report.Details->SubtitleTracks)) : std::nullopt);
    AddLine(out, "Info", report.InfoText);
    AddLine(out, "Log", report.LogTail);
    return out.str();
}

}  // namespace Tavro::Core
