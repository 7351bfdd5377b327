/*
 * Builds DER by hand and holds TakeDerElement, CertificateSubject and NameKey to tables of inputs,
 * both accepted and refused. Tlv puts a tag and a computed length in front of some contents, and
 * Seq, Set and Attribute nest such elements into names and certificates. For certificates, a case
 * alters the parts of one that is accepted and Der joins them again, so the lengths around the
 * altered part still fit. For names, OpenSSL decodes and compares the same bytes first, and the
 * keys are then held to its verdict.
 */
#include "quote/der.h"

#include <gtest/gtest.h>
#include <openssl/x509.h>

#include <initializer_list>
#include <memory>
#include <string>

namespace tessaline::quote {
namespace {

// A DER element of `tag` around `contents`, its length in the shortest form.
std::string Tlv(unsigned char tag, std::string_view contents) {
  std::string out(1, static_cast<char>(tag));
  const std::size_t size = contents.size();
  // Below 128 the length is a single byte with its top bit clear. From 128 on, the top bit of the
  // first byte says that length bytes follow.
  if (size < 0x80) {
    out.push_back(static_cast<char>(size));
  } else {
    std::string length;
    // Takes the low byte first and inserts it at the front, so the bytes end up with the highest
    // first and no leading zero. A size of 256 puts in 0x00, then 0x01 before it, giving 01 00.
    for (std::size_t rest = size; rest > 0; rest >>= 8) {
      length.insert(length.begin(), static_cast<char>(rest & 0xFFu));
    }
    // The low seven bits count the length bytes: two of them make 0x82, so a size of 256 is
    // written 82 01 00.
    out.push_back(static_cast<char>(0x80 | length.size()));
    out += length;
  }
  return out.append(contents);
}

// Parts are std::string so that they can hold zero bytes. A literal with a zero byte in it needs
// its size spelled out, as in std::string("\x05\x00", 2), or it would be cut short at the zero.
std::string Concat(std::initializer_list<std::string> parts) {
  std::string out;
  for (const std::string& part : parts) out += part;
  return out;
}

// 0x30 is the tag of a SEQUENCE, with the constructed bit set. Seq({}) gives the two bytes 30 00,
// which is also the encoding of an empty Name.
std::string Seq(std::initializer_list<std::string> parts) { return Tlv(0x30, Concat(parts)); }
// Members stay in the order given and are not sorted. The NameKey case with one RDN's attributes
// in either order depends on this.
std::string Set(std::initializer_list<std::string> parts) { return Tlv(0x31, Concat(parts)); }

// Object identifiers, as their contents bytes.
const std::string kCommonName("\x55\x04\x03", 3);    // 2.5.4.3
// The first byte packs the first two numbers as 2 * 40 + 5 = 85, or 0x55. The others are below 128
// and take one byte each.
const std::string kOrganization("\x55\x04\x0A", 3);  // 2.5.4.10
const std::string kSha256WithRsa("\x2A\x86\x48\x86\xF7\x0D\x01\x01\x0B", 9);
const std::string kBasicConstraints("\x55\x1D\x13", 3);

// The type is the identifier's contents alone; its tag is added here. The text is not checked
// against the string tag, which lets a case put a non-ASCII byte in a PrintableString.
std::string Attribute(const std::string& type, unsigned char string_tag, std::string_view text) {
  return Seq({Tlv(0x06, type), Tlv(string_tag, text)});
}

// The universal tags of the ASN.1 string types. NameKey reads the first three.
constexpr unsigned char kUtf8 = 0x0C;
constexpr unsigned char kPrintable = 0x13;
constexpr unsigned char kIa5 = 0x16;
// T61String and BMPString appear only in the cases where NameKey must return none.
constexpr unsigned char kT61 = 0x14;
constexpr unsigned char kBmp = 0x1E;

TEST(TakeDerElementTest, Cases) {
  struct Case {
    std::string name;
    std::string input;
    bool ok;
    std::size_t contents_size;  // when ok
  };
  // 128 is the smallest size that needs the long form, as 81 80. The same bytes also serve one
  // short of their stated length, and behind a length with a leading zero byte.
  const std::string x128(128, 'x');
  const Case cases[] = {
      {"empty contents", std::string("\x05\x00", 2), true, 0},
      {"short form",
       "\x04\x03"
       "abc",
       true, 3},
      {"short form, more after",
       "\x04\x03"
       "abcdef",
       true, 3},
      {"long form", "\x04\x81\x80" + x128, true, 128},
      {"two length bytes", std::string("\x04\x82\x01\x00", 4) + std::string(256, 'y'), true, 256},
      {"nothing", "", false, 0},
      {"tag alone", "\x04", false, 0},
      {"past the end",
       "\x04\x04"
       "abc",
       false, 0},
      {"long form past the end", "\x04\x81\x80" + x128.substr(1), false, 0},
      {"length bytes past the end", "\x04\x82\x01", false, 0},
      {"high tag number", std::string("\x1F\x01\x00", 3), false, 0},
      {"indefinite length", std::string("\x30\x80\x00\x00", 4), false, 0},
      {"long form for a short length", "\x04\x81\x7F" + std::string(127, 'z'), false, 0},
      {"leading zero length byte", std::string("\x04\x82\x00\x80", 4) + x128, false, 0},
      {"five length bytes", std::string("\x04\x85\x00\x00\x00\x00\x01", 7) + "a", false, 0},
  };
  for (const Case& c : cases) {
    // Views the string kept in the table, so the pointers checked below can be compared with
    // c.input.data().
    std::string_view input = c.input;
    DerElement element;
    // Stops the test on a wrong verdict, since the checks below read an element that is filled in
    // only on success.
    ASSERT_EQ(TakeDerElement(input, element), c.ok) << c.name;
    if (!c.ok) {
      EXPECT_EQ(input, c.input) << c.name << ": the input is left as it was";
      continue;
    }
    EXPECT_EQ(element.tag, static_cast<unsigned char>(c.input[0])) << c.name;
    EXPECT_EQ(element.contents.size(), c.contents_size) << c.name;
    // Compares addresses, not text: the element has to be a view of the input from its first byte,
    // not a copy.
    EXPECT_EQ(element.whole.data(), c.input.data()) << c.name;
    // The contents must end where the whole element does. With their size checked above, this also
    // fixes where they start, just past the tag and length.
    EXPECT_EQ(element.contents.data() + element.contents.size(),
              element.whole.data() + element.whole.size())
        << c.name;
    // What remains is the input after the element: 04 03 "abcdef" leaves "def", and an input used
    // up exactly leaves nothing.
    EXPECT_EQ(input, std::string_view(c.input).substr(element.whole.size())) << c.name;
  }
}

// The parts of a certificate, each as its whole DER element; the
// certificate is their concatenation in order.
struct CertificateParts {
  // The version sits inside an explicit [0] tag, and X.509 counts from zero, so the INTEGER 2
  // means v3.
  std::string version = Tlv(0xA0, Tlv(0x02, "\x02"));
  std::string serial = Tlv(0x02, "\x01\x23");
  std::string algorithm = Seq({Tlv(0x06, kSha256WithRsa), std::string("\x05\x00", 2)});
  std::string issuer = Seq({Set({Attribute(kCommonName, kUtf8, "Example Root")})});
  // One UTCTime and one GeneralizedTime, so that the accepted certificate covers both time types.
  std::string validity = Seq({Tlv(0x17, "250101000000Z"), Tlv(0x18, "20500101000000Z")});
  // Has an organization that the issuer lacks, so returning the issuer by mistake would fail the
  // comparison with this field.
  std::string subject = Seq({Set({Attribute(kOrganization, kPrintable, "Example")}),
                             Set({Attribute(kCommonName, kUtf8, "Example Root")})});
  // The first byte of the BIT STRING counts unused bits, and the two after it are just an empty
  // SEQUENCE. That is no usable key, and the algorithm is a signature's, yet the certificate is
  // accepted because only the structure is judged.
  std::string key =
      Seq({Seq({Tlv(0x06, kSha256WithRsa)}), Tlv(0x03, std::string("\x00\x30\x00", 3))});
  // The [3] field holds a SEQUENCE of extensions: an identifier, the critical flag, and an OCTET
  // STRING whose bytes are themselves DER.
  std::string trailing = Tlv(0xA3, Seq({Seq({Tlv(0x06, kBasicConstraints), Tlv(0x01, "\xFF"),
                                             Tlv(0x04, Seq({Tlv(0x01, "\xFF")}))})}));
  std::string signature_algorithm = Seq({Tlv(0x06, kSha256WithRsa)});
  std::string signature = Tlv(0x03, std::string("\x00\xAB\xCD", 3));
  std::string after;  // bytes after the certificate

