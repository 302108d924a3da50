#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace Tavro::App {

// The daily log file: events go to <folder>/app-YYYYMMDD.log by each event's local day, written
// through (flushed after each line) so a reader always sees whole lines. Once a day's file reaches
// the size cap, further events of that day are dropped from the file. When a new day's file is
// started, only the newest files up to the kept count remain. Thread-safe.
class DailyLogFile {
public:
    struct Options {
        std::filesystem::path Folder;
        std::uint64_t MaxBytesPerFile = 0xA00000;  // 10 MiB
        std::size_t FilesKept = 7;
    };

    explicit DailyLogFile(Options options);
    ~DailyLogFile();
    DailyLogFile(const DailyLogFile&) = delete;
    DailyLogFile& operator=(const DailyLogFile&) = delete;

    // Writes one formatted line (ending in a newline) for an event at the given time.
    void Write(std::chrono::system_clock::time_point time, const std::string& line);
    void Flush();
    void Close();
    // The file name for an instant's local day.
    static std::string FileNameFor(std::chrono::system_clock::time_point time);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace Tavro::App
