#pragma once
// Root of the system's objects. Every object knows the name of the class it was
// created as; some code (the named-globals registry) decides by that exact name,
// never by inheritance.

#include "symbol.h"

#include <memory>

namespace platform {

class Object : public std::enable_shared_from_this<Object> {
public:
    Object() = default;
    Object(const Object &) = delete;
    Object &operator=(const Object &) = delete;
    virtual ~Object() = default;

    // The class the object was created as (each concrete class overrides it).
    virtual Symbol className() const = 0;

    // Releases what the object holds. The object itself stays alive for every
    // other holder as an empty shell; a second call does nothing.
    void Destroy();
    bool isDestroyed() const { return destroyed_; }

protected:
    // What a class releases on Destroy; called once.
    virtual void onDestroy() {}

private:
    bool destroyed_ = false;
};

using ObjectRef = std::shared_ptr<Object>;

}  // namespace platform
