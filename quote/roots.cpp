#include "quote/roots.h"

#include <openssl/err.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "quote/roots_impl.h"

namespace tessaline::quote {

namespace {

constexpr std::string_view kBegin = "-----BEGIN ";
constexpr std::string_view kEnd = "-----END ";
constexpr std::string_view kDashes = "-----";
constexpr std::string_view kCertificateType = "CERTIFICATE";

// One PEM block: its type, its body, and the ends of its BEGIN line and of
// the whole block.
struct PemBlock {
  std::string_view type;
  std::string_view body;
  std::size_t after_begin_line = 0;
  std::size_t after_block = 0;
};

std::size_t LineEnd(std::string_view text, std::size_t pos) {
  const std::size_t end = text.find('\n', pos);
  return end == std::string_view::npos ? text.size() : end;
}

std::string_view TrimLine(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
    line.remove_suffix(1);
  }
  return line;
}

// Finds the next block at or after `pos`. A "-----BEGIN" line without a
// matching END line is passed over and the search goes on after it.
bool NextBlock(std::string_view text, std::size_t& pos, PemBlock& block) {
  for (;;) {
    const std::size_t begin = text.find(kBegin, pos);
    if (begin == std::string_view::npos) return false;
    const std::size_t line_end = LineEnd(text, begin);
    pos = line_end;  // on any failure, go on after this BEGIN line
    if (begin != 0 && text[begin - 1] != '\n') continue;
    // The BEGIN marker itself ends in a blank, which TrimLine would take
    // from a line that holds nothing after it; trim only what follows.
    std::string_view label =
        TrimLine(text.substr(begin + kBegin.size(), line_end - begin - kBegin.size()));
    if (label.size() < kDashes.size() || label.substr(label.size() - kDashes.size()) != kDashes) {
      continue;
    }
    const std::string_view type = label.substr(0, label.size() - kDashes.size());
    std::string end_line = "\n";
    end_line += kEnd;
    end_line += type;
    end_line += kDashes;
    const std::size_t end = text.find(end_line, line_end);
    if (end == std::string_view::npos) continue;
    block.type = type;
    block.body = text.substr(line_end, end - line_end);
    block.after_begin_line = line_end;
    block.after_block = end + end_line.size();
    return true;
  }
}

// Header lines ("Proc-Type: ...") come first in a block, before a blank
// line; base64 text never holds a colon.
bool HasHeaderLines(std::string_view body) { return body.find(':') != std::string_view::npos; }

constexpr signed char kNotBase64 = -1;
constexpr signed char kSkipped = -2;  // line breaks, blanks and tabs

// The value of each byte as a base64 digit, or kNotBase64 / kSkipped: one
// table load per byte, since every start decodes the whole bundle.
constexpr std::array<signed char, 256> kBase64Values = [] {
  std::array<signed char, 256> values{};
  values.fill(kNotBase64);
  for (int i = 0; i < 26; ++i) {
    values[static_cast<std::size_t>('A' + i)] = static_cast<signed char>(i);
    values[static_cast<std::size_t>('a' + i)] = static_cast<signed char>(26 + i);
  }
  for (int i = 0; i < 10; ++i)
    values[static_cast<std::size_t>('0' + i)] = static_cast<signed char>(52 + i);
  values['+'] = 62;
  values['/'] = 63;
  for (const char c : {'\n', '\r', ' ', '\t'}) values[static_cast<unsigned char>(c)] = kSkipped;
  return values;
}();

// Standard base64 with padding; line breaks, blanks and tabs are ignored.
// Returns false on any other character or a malformed end. Writes through a
// plain pointer into room made up front: the loop runs over every byte of the
// bundle at every start.
bool DecodeBase64(std::string_view text, std::string& out) {
  const std::size_t first = out.size();
  out.resize(first + text.size() / 4 * 3 + 3);
  char* write = out.data() + first;
  std::uint32_t accumulator = 0;
  int bits = 0;
  std::size_t symbols = 0;
  std::size_t padding = 0;
  for (const char c : text) {
    const signed char value = kBase64Values[static_cast<unsigned char>(c)];
    if (value >= 0) {
      if (padding > 0) return false;
      accumulator = (accumulator << 6) | static_cast<std::uint32_t>(value);
      bits += 6;
      ++symbols;
      if (bits >= 8) {
        bits -= 8;
        *write++ = static_cast<char>((accumulator >> bits) & 0xFFu);
      }
    } else if (value == kSkipped) {
      continue;
    } else if (c == '=') {
      ++padding;
      ++symbols;
    } else {
      return false;
    }
  }
  out.resize(static_cast<std::size_t>(write - out.data()));
  return symbols % 4 == 0 && padding <= 2;
}

// --- Structure of a DER certificate ------------------------------------------
//
// Decoding a certificate with d2i_X509 also decodes its public key, which in
// OpenSSL 3 sets up a decoder context per key: most of the cost of a start
// when done for every root. So at start-up each block is parsed only as far as
// its X.509 structure (strict DER), and the full decode waits until a
// handshake asks for a root by subject name (see PoolLookup below).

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

// One DER element: its tag, its contents, and the whole element.
struct Element {
  unsigned char tag = 0;
  std::string_view contents;
  std::string_view whole;
};

unsigned char Byte(std::string_view bytes, std::size_t i) {
  return static_cast<unsigned char>(bytes[i]);
}

// Takes one element off the front of `input`: a one-byte tag and a definite
// length in its shortest form, as DER requires.
bool TakeElement(std::string_view& input, Element& element) {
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

bool TakeTagged(std::string_view& input, unsigned char tag, Element& element) {
  return TakeElement(input, element) && element.tag == tag;
}

// Takes an element with `tag` when the input starts with one; true also when
// it does not (the element is optional), false only for a malformed one.
bool TakeOptional(std::string_view& input, unsigned char tag, bool& present, Element& element) {
  present = !input.empty() && Byte(input, 0) == tag;
  return !present || TakeElement(input, element);
}

bool IsPrimitiveNonEmpty(const Element& element) {
  return (element.tag & kConstructedBit) == 0 && !element.contents.empty();
}

// AlgorithmIdentifier ::= SEQUENCE { algorithm OBJECT IDENTIFIER, parameters ANY OPTIONAL }
bool IsAlgorithmIdentifier(const Element& element) {
  if (element.tag != kTagSequence) return false;
  std::string_view rest = element.contents;
  Element part;
  if (!TakeTagged(rest, kTagOid, part) || part.contents.empty()) return false;
  return rest.empty() || (TakeElement(rest, part) && rest.empty());
}

// Name ::= SEQUENCE OF SET OF SEQUENCE { type OBJECT IDENTIFIER, value ANY }
bool IsName(const Element& element) {
  if (element.tag != kTagSequence) return false;
  std::string_view rdns = element.contents;
  while (!rdns.empty()) {
    Element rdn;
    if (!TakeTagged(rdns, kTagSet, rdn) || rdn.contents.empty()) return false;
    std::string_view attributes = rdn.contents;
    while (!attributes.empty()) {
      Element attribute;
      Element part;
      if (!TakeTagged(attributes, kTagSequence, attribute)) return false;
      std::string_view inner = attribute.contents;
      if (!TakeTagged(inner, kTagOid, part) || part.contents.empty()) return false;
      if (!TakeElement(inner, part) || !inner.empty()) return false;
    }
  }
  return true;
}

// Validity ::= SEQUENCE { notBefore Time, notAfter Time }
bool IsValidity(const Element& element) {
  if (element.tag != kTagSequence) return false;
  std::string_view rest = element.contents;
  for (int i = 0; i < 2; ++i) {
    Element time;
    if (!TakeElement(rest, time) || !IsPrimitiveNonEmpty(time)) return false;
    if (time.tag != kTagUtcTime && time.tag != kTagGeneralizedTime) return false;
  }
  return rest.empty();
}

// BIT STRING: the count of unused bits (0 to 7) comes first.
bool IsBitString(const Element& element) {
  return element.tag == kTagBitString && !element.contents.empty() && Byte(element.contents, 0) < 8;
}

// SubjectPublicKeyInfo ::= SEQUENCE { algorithm AlgorithmIdentifier, subjectPublicKey BIT STRING }
bool IsPublicKeyInfo(const Element& element) {
  if (element.tag != kTagSequence) return false;
  std::string_view rest = element.contents;
  Element algorithm;
  Element key;
  return TakeElement(rest, algorithm) && IsAlgorithmIdentifier(algorithm) &&
         TakeElement(rest, key) && IsBitString(key) && rest.empty();
}

// [3] EXPLICIT SEQUENCE OF Extension, where
// Extension ::= SEQUENCE { extnID OBJECT IDENTIFIER, critical BOOLEAN DEFAULT FALSE, extnValue
// OCTET STRING }
bool IsExtensions(const Element& element) {
  std::string_view outer = element.contents;
  Element list;
  if (!TakeTagged(outer, kTagSequence, list) || !outer.empty()) return false;
  std::string_view extensions = list.contents;
  while (!extensions.empty()) {
    Element extension;
    Element part;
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
    Element id;
    if (!TakeElement(rest, id)) return false;
  }
  bool present = false;
  Element extensions;
  if (!TakeOptional(rest, kTagExtensions, present, extensions)) return false;
  if (present && !IsExtensions(extensions)) return false;
  return rest.empty();
}

// TBSCertificate ::= SEQUENCE { version [0] EXPLICIT INTEGER DEFAULT v1,
//   serialNumber INTEGER, signature AlgorithmIdentifier, issuer Name,
//   validity Validity, subject Name, subjectPublicKeyInfo, ...trailing fields }
// Returns the subject Name, whole (tag and length included).
std::optional<std::string_view> TbsSubject(const Element& tbs) {
  if (tbs.tag != kTagSequence) return std::nullopt;
  std::string_view rest = tbs.contents;
  Element field;
  bool has_version = false;
  if (!TakeOptional(rest, kTagVersion, has_version, field)) return std::nullopt;
  if (has_version) {
    std::string_view inner = field.contents;
    Element version;
    if (!TakeTagged(inner, kTagInteger, version) || version.contents.empty() || !inner.empty()) {
      return std::nullopt;
    }
  }
  if (!TakeTagged(rest, kTagInteger, field) || field.contents.empty()) return std::nullopt;
  if (!TakeElement(rest, field) || !IsAlgorithmIdentifier(field)) return std::nullopt;
  if (!TakeElement(rest, field) || !IsName(field)) return std::nullopt;  // issuer
  if (!TakeElement(rest, field) || !IsValidity(field)) return std::nullopt;
  Element subject;
  if (!TakeElement(rest, subject) || !IsName(subject)) return std::nullopt;
  if (!TakeElement(rest, field) || !IsPublicKeyInfo(field)) return std::nullopt;
  if (!AreTrailingFields(rest)) return std::nullopt;
  return subject.whole;
}

// Certificate ::= SEQUENCE { tbsCertificate, signatureAlgorithm AlgorithmIdentifier,
//   signatureValue BIT STRING }, filling `der` exactly. Returns the subject Name.
std::optional<std::string_view> CertificateSubject(std::string_view der) {
  Element certificate;
  if (!TakeTagged(der, kTagSequence, certificate) || !der.empty()) return std::nullopt;
  std::string_view rest = certificate.contents;
  Element tbs;
  Element algorithm;
  Element signature;
  if (!TakeElement(rest, tbs) || !TakeElement(rest, algorithm) || !TakeElement(rest, signature) ||
      !rest.empty()) {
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
std::optional<std::string> ValueKey(const Element& value) {
  const bool ascii_type = value.tag == kTagPrintableString || value.tag == kTagIa5String;
  if (value.tag != kTagUtf8String && !ascii_type) return std::nullopt;
  std::string text;
  for (const char c : value.contents) {
    const auto byte = static_cast<unsigned char>(c);
    if (ascii_type && byte >= 0x80) return std::nullopt;
    if (IsCanonicalBlank(byte)) continue;
    text.push_back(byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : c);
  }
  return text;
}

// The key of a DER Name, or none (see above).
std::optional<std::string> NameKey(std::string_view der) {
  Element name;
  if (!TakeTagged(der, kTagSequence, name) || !der.empty()) return std::nullopt;
  std::string key;
  std::string_view rdns = name.contents;
  while (!rdns.empty()) {
    Element rdn;
    // An empty RDN leaves no trace in the canonical form: no key.
    if (!TakeTagged(rdns, kTagSet, rdn) || rdn.contents.empty()) return std::nullopt;
    std::vector<std::string> attributes;
    std::string_view rest = rdn.contents;
    while (!rest.empty()) {
      Element attribute;
      Element type;
      Element value;
      if (!TakeTagged(rest, kTagSequence, attribute)) return std::nullopt;
      std::string_view inner = attribute.contents;
      if (!TakeTagged(inner, kTagOid, type) || !TakeElement(inner, value) || !inner.empty()) {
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

// --- The pool's roots, decoded on demand ------------------------------------

// One root of the pool: its DER bytes, its subject Name, and whether it has
// been decoded and put into the store.
struct PendingRoot {
  std::string der;
  std::size_t subject_offset = 0;
  std::size_t subject_size = 0;
  X509_NAME* subject = nullptr;  // decoded when a lookup first compares names
  bool subject_decoded = false;
  std::optional<std::string> key;  // NameKey of the subject, made at the first lookup
  bool key_made = false;
  bool settled = false;  // decoded (or found unusable) and no longer pending
};

// The pool's certificates, owned by the store's lookup so that they live as
// long as any SSL_CTX holds the store.
struct PoolRoots {
  PoolRoots() = default;
  ~PoolRoots() {
    for (PendingRoot& root : roots) X509_NAME_free(root.subject);
  }
  PoolRoots(const PoolRoots&) = delete;
  PoolRoots& operator=(const PoolRoots&) = delete;

  std::deque<PendingRoot> roots;    // a deque keeps `ders`' views valid
  std::set<std::string_view> ders;  // encoded bytes of the roots, for duplicates
};

const X509_NAME* SubjectOf(PendingRoot& root) {
  if (!root.subject_decoded) {
    root.subject_decoded = true;
    const unsigned char* cursor =
        reinterpret_cast<const unsigned char*>(root.der.data()) + root.subject_offset;
    root.subject = d2i_X509_NAME(nullptr, &cursor, static_cast<long>(root.subject_size));
  }
  return root.subject;
}

// Whether the subject of `root` may equal a name with the key `wanted`: false
// only when both keys exist and differ.
bool MayMatch(PendingRoot& root, const std::optional<std::string>& wanted) {
  if (!wanted) return true;
  if (!root.key_made) {
    root.key_made = true;
    root.key = NameKey(std::string_view(root.der).substr(root.subject_offset, root.subject_size));
  }
  return !root.key || *root.key == *wanted;
}

// The NameKey of a decoded name, from the encoding it keeps.
std::optional<std::string> KeyOf(const X509_NAME* name) {
  const unsigned char* der = nullptr;
  std::size_t size = 0;
  if (X509_NAME_get0_der(name, &der, &size) != 1) return std::nullopt;
  return NameKey(std::string_view(reinterpret_cast<const char*>(der), size));
}

// The certificate, when `der` is exactly one X.509 certificate.
X509* DecodeCertificate(const std::string& der) {
  const unsigned char* cursor = reinterpret_cast<const unsigned char*>(der.data());
  const unsigned char* const end = cursor + der.size();
  X509* certificate = d2i_X509(nullptr, &cursor, static_cast<long>(der.size()));
  if (certificate != nullptr && cursor != end) {
    X509_free(certificate);
    certificate = nullptr;
  }
  return certificate;
}

// Fills `ret` with a certificate of subject `name` that the store holds. As
// with OpenSSL's own lookups, `ret` borrows the store's reference: the caller
// takes a reference of its own and never frees `ret`.
int BorrowFromStore(X509_STORE* store, const X509_NAME* name, X509_OBJECT* ret) {
  if (X509_STORE_lock(store) != 1) return 0;
  X509_OBJECT* held =
      X509_OBJECT_retrieve_by_subject(X509_STORE_get0_objects(store), X509_LU_X509, name);
  X509* certificate = held != nullptr ? X509_OBJECT_get0_X509(held) : nullptr;
  X509_STORE_unlock(store);
  if (certificate == nullptr || X509_OBJECT_set1_X509(ret, certificate) != 1) return 0;
  X509_free(certificate);  // the reference X509_OBJECT_set1_X509 took
  return 1;
}

// The store asks its lookups only for names it does not hold yet. Every
// pending root whose subject equals `name` (the store's own comparison,
// X509_NAME_cmp) is decoded and added, so that the store then holds exactly the
// roots of that name that an eagerly filled store would hold; one of them is
// returned, as OpenSSL's own lookups do.
int PoolLookup(X509_LOOKUP* lookup, X509_LOOKUP_TYPE type, const X509_NAME* name,
               X509_OBJECT* ret) {
  if (type != X509_LU_X509) return 0;
  auto* pool = static_cast<PoolRoots*>(X509_LOOKUP_get_method_data(lookup));
  X509_STORE* store = X509_LOOKUP_get_store(lookup);
  if (pool == nullptr || store == nullptr) return 0;
  // Errors of skipped roots must not reach the handshake's error queue.
  ERR_set_mark();
  bool added = false;
  const std::optional<std::string> wanted = KeyOf(name);
  for (PendingRoot& root : pool->roots) {
    if (root.settled || !MayMatch(root, wanted)) continue;
    const X509_NAME* subject = SubjectOf(root);
    if (subject == nullptr) {
      root.settled = true;  // its subject does not decode: neither would it
      continue;
    }
    if (X509_NAME_cmp(subject, name) != 0) continue;
    root.settled = true;
    X509* certificate = DecodeCertificate(root.der);
    if (certificate == nullptr) continue;
    added = X509_STORE_add_cert(store, certificate) == 1 || added;
    X509_free(certificate);  // the store keeps its own reference
  }
  ERR_pop_to_mark();
  return added ? BorrowFromStore(store, name, ret) : 0;
}

void FreePoolRoots(X509_LOOKUP* lookup) {
  delete static_cast<PoolRoots*>(X509_LOOKUP_get_method_data(lookup));
  X509_LOOKUP_set_method_data(lookup, nullptr);
}

// One method for the process: lookups refer to it until their store is freed.
X509_LOOKUP_METHOD* PoolLookupMethod() {
  static X509_LOOKUP_METHOD* const method = [] {
    X509_LOOKUP_METHOD* m = X509_LOOKUP_meth_new("tessaline root pool");
    if (m != nullptr) {
      X509_LOOKUP_meth_set_get_by_subject(m, PoolLookup);
      X509_LOOKUP_meth_set_free(m, FreePoolRoots);
    }
    return m;
  }();
  return method;
}

}  // namespace

struct RootPool::Impl {
  Impl();
  ~Impl() { X509_STORE_free(store); }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  void Add(std::string der);

  X509_STORE* store = nullptr;
  PoolRoots* roots = nullptr;  // owned by the store's lookup
  PoolRoots unlinked;          // where roots go if the lookup could not be made
};

RootPool::Impl::Impl() : store(X509_STORE_new()), roots(&unlinked) {
  X509_LOOKUP_METHOD* method = PoolLookupMethod();
  if (store == nullptr || method == nullptr) return;
  X509_LOOKUP* lookup = X509_STORE_add_lookup(store, method);
  if (lookup == nullptr) return;
  auto owned = std::make_unique<PoolRoots>();
  if (X509_LOOKUP_set_method_data(lookup, owned.get()) == 1) roots = owned.release();
}

// A block is added when its bytes are new to the pool and parse as an X.509
// certificate's structure.
void RootPool::Impl::Add(std::string der) {
  if (roots->ders.count(der) > 0) return;
  const std::optional<std::string_view> subject = CertificateSubject(der);
  if (!subject) return;
  PendingRoot& root = roots->roots.emplace_back();
  root.subject_offset = static_cast<std::size_t>(subject->data() - der.data());
  root.subject_size = subject->size();
  root.der = std::move(der);
  roots->ders.insert(root.der);
}

RootPool::RootPool() : impl_(std::make_unique<Impl>()) {}
RootPool::~RootPool() = default;
RootPool::RootPool(RootPool&&) noexcept = default;
RootPool& RootPool::operator=(RootPool&&) noexcept = default;

std::size_t RootPool::size() const { return impl_ ? impl_->roots->roots.size() : 0; }

RootPool BuildRootPool(std::string_view pem, bool* added_any) {
  RootPool pool;
  std::size_t pos = 0;
  PemBlock block;
  while (NextBlock(pem, pos, block)) {
    std::string der;
    if (!HasHeaderLines(block.body) && !DecodeBase64(block.body, der)) {
      // A body that is not base64 may have run on into the next block (its
      // own END line missing), so the search resumes right after this BEGIN.
      pos = block.after_begin_line;
      continue;
    }
    pos = block.after_block;
    if (block.type == kCertificateType && !HasHeaderLines(block.body)) {
      pool.impl().Add(std::move(der));
    }
  }
  if (added_any != nullptr) *added_any = pool.size() > 0;
  return pool;
}

x509_store_st* TrustStore(const RootPool& pool) { return pool.impl().store; }

std::size_t DecodeAllRoots(const RootPool& pool) {
  X509_STORE* store = pool.impl().store;
  if (store == nullptr) return 0;
  for (PendingRoot& root : pool.impl().roots->roots) {
    if (root.settled) continue;
    root.settled = true;
    if (X509* certificate = DecodeCertificate(root.der)) {
      X509_STORE_add_cert(store, certificate);
      X509_free(certificate);
    }
  }
  ERR_clear_error();
  STACK_OF(X509_OBJECT)* objects = X509_STORE_get0_objects(store);
  std::size_t count = 0;
  for (int i = 0; i < sk_X509_OBJECT_num(objects); ++i) {
    if (X509_OBJECT_get_type(sk_X509_OBJECT_value(objects, i)) == X509_LU_X509) ++count;
  }
  return count;
}

}  // namespace tessaline::quote
