#include "quote/roots.h"

#include <gtest/gtest.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <cctype>
#include <memory>
#include <ostream>
#include <set>
#include <string>

#include "quote/der.h"
#include "quote/roots_impl.h"
#include "quote/testing/roots_testing.h"
#include "tests/support/test_support.h"

namespace tessaline::quote {

// Test names and failure messages show the fill by name.
void PrintTo(RootFill fill, std::ostream* out) {
  *out << (fill == RootFill::kUpFront ? "kUpFront" : "kOnDemand");
}

namespace {

constexpr std::string_view kBeginLine = "-----BEGIN CERTIFICATE-----\n";
constexpr std::string_view kEndLine = "-----END CERTIFICATE-----\n";

// The n-th PEM block of `bundle` (0-based), BEGIN and END lines included.
std::string Block(const std::string& bundle, std::size_t n) {
  std::size_t begin = 0;
  for (std::size_t i = 0; i <= n; ++i) begin = bundle.find(kBeginLine, i == 0 ? 0 : begin + 1);
  const std::size_t end = bundle.find(kEndLine, begin) + kEndLine.size();
  return bundle.substr(begin, end - begin);
}

std::size_t PoolSize(const std::string& pem) { return BuildRootPool(pem).size(); }

// The DER bytes of a PEM block (BEGIN and END lines included).
std::string DerOf(const std::string& block) {
  std::unique_ptr<BIO, decltype(&BIO_free)> in(
      BIO_new_mem_buf(block.data(), static_cast<int>(block.size())), BIO_free);
  std::unique_ptr<X509, decltype(&X509_free)> certificate(
      PEM_read_bio_X509(in.get(), nullptr, nullptr, nullptr), X509_free);
  if (!certificate) return "";
  unsigned char* der = nullptr;
  const int size = i2d_X509(certificate.get(), &der);
  std::string bytes(reinterpret_cast<const char*>(der), static_cast<std::size_t>(size));
  OPENSSL_free(der);
  return bytes;
}

// A CERTIFICATE block holding `der`, whatever its bytes.
std::string PemOf(const std::string& der) {
  std::string base64(4 * ((der.size() + 2) / 3) + 1, '\0');
  const int size = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()),
                                   reinterpret_cast<const unsigned char*>(der.data()),
                                   static_cast<int>(der.size()));
  base64.resize(static_cast<std::size_t>(size));
  std::string pem(kBeginLine);
  for (std::size_t i = 0; i < base64.size(); i += 64) pem += base64.substr(i, 64) + "\n";
  return pem + std::string(kEndLine);
}

using StoreCtx = std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)>;

// The DER bytes of every certificate `store` gives for the subject `name`,
// through the lookups a verification makes.
std::set<std::string> CertsNamed(X509_STORE* store, const X509_NAME* name) {
  StoreCtx ctx(X509_STORE_CTX_new(), X509_STORE_CTX_free);
  std::set<std::string> ders;
  if (!ctx || X509_STORE_CTX_init(ctx.get(), store, nullptr, nullptr) != 1) return ders;
  STACK_OF(X509)* found = X509_STORE_CTX_get1_certs(ctx.get(), name);
  for (int i = 0; i < sk_X509_num(found); ++i) {
    unsigned char* der = nullptr;
    const int size = i2d_X509(sk_X509_value(found, i), &der);
    ders.emplace(reinterpret_cast<const char*>(der), static_cast<std::size_t>(size));
    OPENSSL_free(der);
  }
  sk_X509_pop_free(found, X509_free);
  return ders;
}

std::size_t CertsInStore(X509_STORE* store) {
  STACK_OF(X509_OBJECT)* objects = X509_STORE_get0_objects(store);
  std::size_t count = 0;
  for (int i = 0; i < sk_X509_OBJECT_num(objects); ++i) {
    if (X509_OBJECT_get_type(sk_X509_OBJECT_value(objects, i)) == X509_LU_X509) ++count;
  }
  return count;
}

