#pragma once

// Small activities that record their life cycle, shared by the platform's test programs.

#include <memory>
#include <string>
#include <vector>

#include "platform/app/Activity.h"
#include "platform/app/ActivityRegistry.h"

namespace Tavro::Platform::Tests {

inline std::vector<std::string>& Events() {
    static std::vector<std::string> events;
    return events;
}

class RecordingActivity : public Activity {
public:
    void OnCreate(const Bundle* saved) override {
        Add(saved ? "create(saved)" : "create");
        if (OnCreated) OnCreated(*this);
    }
    void OnStart() override { Add("start"); }
    void OnRestart() override { Add("restart"); }
    void OnResume() override { Add("resume"); }
    void OnPause() override { Add("pause"); }
    void OnStop() override { Add("stop"); }
    void OnDestroy() override { Add("destroy"); }

    // Runs at the end of OnCreate of every recording activity.
    static inline std::function<void(RecordingActivity&)> OnCreated;

private:
    void Add(const std::string& step) { Events().push_back(GetComponentName() + ":" + step); }
};

inline void RegisterRecording(const std::vector<std::string>& names) {
    for (const auto& name : names) {
        ActivityRegistry::Instance().RegisterActivity(name, [] { return std::make_shared<RecordingActivity>(); });
    }
}

}  // namespace Tavro::Platform::Tests
