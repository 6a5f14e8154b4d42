#pragma once

// How worker threads hand work to the user-interface thread: every task posted
// runs later on that thread, in posting order. Workers never touch page or profile
// state themselves.

#include <functional>

class IUiPoster {
public:
    virtual ~IUiPoster() = default;
    // May be called from any thread.
    virtual void Post(std::function<void()> task) = 0;
};