TEST(BuildRootPoolTest, ShippedBundleYieldsAll148) {
  const std::string bundle = testing::ShippedBundle();
  ASSERT_EQ(bundle.size(), 230814u);
  EXPECT_EQ(BuildRootPool(bundle).size(), 148u);
}

TEST(BuildRootPoolTest, EveryShippedRootDecodesFully) {
  const std::string bundle = testing::ShippedBundle();
  const RootPool pool = BuildRootPool(bundle);
  EXPECT_EQ(DecodeAllRoots(pool, bundle), 148u);
  EXPECT_EQ(DecodeAllRoots(pool, bundle), 148u) << "a second call decodes nothing again";
}

// A store filled by OpenSSL alone with every certificate of `pem`.
std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> StoreOfEvery(const std::string& pem) {
  std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> store(X509_STORE_new(), X509_STORE_free);
  std::unique_ptr<BIO, decltype(&BIO_free)> in(
      BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
  while (X509* certificate = PEM_read_bio_X509(in.get(), nullptr, nullptr, nullptr)) {
    X509_STORE_add_cert(store.get(), certificate);
    X509_free(certificate);
  }
  return store;
}

constexpr char kNoOnDemandFill[] =
    "this build fills every trust store up front (TESSALINE_EAGER_ROOT_STORE=ON, or a TLS "
    "library without custom certificate lookups)";

// What a pool's store trusts, with each way of filling it that this build has.
class RootPoolTrustTest : public ::testing::TestWithParam<RootFill> {
 protected:
  void SetUp() override {
    if (GetParam() == RootFill::kOnDemand && BuiltRootFill() != RootFill::kOnDemand) {
      GTEST_SKIP() << kNoOnDemandFill;
    }
  }
  RootPool Build(std::string_view pem) const { return BuildRootPool(pem, GetParam()); }
};

std::string FillName(const ::testing::TestParamInfo<RootFill>& fill) {
  return fill.param == RootFill::kUpFront ? "UpFront" : "OnDemand";
}

INSTANTIATE_TEST_SUITE_P(Fills, RootPoolTrustTest,
                         ::testing::Values(RootFill::kUpFront, RootFill::kOnDemand), FillName);

// Each lookup must give exactly what a store filled with every root up front
// gives, however the pool's store is filled.
TEST_P(RootPoolTrustTest, FindsWhatAStoreFilledUpFrontFinds) {
  const std::string bundle = testing::ShippedBundle();
  const auto eager = StoreOfEvery(bundle);
  ASSERT_EQ(CertsInStore(eager.get()), 148u);

  const RootPool pool = Build(bundle);
  X509_STORE* lazy = TrustStore(pool);
  STACK_OF(X509_OBJECT)* objects = X509_STORE_get0_objects(eager.get());
  for (int i = 0; i < sk_X509_OBJECT_num(objects); ++i) {
    const X509_NAME* name =
        X509_get_subject_name(X509_OBJECT_get0_X509(sk_X509_OBJECT_value(objects, i)));
    char text[256];
    X509_NAME_oneline(name, text, sizeof text);
    const std::set<std::string> expected = CertsNamed(eager.get(), name);
    EXPECT_FALSE(expected.empty()) << text;
    EXPECT_EQ(CertsNamed(lazy, name), expected) << text;
    EXPECT_EQ(CertsNamed(lazy, name), expected) << text << " (asked again)";
  }
  EXPECT_EQ(CertsInStore(lazy), 148u);

  std::unique_ptr<X509_NAME, decltype(&X509_NAME_free)> stranger(X509_NAME_new(), X509_NAME_free);
  X509_NAME_add_entry_by_txt(stranger.get(), "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("Not A Root"), -1, -1, 0);
  EXPECT_TRUE(CertsNamed(lazy, stranger.get()).empty());
}

using NameHandle = std::unique_ptr<X509_NAME, decltype(&X509_NAME_free)>;

// `subject` rebuilt attribute by attribute: each text passed through `edit`
// and stored with the string type `type` (V_ASN1_UTF8STRING or
// V_ASN1_BMPSTRING), one attribute per RDN.
NameHandle RebuiltName(const X509_NAME* subject, std::string (*edit)(const std::string&),
                       int type) {
  NameHandle name(X509_NAME_new(), X509_NAME_free);
  for (int i = 0; i < X509_NAME_entry_count(subject); ++i) {
    const X509_NAME_ENTRY* entry = X509_NAME_get_entry(subject, i);
    const ASN1_STRING* value = X509_NAME_ENTRY_get_data(entry);
    const std::string text =
        edit(std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(value)),
                         static_cast<std::size_t>(ASN1_STRING_length(value))));
    std::string encoded = text;
    if (type == V_ASN1_BMPSTRING) {  // the ASCII texts of the shipped root, as UTF-16BE
      encoded.clear();
      for (const char c : text) encoded += std::string(1, '\0') + c;
    }
    X509_NAME_add_entry_by_OBJ(name.get(), X509_NAME_ENTRY_get_object(entry), type,
                               reinterpret_cast<const unsigned char*>(encoded.data()),
                               static_cast<int>(encoded.size()), -1, 0);
  }
  return name;
}

