/*
 * Holds expected Version 4 signing results as data. Each SigningCase gives a request in decoded
 * form, together with the canonical request, string to sign and Authorization header the signer
 * must produce for it. sigv4_signer_test.cpp turns each case into a Sigv4Request and signs it with
 * suiteAccessKeyId, suiteSecretAccessKey and the instant suiteAmzDate names, then compares all
 * three texts. awsSuiteCases is signed for region us-east-1 and service "service", s3Cases for
 * ap-southeast-1 and s3. Those values sit inside every expected credential scope, so a case passes
 * only with the matching signer. The tables are declared inline, so every file that includes the
 * header shares one definition.
 */
#pragma once
// Signing cases for Sigv4Signer.
//
// The first table is taken from the AWS Signature Version 4 test suite (Copyright Amazon.com,
// Inc. or its affiliates; Apache License 2.0), as shipped in suite.fixture.js of the npm package
// @smithy/signature-v4 (under @aws-sdk/signature-v4@3.374.0): requests, credentials, date and
// the expected Authorization headers. The canonical requests and strings to sign beside them were
// produced with that package's own SignatureV4.createCanonicalRequest, and every Authorization
// it computed equals the suite's.
//
// The second table holds S3 requests (service "s3", single URI encoding, awkward object keys)
// signed with the same package the way the local stack's S3 front checks them.

#include <utility>
#include <vector>

namespace zorvek::test {

// One request and the three texts expected from signing it. The fields follow the signing
// pipeline: the inputs (method, path, query, headers, body), then the canonical request built from
// them, the string to sign built from that, and the Authorization header. Some cases carry
// identical inputs and so identical expected outputs. get-vanilla and get-vanilla-query share one
// signature, as do post-vanilla, post-header-key-case and post-sts-header-after. Each still runs
// as its own case.
struct SigningCase {
    // Passed to SCOPED_TRACE, so a failed comparison names the case it came from.
    const char* name;
    // Copied verbatim as the first line of the canonical request. get-vanilla and post-vanilla
    // differ only in this field and end with different signatures, so the method is covered by the
    // signature.
    const char* method;
    // The path holds raw characters. The canonical request's second line percent-encodes every
    // UTF-8 byte outside the letters, digits and -._~ and keeps each slash: /ሴ becomes /%E1%88%B4,
    // and a b+c becomes a%20b%2Bc. In s3Cases a % in the key is encoded once, so %f becomes %25f.
    const char* path; // decoded
    // Name and value pairs in any order. The third canonical line sorts them by encoded name and
    // joins them as name=value with &. An empty value still gets its equals sign, as in p= and
    // uploads=. In post-vanilla-query-nonunreserved the table lists @#$%^ first, but + encodes to
    // %2B, which sorts before %40, so the + pair comes first. An empty list leaves the third line
    // empty.
    std::vector<std::pair<const char*, const char*>> query;
    // Header names are given in lower case, and each header becomes a name:value line in the
    // canonical request. A blank line follows, then the names joined by semicolons, which reappear
    // as SignedHeaders in the Authorization header. Runs of spaces inside a value collapse to one
    // even within quotes, so "a   b   c" becomes "a b c", while letter case is kept, as VALUE1
    // shows. x-amz-security-token is signed like any other header.
    std::vector<std::pair<const char*, const char*>> headers;
    // The body never appears in the texts; only its hash ends the canonical request. Every case
    // with an empty body ends with the same hash, and both form-encoded cases with the body
    // Param1=value1 end with another. In s3Cases the x-amz-content-sha256 header carries that same
    // hash, so it appears twice in the canonical request.
    const char* body;
    // Lines in order: method, encoded path, canonical query, one line per header, a blank line,
    // the signed header list, and the payload hash. The raw string ends right after the hash, so
    // there is no trailing newline, and the comparison is byte for byte.
    const char* canonicalRequest;
    // Four lines: the algorithm name, the amz date, the credential scope, and the hex hash of the
    // canonical request. The scope is date, region, service and aws4_request joined by slashes.
    // Cases with identical canonical requests therefore have identical strings to sign.
    const char* stringToSign;
    // Written as the algorithm, then Credential=key id/scope, then SignedHeaders and Signature.
    // The signature is 64 hex digits derived from the string to sign and the secret. The secret
    // itself appears nowhere in the header, which the signer test checks.
    const char* authorization;
};

// Credentials and date of both tables.
inline constexpr const char* suiteAccessKeyId = "AKIDEXAMPLE";
// Shared by both tables. The signer test also checks that no canonical request, string to sign or
// Authorization header it produces contains this text.
inline constexpr const char* suiteSecretAccessKey = "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY";
// The compact UTC form of the instant every case was signed at. Sigv4Signer::amzDate must produce
// it even for the same instant given in another zone. Its first eight characters form the date
// part of each credential scope.
inline constexpr const char* suiteAmzDate = "20150830T123600Z";

// Region "us-east-1", service "service".
inline const std::vector<SigningCase>
    awsSuiteCases =
        {
            {.name = "get-header-key-duplicate",
             .method = "GET",
             .path = R"zz(/)zz",
             .query = {},
             .headers = {{R"zz(host)zz", R"zz(example.amazonaws.com)zz"},
                         {R"zz(my-header1)zz", R"zz(value2,value2,value1)zz"},
                         {R"zz(x-amz-date)zz", R"zz(20150830T123600Z)zz"}},
             .body = R"zz()zz",
             .canonicalRequest = R"zz(GET
/

host:example.amazonaws.com
my-header1:value2,value2,value1
x-amz-date:20150830T123600Z

host;my-header1;x-amz-date
e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855)zz",
             .stringToSign = R"zz(AWS4-HMAC-SHA256
20150830T123600Z
20150830/us-east-1/service/aws4_request
dc7f04a3abfde8d472b0ab1a418b741b7c67174dad1551b4117b15527fbe966c)zz",
             .authorization =
                 R"zz(AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/20150830/us-east-1/service/aws4_request, SignedHeaders=host;my-header1;x-amz-date, Signature=c9d5ea9f3f72853aea855b47ea873832890dbdd183b4468f858259531a5138ea)zz"},
            {.name = "get-header-value-multiline",
             .method = "GET",
             .path = R"zz(/)zz",
             .query = {},
             .headers = {{R"zz(host)zz", R"zz(example.amazonaws.com)zz"},
                         {R"zz(my-header1)zz", R"zz(value1,value2,value3)zz"},
                         {R"zz(x-amz-date)zz", R"zz(20150830T123600Z)zz"}},
             .body = R"zz()zz",
             .canonicalRequest = R"zz(GET
/

host:example.amazonaws.com
my-header1:value1,value2,value3
x-amz-date:20150830T123600Z

host;my-header1;x-amz-date
e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855)zz",
             .stringToSign = R"zz(AWS4-HMAC-SHA256
