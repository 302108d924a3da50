// Stores a stream-source session token in the application's encrypted store, as a sign-in would,
// and marks the installation's built-in notice read and the metadata set-up answered, so that a
// scripted run of the program on a fresh home (TAVRO_HOME) starts signed in, past the first run.
// Usage: tavro_seed_session <token>
#include <cstdio>
#include <exception>

#include "app/host/AppService.h"
#include "app/host/SettingsStores.h"
#include "app/settings/SetupMarkers.h"
#include "backend/contracts/BackendRecord.h"
#include "core/settings/PreferenceKeys.h"
#include "platform/app/Application.h"

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '\0') {
        std::fprintf(stderr, "usage: %s <session token>\n", argv[0]);
        return 2;
    }
    try {
        Tavro::Platform::Application context;
        Tavro::App::EncryptedPreferenceStore(context)
            .SetValueAsync(Tavro::App::AppService::SourceCredentialsKey, argv[1])
            .Wait();
        // Both markers are device-wide keys, stored under their own text in the plain file.
        Tavro::App::PreferenceStore plain(context);
        plain.SetValueAsync(std::string(Tavro::Core::PreferenceKeys::BackendRecordAcknowledgedKey),
                            Tavro::BackendServices::Contracts::BackendRecord::DefaultKey())
            .Wait();
        plain.SetValueAsync(std::string(Tavro::Core::PreferenceKeys::MetadataSetupDoneKey),
                            std::string(Tavro::App::StoredDoneMarker))
            .Wait();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "the token could not be stored: %s\n", error.what());
        return 1;
    }
    return 0;
}
