#include "object.h"

namespace platform {

void Object::Destroy()
{
    if (destroyed_)
        return;
    destroyed_ = true;
    onDestroy();
}

}  // namespace platform
