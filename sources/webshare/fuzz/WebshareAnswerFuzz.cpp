// Feeds arbitrary documents to the reader of every Webshare answer type. The first byte picks the
// type; the rest is the document. Reading may only succeed or raise HttpRequestException.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/Errors.h"
#include "sources/webshare/WebshareXml.h"

namespace {

using namespace Tavro::Sources::Webshare;

template <class T>
void Read(std::string_view xml) {
    try {
        const T answer = ParseWebshareAnswer<T>(xml);
        (void)answer;
    } catch (const Tavro::Core::HttpRequestException&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view xml(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 9) {
        case 0: Read<SaltResponse>(xml); break;
        case 1: Read<LoginResponse>(xml); break;
        case 2: Read<LogoutResponse>(xml); break;
        case 3: Read<UserDataResponse>(xml); break;
        case 4: Read<SearchResponse>(xml); break;
        case 5: Read<SuggestResponse>(xml); break;
        case 6: Read<FileInfoResponse>(xml); break;
        case 7: Read<FileLinkResponse>(xml); break;
        default: Read<FilePasswordSaltResponse>(xml); break;
    }
    return 0;
}
