// The cameras one process plays, shared by the discovery thread and the web connections.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "camera.h"

namespace camsim {

class CameraSet {
public:
    explicit CameraSet(std::vector<SimCamera> cameras) : cameras_(std::move(cameras)) {}

    size_t Size() const { return cameras_.size(); }  // fixed for the life of the process

    SimCamera Get(size_t index) const {
        std::lock_guard lock(mutex_);
        return cameras_[index];
    }

    // Runs fn on the camera with the set locked; fn must not call back into the set.
    template <typename Fn>
    auto With(size_t index, Fn&& fn) {
        std::lock_guard lock(mutex_);
        return fn(cameras_[index]);
    }

    std::optional<size_t> FindById(std::string_view id) const {
        const std::vector<size_t> all = FindAllById(id);
        if (all.empty()) return std::nullopt;
        return all.front();
    }

    // Every camera with this id: clones share one, and each takes what is sent to it.
    std::vector<size_t> FindAllById(std::string_view id) const {
        std::lock_guard lock(mutex_);
        std::vector<size_t> found;
        for (size_t i = 0; i < cameras_.size(); ++i)
            if (cameras_[i].settings.id == id) found.push_back(i);
        return found;
    }

    // Whether a camera other than `except` has this address.
    bool AddressInUse(std::string_view ip, size_t except) const {
        std::lock_guard lock(mutex_);
        for (size_t i = 0; i < cameras_.size(); ++i)
            if (i != except && cameras_[i].settings.ip == ip) return true;
        return false;
    }

private:
    mutable std::mutex mutex_;
    std::vector<SimCamera> cameras_;
};

}  // namespace camsim
