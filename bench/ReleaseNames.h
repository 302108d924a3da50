#pragma once

// Release names as file hosts list them, made by a fixed pseudo-random sequence so that every run
// of a benchmark sees the same names.

#include <cstdint>
#include <string>
#include <vector>

namespace Tavro::Bench {

struct File {
    std::string Name;
    std::int64_t Size = 0;
};

// A fixed pseudo-random sequence, so every run groups the same names.
class Sequence {
public:
    std::uint32_t Next(std::uint32_t bound) {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::uint32_t>(m_state >> 33) % bound;
    }

private:
    std::uint64_t m_state = 42;
};

// Release names as file hosts list them: titles, years, episodes, resolution, source, codec,
// audio, languages and groups in several spellings, with about one name in four a re-upload of
// an earlier one (other case or punctuation, a slightly different size).
inline std::vector<File> MakeFiles(std::size_t count) {
    static const char* titles[] = {"The Office", "Dune Part Two", "Pelíšky",         "Blade Runner 2049",
                                   "Kolja",      "Spider-Man",    "Přátelé",         "Breaking Bad",
                                   "Matrix",     "Interstellar",  "Game of Thrones", "Šakalí léta",
                                   "Avatar",     "Inception",     "The Last of Us",  "Vesničko má středisková"};
    static const char* resolutions[] = {"2160p", "1080p", "720p", "480p", "4K", ""};
    static const char* sources[] = {"BluRay", "WEB-DL", "WEBRip", "HDTV", "DVDRip", "REMUX"};
    static const char* codecs[] = {"x264", "x265", "HEVC", "H.264", "XviD", "AV1"};
    static const char* audio[] = {"DTS-HD.MA.5.1", "DDP5.1", "AAC2.0", "AC3", "TrueHD.Atmos.7.1", ""};
    static const char* languages[] = {"CZ", "CZ.dabing", "EN", "SK", "CZ.titulky", ""};
    static const char* groups[] = {"-SPARKS", "-RARBG", "-NTb", "-FGT", "", ""};
    static const char* extensions[] = {".mkv", ".mp4", ".avi"};

    Sequence random;
    std::vector<File> files;
    files.reserve(count);
    while (files.size() < count) {
        if (files.size() > 8 && random.Next(4) == 0) {
            // A re-upload: the same name in other letter case or separators, a nearly equal size.
            File copy = files[random.Next(static_cast<std::uint32_t>(files.size()))];
            for (char& c : copy.Name) {
                if (c == '.' && random.Next(2) == 0) c = ' ';
                if (c >= 'a' && c <= 'z' && random.Next(5) == 0) c = static_cast<char>(c - 'a' + 'A');
            }
            copy.Size += static_cast<std::int64_t>(random.Next(1000));
            files.push_back(copy);
            continue;
        }
        std::string name = titles[random.Next(16)];
        for (char& c : name) {
            if (c == ' ') c = '.';
        }
        if (random.Next(2) == 0) {
            name += ".S0" + std::to_string(1 + random.Next(8)) + "E" + std::to_string(10 + random.Next(14));
        } else {
            name += "." + std::to_string(1990 + random.Next(35));
        }
        for (const char* part : {resolutions[random.Next(6)], sources[random.Next(6)], codecs[random.Next(6)],
                                 audio[random.Next(6)], languages[random.Next(6)]}) {
            if (*part != '\0') name += std::string(".") + part;
        }
        name += groups[random.Next(6)];
        name += extensions[random.Next(3)];
        files.push_back(File{name, 300'000'000 + static_cast<std::int64_t>(random.Next(4'000'000)) * 1000});
    }
    return files;
}

}  // namespace Tavro::Bench