20150830T123600Z
20150830/us-east-1/service/aws4_request
b7b6cbfd8a0430b78891e986784da2630c8a135a8595cec25b26ea94f926ee55)zz",
             .authorization =
                 R"zz(AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/20150830/us-east-1/service/aws4_request, SignedHeaders=host;my-header1;x-amz-date, Signature=ba17b383a53190154eb5fa66a1b836cc297cc0a3d70a5d00705980573d8ff790)zz"},
            {.name = "get-header-value-order",
             .method = "GET",
             .path = R"zz(/)zz",
             .query = {},
             .headers = {{R"zz(host)zz", R"zz(example.amazonaws.com)zz"},
                         {R"zz(my-header1)zz", R"zz(value4,value1,value3,value2)zz"},
                         {R"zz(x-amz-date)zz", R"zz(20150830T123600Z)zz"}},
             .body = R"zz()zz",
             .canonicalRequest = R"zz(GET
/

host:example.amazonaws.com
my-header1:value4,value1,value3,value2
x-amz-date:20150830T123600Z

host;my-header1;x-amz-date
e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855)zz",
             .stringToSign = R"zz(AWS4-HMAC-SHA256
20150830T123600Z
20150830/us-east-1/service/aws4_request
31ce73cd3f3d9f66977ad3dd957dc47af14df92fcd8509f59b349e9137c58b86)zz",
             .authorization =
                 R"zz(AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/20150830/us-east-1/service/aws4_request, SignedHeaders=host;my-header1;x-amz-date, Signature=08c7e5a9acfcfeb3ab6b2185e75ce8b1deb5e634ec47601a50643f830c755c01)zz"},
            {.name = "get-header-value-trim",
             .method = "GET",
             .path = R"zz(/)zz",
             .query = {},
             .headers = {{R"zz(host)zz", R"zz(example.amazonaws.com)zz"},
                         {R"zz(my-header1)zz", R"zz(value1)zz"},
                         {R"zz(my-header2)zz", R"zz("a   b   c")zz"},
                         {R"zz(x-amz-date)zz", R"zz(20150830T123600Z)zz"}},
             .body = R"zz()zz",
             .canonicalRequest = R"zz(GET
/

host:example.amazonaws.com
my-header1:value1
my-header2:"a b c"
x-amz-date:20150830T123600Z

host;my-header1;my-header2;x-amz-date
e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855)zz",
             .stringToSign = R"zz(AWS4-HMAC-SHA256
