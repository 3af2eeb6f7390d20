#include "auth/password.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "auth/auth_manager.h"
#include "platform/files.h"
#include "temp_dir.h"

TEST(Password, TokensVerifyAndDiffer) {
    const std::string a = hashPassword("s3cret pw", 1000);
    const std::string b = hashPassword("s3cret pw", 1000);
    EXPECT_NE(a, b);  // a fresh salt every time
    for (const std::string& token : {a, b}) {
        EXPECT_TRUE(isPasswordToken(token));
        EXPECT_EQ(token.rfind("$pbkdf2-sha256$1000$", 0), 0u);
        EXPECT_EQ(token.find_first_of(" \t\r\n"), std::string::npos);
        EXPECT_TRUE(verifyPassword("s3cret pw", token));
        EXPECT_FALSE(verifyPassword("s3cret", token));
        EXPECT_FALSE(verifyPassword("", token));
    }
    const std::string full = hashPassword("x");
    EXPECT_EQ(full.rfind("$pbkdf2-sha256$600000$", 0), 0u);
    EXPECT_TRUE(verifyPassword("x", full));
}

TEST(Password, MalformedWordsAreNoTokensAndVerifyNothing) {
    const std::string good = hashPassword("pw", 1000);
    const std::string salt = good.substr(20, good.rfind('$') - 20);
    const std::string digest = good.substr(good.rfind('$') + 1);
    for (const std::string& word :
         {std::string("secret"), std::string("$pbkdf2-sha256$"), std::string(""),
          "$pbkdf2-sha256$0$" + salt + "$" + digest,               // no rounds
          "$pbkdf2-sha256$01000$" + salt + "$" + digest,           // a leading zero
          "$pbkdf2-sha256$99999999$" + salt + "$" + digest,        // far too many rounds
          "$pbkdf2-sha256$1000$" + salt + "$" + digest.substr(1),  // short digest
          "$pbkdf2-sha256$1000$" + salt + "$" + digest + "$x",
          "$pbkdf2-sha1$1000$" + salt + "$" + digest, "$pbkdf2-sha256$1000$$" + digest,
          "$pbkdf2-sha256$1000$" + salt + "!$" + digest}) {
        EXPECT_FALSE(isPasswordToken(word)) << word;
        EXPECT_FALSE(verifyPassword("pw", word)) << word;
    }
}

TEST(Password, Base64RoundTrip) {
    for (size_t n = 0; n < 40; ++n) {
        std::string bytes;
        for (size_t i = 0; i < n; ++i) bytes += static_cast<char>(i * 37 + n);
        const std::string text =
            base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        std::string back;
        ASSERT_TRUE(base64Decode(text, back)) << n;
        EXPECT_EQ(back, bytes);
    }
    std::string out;
    EXPECT_FALSE(base64Decode("QR", out));  // leftover bits that are not zero
    EXPECT_FALSE(base64Decode("Q", out));   // a dangling group of six bits
}

TEST(Accounts, LoadUpgradesClearPasswordsAndRewritesTheFile) {
    TempDir dir;
    const std::string token = hashPassword("tokpw", 1000);
    dir.write("user.txt",
              "admin secret 1\r\n"
              "\r\n  \t \n"
              "op\t" +
                  token +
                  "\tabc\textra\n"
                  "three\tpw3\t3");
    AuthManager auth(dir.file("user.txt"));
    ASSERT_TRUE(auth.load());
    ASSERT_EQ(auth.users.size(), 3u);
    EXPECT_EQ(auth.users[0].account, "admin");
    EXPECT_EQ(auth.users[0].role, 1);
    EXPECT_TRUE(isPasswordToken(auth.users[0].password));
    EXPECT_TRUE(verifyPassword("secret", auth.users[0].password));
    EXPECT_EQ(auth.users[1].password, token);  // a token stays as it was
    EXPECT_EQ(auth.users[1].role, 2);          // a role that is no number is operator
    EXPECT_EQ(auth.users[2].role, 3);          // any other number stays
    EXPECT_FALSE(auth.clearPasswordsKept);

    const std::string file = dir.read("user.txt");
    EXPECT_EQ(file.find("secret"), std::string::npos);
    EXPECT_EQ(file.find("pw3"), std::string::npos);
    const std::string end = kLineEnd;
    EXPECT_EQ(file, "admin\t" + auth.users[0].password + "\t1" + end + "op\t" + token + "\t2" +
                        end + "three\t" + auth.users[2].password + "\t3" + end);

    AuthManager reread(dir.file("user.txt"));
    ASSERT_TRUE(reread.load());
    EXPECT_EQ(reread.users[0].password, auth.users[0].password);  // no second upgrade
    EXPECT_EQ(dir.read("user.txt"), file);
}