std::string Unchanged(const std::string& text) { return text; }
std::string Shouted(const std::string& text) {  // upper case, blanks doubled, blanks around
  std::string out = " \t";
  for (const char c : text)
    out += c == ' ' ? std::string("  ") : std::string(1, static_cast<char>(std::toupper(c)));
  return out + "\n ";
}
std::string Misspelt(const std::string& text) { return text + "x"; }

// Names match as the store compares them (X509_NAME_cmp): case, blanks and
// the string type of text values aside, not byte for byte.
TEST_P(RootPoolTrustTest, MatchesNamesAsTheStoreDoes) {
  const std::string block =
      Block(testing::ShippedBundle(), 0);  // CN=Entrust Root Certification Authority, ...
  std::unique_ptr<BIO, decltype(&BIO_free)> in(
      BIO_new_mem_buf(block.data(), static_cast<int>(block.size())), BIO_free);
  std::unique_ptr<X509, decltype(&X509_free)> root(
      PEM_read_bio_X509(in.get(), nullptr, nullptr, nullptr), X509_free);
  ASSERT_TRUE(root);
  const X509_NAME* subject = X509_get_subject_name(root.get());
  struct Case {
    const char* name;
    std::string (*edit)(const std::string&);
    int type;
  };
  const Case cases[] = {
      {"as UTF8String", Unchanged, V_ASN1_UTF8STRING},
      {"shouted, UTF8String", Shouted, V_ASN1_UTF8STRING},
      {"as BMPString", Unchanged, V_ASN1_BMPSTRING},
      {"shouted, BMPString", Shouted, V_ASN1_BMPSTRING},
      {"misspelt", Misspelt, V_ASN1_UTF8STRING},
      {"misspelt, BMPString", Misspelt, V_ASN1_BMPSTRING},
  };
  for (const Case& c : cases) {
    const RootPool pool = Build(block);  // fresh: nothing asked for yet
    const NameHandle asked = RebuiltName(subject, c.edit, c.type);
    const bool same = X509_NAME_cmp(asked.get(), subject) == 0;
    EXPECT_EQ(same, c.edit != Misspelt) << c.name << " (the store's own comparison)";
    EXPECT_EQ(CertsNamed(TrustStore(pool), asked.get()).size(), same ? 1u : 0u) << c.name;
  }
}

TEST(BuildRootPoolTest, NothingUsableAddsNothing) {
  EXPECT_EQ(BuildRootPool("").size(), 0u);
  EXPECT_EQ(BuildRootPool("no pem here\n").size(), 0u);
  // A BEGIN marker with nothing but blanks after it: trimming its line must
  // not reach into the marker (a fault fuzz_root_pool found).
  for (const char* text : {"-----BEGIN ", "-----BEGIN \n", "-----BEGIN \t \r\n"}) {
    EXPECT_EQ(BuildRootPool(text).size(), 0u) << text;
  }
}

