/*
 * Checks the client side of HTTP authentication: Base64 and the Basic header, the Digest
 * Authorization header built from a challenge and credentials, the choice of one Digest challenge
 * among the WWW-Authenticate values a server sends, and the client nonce. The Digest tests compare
 * exact header text, so the order, quoting and spelling of every field are part of what they fix.
 */
#include <gtest/gtest.h>

#include <string>

#include "http/http_auth.h"

namespace {

// Each input length modulo 3 appears: one leftover byte gives two characters and "==", two give
// three characters and "=", none gives no padding. The three-byte binary case ends in a zero byte,
// so the input must be taken by its length and not up to a terminator.
TEST(Base64Encode, PaddingAndAnyLength) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"admin:", "YWRtaW46"},
        {std::string("\xFF\xFE\x00", 3), "//4A"},
    };
    for (const auto& [text, encoded] : cases) EXPECT_EQ(Base64Encode(text), encoded) << text;
    // 300 bytes are 100 groups of three, each encoded as four characters, so 400 with no padding.
    EXPECT_EQ(Base64Encode(std::string(300, 'a')).size(), 400u);
    // An empty password still leaves the colon, so "admin:" is what gets encoded.
    EXPECT_EQ(BasicAuthorization("admin", ""), "Basic YWRtaW46");
}

// RFC 7616, section 3.9.1.
constexpr const char* kRfcUri = "/dir/index.html";
constexpr const char* kRfcCnonce = "f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ";

// qopAuth is set, so the header must carry qop, nc and cnonce besides opaque.
DigestChallenge RfcChallenge(DigestAlgorithm algorithm) {
    return {.algorithm = algorithm,
            .realm = "http-auth@example.org",
            .nonce = "7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v",
            .opaque = "FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS",
            .qopAuth = true};
}

TEST(DigestAuthorization, MatchesTheWorkedExampleOfRfc7616) {
    EXPECT_EQ(DigestAuthorization(RfcChallenge(DigestAlgorithm::kMd5), "Mufasa", "Circle of Life",
                                  "GET", kRfcUri, kRfcCnonce),
              "Digest username=\"Mufasa\", realm=\"http-auth@example.org\", "
              "nonce=\"7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v\", uri=\"/dir/index.html\", "
              "algorithm=MD5, response=\"8ca523f5e9506fed4657c9700eebdbec\", qop=auth, "
              "nc=00000001, cnonce=\"f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ\", "
              "opaque=\"FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS\"");
    // Only the algorithm name and the response are compared for SHA-256; the rest of the header is
    // covered by the MD5 case above.
    const std::string sha256 = DigestAuthorization(RfcChallenge(DigestAlgorithm::kSha256), "Mufasa",
                                                   "Circle of Life", "GET", kRfcUri, kRfcCnonce);
    EXPECT_NE(sha256.find(", algorithm=SHA-256, response=\"753927fa0e85d155564e2e272a28d1802ca10da"
                          "f4496794697cf8db5856cb6c1\""),
              std::string::npos)
        << sha256;
}

TEST(DigestAuthorization, WithoutQopAndWithQuotesInTheName) {
    // RFC 2069: response = H(H(user:realm:password):nonce:H(method:uri)), no qop, nc or cnonce.
    DigestChallenge challenge;
    challenge.realm = "r";
    challenge.nonce = "n";
    EXPECT_EQ(DigestAuthorization(challenge, "a", "p", "GET", "/x", "unused"),
              "Digest username=\"a\", realm=\"r\", nonce=\"n\", uri=\"/x\", algorithm=MD5, "
              "response=\"3a5a0c852e45c397a13de4f1c7522afb\"");
    // The username a"b\c must come out with its quote and its backslash each escaped by a
    // backslash inside the quoted value.
    const std::string quoted = DigestAuthorization(challenge, "a\"b\\c", "p", "GET", "/x", "c");
    EXPECT_TRUE(quoted.starts_with("Digest username=\"a\\\"b\\\\c\", ")) << quoted;
}

TEST(ChooseDigestChallenge, PrefersSha256AndReadsEveryLayout) {
    struct Case {
        const char* name;
        std::vector<std::string_view> headers;
        bool found;
        DigestAlgorithm algorithm;
        const char* nonce;
    };
    // The cases cover a missing algorithm meaning MD5, SHA-256 winning over MD5 whether the
    // challenges come in separate headers or in one, commas inside quoted values not splitting a
    // challenge, scheme and parameter names matched without regard to case, challenges with an
    // algorithm the client can't compute being passed over, and a backslash-escaped quote being
    // unescaped.
    const Case cases[] = {
        {"basic only", {"Basic realm=\"cam\""}, false, {}, ""},
        {"no header", {}, false, {}, ""},
        {"md5 without algorithm",
         {"Digest realm=\"cam\", nonce=\"n1\""},
         true,
         DigestAlgorithm::kMd5,
         "n1"},
        {"separate headers",
         {"Basic realm=\"cam\"", "Digest realm=\"cam\", nonce=\"n1\", algorithm=MD5",
          "Digest realm=\"cam\", nonce=\"n2\", algorithm=SHA-256"},
         true,
         DigestAlgorithm::kSha256,
         "n2"},
        {"one header, commas",
         {"Digest realm=\"a, b\", nonce=\"n1\", Basic realm=\"x\", DIGEST nonce=n2, "
          "ALGORITHM=sha-256, realm=\"cam\""},
         true,
         DigestAlgorithm::kSha256,
         "n2"},
        {"unknown algorithm skipped",
         {"Digest nonce=\"n1\", algorithm=SHA-512-256, Digest nonce=\"n2\", algorithm=\"MD5\""},
         true,
         DigestAlgorithm::kMd5,
         "n2"},
        {"only unknown", {"Digest nonce=\"n1\", algorithm=MD5-sess"}, false, {}, ""},
        {"escaped quote",
         {"Digest nonce=\"a\\\"b\", realm=\"r\""},
         true,
         DigestAlgorithm::kMd5,
         "a\"b"},
    };
    for (const Case& c : cases) {
        const std::optional<DigestChallenge> chosen = ChooseDigestChallenge(c.headers);
        ASSERT_EQ(chosen.has_value(), c.found) << c.name;
        if (!chosen) continue;
        EXPECT_EQ(chosen->algorithm, c.algorithm) << c.name;
        EXPECT_EQ(chosen->nonce, c.nonce) << c.name;
    }
}

// qop is a quoted list, and auth anywhere in it sets qopAuth; an unknown parameter such as stale
// is skipped without harm.
TEST(ChooseDigestChallenge, ReadsRealmQopAndOpaque) {
    const auto chosen = ChooseDigestChallenge(
        {"Digest realm=\"a, b\", qop=\"auth-int, auth\", nonce=\"n\", opaque=\"o\", stale=FALSE"});
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->realm, "a, b");
    EXPECT_TRUE(chosen->qopAuth);
    EXPECT_EQ(chosen->opaque, "o");

    // With only auth-int offered, qopAuth stays false, and with no opaque in the challenge that
    // field stays unset.
    const auto plain = ChooseDigestChallenge({"Digest realm=\"r\", qop=\"auth-int\", nonce=\"n\""});
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->qopAuth);
    EXPECT_FALSE(plain->opaque);
}

// The format is fixed at 32 lowercase hex digits; the inequality of two calls only shows that the
// value is not constant.
TEST(NewClientNonce, RandomHex) {
    const std::string first = NewClientNonce();
    EXPECT_EQ(first.size(), 32u);
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(first, NewClientNonce());
}

}  // namespace