20150830T123600Z
20150830/us-east-1/service/aws4_request
a726db9b0df21c14f559d0a978e563112acb1b9e05476f0a6a1c7d68f28605c7)zz",
             .authorization =
                 R"zz(AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/20150830/us-east-1/service/aws4_request, SignedHeaders=host;my-header1;my-header2;x-amz-date, Signature=acc3ed3afb60bb290fc8d2dd0098b9911fcaa05412b367055dee359757a9c736)zz"},
            {.name = "get-unreserved",
             .method = "GET",
             .path = R"zz(/-._~0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz)zz",
             .query = {},
             .headers = {{R"zz(host)zz", R"zz(example.amazonaws.com)zz"},
                         {R"zz(x-amz-date)zz", R"zz(20150830T123600Z)zz"}},
             .body = R"zz()zz",
             .canonicalRequest = R"zz(GET
/-._~0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz

host:example.amazonaws.com
x-amz-date:20150830T123600Z

host;x-amz-date
e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855)zz",
             .stringToSign = R"zz(AWS4-HMAC-SHA256
20150830T123600Z
20150830/us-east-1/service/aws4_request
6a968768eefaa713e2a6b16b589a8ea192661f098f37349f4e2c0082757446f9)zz",
             .authorization =
                 R"zz(AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/20150830/us-east-1/service/aws4_request, SignedHeaders=host;x-amz-date, Signature=07ef7494c76fa4850883e2b006601f940f8a34d404d0cfa977f52a65bbf5f24f)zz"},
            {.name = "get-utf8",
             .method = "GET",
             .path = R"zz(/ሴ)zz",
             .query = {},
             .headers = {{R"zz(host)zz", R"zz(example.amazonaws.com)zz"},
                         {R"zz(x-amz-date)zz", R"zz(20150830T123600Z)zz"}},
             .body = R"zz()zz",
             .canonicalRequest = R"zz(GET
/%E1%88%B4

host:example.amazonaws.com
x-amz-date:20150830T123600Z

host;x-amz-date
e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855)zz",
             .stringToSign = R"zz(AWS4-HMAC-SHA256
20150830T123600Z
20150830/us-east-1/service/aws4_request
2a0a97d02205e45ce2e994789806b19270cfbbb0921b278ccf58f5249ac42102)zz",
             .authorization =
                 R"zz(AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/20150830/us-east-1/service/aws4_request, SignedHeaders=host;x-amz-date, Signature=8318018e0b0f223aa2bbf98705b62bb787dc9c0e678f255a891fd03141be5d85)zz"},
            {.name = "get-vanilla",
             .method = "GET",
             .path = R"zz(/)zz",
             .query = {},
             .headers = {{R"zz(host)zz", R"zz(example.amazonaws.com)zz"},
                         {R"zz(x-amz-date)zz", R"zz(20150830T123600Z)zz"}},
             .body = R"zz()zz",
             .canonicalRequest = R"zz(GET
/

host:example.amazonaws.com
x-amz-date:20150830T123600Z

host;x-amz-date
e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855)zz",
             .stringToSign = R"zz(AWS4-HMAC-SHA256
20150830T123600Z
20150830/us-east-1/service/aws4_request
bb579772317eb040ac9ed261061d46c1f17a8133879d6129b6e1c25292927e63)zz",
             .authorization =
                 R"zz(AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/20150830/us-east-1/service/aws4_request, SignedHeaders=host;x-amz-date, Signature=5fa00fa31553b73ebf1942676e86291e8372ff2a2260956d9b8aae1d763fbf31)zz"},
            {.name = "get-vanilla-empty-query-key",
             .method = "GET",
             .path = R"zz(/)zz",
             .query = {{R"zz(Param1)zz", R"zz(value1)zz"}},
             .headers = {{R"zz(host)zz", R"zz(example.amazonaws.com)zz"},
                         {R"zz(x-amz-date)zz", R"zz(20150830T123600Z)zz"}},
             .body = R"zz()zz",
             .canonicalRequest = R"zz(GET
/
Param1=value1
host:example.amazonaws.com
x-amz-date:20150830T123600Z

host;x-amz-date
e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855)zz",
             .stringToSign = R"zz(AWS4-HMAC-SHA256
20150830T123600Z
20150830/us-east-1/service/aws4_request
1e24db194ed7d0eec2de28d7369675a243488e08526e8c1c73571282f7c517ab)zz",
             .authorization =
                 R"zz(AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/20150830/us-east-1/service/aws4_request, SignedHeaders=host;x-amz-date, Signature=a67d582fa61cc504c4bae71f336f98b97f1ea3c7a6bfe1b6e45aec72011b9aeb)zz"},
            {.name = "get-vanilla-query",
             .method = "GET",
             .path = R"zz(/)zz",
             .query = {},
             .headers = {{R"zz(host)zz", R"zz(example.amazonaws.com)zz"},
                         {R"zz(x-amz-date)zz", R"zz(20150830T123600Z)zz"}},
             .body = R"zz()zz",
             .canonicalRequest = R"zz(GET
/

host:example.amazonaws.com
x-amz-date:20150830T123600Z

host;x-amz-date
e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855)zz",
             .stringToSign = R"zz(AWS4-HMAC-SHA256
