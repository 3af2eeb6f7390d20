/*
 * Checks the key derivation and the random source of platform/crypto.h. Derived bytes are compared
 * as lowercase hex text, so that a mismatch prints something readable, and the length of the
 * expected text decides how many bytes are asked for. Random bytes have no expected value, so two
 * draws are compared with each other and with the zeros their buffers began with.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/crypto.h"

namespace {

std::string hex(const std::vector<unsigned char>& bytes) {
    std::string out;
    // Two digits and the terminating zero that snprintf adds; "%02x" keeps the leading zero, so
    // 0x0a gives "0a" and not "a".
    char two[3];
    for (unsigned char b : bytes) {
        std::snprintf(two, sizeof two, "%02x", b);
        out += two;
    }
    return out;
}

}  // namespace

// Published PBKDF2-HMAC-SHA256 vectors: the two of RFC 7914 and the widely used set with the
// password "password". Each back end (OpenSSL, Windows CNG) must give them, so that a token
// written by one build verifies in the other.
TEST(Pbkdf2Sha256, PublishedVectors) {
    struct Case {
        // A std::string carries its own length: the last case has a zero byte inside password and
        // salt, where a C string would end.
        std::string password;
        std::string salt;
        int iterations;
        const char* derived;
    };
    const Case cases[] = {
        {"passwd", "salt", 1,
         "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
         "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"},
        {"Password", "NaCl", 80000,
         "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
         "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d"},
        {"password", "salt", 1, "1205e6fc161dddfb14f8287977a37bcd63783cab6d92f937beb974ae29ac28af"},
        {"password", "salt", 2, "ae47278a53b4057655595c429dcdabb20d3bd8ece4dcaa1d80193424c1e15c69"},
        {"password", "salt", 4096,
         "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
         "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1c635518c7dac47e9"},
        {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096,
         "89b69d0516f829893c696226650a8687"},
    };
    for (const Case& c : cases) {
        // Two hex digits make one byte: the first case asks for 64 bytes, two SHA-256 blocks, the
        // last for 16, half a block.
        std::vector<unsigned char> out(std::string(c.derived).size() / 2);
        ASSERT_TRUE(pbkdf2Sha256(c.password, reinterpret_cast<const unsigned char*>(c.salt.data()),
                                 static_cast<int>(c.salt.size()), c.iterations, out.data(),
                                 static_cast<int>(out.size())))
            << c.password << " / " << c.iterations;
        EXPECT_EQ(hex(out), c.derived) << c.password << " / " << c.iterations;
    }
}

TEST(RandomBytes, FillsTheBufferWithFreshBytes) {
    std::vector<unsigned char> first(32, 0), second(32, 0);
    ASSERT_TRUE(randomBytes(first.data(), 32));
    ASSERT_TRUE(randomBytes(second.data(), 32));
    EXPECT_NE(first, second);  // equal by chance with probability 2^-256
    EXPECT_NE(first, std::vector<unsigned char>(32, 0));
}
