/*
 * Generates test clips by running ffmpeg on its synthetic picture and tone sources, and caches
 * them in a folder. TestClips::Make answers from a map held by the process if it can, then from a
 * marker file left by an earlier run. Otherwise MakeClips fills a scratch folder and the results
 * are renamed into place, the marker last. ClipPaths names the files for both folders, so the two
 * sets pair up field by field.
 */
#include "testing/TestClips.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

// Passed to posix_spawnp so that ffmpeg inherits the environment of the test program.
extern char** environ;

namespace Tavro::Testing {

namespace {

// Runs a program found on the PATH with its arguments (no shell) and waits for it.
void Run(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    // The pointers borrow from arguments, which must stay unchanged until the spawn; the null
    // pointer added after them ends the list.
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        throw std::runtime_error("Cannot start " + arguments.front());
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    // The exit status has a meaning only after a normal exit, so that is tested first; a program
    // killed by a signal counts as failed.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error(arguments.front() + " failed making a test clip");
    }
}

void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) throw std::runtime_error("Cannot write " + path.string());
}

// Dividing by 1000.0 keeps fractions of a second: 4000 ms becomes "4.000000" and 1500 ms
// "1.500000".
std::string Seconds(std::chrono::milliseconds length) { return std::to_string(length.count() / 1000.0); }

TestClipSet ClipPaths(const std::filesystem::path& folder) {
    TestClipSet clips;
    clips.Mp4 = folder / "clip.mp4";
    clips.Matroska = folder / "clip.mkv";
    clips.Subtitle = folder / "external.srt";
    clips.Length = TestClips::ClipLength;
    clips.LongMp4 = folder / "long.mp4";
    clips.LongMatroska = folder / "long.mkv";
    clips.CutMp4 = folder / "cut.mp4";
    clips.CutMatroska = folder / "cut.mkv";
    clips.LongLength = TestClips::LongClipLength;
    return clips;
}