20150830T123600Z
20150830/us-east-1/service/aws4_request
bb579772317eb040ac9ed261061d46c1f17a8133879d6129b6e1c25292927e63)zz",
             .authorization =
                 R"zz(AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/20150830/us-east-1/service/aws4_request, SignedHeaders=host;x-amz-date, Signature=5fa00fa31553b73ebf1942676e86291e8372ff2a2260956d9b8aae1d763fbf31)zz"},
            {.name = "get-vanilla-query-order-key-case",
             .method = "GET",
             .path = R"zz(/)zz",
             .query = {{R"zz(Param2)zz", R"zz(value2)zz"}, {R"zz(Param1)zz", R"zz(value1)zz"}},
             .headers = {{R"zz(host)zz", R"zz(example.amazonaws.com)zz"},
                         {R"zz(x-amz-date)zz", R"zz(20150830T123600Z)zz"}},
             .body = R"zz()zz",
             .canonicalRequest = R"zz(GET
/
Param1=value1&Param2=value2
host:example.amazonaws.com
x-amz-date:20150830T123600Z

host;x-amz-date
e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855)zz",
             .stringToSign = R"zz(AWS4-HMAC-SHA256
20150830T123600Z
20150830/us-east-1/service/aws4_request
816cd5b414d056048ba4f7c5386d6e0533120fb1fcfa93762cf0fc39e2cf19e0)zz",
             .authorization =
                 R"zz(AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/20150830/us-east-1/service/aws4_request, SignedHeaders=host;x-amz-date, Signature=b97d918cfa904a5beff61c982a1b6f458b799221646efd99d3219ec94cdf2500)zz"},
            {.name = "get-vanilla-query-unreserved",
             .method = "GET",
             .path = R"zz(/)zz",
             .query =
                 {{R"zz(-._~0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz)zz",
                   R"zz(-._~0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz)zz"}},
             .headers = {{R"zz(host)zz", R"zz(example.amazonaws.com)zz"},
                         {R"zz(x-amz-date)zz", R"zz(20150830T123600Z)zz"}},
             .body = R"zz()zz",
             .canonicalRequest = R"zz(GET
/
-._~0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz=-._~0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz
host:example.amazonaws.com
x-amz-date:20150830T123600Z

host;x-amz-date
e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855)zz",
             .stringToSign = R"zz(AWS4-HMAC-SHA256
20150830T123600Z
20150830/us-east-1/service/aws4_request
c30d4703d9f799439be92736156d47ccfb2d879ddf56f5befa6d1d6aab979177)zz",
             .authorization =
                 R"zz(AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/20150830/us-east-1/service/aws4_request, SignedHeaders=host;x-amz-date, Signature=9c3e54bfcdf0b19771a7f523ee5669cdf59bc7cc0884027167c21bb143a40197)zz"},
            {.name = "get-vanilla-utf8-query",
             .method = "GET",
             .path = R"zz(/)zz",
             .query = {{R"zz(ሴ)zz", R"zz(bar)zz"}},
             .headers = {{R"zz(host)zz", R"zz(example.amazonaws.com)zz"},
                         {R"zz(x-amz-date)zz", R"zz(20150830T123600Z)zz"}},
             .body = R"zz()zz",
             .canonicalRequest = R"zz(GET
/
%E1%88%B4=bar
host:example.amazonaws.com
x-amz-date:20150830T123600Z

host;x-amz-date
e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855)zz",
             .stringToSign = R"zz(AWS4-HMAC-SHA256
20150830T123600Z
20150830/us-east-1/service/aws4_request
eb30c5bed55734080471a834cc727ae56beb50e5f39d1bff6d0d38cb192a7073)zz",
             .authorization =
                 R"zz(AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/20150830/us-east-1/service/aws4_request, SignedHeaders=host;x-amz-date, Signature=2cdec8eed098649ff3a119c94853b13c643bcf08f8b0a1d91e12c9027818dd04)zz"},
            {.name = "post-header-key-case",
             .method = "POST",
             .path = R"zz(/)zz",
             .query = {},
             .headers = {{R"zz(host)zz", R"zz(example.amazonaws.com)zz"},
                         {R"zz(x-amz-date)zz", R"zz(20150830T123600Z)zz"}},
             .body = R"zz()zz",
             .canonicalRequest = R"zz(POST
/

host:example.amazonaws.com
x-amz-date:20150830T123600Z

host;x-amz-date
e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855)zz",
             .stringToSign = R"zz(AWS4-HMAC-SHA256
20150830T123600Z
20150830/us-east-1/service/aws4_request
553f88c9e4d10fc9e109e2aeb65f030801b70c2f6468faca261d401ae622fc87)zz",
             .authorization =
                 R"zz(AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/20150830/us-east-1/service/aws4_request, SignedHeaders=host;x-amz-date, Signature=5da7c1a2acd57cee7505fc6676e4e544621c30862966e37dddb68e92efbe5d6b)zz"},
            {.name = "post-header-key-sort",
             .method = "POST",
             .path = R"zz(/)zz",
             .query = {},
             .headers = {{R"zz(host)zz", R"zz(example.amazonaws.com)zz"},
                         {R"zz(my-header1)zz", R"zz(value1)zz"},
                         {R"zz(x-amz-date)zz", R"zz(20150830T123600Z)zz"}},
             .body = R"zz()zz",
             .canonicalRequest = R"zz(POST
/

host:example.amazonaws.com
my-header1:value1
x-amz-date:20150830T123600Z

host;my-header1;x-amz-date
e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855)zz",
             .stringToSign = R"zz(AWS4-HMAC-SHA256