TEST(Accounts, AFileWithALineThatIsNoAccountIsNeverRewritten) {
    // Someone else's file where user.txt should be: its second words are no passwords.
    const std::string cases[] = {
        "admin secret 1\ntwo words\n",
        "name = value\nport=8080\n",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        TempDir dir;
        dir.write("user.txt", text);
        AuthManager auth(dir.file("user.txt"));
        ASSERT_TRUE(auth.load());
        EXPECT_TRUE(auth.clearPasswordsKept);
        EXPECT_EQ(dir.read("user.txt"), text);
    }
}

TEST(Accounts, MissingFileFailsEmptyFileLoadsNobody) {
    TempDir dir;
    AuthManager missing(dir.file("user.txt"));
    EXPECT_FALSE(missing.load());
    EXPECT_FALSE(dir.exists("user.txt"));
    dir.write("user.txt", "");
    AuthManager empty(dir.file("user.txt"));
    EXPECT_TRUE(empty.load());
    EXPECT_TRUE(empty.users.empty());
}

namespace {

// Damaged tokens: the prefix, but rounds out of range or a salt or digest that does not decode.
std::vector<std::string> damagedTokens() {
    const std::string good = hashPassword("pw", 1000);
    const std::string salt = good.substr(20, good.rfind('$') - 20);
    const std::string digest = good.substr(good.rfind('$') + 1);
    std::vector<std::string> words;
    for (const char* rounds : {"0", "-1", "999", "10000001", "4294967295"}) {
        words.push_back("$pbkdf2-sha256$" + std::string(rounds) + "$" + salt + "$" + digest);
    }
    words.push_back("$pbkdf2-sha256$1000$" + salt + "!$" + digest);  // bad base64
    words.push_back("$pbkdf2-sha256$1000$" + salt + "$" + digest + "=");
    words.push_back("$pbkdf2-sha256$");
    return words;
}

// Records every verification a login makes, and matches nothing.
std::vector<std::string> verified;
std::vector<int> verifiedRounds;
bool recordVerification(const std::string&, const std::string& token, int rounds) {
    verified.push_back(token);
    verifiedRounds.push_back(rounds);
    return false;
}

}  // namespace

TEST(Password, TheDecoyIsAWellFormedTokenOfTheCurrentRounds) {
    EXPECT_TRUE(isPasswordToken(decoyToken()));
    EXPECT_EQ(decoyToken().rfind("$pbkdf2-sha256$" + std::to_string(kPasswordIterations) + "$", 0),
              0u);
    EXPECT_FALSE(verifyPassword("admin", decoyToken()));  // a full derivation, answered no
}

TEST(Accounts, EveryFailedLoginDerivesOnceWhetherOrNotTheNameExists) {
    const std::string alice = hashPassword("alicepw", 1000);
    std::vector<User> users = {{"alice", alice, 1}, {"locked", damagedTokens()[0], 1}};
    const struct {
        std::string account;
        std::string token;  // the one verification made
    } cases[] = {
        {"alice", alice},        {"nobody", decoyToken()}, {"", decoyToken()},
        {"ALICE", decoyToken()}, {"locked", decoyToken()},  // a damaged token is never verified
                                                            // against
    };
    for (const auto& c : cases) {
        verified.clear();
        EXPECT_EQ(findLogin(users, c.account, "wrong", recordVerification), nullptr);
        EXPECT_EQ(verified, std::vector<std::string>{c.token}) << c.account;
    }
    EXPECT_EQ(findLogin(users, "alice", "alicepw", verifyPassword), &users[0]);
    EXPECT_EQ(findLogin(users, "alice", "wrong", verifyPassword), nullptr);
}

TEST(Accounts, DamagedTokensAreKeptLockedAndNeverRewritten) {
    TempDir dir;
    const std::vector<std::string> words = damagedTokens();
    std::string file;
    std::vector<std::string> names;
    for (const std::string& word : words) {
        EXPECT_TRUE(hasTokenPrefix(word));
        EXPECT_FALSE(isPasswordToken(word)) << word;
        names.push_back(std::string("u").append(std::to_string(names.size())));
        file += names.back() + "\t" + word + "\t1" + kLineEnd;
    }
    dir.write("user.txt", file);
    AuthManager auth(dir.file("user.txt"));
    ASSERT_TRUE(auth.load());
    EXPECT_EQ(auth.lockedAccounts, names);
    EXPECT_FALSE(auth.clearPasswordsKept);
    EXPECT_EQ(dir.read("user.txt"), file);  // nothing to upgrade, nothing rewritten
    for (size_t i = 0; i < names.size(); ++i) {
        // The word is never verified against, so neither it nor the password it was made from
        // logs in: only the decoy costs its derivation.
        for (const std::string& typed : {words[i], std::string("pw")}) {
            verified.clear();
            EXPECT_EQ(findLogin(auth.users, names[i], typed, recordVerification), nullptr);
            EXPECT_EQ(verified, std::vector<std::string>{decoyToken()});
        }
    }

    // A clear password beside them is upgraded; the damaged words are written back as they were.
    dir.write("user.txt", file + "clear\tclearpw\t2" + kLineEnd);
    AuthManager mixed(dir.file("user.txt"));
    ASSERT_TRUE(mixed.load());
    const std::string rewritten = dir.read("user.txt");
    EXPECT_EQ(rewritten.substr(0, file.size()), file);
    EXPECT_EQ(rewritten.find("clearpw"), std::string::npos);
    EXPECT_TRUE(verifyPassword("clearpw", mixed.users.back().password));
}

