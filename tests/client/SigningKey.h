/*
 * Lets a test sign content with the real signing tool: the constructor makes a key pair with
 * libsodium, keeps the public half as hex and writes the secret part to a file that Sign hands to
 * the tool.
 */
#pragma once
// A key pair of the test's own for update downloads; files are signed by the signing tool.

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sodium.h>

#include <string>

namespace clienttest {

class SigningKey {
public:
    SigningKey()
    {
        // sodium_init returns 1 when the library is already initialised, so only a negative result
        // is a failure.
        EXPECT_EQ(sodium_init() < 0, false);
        unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
        unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
        crypto_sign_keypair(publicKey, secretKey);
        publicHex = Hex(publicKey, sizeof publicKey);
        QFile key(dir_.filePath("private.key"));
        EXPECT_TRUE(key.open(QIODevice::WriteOnly));
        // A libsodium secret key begins with its seed, so these first 32 bytes, 64 hex digits, are
        // enough to rebuild the pair.
        key.write(QByteArray::fromStdString(Hex(secretKey, crypto_sign_SEEDBYTES)));
    }

    QByteArray Sign(const QByteArray& content) const
    {
        QFile file(dir_.filePath("content"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        // Closing flushes the content before the other process reads it.
        file.close();
        QProcess tool;
        tool.start(RB_SIGN_UPDATE, {"sign", dir_.filePath("private.key"), file.fileName()});
        EXPECT_TRUE(tool.waitForFinished());
        EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        QFile signature(file.fileName() + ".sig");
        EXPECT_TRUE(signature.open(QIODevice::ReadOnly));
        return signature.readAll();
    }

    std::string publicHex;

private:
    static std::string Hex(const unsigned char* bytes, std::size_t size)
    {
        return QByteArray(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size)).toHex().toStdString();
    }

    QTemporaryDir dir_;
};

} // namespace clienttest