20150830T123600Z
20150830/us-east-1/service/aws4_request
9368318c2967cf6de74404b30c65a91e8f6253e0a8659d6d5319f1a812f87d65)zz",
             .authorization =
                 R"zz(AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/20150830/us-east-1/service/aws4_request, SignedHeaders=host;my-header1;x-amz-date, Signature=c5410059b04c1ee005303aed430f6e6645f61f4dc9e1461ec8f8916fdf18852c)zz"},
            {.name = "post-header-value-case",
             .method = "POST",
             .path = R"zz(/)zz",
             .query = {},
             .headers = {{R"zz(host)zz", R"zz(example.amazonaws.com)zz"},
                         {R"zz(my-header1)zz", R"zz(VALUE1)zz"},
                         {R"zz(x-amz-date)zz", R"zz(20150830T123600Z)zz"}},
             .body = R"zz()zz",
             .canonicalRequest = R"zz(POST
/

host:example.amazonaws.com
my-header1:VALUE1
x-amz-date:20150830T123600Z

host;my-header1;x-amz-date
e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855)zz",
             .stringToSign = R"zz(AWS4-HMAC-SHA256
20150830T123600Z
20150830/us-east-1/service/aws4_request
d51ced243e649e3de6ef63afbbdcbca03131a21a7103a1583706a64618606a93)zz",
             .authorization =
                 R"zz(AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/20150830/us-east-1/service/aws4_request, SignedHeaders=host;my-header1;x-amz-date, Signature=cdbc9802e29d2942e5e10b5bccfdd67c5f22c7c4e8ae67b53629efa58b974b7d)zz"},
            {.name = "post-sts-header-after",
             .method = "POST",
             .path = R"zz(/)zz",
             .query = {},
             .headers = {{R"zz(host)zz", R"zz(example.amazonaws.com)zz"},
                         {R"zz(x-amz-date)zz", R"zz(20150830T123600Z)zz"}},
             .body = R"zz()zz",
             .canonicalRequest = R"zz(POST
/

host:example.amazonaws.com
x-amz-date:20150830T123600Z

host;x-amz-date
e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855)zz",
             .stringToSign = R"zz(AWS4-HMAC-SHA256
20150830T123600Z
20150830/us-east-1/service/aws4_request
553f88c9e4d10fc9e109e2aeb65f030801b70c2f6468faca261d401ae622fc87)zz",
             .authorization =
                 R"zz(AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/20150830/us-east-1/service/aws4_request, SignedHeaders=host;x-amz-date, Signature=5da7c1a2acd57cee7505fc6676e4e544621c30862966e37dddb68e92efbe5d6b)zz"},
            {.name = "post-sts-header-before",
             .method = "POST",
             .path = R"zz(/)zz",
             .query = {},
             .headers =
                 {{R"zz(host)zz", R"zz(example.amazonaws.com)zz"},
                  {R"zz(x-amz-date)zz", R"zz(20150830T123600Z)zz"},
                  {R"zz(x-amz-security-token)zz",
                   R"zz(AQoDYXdzEPT//////////wEXAMPLEtc764bNrC9SAPBSM22wDOk4x4HIZ8j4FZTwdQWLWsKWHGBuFqwAeMicRXmxfpSPfIeoIYRqTflfKD8YUuwthAx7mSEI/qkPpKPi/kMcGdQrmGdeehM4IC1NtBmUpp2wUE8phUZampKsburEDy0KPkyQDYwT7WZ0wq5VSXDvp75YU9HFvlRd8Tx6q6fE8YQcHNVXAkiY9q6d+xo0rKwT38xVqr7ZD0u0iPPkUL64lIZbqBAz+scqKmlzm8FDrypNC9Yjc8fPOLn9FX9KSYvKTr4rvx3iSIlTJabIQwj2ICCR/oLxBA==)zz"}},
             .body = R"zz()zz",
             .canonicalRequest = R"zz(POST
/

host:example.amazonaws.com
x-amz-date:20150830T123600Z
x-amz-security-token:AQoDYXdzEPT//////////wEXAMPLEtc764bNrC9SAPBSM22wDOk4x4HIZ8j4FZTwdQWLWsKWHGBuFqwAeMicRXmxfpSPfIeoIYRqTflfKD8YUuwthAx7mSEI/qkPpKPi/kMcGdQrmGdeehM4IC1NtBmUpp2wUE8phUZampKsburEDy0KPkyQDYwT7WZ0wq5VSXDvp75YU9HFvlRd8Tx6q6fE8YQcHNVXAkiY9q6d+xo0rKwT38xVqr7ZD0u0iPPkUL64lIZbqBAz+scqKmlzm8FDrypNC9Yjc8fPOLn9FX9KSYvKTr4rvx3iSIlTJabIQwj2ICCR/oLxBA==

host;x-amz-date;x-amz-security-token
e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855)zz",
             .stringToSign = R"zz(AWS4-HMAC-SHA256
