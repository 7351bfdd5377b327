#ifndef TESSALINE_QUOTE_DER_H_
#define TESSALINE_QUOTE_DER_H_

// DER, the encoding of X.509 certificates: as much of it as the root pool
// reads for itself, so that a certificate is fully decoded only when a
// handshake needs it.

#include <optional>
#include <string>
#include <string_view>

namespace tessaline::quote {

// One DER element: its tag, its contents, and the whole element (tag and
// length included). Both views point into the input it was taken from.
struct DerElement {
  unsigned char tag = 0;
  std::string_view contents;
  std::string_view whole;
};

// Takes one element off the front of `input`: a one-byte tag (tag numbers
// above 30 are refused) and a definite length in its shortest form, of at
// most four length bytes. Returns false, with `input` unchanged, when the
// front of `input` is no such element or runs past its end.
bool TakeDerElement(std::string_view& input, DerElement& element);

// When `der` is exactly one X.509 Certificate whose structure holds (strict
// DER, every field of TBSCertificate of its kind and in its place, nothing
// after the certificate), its subject Name, whole; otherwise none. Neither
// the key nor the signature nor the texts of names are decoded: a
// certificate that passes may still fail a full decoding.
std::optional<std::string_view> CertificateSubject(std::string_view der);

// A key for a DER Name, cheap beside decoding it: two names that OpenSSL's
// X509_NAME_cmp finds equal have equal keys, unless one of them has none. None
// for a name whose canonical form cannot be read from its bytes alone (an
// empty RDN, a value in a string type other than UTF8String, PrintableString
// and IA5String, non-ASCII bytes in the latter two) and when `der` is not
// exactly one Name.
std::optional<std::string> NameKey(std::string_view der);

}  // namespace tessaline::quote

#endif  // TESSALINE_QUOTE_DER_H_
