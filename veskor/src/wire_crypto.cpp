#include "wire_crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <cstdlib>

namespace veskor::wire {
namespace {

// A protocol that cannot draw fresh nonces must not run on predictable ones.
template <std::size_t N>
std::array<std::uint8_t, N> RandomBytes() {
    std::array<std::uint8_t, N> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) std::abort();
    return bytes;
}

}  // namespace

Proof ComputeProof(std::string_view password, std::span<const std::uint8_t> bytes) {
    Proof proof{};
    unsigned int length = 0;
    // An empty key is valid HMAC; OpenSSL wants a non-null pointer for it.
    static const char kEmpty = 0;
    const void* key = password.empty() ? &kEmpty : password.data();
    if (HMAC(EVP_sha256(), key, static_cast<int>(password.size()), bytes.data(), bytes.size(),
             proof.data(), &length) == nullptr ||
        length != proof.size()) {
        std::abort();
    }
    return proof;
}

bool ProofMatches(const Proof& expected, const Proof& received) {
    return CRYPTO_memcmp(expected.data(), received.data(), expected.size()) == 0;
}

Token RandomToken() {
    return RandomBytes<std::tuple_size_v<Token>>();
}
Nonce RandomNonce() {
    return RandomBytes<std::tuple_size_v<Nonce>>();
}

}  // namespace veskor::wire
