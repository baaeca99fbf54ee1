// Signs a new program file for the self-update with the installation's private key, and makes
// such a key pair. The private key lives in a file of its own (hex of the 32-byte seed), never on
// the command line, where other users could read it.
//
//   sign_update keygen PRIVATE-KEY-FILE   creates the file (never over an existing one) and
//                                         prints the public key in hex, for the settings
//   sign_update sign PRIVATE-KEY-FILE FILE   writes FILE.sig: the 64-byte Ed25519 signature

#include <sodium.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

std::string Hex(const unsigned char* bytes, std::size_t size)
{
    std::string hex(size * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), bytes, size);
    hex.pop_back();
    return hex;
}

// In one read of the whole size: a program file is large, and reading it byte by byte is slow.
bool ReadFile(const std::string& path, std::vector<unsigned char>& content)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return false;
    const std::streamoff size = in.tellg();
    if (size < 0) return false;
    content.resize(static_cast<std::size_t>(size));
    in.seekg(0);
    return static_cast<bool>(in.read(reinterpret_cast<char*>(content.data()), size));
}

bool ReadSeed(const std::string& path, unsigned char (&seed)[crypto_sign_SEEDBYTES])
{
    std::vector<unsigned char> text;
    if (!ReadFile(path, text)) return false;
    std::size_t size = 0;
    return sodium_hex2bin(seed, sizeof seed, reinterpret_cast<const char*>(text.data()), text.size(), " \r\n", &size,
                          nullptr) == 0 &&
           size == sizeof seed;
}

int Keygen(const std::string& keyFile)
{
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(publicKey, secretKey);
    // The seed is the first half of libsodium's secret key.
    const std::string seed = Hex(secretKey, crypto_sign_SEEDBYTES) + "\n";
    sodium_memzero(secretKey, sizeof secretKey);
    const int fd = open(keyFile.c_str(), O_WRONLY | O_CREAT | O_EXCL, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        std::cerr << "sign_update: cannot create " << keyFile << " (it must not exist yet)\n";
        return 1;
    }
    const bool written = write(fd, seed.data(), seed.size()) == static_cast<ssize_t>(seed.size());
    if (close(fd) != 0 || !written) {
        std::cerr << "sign_update: cannot write " << keyFile << '\n';
        return 1;
    }
    std::cout << Hex(publicKey, sizeof publicKey) << '\n';
    return 0;
}

int Sign(const std::string& keyFile, const std::string& file)
{
    unsigned char seed[crypto_sign_SEEDBYTES];
    if (!ReadSeed(keyFile, seed)) {
        std::cerr << "sign_update: " << keyFile << " holds no private key (64 hex digits)\n";
        return 1;
    }
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    crypto_sign_seed_keypair(publicKey, secretKey, seed);
    sodium_memzero(seed, sizeof seed);
    std::vector<unsigned char> content;
    if (!ReadFile(file, content)) {
        sodium_memzero(secretKey, sizeof secretKey);
        std::cerr << "sign_update: cannot read " << file << '\n';
        return 1;
    }
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, content.data(), content.size(), secretKey);
    sodium_memzero(secretKey, sizeof secretKey);
    std::ofstream out(file + ".sig", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(signature), sizeof signature);
    out.close();
    if (!out) {
        std::cerr << "sign_update: cannot write " << file << ".sig\n";
        return 1;
    }
    std::cout << "signed " << file << " for the public key " << Hex(publicKey, sizeof publicKey) << '\n';
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (sodium_init() < 0) {
        std::cerr << "sign_update: libsodium cannot start\n";
        return 1;
    }
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "keygen") return Keygen(args[1]);
    if (args.size() == 3 && args[0] == "sign") return Sign(args[1], args[2]);
    std::cerr << "usage: sign_update keygen PRIVATE-KEY-FILE\n"
                 "       sign_update sign PRIVATE-KEY-FILE FILE\n";
    return 2;
}
