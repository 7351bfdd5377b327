#ifndef TESSALINE_QUOTE_SHORTAGE_H_
#define TESSALINE_QUOTE_SHORTAGE_H_

// Memory running out inside OpenSSL and libcurl. They report a failed
// allocation in many words or in none ("decode error", "unable to get local
// issuer certificate", a host-name mismatch), so InitializeTransport hands
// them allocation functions that count each allocation that fails: a failure
// they report while the count grew is memory running out.

namespace tessaline::quote {

// How many allocations have failed in OpenSSL, in libcurl and in the
// program's own code inside their callbacks since the process started, as
// far as they are counted.
unsigned long ShortagesSoFar();

// Counts a shortage that the program's own code met inside a callback of
// OpenSSL or libcurl (a std::bad_alloc caught there).
void CountShortage();

// Gives OpenSSL the counting allocation functions; false when it keeps its
// own because it has allocated already (or is LibreSSL), and its failures then
// go uncounted.
bool CountOpensslShortages();

// Starts libcurl's global state (curl_global_init) with the counting
// allocation functions; false when it could not start.
bool StartCurlCountingShortages();

}  // namespace tessaline::quote

#endif  // TESSALINE_QUOTE_SHORTAGE_H_
