#pragma once
// One process-wide service that another library can replace: the default
// implementation until something is installed, swapped under a lock so that
// a reader always holds a complete service for as long as it needs it.

#include <memory>
#include <mutex>
#include <utility>

namespace veltrana::platform::scheme {

template <class Service>
class Installed {
public:
    std::shared_ptr<const Service> get() {
        std::lock_guard lock(mutex_);
        return current_;
    }
    // nullptr puts the default back; the previous service is returned.
    std::shared_ptr<const Service> install(std::shared_ptr<const Service> service) {
        if (!service) service = std::make_shared<Service>();
        std::lock_guard lock(mutex_);
        std::swap(current_, service);
        return service;
    }

private:
    std::mutex mutex_;
    std::shared_ptr<const Service> current_ = std::make_shared<Service>();
};

}  // namespace veltrana::platform::scheme
