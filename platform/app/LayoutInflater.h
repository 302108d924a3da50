#pragma once

#include <functional>
#include <memory>
#include <string>

namespace Tavro::Platform {

class Context;
class View;

// Layouts are C++ functions registered by name; inflating one builds its view tree.
class LayoutInflater {
public:
    using Builder = std::function<std::shared_ptr<View>(Context& context)>;

    // Returns the layout's resource id.
    static int Register(const std::string& name, Builder builder);
    static bool Has(const std::string& name);
    // ArgumentException when no layout has the name.
    static std::shared_ptr<View> Inflate(Context& context, const std::string& name);
    static std::shared_ptr<View> Inflate(Context& context, int layoutId);
};

}  // namespace Tavro::Platform
