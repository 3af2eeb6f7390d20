#pragma once

#include <string>

// Passwords are stored as one self-describing word:
//   $pbkdf2-sha256$<iterations>$<salt, base64>$<digest, base64>
// Anything else in the password column is a clear password from an older file.

inline constexpr int kPasswordIterations = 600000;

// A token for the password with a fresh random salt; empty if the system gave no random bytes.
std::string hashPassword(const std::string& password, int iterations = kPasswordIterations);

bool isPasswordToken(const std::string& word);

// True when the password is the one the token was made from.
bool verifyPassword(const std::string& password, const std::string& token);

std::string base64Encode(const unsigned char* data, size_t length);
// Decodes unpadded base64; false on any byte outside the alphabet or a dangling bit group.
bool base64Decode(const std::string& text, std::string& out);