20150830T123600Z
20150830/us-east-1/service/aws4_request
c237e1b440d4c63c32ca95b5b99481081cb7b13c7e40434868e71567c1a882f6)zz",
             .authorization =
                 R"zz(AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/20150830/us-east-1/service/aws4_request, SignedHeaders=host;x-amz-date;x-amz-security-token, Signature=85d96828115b5dc0cfc3bd16ad9e210dd772bbebba041836c64533a82be05ead)zz"},
            {.name = "post-vanilla",
             .method = "POST",
             .path = R"zz(/)zz",
             .query = {},
             .headers = {{R"zz(host)zz", R"zz(example.amazonaws.com)zz"},
                         {R"zz(x-amz-date)zz", R"zz(20150830T123600Z)zz"}},
             .body = R"zz()zz",
             .canonicalRequest = R"zz(POST
/

host:example.amazonaws.com
x-amz-date:20150830T123600Z

host;x-amz-date
e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855)zz",
             .stringToSign = R"zz(AWS4-HMAC-SHA256
20150830T123600Z
20150830/us-east-1/service/aws4_request
553f88c9e4d10fc9e109e2aeb65f030801b70c2f6468faca261d401ae622fc87)zz",
             .authorization =
                 R"zz(AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/20150830/us-east-1/service/aws4_request, SignedHeaders=host;x-amz-date, Signature=5da7c1a2acd57cee7505fc6676e4e544621c30862966e37dddb68e92efbe5d6b)zz"},
            {.name = "post-vanilla-empty-query-value",
             .method = "POST",
             .path = R"zz(/)zz",
             .query = {{R"zz(Param1)zz", R"zz(value1)zz"}},
             .headers = {{R"zz(host)zz", R"zz(example.amazonaws.com)zz"},
                         {R"zz(x-amz-date)zz", R"zz(20150830T123600Z)zz"}},
             .body = R"zz()zz",
             .canonicalRequest = R"zz(POST
/
Param1=value1
host:example.amazonaws.com
x-amz-date:20150830T123600Z

host;x-amz-date
e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855)zz",
             .stringToSign = R"zz(AWS4-HMAC-SHA256
20150830T123600Z
20150830/us-east-1/service/aws4_request
9d659678c1756bb3113e2ce898845a0a79dbbc57b740555917687f1b3340fbbd)zz",
             .authorization =
                 R"zz(AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/20150830/us-east-1/service/aws4_request, SignedHeaders=host;x-amz-date, Signature=28038455d6de14eafc1f9222cf5aa6f1a96197d7deb8263271d420d138af7f11)zz"},
            {.name = "post-vanilla-query",
             .method = "POST",
             .path = R"zz(/)zz",
             .query = {{R"zz(Param1)zz", R"zz(value1)zz"}},
             .headers = {{R"zz(host)zz", R"zz(example.amazonaws.com)zz"},
                         {R"zz(x-amz-date)zz", R"zz(20150830T123600Z)zz"}},
             .body = R"zz()zz",
             .canonicalRequest = R"zz(POST
/
Param1=value1
host:example.amazonaws.com
x-amz-date:20150830T123600Z

host;x-amz-date
e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855)zz",
             .stringToSign = R"zz(AWS4-HMAC-SHA256
20150830T123600Z
20150830/us-east-1/service/aws4_request
9d659678c1756bb3113e2ce898845a0a79dbbc57b740555917687f1b3340fbbd)zz",
             .authorization =
                 R"zz(AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/20150830/us-east-1/service/aws4_request, SignedHeaders=host;x-amz-date, Signature=28038455d6de14eafc1f9222cf5aa6f1a96197d7deb8263271d420d138af7f11)zz"},
            {.name = "post-vanilla-query-nonunreserved",
             .method = "POST",
             .path = R"zz(/)zz",
             .query = {{R"zz(@#$%^)zz", R"zz()zz"}, {R"zz(+)zz", R"zz(/,?><`";:\|][{})zz"}},
             .headers = {{R"zz(host)zz", R"zz(example.amazonaws.com)zz"},
                         {R"zz(x-amz-date)zz", R"zz(20150830T123600Z)zz"}},
             .body = R"zz()zz",
             .canonicalRequest = R"zz(POST
/
%2B=%2F%2C%3F%3E%3C%60%22%3B%3A%5C%7C%5D%5B%7B%7D&%40%23%24%25%5E=
host:example.amazonaws.com
x-amz-date:20150830T123600Z

host;x-amz-date
e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855)zz",
             .stringToSign = R"zz(AWS4-HMAC-SHA256
20150830T123600Z
20150830/us-east-1/service/aws4_request
13c1a9775a543ebd153fdebba799dc0572ea298c6aac14eb1a86998b980c2a34)zz",
             .authorization =
                 R"zz(AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/20150830/us-east-1/service/aws4_request, SignedHeaders=host;x-amz-date, Signature=66c82657c86e26fb25238d0e69f011edc4c6df5ae71119d7cb98ed9b87393c1e)zz"},
            {.name = "post-vanilla-query-space",
             .method = "POST",
             .path = R"zz(/)zz",
             .query = {{R"zz(p)zz", R"zz()zz"}},
             .headers = {{R"zz(host)zz", R"zz(example.amazonaws.com)zz"},
                         {R"zz(x-amz-date)zz", R"zz(20150830T123600Z)zz"}},
             .body = R"zz()zz",
             .canonicalRequest = R"zz(POST
/
p=
host:example.amazonaws.com
x-amz-date:20150830T123600Z

host;x-amz-date
e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855)zz",
             .stringToSign = R"zz(AWS4-HMAC-SHA256