  // Works out the enclosing lengths afresh from the parts as they stand. A cleared part adds no
  // bytes, which is how a case leaves a field out.
  std::string Der() const {
    const std::string tbs =
        Seq({version, serial, algorithm, issuer, validity, subject, key, trailing});
    // The extra bytes go outside the outer SEQUENCE, whose length does not count them.
    return Seq({tbs, signature_algorithm, signature}) + after;
  }
};

TEST(CertificateSubjectTest, FindsTheSubjectOfAWellFormedCertificate) {
  struct Case {
    std::string name;
    // A plain function pointer is enough because the lambdas capture nothing; they change only the
    // parts passed to them.
    void (*change)(CertificateParts&);
  };
  const Case cases[] = {
      {"v3 with extensions", [](CertificateParts&) {}},
      {"v1: no version, no extensions",
       [](CertificateParts& p) {
         // Both fields are optional, so without them the serial number comes first and the key
         // last.
         p.version.clear();
         p.trailing.clear();
       }},
      {"unique identifiers, primitive and constructed",
       [](CertificateParts& p) {
         // Tag 0x81 is [1] in primitive form and 0xA2 is [2] in constructed form. They go before
         // the extensions because the optional fields must come in the order of their tag numbers.
         p.trailing = Tlv(0x81, std::string("\x00\x01", 2)) +
                      Tlv(0xA2, Tlv(0x03, std::string("\x00\x02", 2))) + p.trailing;
       }},
      {"extension without the critical flag",
       [](CertificateParts& p) {
         // The flag is optional and false by default, so the value may follow the identifier
         // directly.
         p.trailing = Tlv(0xA3, Seq({Seq({Tlv(0x06, kBasicConstraints), Tlv(0x04, Seq({}))})}));
       }},
      {"empty subject", [](CertificateParts& p) { p.subject = Seq({}); }},
      {"key algorithm with parameters",
       [](CertificateParts& p) {
         p.key = Seq({Seq({Tlv(0x06, kSha256WithRsa), std::string("\x05\x00", 2)}),
                      Tlv(0x03, std::string("\x00\x30\x00", 3))});
       }},
  };
  for (const Case& c : cases) {
    CertificateParts parts;
    c.change(parts);
    // Kept in a local because the returned subject is a view into it; a temporary would be gone
    // before the checks below.
    const std::string der = parts.Der();
    const std::optional<std::string_view> subject = CertificateSubject(der);
    ASSERT_TRUE(subject) << c.name;
    EXPECT_EQ(*subject, parts.subject) << c.name;
    EXPECT_GE(subject->data(), der.data()) << c.name << ": a view into the input";
    EXPECT_LE(subject->data() + subject->size(), der.data() + der.size()) << c.name;
  }
}

// The cases start from the certificate accepted above and break it in one place, so a refusal can
// be put down to that place.
TEST(CertificateSubjectTest, RefusesABrokenStructure) {
  struct Case {
    std::string name;
    void (*change)(CertificateParts&);
  };
  const Case cases[] = {
      {"a byte after the certificate", [](CertificateParts& p) { p.after = std::string(1, '\0'); }},
      {"a field after the extensions",
       [](CertificateParts& p) { p.trailing += Tlv(0x02, "\x01"); }},
      {"extensions before a unique identifier",
       [](CertificateParts& p) { p.trailing += Tlv(0x81, std::string("\x00\x01", 2)); }},
      {"version of no bytes", [](CertificateParts& p) { p.version = Tlv(0xA0, Tlv(0x02, "")); }},
      {"version not an INTEGER",
       [](CertificateParts& p) { p.version = Tlv(0xA0, Tlv(0x04, "\x02")); }},
      {"serial of no bytes", [](CertificateParts& p) { p.serial = Tlv(0x02, ""); }},
      {"no serial", [](CertificateParts& p) { p.serial.clear(); }},
      {"algorithm without its identifier",
       [](CertificateParts& p) { p.algorithm = Seq({Tlv(0x06, "")}); }},
      {"algorithm with two parameters",
       [](CertificateParts& p) {
         // An algorithm is an identifier and at most one parameter element.
         p.algorithm = Seq({Tlv(0x06, kSha256WithRsa), Tlv(0x05, ""), Tlv(0x05, "")});
       }},
      {"issuer with an empty RDN", [](CertificateParts& p) { p.issuer = Seq({Set({})}); }},
      {"issuer attribute with no value",
       [](CertificateParts& p) { p.issuer = Seq({Set({Seq({Tlv(0x06, kCommonName)})})}); }},
      {"validity of one time",
       [](CertificateParts& p) { p.validity = Seq({Tlv(0x17, "250101000000Z")}); }},
      {"validity of three times",
       [](CertificateParts& p) {
         p.validity = Seq(
             {Tlv(0x17, "250101000000Z"), Tlv(0x17, "250101000000Z"), Tlv(0x17, "250101000000Z")});
       }},
      {"validity of no time type",
       [](CertificateParts& p) {
         p.validity = Seq({Tlv(0x04, "250101000000Z"), Tlv(0x17, "250101000000Z")});
       }},
      {"no subject", [](CertificateParts& p) { p.subject.clear(); }},
      {"subject a SET", [](CertificateParts& p) { p.subject[0] = '\x31'; }},
      {"key bits with 8 unused bits",
       [](CertificateParts& p) {
         // A BIT STRING can leave at most 7 bits of its last byte unused, so a leading 8 is out of
         // range.
         p.key = Seq({Seq({Tlv(0x06, kSha256WithRsa)}), Tlv(0x03, std::string("\x08\x30\x00", 3))});
       }},
      {"critical flag of two bytes",
       [](CertificateParts& p) {
         // A BOOLEAN has exactly one contents byte.
         p.trailing = Tlv(
             0xA3,
             Seq({Seq({Tlv(0x06, kBasicConstraints), Tlv(0x01, "\xFF\xFF"), Tlv(0x04, Seq({}))})}));
       }},
      {"extension value not an OCTET STRING",
       [](CertificateParts& p) {
         p.trailing =
             Tlv(0xA3, Seq({Seq({Tlv(0x06, kBasicConstraints), Tlv(0x03, std::string(1, '\0'))})}));
       }},
      {"signature not a BIT STRING", [](CertificateParts& p) { p.signature = Tlv(0x04, "\xAB"); }},
      {"no signature", [](CertificateParts& p) { p.signature.clear(); }},
  };
  for (const Case& c : cases) {
    CertificateParts parts;
    c.change(parts);
    // The temporary may go at once here, as only the presence of a result is looked at.
    EXPECT_FALSE(CertificateSubject(parts.Der())) << c.name;
  }
}

using NameHandle = std::unique_ptr<X509_NAME, decltype(&X509_NAME_free)>;

// The handle is null when the bytes do not decode, and otherwise owns the name. d2i_X509_NAME
// moves the pointer it is given past what it read, so it gets a local cursor.
NameHandle Decoded(const std::string& der) {
  const unsigned char* cursor = reinterpret_cast<const unsigned char*>(der.data());
  return NameHandle(d2i_X509_NAME(nullptr, &cursor, static_cast<long>(der.size())), X509_NAME_free);
}

// Pairs of names whose keys must agree with OpenSSL's own comparison: equal
// keys for names X509_NAME_cmp finds equal, different ones otherwise.
TEST(NameKeyTest, KeysAgreeWithTheStoresComparison) {
  struct Case {
    std::string name;
    std::string a;
    std::string b;
    bool equal;
  };
  const std::string root = Seq({Set({Attribute(kCommonName, kUtf8, "Example Root")})});
  // CN sorts before O within an RDN: split into two RDNs in that order, the
  // attributes are those of one RDN in order.
  const std::string two_rdns = Seq({Set({Attribute(kCommonName, kUtf8, "Root")}),
                                    Set({Attribute(kOrganization, kUtf8, "Example")})});
  // Equal pairs differ only in ways the comparison ignores: ASCII case, string type, outer blanks
  // and the length of inner runs, so " EXAMPLE \t ROOT\n" counts as "example root". The bytes of a
  // non-ASCII character have to match as they are.
  const Case cases[] = {
      {"same bytes", root, root, true},
      {"other string type, case and blanks", root,
       Seq({Set({Attribute(kCommonName, kPrintable, " EXAMPLE \t ROOT\n")})}), true},
      {"IA5String", root, Seq({Set({Attribute(kCommonName, kIa5, "example root")})}), true},
      {"non-ASCII UTF-8", Seq({Set({Attribute(kCommonName, kUtf8, "R\xC3\xA9seau")})}),
       Seq({Set({Attribute(kCommonName, kUtf8, "r\xC3\xA9SEAU")})}), true},
      {"attributes of one RDN in either order",
       Seq({Set(
           {Attribute(kOrganization, kUtf8, "Example"), Attribute(kCommonName, kUtf8, "Root")})}),
       Seq({Set(
           {Attribute(kCommonName, kUtf8, "Root"), Attribute(kOrganization, kUtf8, "Example")})}),
       true},
      {"empty names", Seq({}), Seq({}), true},
      {"other text", root, Seq({Set({Attribute(kCommonName, kUtf8, "Example Roots")})}), false},
      {"other attribute type", root, Seq({Set({Attribute(kOrganization, kUtf8, "Example Root")})}),
       false},
      {"two RDNs against one of two attributes", two_rdns,
       Seq({Set(
           {Attribute(kOrganization, kUtf8, "Example"), Attribute(kCommonName, kUtf8, "Root")})}),
       false},
      {"RDNs in the other order", two_rdns,
       Seq({Set({Attribute(kOrganization, kUtf8, "Example")}),
            Set({Attribute(kCommonName, kUtf8, "Root")})}),
       false},
      {"text split between attributes differently",
       Seq({Set({Attribute(kCommonName, kUtf8, "ab"), Attribute(kCommonName, kUtf8, "c")})}),
       Seq({Set({Attribute(kCommonName, kUtf8, "a"), Attribute(kCommonName, kUtf8, "bc")})}),
       false},
      {"a name and the empty name", root, Seq({}), false},
  };
  for (const Case& c : cases) {
    const NameHandle a = Decoded(c.a);
    const NameHandle b = Decoded(c.b);
    ASSERT_TRUE(a && b) << c.name;
    // Checks the table's own expectation against OpenSSL first, so that a wrong entry is not
    // blamed on NameKey.
    ASSERT_EQ(X509_NAME_cmp(a.get(), b.get()) == 0, c.equal) << c.name << " (OpenSSL's comparison)";
    const std::optional<std::string> key_a = NameKey(c.a);
    const std::optional<std::string> key_b = NameKey(c.b);
    // Two absent keys would compare equal, so both have to be there before they are compared.
    ASSERT_TRUE(key_a && key_b) << c.name;
    // Asks for more than equal keys for equal names: different names must differ too. A key that
    // merely joined the texts would give "abc" for both "ab", "c" and "a", "bc".
    EXPECT_EQ(*key_a == *key_b, c.equal) << c.name;
  }
}

TEST(NameKeyTest, NoKeyWhereTheBytesDoNotTellTheCanonicalForm) {
  struct Case {
    std::string name;
    std::string der;
  };
  // Some of these are valid names that a full decoding could still compare, while others are
  // broken DER. NameKey gives the same answer, none, to both.
  const Case cases[] = {
      {"BMPString", Seq({Set({Attribute(kCommonName, kBmp, std::string("\0R", 2))})})},
      {"T61String", Seq({Set({Attribute(kCommonName, kT61, "Root")})})},
      {"non-ASCII byte in a PrintableString",
       Seq({Set({Attribute(kCommonName, kPrintable, "R\xE9")})})},
      {"non-ASCII byte in an IA5String", Seq({Set({Attribute(kCommonName, kIa5, "R\xE9")})})},
      {"a value that is no text", Seq({Set({Seq({Tlv(0x06, kCommonName), Tlv(0x02, "\x01")})})})},
      {"empty RDN", Seq({Set({})})},
      {"attribute with a third part",
       Seq({Set({Seq({Tlv(0x06, kCommonName), Tlv(kUtf8, "a"), Tlv(kUtf8, "b")})})})},
      {"a byte after the name",
       Seq({Set({Attribute(kCommonName, kUtf8, "Root")})}) + std::string(1, '\0')},
      {"not a SEQUENCE", Set({Set({Attribute(kCommonName, kUtf8, "Root")})})},
      {"nothing", ""},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(NameKey(c.der)) << c.name;
  }
}

}  // namespace
}  // namespace tessaline::quote
