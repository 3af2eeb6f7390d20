#pragma once

#include <string>

// Fills the buffer with bytes from the system's secure random source.
bool randomBytes(unsigned char* buffer, int length);

// PBKDF2 with HMAC-SHA256; writes length bytes of derived key.
bool pbkdf2Sha256(const std::string& password, const unsigned char* salt, int saltLength,
                  int iterations, unsigned char* out, int length);
