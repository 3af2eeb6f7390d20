// Stands in for the platform's PBKDF2 in the fuzz build only: deterministic and cheap, so that
// loading accounts with clear passwords costs microseconds, not a second each.
#include <cstring>

#include "platform/crypto.h"

bool randomBytes(unsigned char* buffer, int length) {
    for (int i = 0; i < length; ++i) buffer[i] = static_cast<unsigned char>(i * 37 + 11);
    return true;
}

bool pbkdf2Sha256(const std::string& password, const unsigned char* salt, int saltLength,
                  int iterations, unsigned char* out, int length) {
    unsigned int h = 2166136261u ^ static_cast<unsigned int>(iterations);
    for (unsigned char c : password) h = (h ^ c) * 16777619u;
    for (int i = 0; i < saltLength; ++i) h = (h ^ salt[i]) * 16777619u;
    for (int i = 0; i < length; ++i) {
        h = (h ^ static_cast<unsigned int>(i)) * 16777619u;
        out[i] = static_cast<unsigned char>(h >> 24);
    }
    return true;
}
