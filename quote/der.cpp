#include "quote/der.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "util/ascii.h"

namespace tessaline::quote {
namespace {

// --- Structure of a DER certificate ------------------------------------------
//
// Decoding a certificate with d2i_X509 also decodes its public key, which in
// OpenSSL 3 sets up a decoder context per key: most of the cost of a start
// when done for every root. Reading the structure here lets the root pool
// check every root at start-up and leave the full decode until a handshake
// asks for a root by its subject name.

constexpr unsigned char kTagBoolean = 0x01;
constexpr unsigned char kTagInteger = 0x02;
constexpr unsigned char kTagBitString = 0x03;
constexpr unsigned char kTagOctetString = 0x04;
constexpr unsigned char kTagOid = 0x06;
constexpr unsigned char kTagUtcTime = 0x17;
constexpr unsigned char kTagGeneralizedTime = 0x18;
constexpr unsigned char kTagSequence = 0x30;
constexpr unsigned char kTagSet = 0x31;
constexpr unsigned char kTagVersion = 0xA0;          // [0] EXPLICIT
constexpr unsigned char kTagIssuerUniqueId = 0x81;   // [1] IMPLICIT
constexpr unsigned char kTagSubjectUniqueId = 0x82;  // [2] IMPLICIT
constexpr unsigned char kTagExtensions = 0xA3;       // [3] EXPLICIT
constexpr unsigned char kConstructedBit = 0x20;
constexpr unsigned char kHighTagNumber = 0x1F;
constexpr unsigned char kLongLengthBit = 0x80;
// Lengths of up to four bytes: no certificate comes near 4 GiB.
constexpr std::size_t kMaxLengthBytes = 4;

unsigned char Byte(std::string_view bytes, std::size_t i) {
  return static_cast<unsigned char>(bytes[i]);
}

}  // namespace

bool TakeDerElement(std::string_view& input, DerElement& element) {
  if (input.size() < 2) return false;
  const unsigned char tag = Byte(input, 0);
  if ((tag & kHighTagNumber) == kHighTagNumber) return false;
  std::size_t header = 2;
  std::size_t length = Byte(input, 1);
  if ((length & kLongLengthBit) != 0) {
    const std::size_t count = length & ~std::size_t{kLongLengthBit};
    if (count == 0 || count > kMaxLengthBytes || input.size() < 2 + count) return false;
    if (Byte(input, 2) == 0) return false;  // leading zero: not the shortest form
    length = 0;
    for (std::size_t i = 0; i < count; ++i) length = (length << 8) | Byte(input, 2 + i);
    if (length < kLongLengthBit) return false;  // fits the short form
    header += count;
  }
  if (input.size() - header < length) return false;
  element.tag = tag;
  element.contents = input.substr(header, length);
  element.whole = input.substr(0, header + length);
  input.remove_prefix(header + length);
  return true;
}

namespace {

bool TakeTagged(std::string_view& input, unsigned char tag, DerElement& element) {
  return TakeDerElement(input, element) && element.tag == tag;
}

// Takes an element with `tag` when the input starts with one; true also when
// it does not (the element is optional), false only for a malformed one.
bool TakeOptional(std::string_view& input, unsigned char tag, bool& present, DerElement& element) {
  present = !input.empty() && Byte(input, 0) == tag;
  return !present || TakeDerElement(input, element);
}

bool IsPrimitiveNonEmpty(const DerElement& element) {
  return (element.tag & kConstructedBit) == 0 && !element.contents.empty();
}

// AlgorithmIdentifier ::= SEQUENCE { algorithm OBJECT IDENTIFIER, parameters ANY OPTIONAL }
bool IsAlgorithmIdentifier(const DerElement& element) {
  if (element.tag != kTagSequence) return false;
  std::string_view rest = element.contents;
  DerElement part;
  if (!TakeTagged(rest, kTagOid, part) || part.contents.empty()) return false;
  return rest.empty() || (TakeDerElement(rest, part) && rest.empty());
}

// Name ::= SEQUENCE OF SET OF SEQUENCE { type OBJECT IDENTIFIER, value ANY }
bool IsName(const DerElement& element) {
  if (element.tag != kTagSequence) return false;
  std::string_view rdns = element.contents;
  while (!rdns.empty()) {
    DerElement rdn;
    if (!TakeTagged(rdns, kTagSet, rdn) || rdn.contents.empty()) return false;
    std::string_view attributes = rdn.contents;
    while (!attributes.empty()) {
      DerElement attribute;
      DerElement part;
      if (!TakeTagged(attributes, kTagSequence, attribute)) return false;
      std::string_view inner = attribute.contents;
      if (!TakeTagged(inner, kTagOid, part) || part.contents.empty()) return false;
      if (!TakeDerElement(inner, part) || !inner.empty()) return false;
    }
  }
  return true;
}

// Validity ::= SEQUENCE { notBefore Time, notAfter Time }
bool IsValidity(const DerElement& element) {
  if (element.tag != kTagSequence) return false;
  std::string_view rest = element.contents;
  for (int i = 0; i < 2; ++i) {
    DerElement time;
    if (!TakeDerElement(rest, time) || !IsPrimitiveNonEmpty(time)) return false;
    if (time.tag != kTagUtcTime && time.tag != kTagGeneralizedTime) return false;
  }
  return rest.empty();
}

// BIT STRING: the count of unused bits (0 to 7) comes first.
bool IsBitString(const DerElement& element) {
  return element.tag == kTagBitString && !element.contents.empty() && Byte(element.contents, 0) < 8;
}

// SubjectPublicKeyInfo ::= SEQUENCE { algorithm AlgorithmIdentifier, subjectPublicKey BIT STRING }
bool IsPublicKeyInfo(const DerElement& element) {
  if (element.tag != kTagSequence) return false;
  std::string_view rest = element.contents;
  DerElement algorithm;
  DerElement key;
  return TakeDerElement(rest, algorithm) && IsAlgorithmIdentifier(algorithm) &&
         TakeDerElement(rest, key) && IsBitString(key) && rest.empty();
}

// [3] EXPLICIT SEQUENCE OF Extension, where
// Extension ::= SEQUENCE { extnID OBJECT IDENTIFIER, critical BOOLEAN DEFAULT FALSE, extnValue
// OCTET STRING }
bool IsExtensions(const DerElement& element) {
  std::string_view outer = element.contents;
  DerElement list;
  if (!TakeTagged(outer, kTagSequence, list) || !outer.empty()) return false;
  std::string_view extensions = list.contents;
  while (!extensions.empty()) {
    DerElement extension;
    DerElement part;
    bool critical = false;
    if (!TakeTagged(extensions, kTagSequence, extension)) return false;
    std::string_view inner = extension.contents;
    if (!TakeTagged(inner, kTagOid, part) || part.contents.empty()) return false;
    if (!TakeOptional(inner, kTagBoolean, critical, part)) return false;
    if (critical && part.contents.size() != 1) return false;
    if (!TakeTagged(inner, kTagOctetString, part) || !inner.empty()) return false;
  }
  return true;
}

// The optional trailing fields of TBSCertificate, in their order: the two
// unique identifiers (BIT STRINGs, primitive or constructed) and the extensions.
bool AreTrailingFields(std::string_view rest) {
  for (const unsigned char tag : {kTagIssuerUniqueId, kTagSubjectUniqueId}) {
    if (rest.empty() || (Byte(rest, 0) & ~kConstructedBit) != tag) continue;
    DerElement id;
    if (!TakeDerElement(rest, id)) return false;
  }
  bool present = false;
  DerElement extensions;
  if (!TakeOptional(rest, kTagExtensions, present, extensions)) return false;
  if (present && !IsExtensions(extensions)) return false;
  return rest.empty();
}

// TBSCertificate ::= SEQUENCE { version [0] EXPLICIT INTEGER DEFAULT v1,
//   serialNumber INTEGER, signature AlgorithmIdentifier, issuer Name,
//   validity Validity, subject Name, subjectPublicKeyInfo, ...trailing fields }
// Returns the subject Name, whole (tag and length included).
std::optional<std::string_view> TbsSubject(const DerElement& tbs) {
  if (tbs.tag != kTagSequence) return std::nullopt;
  std::string_view rest = tbs.contents;
  DerElement field;
  bool has_version = false;
  if (!TakeOptional(rest, kTagVersion, has_version, field)) return std::nullopt;
  if (has_version) {
    std::string_view inner = field.contents;
    DerElement version;
    if (!TakeTagged(inner, kTagInteger, version) || version.contents.empty() || !inner.empty()) {
      return std::nullopt;
    }
  }
  if (!TakeTagged(rest, kTagInteger, field) || field.contents.empty()) return std::nullopt;
  if (!TakeDerElement(rest, field) || !IsAlgorithmIdentifier(field)) return std::nullopt;
  if (!TakeDerElement(rest, field) || !IsName(field)) return std::nullopt;  // issuer
  if (!TakeDerElement(rest, field) || !IsValidity(field)) return std::nullopt;
  DerElement subject;
  if (!TakeDerElement(rest, subject) || !IsName(subject)) return std::nullopt;
  if (!TakeDerElement(rest, field) || !IsPublicKeyInfo(field)) return std::nullopt;
  if (!AreTrailingFields(rest)) return std::nullopt;
  return subject.whole;
}

}  // namespace

// Certificate ::= SEQUENCE { tbsCertificate, signatureAlgorithm AlgorithmIdentifier,
//   signatureValue BIT STRING }, filling `der` exactly.
std::optional<std::string_view> CertificateSubject(std::string_view der) {
  DerElement certificate;
  if (!TakeTagged(der, kTagSequence, certificate) || !der.empty()) return std::nullopt;
  std::string_view rest = certificate.contents;
  DerElement tbs;
  DerElement algorithm;
  DerElement signature;
  if (!TakeDerElement(rest, tbs) || !TakeDerElement(rest, algorithm) ||
      !TakeDerElement(rest, signature) || !rest.empty()) {
    return std::nullopt;
  }
  if (!IsAlgorithmIdentifier(algorithm) || !IsBitString(signature)) return std::nullopt;
  return TbsSubject(tbs);
}

// --- A quick test of names --------------------------------------------------
//
// The store compares names as X509_NAME_cmp does: by a canonical form in which
// text values are turned into UTF-8, stripped of leading and trailing blanks,
// inner runs of blanks collapsed to one, ASCII letters lowered, and the
// attributes of one RDN sorted. Decoding a Name to get that form costs tens of
// microseconds, so a lookup first compares a key that equal canonical forms
// always share: per RDN, its attributes sorted, each attribute its type and its
// text without any blanks and with ASCII letters lowered. Only names whose keys
// are equal, or that have no key, are decoded and compared by X509_NAME_cmp.

namespace {

constexpr unsigned char kTagUtf8String = 0x0C;
constexpr unsigned char kTagPrintableString = 0x13;
constexpr unsigned char kTagIa5String = 0x16;
constexpr char kRdnSeparator = '\x01';

// The blanks of the canonical form: space, tab, line feed, vertical tab, form
// feed, carriage return.
bool IsCanonicalBlank(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

void AppendSized(std::string& key, std::string_view part) {
  const std::size_t size = part.size();
  for (int shift = 24; shift >= 0; shift -= 8)
    key.push_back(static_cast<char>((size >> shift) & 0xFFu));
  key.append(part);
}

// The text of an attribute value for the key; none for a kind of value whose
// canonical form is not simply its bytes (BMPString, T61String, non-ASCII
// bytes in an ASCII type, values that are no text at all).
std::optional<std::string> ValueKey(const DerElement& value) {
  const bool ascii_type = value.tag == kTagPrintableString || value.tag == kTagIa5String;
  if (value.tag != kTagUtf8String && !ascii_type) return std::nullopt;
  std::string text;
  for (const char c : value.contents) {
    const auto byte = static_cast<unsigned char>(c);
    if (ascii_type && byte >= 0x80) return std::nullopt;
    if (IsCanonicalBlank(byte)) continue;
    text.push_back(util::AsciiLower(c));
  }
  return text;
}

}  // namespace

std::optional<std::string> NameKey(std::string_view der) {
  DerElement name;
  if (!TakeTagged(der, kTagSequence, name) || !der.empty()) return std::nullopt;
  std::string key;
  std::string_view rdns = name.contents;
  while (!rdns.empty()) {
    DerElement rdn;
    // An empty RDN leaves no trace in the canonical form: no key.
    if (!TakeTagged(rdns, kTagSet, rdn) || rdn.contents.empty()) return std::nullopt;
    std::vector<std::string> attributes;
    std::string_view rest = rdn.contents;
    while (!rest.empty()) {
      DerElement attribute;
      DerElement type;
      DerElement value;
      if (!TakeTagged(rest, kTagSequence, attribute)) return std::nullopt;
      std::string_view inner = attribute.contents;
      if (!TakeTagged(inner, kTagOid, type) || !TakeDerElement(inner, value) || !inner.empty()) {
        return std::nullopt;
      }
      std::optional<std::string> text = ValueKey(value);
      if (!text) return std::nullopt;
      std::string entry;
      AppendSized(entry, type.contents);
      AppendSized(entry, *text);
      attributes.push_back(std::move(entry));
    }
    std::sort(attributes.begin(), attributes.end());
    for (const std::string& attribute : attributes) key += attribute;
    key.push_back(kRdnSeparator);
  }
  return key;
}

}  // namespace tessaline::quote