TEST(BuildRootPoolTest, DamagedBlocksAreSkippedAndTheRestKept) {
  const std::string bundle = testing::ShippedBundle();
  const std::string block = Block(bundle, 5);
  const std::size_t at = bundle.find(block);
  ASSERT_NE(at, std::string::npos);
  struct Case {
    std::string name;
    std::string replacement;
  };
  std::string bad_base64 = block;
  bad_base64[kBeginLine.size() + 10] = '!';
  std::string cut_der = block;  // valid base64, but the DER ends early
  cut_der.erase(kBeginLine.size() + 64, 200);
  std::string no_end = block.substr(0, block.size() - kEndLine.size());
  std::string with_header =
      std::string(kBeginLine) + "Proc-Type: 4,ENCRYPTED\n\n" + block.substr(kBeginLine.size());
  const std::string der = DerOf(block);
  ASSERT_FALSE(der.empty());
  // DER that base64 carries intact but that is no certificate.
  const std::string trailing_byte = PemOf(der + std::string(1, '\0'));
  std::string bad_outer_tag = der;
  bad_outer_tag[0] = '\x31';            // a SET, not a SEQUENCE
  std::string long_inner_length = der;  // the TBSCertificate claims one byte more
  long_inner_length[7] = static_cast<char>(static_cast<unsigned char>(long_inner_length[7]) + 1);
  std::string other_type =
      "-----BEGIN X509 CRL-----\n" +
      block.substr(kBeginLine.size(), block.size() - kBeginLine.size() - kEndLine.size()) +
      "-----END X509 CRL-----\n";
  const Case cases[] = {
      {"bad base64", bad_base64},
      {"cut DER", cut_der},
      {"no END line", no_end},
      {"header lines", with_header},
      {"other type", other_type},
      {"byte after the DER", trailing_byte},
      {"outer tag", PemOf(bad_outer_tag)},
      {"inner length", PemOf(long_inner_length)},
  };
  ASSERT_EQ(PoolSize(PemOf(der)), 1u) << "the helpers themselves";
  for (const Case& c : cases) {
    std::string text = bundle;
    text.replace(at, block.size(), c.replacement);
    EXPECT_EQ(PoolSize(text), 147u) << c.name;
  }
}

TEST(BuildRootPoolTest, DuplicatesCountOnce) {
  const std::string bundle = testing::ShippedBundle();
  const std::string first = Block(bundle, 0);
  EXPECT_EQ(PoolSize(first + first + "\n" + first), 1u);
  EXPECT_EQ(PoolSize(bundle + bundle), 148u);
  EXPECT_EQ(PoolSize(first + Block(bundle, 147)), 2u);
}

TEST(BuildRootPoolTest, CrlfLineEndsAreAccepted) {
  const std::string first = Block(testing::ShippedBundle(), 0);
  std::string crlf;
  for (char c : first) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(PoolSize(crlf), 1u);
}

using X509Handle = std::unique_ptr<X509, decltype(&X509_free)>;

// OpenSSL's decoding of `der`; null when it does not decode.
X509Handle CertificateOf(const std::string& der) {
  const unsigned char* cursor = reinterpret_cast<const unsigned char*>(der.data());
  return X509Handle(d2i_X509(nullptr, &cursor, static_cast<long>(der.size())), X509_free);
}

