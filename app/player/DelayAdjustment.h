#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace Tavro::App {

// One of the player's two delays (subtitles, audio) as the options menu and the delay dialog see it:
// the step, how to read and apply the value, how to write it, and the texts of its row and dialog.
// A new one is made at every opening of the options menu.
struct DelayAdjustment {
    std::chrono::milliseconds Step{0};
    std::function<std::chrono::milliseconds()> Current;
    std::function<void(std::chrono::milliseconds)> Apply;
    std::function<std::string(std::chrono::milliseconds)> Format;
    // The row's label while the delay is zero, and the label format (one placeholder) otherwise.
    std::string MenuText;
    std::string MenuValueFormat;
    std::string DialogTitle;
    std::string DecreaseText;
    std::string ResetText;
    std::string IncreaseText;
};

}  // namespace Tavro::App