// Copies the first share of the file's bytes.
void CopyHead(const std::filesystem::path& from, const std::filesystem::path& to, double share) {
    std::ifstream in(from, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The share must lie between 0 and 1, as a larger one would make resize pad the copy with zero
    // bytes.
    bytes.resize(static_cast<std::size_t>(static_cast<double>(bytes.size()) * share));
    WriteText(to, bytes);
}

void MakeLongClips(const TestClipSet& clips) {
    const auto duration = Seconds(clips.LongLength);
    for (const auto& target : {clips.LongMp4, clips.LongMatroska}) {
        std::vector<std::string> command = {"ffmpeg", "-nostdin", "-y", "-v", "error", "-f", "lavfi", "-i",
                                            "testsrc=size=160x120:rate=25:duration=" + duration, "-f", "lavfi", "-i",
                                            "sine=frequency=440:duration=" + duration, "-c:v", "libx264", "-preset",
                                            "ultrafast", "-g", "12", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "64k"};
        // The flag belongs to the MP4 muxer, so Matroska goes without it. The cut copy depends on
        // it: with the index at the end of the file, keeping only the head would lose the index
        // and the clip could not be opened.
        if (target.extension() == ".mp4") {
            command.emplace_back("-movflags");
            command.emplace_back("+faststart");  // the index first, as a streamed file has it
        }
        command.push_back(target.string());
        Run(command);
    }
    // The cut copies are taken from the finished files, so this must follow the loop.
    CopyHead(clips.LongMp4, clips.CutMp4, 0.3);
    CopyHead(clips.LongMatroska, clips.CutMatroska, 0.3);
}

TestClipSet MakeClips(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    const auto length = TestClips::ClipLength;
    const auto duration = Seconds(length);
    TestClipSet clips = ClipPaths(folder);

    const auto embedded = folder / "embedded.srt";
    // These cue times are fixed to fill a ClipLength of 4000 ms; unlike the chapters below, they
    // do not follow a change of that constant.
    WriteText(embedded,
              "1\n00:00:00,000 --> 00:00:02,000\nFirst line\n\n"
              "2\n00:00:02,000 --> 00:00:04,000\nSecond line\n\n");
    WriteText(clips.Subtitle,
              "1\n00:00:00,000 --> 00:00:02,000\nPrvní řádek\n\n"
              "2\n00:00:02,000 --> 00:00:04,000\nDruhý řádek\n\n");
    const auto chapters = folder / "chapters.txt";
    // The time base makes START and END milliseconds: at a length of 4000, "Opening" covers 0 to
    // 2000 and "Middle" 2000 to 4000.
    WriteText(chapters, ";FFMETADATA1\n"
                        "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=" + std::to_string(length.count() / 2) +
                            "\ntitle=Opening\n"
                            "[CHAPTER]\nTIMEBASE=1/1000\nSTART=" + std::to_string(length.count() / 2) +
                            "\nEND=" + std::to_string(length.count()) + "\ntitle=Middle\n");

    const std::vector<std::string> video = {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=" + duration};
    // At 25 frames per second, -g 12 puts keyframes at most 0.48 s apart, which gives seeks a
    // close target.
    const std::vector<std::string> h264 = {"-c:v", "libx264", "-preset", "ultrafast", "-g", "12", "-pix_fmt", "yuv420p"};

    std::vector<std::string> mp4 = {"ffmpeg", "-nostdin", "-y", "-v", "error"};
    mp4.insert(mp4.end(), video.begin(), video.end());
    for (const auto& a : {"-f", "lavfi", "-i"}) mp4.emplace_back(a);
    mp4.push_back("sine=frequency=440:duration=" + duration);
    mp4.insert(mp4.end(), h264.begin(), h264.end());
    for (const auto& a : {"-c:a", "aac", "-b:a", "64k", "-movflags", "+faststart"}) mp4.emplace_back(a);
    mp4.push_back(clips.Mp4.string());
    Run(mp4);

    std::vector<std::string> mkv = {"ffmpeg", "-nostdin", "-y", "-v", "error"};
    mkv.insert(mkv.end(), video.begin(), video.end());
    for (const auto& a : {"-f", "lavfi", "-i"}) mkv.emplace_back(a);
    mkv.push_back("sine=frequency=440:duration=" + duration);
    for (const auto& a : {"-f", "lavfi", "-i"}) mkv.emplace_back(a);
    mkv.push_back("sine=frequency=880:duration=" + duration);
    for (const auto& a : {"-i"}) mkv.emplace_back(a);
    mkv.push_back(embedded.string());
    for (const auto& a : {"-f", "ffmetadata", "-i"}) mkv.emplace_back(a);
    mkv.push_back(chapters.string());
    // ffmpeg numbers its inputs in the order given: 0 the picture, 1 the 440 Hz tone, 2 the 880 Hz
    // tone, 3 the subtitles, 4 the chapters. Adding or moving an input above means renumbering
    // these maps.
    for (const auto& a : {"-map", "0:v", "-map", "1:a", "-map", "2:a", "-map", "3:s", "-map_chapters", "4"}) {
        mkv.emplace_back(a);
    }
    mkv.insert(mkv.end(), h264.begin(), h264.end());
    // a:0 and a:1 count the audio streams of the output, so the 440 Hz track is tagged English and
    // the 880 Hz track Czech.
    for (const auto& a : {"-c:a", "aac", "-b:a", "64k", "-c:s", "srt", "-metadata:s:a:0", "language=eng",
                          "-metadata:s:a:0", "title=English", "-metadata:s:a:1", "language=ces",
                          "-metadata:s:a:1", "title=Czech", "-metadata:s:s:0", "language=eng"}) {
        mkv.emplace_back(a);
    }
    mkv.push_back(clips.Matroska.string());
    Run(mkv);
    MakeLongClips(clips);
    return clips;
}

}  // namespace

TestClipSet TestClips::Make(const std::filesystem::path& folder) {
    static std::mutex mutex;
    static std::map<std::filesystem::path, TestClipSet> made;
    // Held for the whole call, so a second thread waits for the clips instead of running ffmpeg
    // again.
    std::lock_guard lock(mutex);
    // Normalizing makes "clips" and "./clips" share one entry; symbolic links are not resolved.
    const auto key = std::filesystem::absolute(folder).lexically_normal();
    // The files are checked again because the folder may have been deleted since; with its marker
    // gone too, the clips are made anew.
    if (auto it = made.find(key); it != made.end() && std::filesystem::exists(it->second.Mp4) &&
                                  std::filesystem::exists(it->second.Matroska)) {
        return it->second;
    }
    // Another test program may have made them in the same folder already (its marker is written
    // last); otherwise they are made in a private folder and moved into place file by file, so
    // that programs running at the same time never see half-written clips.
    const auto marker = key / "clips.done";
    const TestClipSet clips = ClipPaths(key);
    if (!std::filesystem::exists(marker)) {
        // The scratch folder lies inside the target so that each rename stays on one file system.
        // The process id keeps concurrent programs apart, and the removal clears what an
        // interrupted run with the same id left.
        const auto scratch = key / (".making-" + std::to_string(::getpid()));
        std::filesystem::remove_all(scratch);
        const auto fresh = MakeClips(scratch);
        for (const auto& [from, to] :
             {std::pair{fresh.Mp4, clips.Mp4}, std::pair{fresh.Matroska, clips.Matroska},
              std::pair{fresh.Subtitle, clips.Subtitle}, std::pair{fresh.LongMp4, clips.LongMp4},
              std::pair{fresh.LongMatroska, clips.LongMatroska}, std::pair{fresh.CutMp4, clips.CutMp4},
              std::pair{fresh.CutMatroska, clips.CutMatroska}}) {
            // Rename replaces an existing file, so two programs that both found no marker can both
            // finish.
            std::filesystem::rename(from, to);
        }
        WriteText(scratch / "done", "1\n");
        std::filesystem::rename(scratch / "done", marker);
        std::filesystem::remove_all(scratch);
    }
    // The final paths are stored, not those in fresh, which pointed into the scratch folder.
    made[key] = clips;
    return clips;
}

std::filesystem::path TestClips::SharedFolder() {
    // The user id keeps users with a common temporary folder apart. The version in the name must
    // change whenever the clips do, or an existing marker would make Make return the old ones.
    return std::filesystem::temp_directory_path() / ("tavro-test-clips-v2-" + std::to_string(::getuid()));
}

}  // namespace Tavro::Testing
