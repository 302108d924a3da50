/*
 * Appends log lines to one file per local day and limits the size and number of these files. Write
 * derives the file name from the event's time; when the name changes, the old file is closed, the
 * next one opened and the folder pruned. One mutex guards this state, and the helpers in State
 * expect their caller to hold it. After Close, further lines are dropped.
 */
#include "app/host/DailyLogFile.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <system_error>
#include <vector>

namespace Tavro::App {

struct DailyLogFile::State {
    Options options;
    std::mutex mutex;
    std::string currentName;
    std::FILE* file = nullptr;
    std::uint64_t size = 0;
    bool closed = false;

    void CloseFile() {
        if (file) std::fclose(file);
        file = nullptr;
    }

    // Deletes the oldest daily files beyond the kept count (names sort by date).
    void Prune() {
        std::error_code error;
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(options.Folder, error)) {
            const auto name = entry.path().filename().string();
            // app-YYYYMMDD.log has 4 + 8 + 4 = 16 characters; files of another length, prefix or
            // ending are left alone.
            if (name.size() == 16 && name.starts_with("app-") && name.ends_with(".log")) files.push_back(entry.path());
        }
        std::sort(files.begin(), files.end());
        while (files.size() > options.FilesKept) {
            std::filesystem::remove(files.front(), error);
            files.erase(files.begin());
        }
    }

    void OpenFor(const std::string& name) {
        CloseFile();
        currentName = name;
        std::error_code error;
        std::filesystem::create_directories(options.Folder, error);
        const auto path = options.Folder / name;
        file = std::fopen(path.c_str(), "ab");
        // The file is opened for appending, so counting starts at its present size and the cap
        // also holds across restarts within a day.
        size = file ? static_cast<std::uint64_t>(std::filesystem::file_size(path, error)) : 0;
        if (error) size = 0;
        // Runs after the open, so the day's own file counts towards the kept number.
        Prune();
    }
};

DailyLogFile::DailyLogFile(Options options) : m_state(std::make_unique<State>()) {
    m_state->options = std::move(options);
}

DailyLogFile::~DailyLogFile() { Close(); }

std::string DailyLogFile::FileNameFor(std::chrono::system_clock::time_point time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm local{};
    localtime_r(&seconds, &local);
    char name[32];
    std::strftime(name, sizeof name, "app-%Y%m%d.log", &local);
    return name;
}

void DailyLogFile::Write(std::chrono::system_clock::time_point time, const std::string& line) {
    const std::string name = FileNameFor(time);
    std::lock_guard lock(m_state->mutex);
    if (m_state->closed) return;
    if (name != m_state->currentName) m_state->OpenFor(name);
    if (!m_state->file) return;
    // A line that would pass the cap is dropped whole: with 10 bytes left, 11 bytes are refused
    // and 10 still fit.
    if (m_state->size + line.size() > m_state->options.MaxBytesPerFile) return;
    if (std::fwrite(line.data(), 1, line.size(), m_state->file) == line.size()) m_state->size += line.size();
    std::fflush(m_state->file);
}

void DailyLogFile::Flush() {
    std::lock_guard lock(m_state->mutex);
    if (m_state->file) std::fflush(m_state->file);
}

void DailyLogFile::Close() {
    std::lock_guard lock(m_state->mutex);
    m_state->CloseFile();
    m_state->closed = true;
}

}  // namespace Tavro::App