// A failed login makes the same checks, of the same cost, whatever the name: unknown, listed
// twice, once a clear password, with a token of fewer or of more rounds than the current count,
// or damaged. The checks are counted, never timed.
TEST(Accounts, EveryFailedLoginMakesTheSameChecksWhateverTheName) {
    AuthManager auth("user.txt");
    // The clear password is hashed as a load hashes it.
    auth.loadText("clear\tclearpw\t2\n");
    std::vector<User> users = auth.users;
    const std::string twice1 = hashPassword("first", 1000);
    const std::string twice2 = hashPassword("second", 2000);
    const std::string fewer = hashPassword("fewerpw", 1000);
    const std::string more = hashPassword("morepw", kPasswordIterations + 1000);
    users.push_back({"twice", twice1, 1});
    users.push_back({"fewer", fewer, 2});
    users.push_back({"twice", twice2, 2});
    users.push_back({"more", more, 2});
    users.push_back({"locked", damagedTokens()[0], 1});
    const std::string& clear = users[0].password;
    const std::string& decoy = decoyToken();
    const struct {
        std::string account;
        std::vector<std::string> tokens;  // the checks made, in order
    } cases[] = {
        {"twice", {twice1, twice2}}, {"clear", {clear, decoy}},  {"fewer", {fewer, decoy}},
        {"more", {more, decoy}},     {"nobody", {decoy, decoy}}, {"", {decoy, decoy}},
        {"TWICE", {decoy, decoy}},   {"locked", {decoy, decoy}},  // never checked against
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.account);
        verified.clear();
        verifiedRounds.clear();
        EXPECT_EQ(findLogin(users, c.account, "wrong", recordVerification), nullptr);
        EXPECT_EQ(verified, c.tokens);
        // Each check costs the rounds of the costliest token.
        EXPECT_EQ(verifiedRounds, std::vector<int>(2, kPasswordIterations + 1000));
    }
    // With the real checks, the rounds derived are the same for a name listed twice, one with a
    // cheaper token and one not listed.
    for (const std::string name : {"twice", "fewer", "nobody"}) {
        const long long before = passwordRoundsDerived();
        EXPECT_EQ(findLogin(users, name, "wrong", verifyPassword), nullptr);
        EXPECT_EQ(passwordRoundsDerived() - before, 2LL * (kPasswordIterations + 1000)) << name;
    }
    // Each of the two entries of one name logs in with its own password, the first one first.
    EXPECT_EQ(findLogin(users, "twice", "first", verifyPassword), &users[1]);
    EXPECT_EQ(findLogin(users, "twice", "second", verifyPassword), &users[3]);
    EXPECT_EQ(findLogin(users, "clear", "clearpw", verifyPassword), &users[0]);
}

// What a check costs, in rounds derived: a failed one of a cheaper token the rounds asked for,
// one of a costlier token its own rounds, a successful one only its own.
TEST(Password, AFailedCheckCostsTheRoundsAskedForWhateverTheTokensCount) {
    const std::string cheap = hashPassword("pw", 1000);
    const std::string costly = hashPassword("pw", 4000);
    const struct {
        std::string token;
        std::string typed;
        int rounds;
        bool matches;
        long long derived;
    } cases[] = {
        {cheap, "wrong", 3000, false, 3000},  {cheap, "pw", 3000, true, 1000},
        {costly, "wrong", 3000, false, 4000}, {costly, "wrong", 4000, false, 4000},
        {costly, "pw", 5000, true, 4000},     {costly, "wrong", 5000, false, 5000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(tokenRounds(c.token)) + " " + c.typed + " " +
                     std::to_string(c.rounds));
        const long long before = passwordRoundsDerived();
        EXPECT_EQ(verifyPassword(c.typed, c.token, c.rounds), c.matches);
        EXPECT_EQ(passwordRoundsDerived() - before, c.derived);
    }
}