20150830T123600Z
20150830/us-east-1/service/aws4_request
64d815da3176ec9c192c391374e9d4084588659309187ce60e0fcffcbc8c81c5)zz",
             .authorization = R"zz(AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/20150830/us-east-1/service/aws4_request, SignedHeaders=host;x-amz-date, Signature=e71688addb58a26418614085fb730ba3faa623b461c17f48f2fbdb9361b94a9b)zz"},
            {.name = "post-x-www-form-urlencoded",
             .method = "POST",
             .path = R"zz(/)zz",
             .query = {},
             .headers = {{R"zz(content-type)zz", R"zz(application/x-www-form-urlencoded)zz"},
                         {R"zz(host)zz", R"zz(example.amazonaws.com)zz"},
                         {R"zz(x-amz-date)zz", R"zz(20150830T123600Z)zz"}},
             .body = R"zz(Param1=value1)zz",
             .canonicalRequest = R"zz(POST
/

content-type:application/x-www-form-urlencoded
host:example.amazonaws.com
x-amz-date:20150830T123600Z

content-type;host;x-amz-date
9095672bbd1f56dfc5b65f3e153adc8731a4a654192329106275f4c7b24d0b6e)zz",
             .stringToSign = R"zz(AWS4-HMAC-SHA256
20150830T123600Z
20150830/us-east-1/service/aws4_request
42a5e5bb34198acb3e84da4f085bb7927f2bc277ca766e6d19c73c2154021281)zz",
             .authorization =
                 R"zz(AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/20150830/us-east-1/service/aws4_request, SignedHeaders=content-type;host;x-amz-date, Signature=ff11897932ad3f4e8b18135d722051e5ac45fc38421b1da7b9d196a0fe09473a)zz"},
            {.name = "post-x-www-form-urlencoded-parameters",
             .method = "POST",
             .path = R"zz(/)zz",
             .query = {},
             .headers = {{R"zz(content-type)zz",
                          R"zz(application/x-www-form-urlencoded; charset=utf8)zz"},
                         {R"zz(host)zz", R"zz(example.amazonaws.com)zz"},
                         {R"zz(x-amz-date)zz", R"zz(20150830T123600Z)zz"}},
             .body = R"zz(Param1=value1)zz",
             .canonicalRequest = R"zz(POST
/

content-type:application/x-www-form-urlencoded; charset=utf8
host:example.amazonaws.com
x-amz-date:20150830T123600Z

content-type;host;x-amz-date
9095672bbd1f56dfc5b65f3e153adc8731a4a654192329106275f4c7b24d0b6e)zz",
             .stringToSign = R"zz(AWS4-HMAC-SHA256
20150830T123600Z
20150830/us-east-1/service/aws4_request
2e1cf7ed91881a30569e46552437e4156c823447bf1781b921b5d486c568dd1c)zz",
             .authorization =
                 R"zz(AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/20150830/us-east-1/service/aws4_request, SignedHeaders=content-type;host;x-amz-date, Signature=1a72ec8f64bd914b0e42e42607c7fbce7fb2c7465f63e3092b3b0d39fa77a6fe)zz"},
};

