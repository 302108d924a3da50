/*
 * Runs the shared job store contract against the in-memory store; its factory ignores the path it
 * is given and returns a new store each time.
 */
#include <memory>

#include "core/testing/InMemoryJobStore.h"
#include "core/testing/contract/JobStoreContract.h"

namespace Tavro::Core::Testing {
namespace {

TAVRO_JOB_STORE_CONTRACT(InMemory, JobStoreContractParam{
                                       "InMemoryJobStore",
                                       [](std::filesystem::path) { return std::make_shared<InMemoryJobStore>(); },
                                       false});

}  // namespace
}  // namespace Tavro::Core::Testing
