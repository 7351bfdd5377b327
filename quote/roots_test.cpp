#include "quote/roots.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <cctype>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "quote/roots_impl.h"

namespace tessaline::quote {
namespace {

constexpr std::string_view kBeginLine = "-----BEGIN CERTIFICATE-----\n";
constexpr std::string_view kEndLine = "-----END CERTIFICATE-----\n";

std::string ShippedBundle() {
  std::ifstream in(TESSALINE_ROOT_BUNDLE_PATH, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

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
  const std::string bundle = ShippedBundle();
  ASSERT_EQ(bundle.size(), 230814u);
  bool added_any = false;
  EXPECT_EQ(BuildRootPool(bundle, &added_any).size(), 148u);
  EXPECT_TRUE(added_any);
}

TEST(BuildRootPoolTest, EveryShippedRootDecodesFully) {
  const RootPool pool = BuildRootPool(ShippedBundle());
  EXPECT_EQ(DecodeAllRoots(pool), 148u);
  EXPECT_EQ(DecodeAllRoots(pool), 148u) << "a second call decodes nothing again";
}

// The store starts empty and fills by subject as a verification asks; each
// lookup must give exactly what a store filled with every root up front gives.
TEST(RootPoolLookupTest, FindsWhatAStoreFilledUpFrontFinds) {
  const std::string bundle = ShippedBundle();
  std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> eager(X509_STORE_new(), X509_STORE_free);
  std::unique_ptr<BIO, decltype(&BIO_free)> in(
      BIO_new_mem_buf(bundle.data(), static_cast<int>(bundle.size())), BIO_free);
  while (X509* certificate = PEM_read_bio_X509(in.get(), nullptr, nullptr, nullptr)) {
    X509_STORE_add_cert(eager.get(), certificate);
    X509_free(certificate);
  }
  ASSERT_EQ(CertsInStore(eager.get()), 148u);

  const RootPool pool = BuildRootPool(bundle);
  X509_STORE* lazy = TrustStore(pool);
  EXPECT_EQ(CertsInStore(lazy), 0u) << "nothing is decoded before a lookup";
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
NameHandle RebuiltName(const X509_NAME* subject, std::string (*edit)(std::string), int type) {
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

std::string Unchanged(std::string text) { return text; }
std::string Shouted(std::string text) {  // upper case, blanks doubled, blanks around
  std::string out = " \t";
  for (const char c : text)
    out += c == ' ' ? std::string("  ") : std::string(1, static_cast<char>(std::toupper(c)));
  return out + "\n ";
}
std::string Misspelt(std::string text) { return text + "x"; }

// Names match as the store compares them (X509_NAME_cmp): case, blanks and
// the string type of text values aside, not byte for byte.
TEST(RootPoolLookupTest, MatchesNamesAsTheStoreDoes) {
  const std::string block =
      Block(ShippedBundle(), 0);  // CN=Entrust Root Certification Authority, ...
  std::unique_ptr<BIO, decltype(&BIO_free)> in(
      BIO_new_mem_buf(block.data(), static_cast<int>(block.size())), BIO_free);
  std::unique_ptr<X509, decltype(&X509_free)> root(
      PEM_read_bio_X509(in.get(), nullptr, nullptr, nullptr), X509_free);
  ASSERT_TRUE(root);
  const X509_NAME* subject = X509_get_subject_name(root.get());
  struct Case {
    const char* name;
    std::string (*edit)(std::string);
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
    const RootPool pool = BuildRootPool(block);  // fresh: nothing decoded yet
    const NameHandle asked = RebuiltName(subject, c.edit, c.type);
    const bool same = X509_NAME_cmp(asked.get(), subject) == 0;
    EXPECT_EQ(same, c.edit != Misspelt) << c.name << " (the store's own comparison)";
    EXPECT_EQ(CertsNamed(TrustStore(pool), asked.get()).size(), same ? 1u : 0u) << c.name;
  }
}

TEST(BuildRootPoolTest, NothingUsableAddsNothing) {
  bool added_any = true;
  EXPECT_EQ(BuildRootPool("", &added_any).size(), 0u);
  EXPECT_FALSE(added_any);
  EXPECT_EQ(BuildRootPool("no pem here\n", &added_any).size(), 0u);
  EXPECT_FALSE(added_any);
  // A BEGIN marker with nothing but blanks after it once read past the start
  // of its label (found by fuzz_root_pool).
  for (const char* text : {"-----BEGIN ", "-----BEGIN \n", "-----BEGIN \t \r\n"}) {
    EXPECT_EQ(BuildRootPool(text, &added_any).size(), 0u) << text;
    EXPECT_FALSE(added_any) << text;
  }
}

TEST(BuildRootPoolTest, DamagedBlocksAreSkippedAndTheRestKept) {
  const std::string bundle = ShippedBundle();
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
  const std::string bundle = ShippedBundle();
  const std::string first = Block(bundle, 0);
  EXPECT_EQ(PoolSize(first + first + "\n" + first), 1u);
  EXPECT_EQ(PoolSize(bundle + bundle), 148u);
  EXPECT_EQ(PoolSize(first + Block(bundle, 147)), 2u);
}

TEST(BuildRootPoolTest, CrlfLineEndsAreAccepted) {
  const std::string first = Block(ShippedBundle(), 0);
  std::string crlf;
  for (char c : first) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(PoolSize(crlf), 1u);
}

}  // namespace
}  // namespace tessaline::quote
