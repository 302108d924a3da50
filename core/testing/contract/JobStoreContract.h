#pragma once

// The behaviour every IJobStore implementation owes its callers, as a value-parameterised suite.
// An implementation's tests run it, inside namespace Tavro::Core::Testing (or after
// `using Tavro::Core::Testing::JobStoreContract;`), with:
//
//   TAVRO_JOB_STORE_CONTRACT(Sqlite, JobStoreContractParam{"Sqlite", [](auto folder) { ... }, true});

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/jobs/IJobStore.h"

namespace Tavro::Core::Testing {

struct JobStoreContractParam {
    std::string Name;  // test-name suffix: letters, digits and underscores
    // Opens the store kept in `folder` (an empty temporary folder for each test).
    std::function<std::shared_ptr<IJobStore>(std::filesystem::path folder)> Open;
    // True when a store opened again over the same folder sees what the first one saved.
    bool Persistent = false;
};

class JobStoreContract : public ::testing::TestWithParam<JobStoreContractParam> {
protected:
    void SetUp() override;
    void TearDown() override;

    IJobStore& Store() { return *m_store; }
    // Drops the store and opens it again over the same folder.
    void Reopen();

    std::filesystem::path m_folder;
    std::shared_ptr<IJobStore> m_store;
};

// Referenced by TAVRO_JOB_STORE_CONTRACT so that the suite's tests are linked into the program.
int JobStoreContractAnchor();

}  // namespace Tavro::Core::Testing

#define TAVRO_JOB_STORE_CONTRACT(prefix, ...)                                                        \
    INSTANTIATE_TEST_SUITE_P(prefix, JobStoreContract,                                                \
                             ::testing::Values(__VA_ARGS__),                                          \
                             [](const auto& info) { return info.param.Name; });                       \
    [[maybe_unused]] static const int prefix##JobStoreContractAnchor =                                \
        ::Tavro::Core::Testing::JobStoreContractAnchor()
