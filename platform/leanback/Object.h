#pragma once

namespace Tavro::Platform {

// The base of everything an object adapter holds (rows, header items, the screens' card objects).
// Presenters tell items apart by their exact class (typeid), so wrappers derive from this directly.
class Object {
public:
    Object() = default;
    virtual ~Object() = default;
    Object(const Object&) = default;
    Object& operator=(const Object&) = default;
};

}  // namespace Tavro::Platform
