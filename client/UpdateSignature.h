#pragma once
// The check that a downloaded program file comes from the installation: an Ed25519 signature of
// the whole file (libsodium's detached form, 64 bytes) for the public key of the settings.

#include <QByteArray>

#include <string>

namespace client {

enum class TSignatureCheck { Valid, Invalid, BadKey };

// BadKey when PublicKeyHex is not 64 hex digits; Invalid for any signature that is not a valid
// signature of Content for that key (a wrong length among them).
TSignatureCheck CheckUpdateSignature(const QByteArray& Content, const QByteArray& Signature,
                                     const std::string& PublicKeyHex);

} // namespace client
