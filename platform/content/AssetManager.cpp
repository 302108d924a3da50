/*
 * Finds an asset by name, first among the in-memory entries and then as a file in the asset
 * folder, and returns its whole content. The memory map and the folder override are shared by all
 * callers and guarded by one mutex.
 */
#include "platform/content/AssetManager.h"

#include <QCoreApplication>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/Errors.h"
#include "platform/os/Folders.h"

namespace Tavro::Platform {

namespace {

// Compares whole path parts, so "a/../b" is refused even though it would end up inside the folder,
// while "a..b" passes.
void CheckName(const std::string& name) {
    if (name.empty()) throw Core::ArgumentNullException("name");
    const std::filesystem::path p(name);
    if (p.is_absolute()) throw Core::ArgumentException("An asset name is relative to the asset folder", "name");
    for (const auto& part : p) {
        if (part == "..") throw Core::ArgumentException("An asset name may not leave the asset folder", "name");
    }
}

}  // namespace

AssetManager& AssetManager::Instance() {
    static AssetManager manager;
    return manager;
}

// The override wins over the environment variable, and an empty variable counts as unset. Open
// calls this with m_mutex held, so it must not lock again. Qt needs an application object before
// it can tell the program's folder.
std::optional<std::string> AssetManager::Directory() const {
    if (m_directory) return m_directory;
    if (const char* env = std::getenv("TAVRO_ASSETS_DIR"); env && *env) return std::string(env);
    if (QCoreApplication::instance()) return (QCoreApplication::applicationDirPath() + "/assets").toStdString();
    return std::nullopt;
}

std::string AssetManager::Open(const std::string& name) const {
    CheckName(name);
    std::optional<std::string> directory;
    {
        // The lock covers only the lookups; the file is read after it is released, so slow disk
        // access does not hold up other callers.
        std::lock_guard lock(m_mutex);
        if (auto it = m_memory.find(name); it != m_memory.end()) return it->second;
        directory = Directory();
    }
    if (directory) {
        const auto path = std::filesystem::path(*directory) / name;
        if (Folders::IsInside(*directory, path)) {
            std::ifstream in(path, std::ios::binary);
            if (in) {
                std::ostringstream out;
                // An empty file sets the fail bit on out, yet str() still returns an empty string,
                // so it counts as found.
                out << in.rdbuf();
                return out.str();
            }
        }
    }
    throw Core::IOException("Asset not found: " + name);
}

bool AssetManager::Exists(const std::string& name) const {
    try {
        // Reads the full asset just to test for it, so a caller that needs the content should call
        // Open directly.
        Open(name);
        return true;
    } catch (const Core::IOException&) {
        return false;
    }
}

void AssetManager::AddForTesting(const std::string& name, std::string content) {
    CheckName(name);
    std::lock_guard lock(m_mutex);
    m_memory[name] = std::move(content);
}

void AssetManager::SetDirectoryForTesting(std::optional<std::string> directory) {
    std::lock_guard lock(m_mutex);
    m_directory = std::move(directory);
}

void AssetManager::ResetForTesting() {
    std::lock_guard lock(m_mutex);
    m_memory.clear();
    m_directory.reset();
}

}  // namespace Tavro::Platform