// Region "ap-southeast-1", service "s3".
inline const std::vector<SigningCase> s3Cases = {
    {.name = "put-object-awkward-key",
     .method = "PUT",
     .path = R"zz(/temp/prod/a b+c#d?e%f&g=h ü.jpg)zz",
     .query = {},
     .headers = {{R"zz(host)zz", R"zz(zorvek-upload-temp.s3.ap-southeast-1.amazonaws.com)zz"},
                 {R"zz(x-amz-content-sha256)zz",
                  R"zz(2a6927613ddc903379f3e02145f22074ccf048c7753cfa1ed8ee26c746682997)zz"},
                 {R"zz(x-amz-date)zz", R"zz(20150830T123600Z)zz"}},
     .body = R"zz(photo bytes)zz",
     .canonicalRequest = R"zz(PUT
/temp/prod/a%20b%2Bc%23d%3Fe%25f%26g%3Dh%20%C3%BC.jpg

host:zorvek-upload-temp.s3.ap-southeast-1.amazonaws.com
x-amz-content-sha256:2a6927613ddc903379f3e02145f22074ccf048c7753cfa1ed8ee26c746682997
x-amz-date:20150830T123600Z

host;x-amz-content-sha256;x-amz-date
2a6927613ddc903379f3e02145f22074ccf048c7753cfa1ed8ee26c746682997)zz",
     .stringToSign = R"zz(AWS4-HMAC-SHA256
20150830T123600Z
20150830/ap-southeast-1/s3/aws4_request
f5f6a85c6def467b930bfdedcfa458b26315922dd6d145e03a772a7cb3dbc132)zz",
     .authorization =
         R"zz(AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/20150830/ap-southeast-1/s3/aws4_request, SignedHeaders=host;x-amz-content-sha256;x-amz-date, Signature=37973c4ab5673e6e4bc2a58ac6dd55b9f9de05a1d77af83df6a17400215fd28a)zz"},
    {.name = "upload-part",
     .method = "PUT",
     .path = R"zz(/temp/prod/IMG_0001.JPG)zz",
     .query = {{R"zz(partNumber)zz", R"zz(3)zz"},
               {R"zz(uploadId)zz", R"zz(f0e1d2c3b4a5968778695a4b3c2d1e0f)zz"}},
     .headers = {{R"zz(host)zz", R"zz(zorvek-upload-temp.s3.ap-southeast-1.amazonaws.com)zz"},
                 {R"zz(x-amz-content-sha256)zz",
                  R"zz(37a680133bd09342f934afb8dd2c7d9e1b624da5f35e3a38adb103e37c055ed1)zz"},
                 {R"zz(x-amz-date)zz", R"zz(20150830T123600Z)zz"}},
     .body = R"zz(part)zz",
     .canonicalRequest = R"zz(PUT
/temp/prod/IMG_0001.JPG
partNumber=3&uploadId=f0e1d2c3b4a5968778695a4b3c2d1e0f
host:zorvek-upload-temp.s3.ap-southeast-1.amazonaws.com
x-amz-content-sha256:37a680133bd09342f934afb8dd2c7d9e1b624da5f35e3a38adb103e37c055ed1
x-amz-date:20150830T123600Z

host;x-amz-content-sha256;x-amz-date
37a680133bd09342f934afb8dd2c7d9e1b624da5f35e3a38adb103e37c055ed1)zz",
     .stringToSign = R"zz(AWS4-HMAC-SHA256
20150830T123600Z
20150830/ap-southeast-1/s3/aws4_request
afd90e68bcfa0eb07a7ef08e0b570225f1426fad4ffffe4b23cbadd7c5f311c3)zz",
     .authorization =
         R"zz(AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/20150830/ap-southeast-1/s3/aws4_request, SignedHeaders=host;x-amz-content-sha256;x-amz-date, Signature=6dcadd400caa4b9f7eeb421f2d342a617525927dedf67aed4ebcad2131239921)zz"},
    {.name = "create-multipart-upload",
     .method = "POST",
     .path = R"zz(/temp/prod/Ünïcödé 名前.png)zz",
     .query = {{R"zz(uploads)zz", R"zz()zz"}},
     .headers = {{R"zz(host)zz", R"zz(zorvek-upload-temp.s3.ap-southeast-1.amazonaws.com)zz"},
                 {R"zz(x-amz-content-sha256)zz",
                  R"zz(e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855)zz"},
                 {R"zz(x-amz-date)zz", R"zz(20150830T123600Z)zz"}},
     .body = R"zz()zz",
     .canonicalRequest = R"zz(POST
/temp/prod/%C3%9Cn%C3%AFc%C3%B6d%C3%A9%20%E5%90%8D%E5%89%8D.png
uploads=
host:zorvek-upload-temp.s3.ap-southeast-1.amazonaws.com
x-amz-content-sha256:e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855
x-amz-date:20150830T123600Z

host;x-amz-content-sha256;x-amz-date
e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855)zz",
     .stringToSign = R"zz(AWS4-HMAC-SHA256
20150830T123600Z
20150830/ap-southeast-1/s3/aws4_request
86197a75b724641f3a2cb73e75dd5402667a2e246833c99ec4fca7b050700abc)zz",
     .authorization =
         R"zz(AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/20150830/ap-southeast-1/s3/aws4_request, SignedHeaders=host;x-amz-content-sha256;x-amz-date, Signature=a24b125e8287961bf18fd61b5ca0c9ca790ce0e4d3238808eb8ab69501a6d712)zz"},
};

} // namespace zorvek::test
