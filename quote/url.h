#ifndef TESSALINE_QUOTE_URL_H_
#define TESSALINE_QUOTE_URL_H_

#include <optional>
#include <string>
#include <string_view>

namespace tessaline::quote {

// Why `url` is not an absolute URL, in libcurl's words ("Bad scheme", ...);
// nothing when it is one.
std::optional<std::string> UrlProblem(const std::string& url);

// The scheme of an absolute URL, lower-cased; nothing when `url` does not
// parse. Any scheme is taken, known to libcurl or not.
std::optional<std::string> UrlScheme(const std::string& url);

// The name the server's certificate must hold for `url`: its host, without
// the brackets of an IPv6 address or a final dot, an international name in
// its ASCII form. Empty when `url` does not parse.
std::string CertificateName(const std::string& url);

// `url` with the password of its user information, if any, shown as "***":
// error texts reach the terminal.
std::string WithoutPassword(std::string_view url);

}  // namespace tessaline::quote

#endif  // TESSALINE_QUOTE_URL_H_
