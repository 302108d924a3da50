#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Tavro::Platform {

// Files packaged with the program, read by name: from $TAVRO_ASSETS_DIR or the "assets" folder
// beside the program (tests may add assets in memory). Names stay inside the asset folder.
class AssetManager {
public:
    static AssetManager& Instance();

    // The asset's bytes; IOException when missing, ArgumentException for names that leave the folder.
    std::string Open(const std::string& name) const;
    bool Exists(const std::string& name) const;

    void AddForTesting(const std::string& name, std::string content);
    void SetDirectoryForTesting(std::optional<std::string> directory);
    void ResetForTesting();

private:
    std::optional<std::string> Directory() const;
    mutable std::mutex m_mutex;
    std::map<std::string, std::string> m_memory;
    std::optional<std::string> m_directory;
};

}  // namespace Tavro::Platform
