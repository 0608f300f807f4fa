#include "nonce_ring.h"

#include <openssl/rand.h>

#include <algorithm>
#include <stdexcept>

#include "hex.h"

namespace camsim {

std::string NonceRing::Issue() {
    unsigned char bytes[16];
    // A camera without randomness would hand out guessable nonces: better no answer at all.
    if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random bytes");
    Remember(LowerHex(bytes, sizeof bytes));
    return nonces_.back();
}

bool NonceRing::Take(std::string_view nonce) {
    if (Contains(nonce)) return false;
    Remember(std::string(nonce));
    return true;
}

void NonceRing::Remember(std::string nonce) {
    nonces_.push_back(std::move(nonce));
    if (nonces_.size() > kept_) nonces_.pop_front();
}

bool NonceRing::Contains(std::string_view nonce) const {
    return std::find(nonces_.begin(), nonces_.end(), nonce) != nonces_.end();
}

}  // namespace camsim
