/*
 * Decodes the public key from hex and verifies a detached signature with it. Both public functions
 * go through KeyBytes, so a key that UsableUpdateKey turns down is also BadKey for
 * CheckUpdateSignature.
 */
#include "client/update/UpdateSignature.h"

#include <sodium.h>

#include <optional>
#include <stdexcept>
#include <vector>

namespace client {
namespace {

// The key's bytes when it is a usable key.
std::optional<std::vector<unsigned char>> KeyBytes(const std::string& PublicKeyHex)
{
    // Calling this each time does no harm: sodium_init returns 1 once the library is set up, and
    // only a negative value is a failure.
    if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
    std::vector<unsigned char> key(crypto_sign_PUBLICKEYBYTES);
    std::size_t size = 0;
    const char* end = nullptr;
    // Each test catches a different text: 66 digits overflow the buffer, 62 give only 31 bytes,
    // and 64 followed by another character leave end short of the text's end.
    if (sodium_hex2bin(key.data(), key.size(), PublicKeyHex.data(), PublicKeyHex.size(), nullptr, &size, &end) != 0 ||
        size != key.size() || end != PublicKeyHex.data() + PublicKeyHex.size())
        return std::nullopt;
    // A point of small order would let a signature verify for many messages at once.
    if (crypto_core_ed25519_is_valid_point(key.data()) != 1) return std::nullopt;
    return key;
}

} // namespace

bool UsableUpdateKey(const std::string& PublicKeyHex) { return KeyBytes(PublicKeyHex).has_value(); }

TSignatureCheck CheckUpdateSignature(const QByteArray& Content, const QByteArray& Signature,
                                     const std::string& PublicKeyHex)
{
    const auto key = KeyBytes(PublicKeyHex);
    if (!key) return TSignatureCheck::BadKey;
    // The verify call takes no signature length and reads 64 bytes, so the size must be right
    // first.
    if (Signature.size() != crypto_sign_BYTES) return TSignatureCheck::Invalid;
    const bool valid = crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(Signature.constData()),
                                                   reinterpret_cast<const unsigned char*>(Content.constData()),
                                                   static_cast<unsigned long long>(Content.size()), key->data()) == 0;
    return valid ? TSignatureCheck::Valid : TSignatureCheck::Invalid;
}

} // namespace client
