/*
 * Provides random bytes and key derivation through OpenSSL.
 */
#include <openssl/evp.h>
#include <openssl/rand.h>

#include "platform/crypto.h"

// RAND_bytes can also return -1, which a plain truth test would take for success.
bool randomBytes(unsigned char* buffer, int length) { return RAND_bytes(buffer, length) == 1; }

bool pbkdf2Sha256(const std::string& password, const unsigned char* salt, int saltLength,
                  int iterations, unsigned char* out, int length) {
    return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt, saltLength,
                             iterations, EVP_sha256(), length, out) == 1;
}
