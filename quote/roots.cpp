#include "quote/roots.h"

#include <openssl/err.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <deque>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "quote/der.h"
#include "quote/pem.h"
#include "quote/roots_impl.h"
#include "quote/shortage.h"

// Set by quote/CMakeLists.txt: 1 where the TLS library takes custom lookups
// and the build did not ask for the up-front fill.
#ifndef TESSALINE_ON_DEMAND_ROOTS
#define TESSALINE_ON_DEMAND_ROOTS 0
#endif

namespace tessaline::quote {

namespace {

constexpr std::string_view kCertificateType = "CERTIFICATE";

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
  bool loaded = false;  // decoded into the store, or found not to decode
  // Memory ran out the last time it was decoded: it is still to be loaded.
  bool short_of_memory = false;
};

// The pool's certificates. With the on-demand fill the store's lookup owns
// them, so that they live as long as any SSL_CTX holds the store.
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

// Loads `root` into `store`: decodes it and adds it, true when the store
// took it. A root that does not decode is left out for good; one that met a
// shortage of memory (quote/shortage.h) on the way stays to be loaded, and is
// marked so. Its errors stay on OpenSSL's error queue for the caller to drop.
bool Load(PendingRoot& root, X509_STORE* store) {
  const unsigned long shortages = ShortagesSoFar();
  X509* certificate = DecodeCertificate(root.der);
  if (certificate != nullptr) {
    // What OpenSSL works out of a certificate when first asked (its key, its
    // extensions) is worked out now: worked out short of memory, it stays
    // damaged with the certificate ("decode error", "invalid certificate" in
    // every later verification), and such a certificate is not added.
    X509_get0_pubkey(certificate);
    X509_check_purpose(certificate, -1, 0);
  }
  const bool whole = ShortagesSoFar() == shortages;
  const bool added =
      certificate != nullptr && whole && X509_STORE_add_cert(store, certificate) == 1;
  X509_free(certificate);  // the store keeps its own reference
  root.short_of_memory = !added && ShortagesSoFar() != shortages;
  root.loaded = !root.short_of_memory;
  return added;
}

#if TESSALINE_ON_DEMAND_ROOTS

// --- The on-demand fill: a lookup of the pool's own ---------------------------

// The subject of `root`, decoded once; null when it does not decode, or when
// memory ran out decoding it (then it is decoded again when next asked for).
const X509_NAME* SubjectOf(PendingRoot& root) {
  if (!root.subject_decoded) {
    const unsigned long shortages = ShortagesSoFar();
    const unsigned char* cursor =
        reinterpret_cast<const unsigned char*>(root.der.data()) + root.subject_offset;
    root.subject = d2i_X509_NAME(nullptr, &cursor, static_cast<long>(root.subject_size));
    root.subject_decoded = root.subject != nullptr || ShortagesSoFar() == shortages;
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
bool AddRootsNamed(PoolRoots& pool, X509_STORE* store, const X509_NAME* name) {
  bool added = false;
  const std::optional<std::string> wanted = KeyOf(name);
  for (PendingRoot& root : pool.roots) {
    if (root.loaded || !MayMatch(root, wanted)) continue;
    const X509_NAME* subject = SubjectOf(root);
    if (subject == nullptr) {
      // A subject that does not decode: neither would the root.
      root.loaded = root.subject_decoded;
      continue;
    }
    if (X509_NAME_cmp(subject, name) != 0) continue;
    added = Load(root, store) || added;
  }
  return added;
}

int PoolLookup(X509_LOOKUP* lookup, X509_LOOKUP_TYPE type, const X509_NAME* name,
               X509_OBJECT* ret) {
  if (type != X509_LU_X509) return 0;
  auto* pool = static_cast<PoolRoots*>(X509_LOOKUP_get_method_data(lookup));
  X509_STORE* store = X509_LOOKUP_get_store(lookup);
  if (pool == nullptr || store == nullptr) return 0;
  // Errors of skipped roots must not reach the handshake's error queue.
  ERR_set_mark();
  bool added = false;
  // OpenSSL calls this from C, which no exception may cross. Without the
  // memory for a name key the roots stay to be loaded at the next lookup; the
  // chain then fails verification, and the shortage is counted so that the
  // failure is told to be memory running out.
  try {
    added = AddRootsNamed(*pool, store, name);
  } catch (const std::bad_alloc&) {
    CountShortage();
    added = false;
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

// Gives `store` a lookup of the pool's own; the roots it owns, or null when
// it cannot be made.
PoolRoots* AttachPoolLookup(X509_STORE* store) {
  X509_LOOKUP_METHOD* method = PoolLookupMethod();
  if (method == nullptr) return nullptr;
  X509_LOOKUP* lookup = X509_STORE_add_lookup(store, method);
  if (lookup == nullptr) return nullptr;
  auto owned = std::make_unique<PoolRoots>();
  if (X509_LOOKUP_set_method_data(lookup, owned.get()) != 1) return nullptr;
  return owned.release();
}

#else  // no custom lookups: every pool is filled up front

PoolRoots* AttachPoolLookup(X509_STORE*) { return nullptr; }

#endif  // TESSALINE_ON_DEMAND_ROOTS

}  // namespace

struct RootPool::Impl {
  explicit Impl(RootFill fill);
  ~Impl() { X509_STORE_free(store); }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  void Add(std::string der);
  // Loads into the store every root that no lookup has asked for yet.
  void LoadAll();
  bool FillsOnDemand() const { return roots != &unlinked; }

  X509_STORE* store = nullptr;
  PoolRoots* roots = nullptr;  // owned by the store's lookup, or `unlinked`
  PoolRoots unlinked;          // the roots of a store without a lookup of the pool's
};

RootPool::Impl::Impl(RootFill fill) : store(X509_STORE_new()), roots(&unlinked) {
  if (store == nullptr || fill != RootFill::kOnDemand) return;
  if (PoolRoots* owned = AttachPoolLookup(store)) roots = owned;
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

void RootPool::Impl::LoadAll() {
  if (store == nullptr) return;
  // Errors of skipped roots must not reach a handshake's error queue.
  ERR_set_mark();
  for (PendingRoot& root : roots->roots) {
    if (!root.loaded) Load(root, store);
  }
  ERR_pop_to_mark();
}

// The functions of this file reach a pool's insides through here.
class RootPoolAccess {
 public:
  using Impl = RootPool::Impl;
  static RootPool Wrap(std::unique_ptr<Impl> impl) { return RootPool(std::move(impl)); }
  static Impl& Of(const RootPool& pool) { return *pool.impl_; }
};

RootPool::RootPool() : impl_(std::make_unique<Impl>(BuiltRootFill())) {}
RootPool::RootPool(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
RootPool::~RootPool() = default;
RootPool::RootPool(RootPool&&) noexcept = default;
RootPool& RootPool::operator=(RootPool&&) noexcept = default;

std::size_t RootPool::size() const { return impl_ ? impl_->roots->roots.size() : 0; }

RootFill BuiltRootFill() {
  return TESSALINE_ON_DEMAND_ROOTS ? RootFill::kOnDemand : RootFill::kUpFront;
}

RootPool BuildRootPool(std::string_view pem) { return BuildRootPool(pem, BuiltRootFill()); }

RootPool BuildRootPool(std::string_view pem, RootFill fill) {
  auto impl = std::make_unique<RootPoolAccess::Impl>(fill);
  std::size_t pos = 0;
  PemBlock block;
  while (ReadPemBlock(pem, pos, block)) {
    if (block.type == kCertificateType && !block.has_headers) impl->Add(std::move(block.bytes));
  }
  if (!impl->FillsOnDemand()) impl->LoadAll();
  return RootPoolAccess::Wrap(std::move(impl));
}

x509_store_st* TrustStore(const RootPool& pool) { return RootPoolAccess::Of(pool).store; }

bool LacksRootsForWantOfMemory(const RootPool& pool) {
  const RootPoolAccess::Impl& impl = RootPoolAccess::Of(pool);
  if (impl.store == nullptr) return true;
  if (impl.FillsOnDemand()) return false;
  for (const PendingRoot& root : impl.roots->roots) {
    if (root.short_of_memory) return true;
  }
  return false;
}

}  // namespace tessaline::quote
