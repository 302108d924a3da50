/*
 * Builds one piece of text from the ends of the files directly inside a folder. The files are
 * ranked newest first, each gives as much of its end as the remaining character budget allows, and
 * older text is put in front, so the result reads from old to new.
 */
#include "core/diagnostics/LogExcerpt.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

namespace Tavro::Core {

namespace {

// UTF-8 continuation bytes have the form 10xxxxxx; any other byte starts a character, which is how
// characters are counted here.
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The last `maxCharacters` code points of the file's end (reads at most 4 bytes per character).
std::string TailOf(const std::filesystem::path& path, std::int64_t maxCharacters) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "";
    in.seekg(0, std::ios::end);
    const std::int64_t size = static_cast<std::int64_t>(in.tellg());
    if (size <= 0) return "";
    // A UTF-8 character takes at most four bytes, so this many bytes are enough for the characters
    // wanted, however large the file is.
    const std::int64_t want = std::min<std::int64_t>(size, maxCharacters * 4);
    in.seekg(size - want);
    std::string bytes(static_cast<std::size_t>(want), '\0');
    in.read(bytes.data(), want);
    // Keeps only what was really read, in case the file became shorter after it was measured.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    // Drop a character cut at the start, then keep the last maxCharacters characters.
    std::size_t start = 0;
    if (want < size) {
        while (start < bytes.size() && IsContinuation(static_cast<unsigned char>(bytes[start]))) ++start;
    }
    std::int64_t characters = 0;
    std::size_t cut = bytes.size();
    // Walks backwards and moves the cut to each character start until the budget is used. With
    // "aéb" and a budget of 2, it passes b and é, then stops at a and returns "éb".
    for (std::size_t i = bytes.size(); i > start; --i) {
        if (!IsContinuation(static_cast<unsigned char>(bytes[i - 1]))) {
            if (characters == maxCharacters) break;
            ++characters;
            cut = i - 1;
        }
    }
    return bytes.substr(std::max(cut, start));
}

std::int64_t CountCharacters(const std::string& text) {
    std::int64_t count = 0;
    for (char c : text) count += IsContinuation(static_cast<unsigned char>(c)) ? 0 : 1;
    return count;
}

}  // namespace

std::string LogExcerpt::Read(const std::string& logFolder, std::int32_t maxCharacters) {
    if (logFolder.empty() || maxCharacters <= 0) return "";
    std::error_code error;
    struct File {
        std::filesystem::path Path;
        std::filesystem::file_time_type Time;
    };
    std::vector<File> files;
    for (std::filesystem::directory_iterator it(logFolder, error), end; !error && it != end; it.increment(error)) {
        const auto status = it->symlink_status(error);
        if (error || !std::filesystem::is_regular_file(status)) continue;
        const auto time = it->last_write_time(error);
        if (error) continue;
        files.push_back({it->path(), time});
    }
    // Equal times are ordered by file name, the greater name first, so the result does not depend
    // on the directory's listing order.
    std::sort(files.begin(), files.end(), [](const File& a, const File& b) {
        if (a.Time != b.Time) return a.Time > b.Time;
        return a.Path.filename() > b.Path.filename();
    });
    std::string text;
    std::int64_t left = maxCharacters;
    for (const auto& file : files) {
        if (left <= 0) break;
        std::string tail = TailOf(file.Path, left);
        if (tail.empty()) continue;
        // With a budget of 10 and a newest file of 7 characters, the next file may give its last
        // 3.
        left -= CountCharacters(tail);
        text = tail + text;
    }
    return text;
}

}  // namespace Tavro::Core
