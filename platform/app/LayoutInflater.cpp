/*
 * Keeps a process-wide table of layout builders by name and runs them on request. Register also
 * gives the name a resource id, so inflating by id turns the id back into a name and then takes
 * the same path as inflating by name. The table is reached under g_mutex, but builders run after
 * it is released.
 */
#include "platform/app/LayoutInflater.h"

#include <map>
#include <mutex>

#include "core/Errors.h"
#include "platform/content/Resources.h"

namespace Tavro::Platform {

namespace {
std::mutex g_mutex;
std::map<std::string, LayoutInflater::Builder>& Layouts() {
    static std::map<std::string, LayoutInflater::Builder> layouts;
    return layouts;
}
}  // namespace

int LayoutInflater::Register(const std::string& name, Builder builder) {
    if (name.empty()) throw Core::ArgumentNullException("name");
    if (!builder) throw Core::ArgumentNullException("builder");
    {
        std::lock_guard lock(g_mutex);
        // A second registration under the same name replaces the builder.
        Layouts()[name] = std::move(builder);
    }
    return Resources::Instance().RegisterIdentifier(name, "layout");
}

bool LayoutInflater::Has(const std::string& name) {
    std::lock_guard lock(g_mutex);
    return Layouts().count(name) != 0;
}

std::shared_ptr<View> LayoutInflater::Inflate(Context& context, const std::string& name) {
    // Copied out so that it runs unlocked: a builder that inflates a nested layout would otherwise
    // deadlock on g_mutex.
    Builder builder;
    {
        std::lock_guard lock(g_mutex);
        auto it = Layouts().find(name);
        if (it == Layouts().end()) throw Core::ArgumentException("No layout named '" + name + "'", "name");
        builder = it->second;
    }
    return builder(context);
}

std::shared_ptr<View> LayoutInflater::Inflate(Context& context, int layoutId) {
    auto name = Resources::Instance().GetResourceName(layoutId);
    if (!name) throw Core::ArgumentException("No layout with id " + std::to_string(layoutId), "layoutId");
    return Inflate(context, *name);
}

}  // namespace Tavro::Platform
