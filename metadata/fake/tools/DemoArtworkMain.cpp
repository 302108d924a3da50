// Build step: draws the demonstration catalogue's posters and backdrops with ffmpeg (a colour
// gradient with the title and a caption) into the artwork folder of the demonstration media.
//
//   tavro_demo_artwork <output folder> <ffmpeg> <bold font file> <regular font file>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "metadata/fake/DemoCatalogue.h"

namespace {

namespace fs = std::filesystem;
using Tavro::Metadata::Fake::DemoArtworkPlan;
using Tavro::Metadata::Fake::DemoCatalogue;

// Wraps the text in single quotes for the POSIX shell that std::system starts in Draw. An
// apostrophe can't stand inside such quotes, so it closes them, adds an escaped one and reopens:
// it's becomes 'it'\''s'.
std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Escapes a value for an ffmpeg filter option inside the filter graph.
std::string FilterValue(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        if (c == '\\' || c == ':' || c == '\'' || c == ',' || c == ';' || c == '[' || c == ']') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

// Greedy word wrap; a single word longer than the width stays whole.
std::vector<std::string> Wrap(const std::string& text, std::size_t width) {
    std::vector<std::string> lines;
    std::istringstream words(text);
    std::string line;
    for (std::string word; words >> word;) {
        // The 1 counts the space that would join the word on. With width 15, "The Long Winter"
        // stays on one line, since 8 + 1 + 6 is 15 and only more than the width breaks.
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    // Text without words leaves the result empty, and Draw then places only the caption.
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// Sizes are in pixels, but WrapWidth counts bytes, so a multi-byte UTF-8 letter uses up more than
// one.
struct Layout {
    int Width, Height, TitleSize, CaptionSize;
    std::size_t WrapWidth;
    bool Centered;
    const char* Suffix;
};

bool Draw(const DemoArtworkPlan& artwork, const Layout& layout, const fs::path& folder, const std::string& ffmpeg,
          const std::string& boldFont, const std::string& regularFont) {
    const fs::path output = folder / (artwork.Stem + layout.Suffix + ".png");
    const auto lines = Wrap(artwork.Name, layout.WrapWidth);
    const int lineHeight = layout.TitleSize + layout.TitleSize / 4;
    // The dark band grows with the number of title lines. A poster with two lines has a line
    // height of 28 + 7 = 35, a band of 36 + 70 + 18 + 24 = 148 and a top of 450 - 148 = 302.
    const int band = 36 + static_cast<int>(lines.size()) * lineHeight + layout.CaptionSize + 24;
    const int top = layout.Height - band;

    std::vector<fs::path> textFiles;
    auto textFile = [&](const std::string& text) {
        // The running number separates the texts of one picture, and the suffix separates a
        // poster's files from the backdrop's.
        fs::path path = folder / (artwork.Stem + layout.Suffix + "-" + std::to_string(textFiles.size()) + ".txt");
        // The unnamed stream closes at the end of this statement, so the text is on disk before
        // ffmpeg opens the file.
        std::ofstream(path, std::ios::binary) << text;
        textFiles.push_back(path);
        return path.string();
    };
    const std::string x = layout.Centered ? "(w-text_w)/2" : "36";
    std::ostringstream graph;
    graph << "gradients=s=" << layout.Width << "x" << layout.Height << ":c0=" << artwork.ColourA
          << ":c1=" << artwork.ColourB << ":x0=0:y0=0:x1=" << layout.Width << ":y1=" << layout.Height
          << ":nb_colors=2:speed=0.00001:duration=1:rate=1";
    graph << ",drawbox=x=36:y=36:w=72:h=6:color=white@0.75:t=fill";
    graph << ",drawbox=x=0:y=" << top << ":w=iw:h=" << band << ":color=black@0.45:t=fill";
    int y = top + 24;
    for (const auto& line : lines) {
        graph << ",drawtext=fontfile=" << FilterValue(boldFont) << ":expansion=none:textfile="
              << FilterValue(textFile(line)) << ":fontcolor=white:fontsize=" << layout.TitleSize << ":x=" << x
              << ":y=" << y;
        y += lineHeight;
    }
    // The loop leaves y one line below the last title line. In the two-line poster the titles
    // stand at 326 and 361, y ends at 396 and the caption at 402.
    graph << ",drawtext=fontfile=" << FilterValue(regularFont) << ":expansion=none:textfile="
          << FilterValue(textFile(artwork.Caption)) << ":fontcolor=white@0.85:fontsize=" << layout.CaptionSize
          << ":x=" << x << ":y=" << y + 6;

    const std::string command = Quote(ffmpeg) + " -hide_banner -loglevel error -y -f lavfi -i " +
                                Quote(graph.str()) + " -frames:v 1 " + Quote(output.string());
    const int status = std::system(command.c_str());
    // The text files may go only now: std::system has waited for ffmpeg, which reads them while
    // drawing. They are removed after a failure too.
    for (const auto& path : textFiles) fs::remove(path);
    if (status != 0) std::cerr << "tavro_demo_artwork: ffmpeg failed for " << output << "\n";
    return status == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: tavro_demo_artwork <output folder> <ffmpeg> <bold font> <regular font>\n";
        return 2;
    }
    const fs::path folder = argv[1];
    const std::string ffmpeg = argv[2], boldFont = argv[3], regularFont = argv[4];
    fs::create_directories(folder);

    const Layout poster{300, 450, 28, 18, 15, true, "-poster"};
    const Layout backdrop{640, 360, 36, 20, 26, false, "-backdrop"};
    const auto artworks = DemoCatalogue::ArtworkPlans();

    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    auto worker = [&] {
        // The atomic increment hands each index to exactly one worker, so no artwork is drawn
        // twice.
        for (std::size_t i; (i = next++) < artworks.size();) {
            if (!Draw(artworks[i], poster, folder, ffmpeg, boldFont, regularFont)) failed = true;
            if (!Draw(artworks[i], backdrop, folder, ffmpeg, boldFont, regularFont)) failed = true;
        }
    };
    // hardware_concurrency may return 0 when the number is unknown; the clamp turns that into 1,
    // and 16 into 6.
    const unsigned count = std::clamp(std::thread::hardware_concurrency(), 1u, 6u);
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < count; ++i) threads.emplace_back(worker);
    // All threads are joined before the result is read, and one failed picture doesn't stop the
    // others from being drawn.
    for (auto& thread : threads) thread.join();
    return failed ? 1 : 0;
}
