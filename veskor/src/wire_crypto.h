#pragma once
// Keyed proofs and fresh random values, from OpenSSL's libcrypto.

#include <span>
#include <string_view>

#include "wire.h"

namespace veskor::wire {

Proof ComputeProof(std::string_view password, std::span<const std::uint8_t> bytes);
// Compares in constant time.
bool ProofMatches(const Proof& expected, const Proof& received);

Token RandomToken();
Nonce RandomNonce();

}  // namespace veskor::wire