// `der` with the first byte of its serial number made a zero: the structure
// holds, but OpenSSL refuses the INTEGER as padded. Empty when that byte is
// zero already or the serial's next byte needs it.
std::string WithPaddedSerial(const std::string& der) {
  const X509Handle certificate = CertificateOf(der);
  if (!certificate) return "";
  unsigned char* serial = nullptr;
  const int size = i2d_ASN1_INTEGER(X509_get0_serialNumber(certificate.get()), &serial);
  const std::string encoded(reinterpret_cast<const char*>(serial), static_cast<std::size_t>(size));
  OPENSSL_free(serial);
  // The tag, a one-byte length, then two bytes or more of which the second
  // has its top bit clear.
  if (encoded.size() < 4 || static_cast<unsigned char>(encoded[1]) >= 0x80 || encoded[2] == '\0' ||
      (static_cast<unsigned char>(encoded[3]) & 0x80) != 0) {
    return "";
  }
  std::string padded = der;
  padded[der.find(encoded) + 2] = '\0';
  return padded;
}

// A block whose structure passes the pool's check but that OpenSSL does not
// decode is counted in the pool and never trusted.
TEST_P(RootPoolTrustTest, ARootThatDoesNotDecodeIsNeverTrusted) {
  const std::string bundle = testing::ShippedBundle();
  std::string block;
  std::string bad;
  for (std::size_t n = 0; n < 148 && bad.empty(); ++n) {
    block = Block(bundle, n);
    bad = WithPaddedSerial(DerOf(block));
  }
  ASSERT_FALSE(bad.empty()) << "no shipped root has a serial to pad";
  ASSERT_FALSE(CertificateOf(bad)) << "the padded serial must make OpenSSL refuse the block";
  const X509Handle root = CertificateOf(DerOf(block));
  ASSERT_TRUE(root);

  std::string text = bundle;
  text.replace(text.find(block), block.size(), PemOf(bad));
  ERR_clear_error();
  const RootPool pool = Build(text);
  EXPECT_EQ(pool.size(), 148u);
  EXPECT_TRUE(CertsNamed(TrustStore(pool), X509_get_subject_name(root.get())).empty());
  EXPECT_EQ(ERR_peek_error(), 0u) << "the skipped root left an error for the handshake";
  EXPECT_EQ(DecodeAllRoots(pool, text), 147u);
}

// The DER of a self-signed CA certificate, made here, whose subject is the
// one attribute CN = `common_name` (ASCII) stored as a BMPString.
std::string SelfSignedWithBmpSubject(std::string_view common_name) {
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(
      EVP_PKEY_CTX_new_id(EVP_PKEY_EC, nullptr), EVP_PKEY_CTX_free);
  EVP_PKEY* raw_key = nullptr;
  if (!context || EVP_PKEY_keygen_init(context.get()) != 1 ||
      EVP_PKEY_CTX_set_ec_paramgen_curve_nid(context.get(), NID_X9_62_prime256v1) != 1 ||
      EVP_PKEY_keygen(context.get(), &raw_key) != 1) {
    return "";
  }
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(raw_key, EVP_PKEY_free);
  NameHandle name(X509_NAME_new(), X509_NAME_free);
  std::string utf16;
  for (const char c : common_name) utf16 += std::string(1, '\0') + c;
  X509_NAME_add_entry_by_txt(name.get(), "CN", V_ASN1_BMPSTRING,
                             reinterpret_cast<const unsigned char*>(utf16.data()),
                             static_cast<int>(utf16.size()), -1, 0);
  X509Handle certificate(X509_new(), X509_free);
  X509_set_version(certificate.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), 1);
  X509_gmtime_adj(X509_getm_notBefore(certificate.get()), 0);
  X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 3600L * 24 * 365);
  X509_set_subject_name(certificate.get(), name.get());
  X509_set_issuer_name(certificate.get(), name.get());
  X509_set_pubkey(certificate.get(), key.get());
  if (X509_sign(certificate.get(), key.get(), EVP_sha256()) == 0) return "";
  unsigned char* der = nullptr;
  const int size = i2d_X509(certificate.get(), &der);
  if (size <= 0) return "";
  std::string bytes(reinterpret_cast<const char*>(der), static_cast<std::size_t>(size));
  OPENSSL_free(der);
  return bytes;
}

