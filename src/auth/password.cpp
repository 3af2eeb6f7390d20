/*
 * Turns passwords into self-describing PBKDF2 tokens and checks passwords against them. parseToken
 * is the one gate: verifyPassword, isPasswordToken and tokenRounds all accept just what it
 * accepts. Derivation runs through derive, which also keeps the process-wide tally of rounds. The
 * base64 pair writes no padding and refuses it when reading, so encoder and parser have to change
 * together.
 */
#include "auth/password.h"

#include <vector>

#include "console/text.h"
#include "platform/crypto.h"

namespace {

const char kPrefix[] = "$pbkdf2-sha256$";
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int kSaltBytes = 16;
constexpr int kDigestBytes = 32;
constexpr int kMinIterations = 1000;
constexpr int kMaxIterations = 10000000;

struct Token {
    int iterations = 0;
    std::string salt;
    std::string digest;
};

bool parseToken(const std::string& word, Token& token) {
    const std::string prefix = kPrefix;
    if (word.compare(0, prefix.size(), prefix) != 0) return false;
    const size_t d1 = word.find('$', prefix.size());
    if (d1 == std::string::npos) return false;
    const size_t d2 = word.find('$', d1 + 1);
    if (d2 == std::string::npos || word.find('$', d2 + 1) != std::string::npos) return false;
    const std::string count = word.substr(prefix.size(), d1 - prefix.size());
    // Eight digits are enough for the 10,000,000 limit and keep the number small enough for an
    // int; refusing a leading zero leaves each count a single spelling.
    if (count.empty() || count.size() > 8 || count[0] == '0') return false;
    for (char c : count) {
        if (c < '0' || c > '9') return false;
    }
    if (!strToInt(count, token.iterations)) return false;
    if (token.iterations < kMinIterations || token.iterations > kMaxIterations) return false;
    if (!base64Decode(word.substr(d1 + 1, d2 - d1 - 1), token.salt)) return false;
    if (!base64Decode(word.substr(d2 + 1), token.digest)) return false;
    // The digest must have exactly 32 bytes, because verifyPassword indexes that many without
    // checking again.
    return !token.salt.empty() && token.salt.size() <= 64 && token.digest.size() == kDigestBytes;
}

long long roundsDerived = 0;

bool derive(const std::string& password, const std::string& salt, int iterations,
            unsigned char* out) {
    // Counted before the work, so a derivation that fails is in the tally too.
    roundsDerived += iterations;
    return pbkdf2Sha256(password, reinterpret_cast<const unsigned char*>(salt.data()),
                        static_cast<int>(salt.size()), iterations, out, kDigestBytes);
}

}  // namespace

std::string base64Encode(const unsigned char* data, size_t length) {
    std::string out;
    unsigned int bits = 0;
    int count = 0;
    for (size_t i = 0; i < length; ++i) {
        // Older bits run off the top of the unsigned value harmlessly, as only the low count bits
        // are still to be written.
        bits = (bits << 8) | data[i];
        count += 8;
        while (count >= 6) {
            count -= 6;
            out += kAlphabet[(bits >> count) & 63];
        }
    }
    // The last bits are filled up with zeros on the right: the single byte 0xFF gives 63, then its
    // remaining two bits become 48, written "/w". A 16-byte salt takes 22 characters and a 32-byte
    // digest 43.
    if (count > 0) out += kAlphabet[(bits << (6 - count)) & 63];
    return out;
}

// Reverses base64Encode and accepts only what it could have written: "/w" gives 0xFF, but "/x"
// leaves a set bit over and a lone character leaves six bits, so both fail. After a failure, out
// may hold the bytes decoded so far.
bool base64Decode(const std::string& text, std::string& out) {
    out.clear();
    unsigned int bits = 0;
    int count = 0;
    for (char c : text) {
        int value;
        if (c >= 'A' && c <= 'Z')
            value = c - 'A';
        else if (c >= 'a' && c <= 'z')
            value = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            value = c - '0' + 52;
        else if (c == '+')
            value = 62;
        else if (c == '/')
            value = 63;
        else
            return false;
        bits = (bits << 6) | static_cast<unsigned int>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    // Leftover bits must be fewer than a byte and all zero, as the encoder writes them.
    return count < 6 && (bits & ((1u << count) - 1)) == 0;
}

std::string hashPassword(const std::string& password, int iterations) {
    unsigned char salt[kSaltBytes];
    unsigned char digest[kDigestBytes];
    // An empty result means failure, either here or in the derivation; callers must test for it
    // before storing the token.
    if (!randomBytes(salt, kSaltBytes)) return std::string();
    const std::string saltText(reinterpret_cast<char*>(salt), kSaltBytes);
    if (!derive(password, saltText, iterations, digest)) return std::string();
    return kPrefix + std::to_string(iterations) + "$" + base64Encode(salt, kSaltBytes) + "$" +
           base64Encode(digest, kDigestBytes);
}

bool isPasswordToken(const std::string& word) {
    Token token;
    return parseToken(word, token);
}

bool hasTokenPrefix(const std::string& word) { return word.rfind(kPrefix, 0) == 0; }

// A fixed salt for work whose answer is never used.
const unsigned char kDecoySalt[kSaltBytes] = {'b', 'r', 'e', 'v', 'i', 'n', 'o', 'r',
                                              'd', 'e', 'c', 'o', 'y', 's', 'l', 't'};

// Built once, on the first call, and then shared by reference.
const std::string& decoyToken() {
    // A fixed salt and an all-zero digest: its work is real, its answer always no.
    static const std::string token = [] {
        const unsigned char* salt = kDecoySalt;
        const unsigned char digest[kDigestBytes] = {};
        return kPrefix + std::to_string(kPasswordIterations) + "$" +
               base64Encode(salt, kSaltBytes) + "$" + base64Encode(digest, kDigestBytes);
    }();
    return token;
}

long long passwordRoundsDerived() { return roundsDerived; }

bool verifyPassword(const std::string& password, const std::string& token, int rounds) {
    Token parsed;
    // A malformed token fails here without any derivation, which is why findLogin filters such
    // entries out and makes up their cost with decoys.
    if (!parseToken(token, parsed)) return false;
    unsigned char digest[kDigestBytes];
    if (!derive(password, parsed.salt, parsed.iterations, digest)) return false;
    // Every byte is compared, so the time taken tells nothing about where they differ.
    unsigned char difference = 0;
    for (int i = 0; i < kDigestBytes; ++i) {
        difference |= static_cast<unsigned char>(digest[i] ^ parsed.digest[i]);
    }
    // A failed check of a 1,000-round token with rounds at 600,000 derives 599,000 more. A match
    // skips this, and so does a token that already has enough rounds.
    if (difference != 0 && parsed.iterations < rounds) {
        // The rounds the token lacks, as the decoy's work: a cheap token fails as slowly as any.
        const std::string salt(reinterpret_cast<const char*>(kDecoySalt), kSaltBytes);
        // Overwrites digest, which is harmless because difference is already settled.
        derive(password, salt, rounds - parsed.iterations, digest);
    }
    return difference == 0;
}

// Zero cannot be mistaken for a real count, since parseToken refuses anything under 1,000.
int tokenRounds(const std::string& token) {
    Token parsed;
    return parseToken(token, parsed) ? parsed.iterations : 0;
}
