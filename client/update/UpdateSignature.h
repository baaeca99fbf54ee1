#pragma once
// The check that a downloaded program file comes from the installation: an Ed25519 signature of
// the whole file (libsodium's detached form, 64 bytes) for the public key of the settings.

#include <QByteArray>

#include <string>

namespace client {

enum class TSignatureCheck { Valid, Invalid, BadKey };

// Whether PublicKeyHex is 64 hex digits of a key that a signature can be made for: a point of the
// curve's main group. The build's default key (the all-zero point, of small order) is none.
bool UsableUpdateKey(const std::string& PublicKeyHex);

// BadKey when PublicKeyHex is no usable key; Invalid for any signature that is not a valid
// signature of Content for that key (a wrong length among them).
TSignatureCheck CheckUpdateSignature(const QByteArray& Content, const QByteArray& Signature,
                                     const std::string& PublicKeyHex);

} // namespace client
