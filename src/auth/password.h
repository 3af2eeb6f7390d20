#pragma once

#include <string>

// Passwords are stored as one self-describing word:
//   $pbkdf2-sha256$<iterations>$<salt, base64>$<digest, base64>
// Anything else in the password column is a clear password from an older file.

inline constexpr int kPasswordIterations = 600000;

// A token for the password with a fresh random salt; empty if the system gave no random bytes.
std::string hashPassword(const std::string& password, int iterations = kPasswordIterations);

// A well-formed token: the prefix, 1,000 to 10,000,000 rounds, a salt and a 32-byte digest.
bool isPasswordToken(const std::string& word);
// Begins as a token does. Such a word that is no well-formed token is a damaged token, never a
// clear password: it is kept as it is and matches no password.
bool hasTokenPrefix(const std::string& word);

// A well-formed token of the current round count that no password is known to match: a login
// for a name without a usable token is verified against it, so it costs what any other does.
const std::string& decoyToken();

// True when the password is the one the token was made from. A failed check of a token with
// fewer rounds than given (the current count unless told otherwise) costs those rounds, so the
// time tells nothing about the token of an account.
bool verifyPassword(const std::string& password, const std::string& token,
                    int rounds = kPasswordIterations);

// The PBKDF2 rounds this process has derived so far: what logins and new tokens cost.
long long passwordRoundsDerived();

// The round count a well-formed token names; 0 for anything else.
int tokenRounds(const std::string& token);

std::string base64Encode(const unsigned char* data, size_t length);
// Decodes unpadded base64; false on any byte outside the alphabet or a dangling bit group.
bool base64Decode(const std::string& text, std::string& out);
