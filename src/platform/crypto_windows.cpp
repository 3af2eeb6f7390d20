/*
 * Provides random bytes and key derivation through Windows CNG, reducing each status to true or
 * false. Signed lengths are checked before they are cast to unsigned types.
 */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// bcrypt.h needs the types of windows.h first.
#include <bcrypt.h>

#include "platform/crypto.h"

bool randomBytes(unsigned char* buffer, int length) {
    // Cast to ULONG, -1 would ask for 4294967295 bytes.
    if (length < 0) return false;
    return BCRYPT_SUCCESS(BCryptGenRandom(nullptr, buffer, static_cast<ULONG>(length),
                                          BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}

bool pbkdf2Sha256(const std::string& password, const unsigned char* salt, int saltLength,
                  int iterations, unsigned char* out, int length) {
    if (saltLength < 0 || iterations < 1 || length < 0) return false;
    BCRYPT_ALG_HANDLE hmac = nullptr;
    // PBKDF2 runs on a keyed hash, so the provider is opened with the HMAC flag rather than as
    // plain SHA-256.
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&hmac, BCRYPT_SHA256_ALGORITHM, nullptr,
                                                    BCRYPT_ALG_HANDLE_HMAC_FLAG))) {
        return false;
    }
    // CNG takes its inputs as non-const pointers but only reads them.
    const NTSTATUS status =
        BCryptDeriveKeyPBKDF2(hmac, reinterpret_cast<PUCHAR>(const_cast<char*>(password.data())),
                              static_cast<ULONG>(password.size()), const_cast<PUCHAR>(salt),
                              static_cast<ULONG>(saltLength), static_cast<ULONGLONG>(iterations),
                              out, static_cast<ULONG>(length), 0);
    // The status is held in a variable so that the handle is closed after a failed derivation too.
    BCryptCloseAlgorithmProvider(hmac, 0);
    return BCRYPT_SUCCESS(status);
}
