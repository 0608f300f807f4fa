// The nonces of a camera's Digest challenges.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace camsim {

// The nonces a camera handed out in its last 401 answers; any of them is accepted, so that
// several clients (or one client's parallel calls) can log in at once. The same ring keeps the
// nonces clients made for their ONVIF security tokens, each of which counts once.
class NonceRing {
public:
    static constexpr std::size_t kKept = 64;

    NonceRing() = default;
    explicit NonceRing(std::size_t kept) : kept_(kept) {}

    // A fresh random nonce (128 bits, hex), remembered; the oldest is forgotten beyond kept.
    std::string Issue();
    bool Contains(std::string_view nonce) const;
    // Remembers a nonce a client made; false when it is known already (a replay).
    bool Take(std::string_view nonce);

private:
    void Remember(std::string nonce);

    std::size_t kept_ = kKept;
    std::deque<std::string> nonces_;
};

}  // namespace camsim
