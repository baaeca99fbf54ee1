/*
 * Decodes the hex key, checks the signature's length and lets libsodium verify the content.
 */
#include "client/UpdateSignature.h"

#include <sodium.h>

#include <stdexcept>

namespace client {

TSignatureCheck CheckUpdateSignature(const QByteArray& Content, const QByteArray& Signature,
                                     const std::string& PublicKeyHex)
{
    // sodium_init gives 1 when the library is already running, so repeated calls pass and a
    // negative result alone is a failure.
    if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
    unsigned char key[crypto_sign_PUBLICKEYBYTES];
    std::size_t size = 0;
    const char* end = nullptr;
    // Decoding stops at the first character that is no hex digit; comparing end catches such a
    // tail, and comparing size catches a key that is too short.
    if (sodium_hex2bin(key, sizeof key, PublicKeyHex.data(), PublicKeyHex.size(), nullptr, &size, &end) != 0 ||
        size != sizeof key || end != PublicKeyHex.data() + PublicKeyHex.size())
        return TSignatureCheck::BadKey;
    // The verify call takes no signature length and reads crypto_sign_BYTES bytes, so a shorter
    // array must not reach it.
    if (Signature.size() != crypto_sign_BYTES) return TSignatureCheck::Invalid;
    const bool valid = crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(Signature.constData()),
                                                   reinterpret_cast<const unsigned char*>(Content.constData()),
                                                   static_cast<unsigned long long>(Content.size()), key) == 0;
    return valid ? TSignatureCheck::Valid : TSignatureCheck::Invalid;
}

} // namespace client