// A root whose subject has no NameKey (a BMPString) is still found, asked
// for in any spelling the store finds equal: a missing key never rules a
// root out.
TEST_P(RootPoolTrustTest, FindsARootWhoseNameHasNoKey) {
  const std::string der = SelfSignedWithBmpSubject("Tessaline BMP Root");
  ASSERT_FALSE(der.empty()) << "OpenSSL made no certificate";
  const X509Handle root = CertificateOf(der);
  ASSERT_TRUE(root);
  const X509_NAME* subject = X509_get_subject_name(root.get());
  const std::optional<std::string_view> subject_der = CertificateSubject(der);
  ASSERT_TRUE(subject_der);
  ASSERT_EQ(NameKey(*subject_der), std::nullopt) << "the subject must have no key";

  NameHandle as_utf8(X509_NAME_new(), X509_NAME_free);
  X509_NAME_add_entry_by_txt(as_utf8.get(), "CN", V_ASN1_UTF8STRING,
                             reinterpret_cast<const unsigned char*>("Tessaline BMP Root"), -1, -1,
                             0);
  ASSERT_EQ(X509_NAME_cmp(as_utf8.get(), subject), 0) << "the store finds the two names equal";
  const RootPool pool = Build(PemOf(der) + Block(testing::ShippedBundle(), 0));
  ASSERT_EQ(pool.size(), 2u);
  const std::set<std::string> only_it = {der};
  EXPECT_TRUE(CertsNamed(TrustStore(pool), as_utf8.get()) == only_it) << "asked as UTF8String";
  EXPECT_TRUE(CertsNamed(TrustStore(pool), subject) == only_it) << "asked as BMPString";
}

// Roots of one subject name are all found, whichever is asked for first.
TEST_P(RootPoolTrustTest, FindsEveryRootOfOneName) {
  const std::string der = DerOf(Block(testing::ShippedBundle(), 0));
  const X509Handle root = CertificateOf(der);
  ASSERT_TRUE(root);
  unsigned char* serial = nullptr;
  const int size = i2d_ASN1_INTEGER(X509_get0_serialNumber(root.get()), &serial);
  const std::string encoded(reinterpret_cast<const char*>(serial), static_cast<std::size_t>(size));
  OPENSSL_free(serial);
  std::string twin = der;  // the same but for the serial's last byte
  twin[der.find(encoded) + encoded.size() - 1] ^= 0x01;
  ASSERT_TRUE(CertificateOf(twin));

  const RootPool pool = Build(PemOf(der) + PemOf(twin));
  ASSERT_EQ(pool.size(), 2u);
  EXPECT_EQ(CertsNamed(TrustStore(pool), X509_get_subject_name(root.get())),
            (std::set<std::string>{der, twin}));
}

// --- How the store is filled -----------------------------------------------
//
// These pin a choice of implementation, not what the pool trusts (the tests
// above): a redesign of the fill may rewrite them.

TEST(RootPoolImplementationChoiceTest, UpFrontFillHoldsEveryRootBeforeALookup) {
  const RootPool pool = BuildRootPool(testing::ShippedBundle(), RootFill::kUpFront);
  EXPECT_EQ(CertsInStore(TrustStore(pool)), 148u);
}

TEST(RootPoolLazyLookupImplementationChoiceTest, DecodesOnlyTheRootsAskedFor) {
  if (BuiltRootFill() != RootFill::kOnDemand) GTEST_SKIP() << kNoOnDemandFill;
  const std::string bundle = testing::ShippedBundle();
  const RootPool pool = BuildRootPool(bundle, RootFill::kOnDemand);
  X509_STORE* store = TrustStore(pool);
  EXPECT_EQ(CertsInStore(store), 0u) << "nothing is decoded before a lookup";
  const X509Handle root = CertificateOf(DerOf(Block(bundle, 0)));
  ASSERT_TRUE(root);
  EXPECT_EQ(CertsNamed(store, X509_get_subject_name(root.get())).size(), 1u);
  EXPECT_EQ(CertsInStore(store), 1u) << "a lookup decodes the roots of its name alone";
}

}  // namespace
}  // namespace tessaline::quote
