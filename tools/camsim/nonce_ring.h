// The nonces of a camera's Digest challenges.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace camsim {

// The nonces a camera handed out in its last 401 answers; any of them is accepted, so that
// several clients (or one client's parallel calls) can log in at once.
class NonceRing {
public:
    static constexpr std::size_t kKept = 64;

    // A fresh random nonce (128 bits, hex), remembered; the oldest is forgotten beyond kKept.
    std::string Issue();
    bool Contains(std::string_view nonce) const;

private:
    std::deque<std::string> nonces_;
};

}  // namespace camsim
