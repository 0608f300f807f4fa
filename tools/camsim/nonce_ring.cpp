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
    nonces_.push_back(LowerHex(bytes, sizeof bytes));
    if (nonces_.size() > kKept) nonces_.pop_front();
    return nonces_.back();
}

bool NonceRing::Contains(std::string_view nonce) const {
    return std::find(nonces_.begin(), nonces_.end(), nonce) != nonces_.end();
}

}  // namespace camsim
