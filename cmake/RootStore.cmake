# How the root pool fills its trust store (quote/roots_impl.h): on demand,
# through a certificate lookup of its own, where the TLS library takes custom
# lookups; up front where it does not (LibreSSL) or when
# TESSALINE_EAGER_ROOT_STORE asks for it. Sets TESSALINE_ON_DEMAND_ROOTS to 1
# or 0.
option(TESSALINE_EAGER_ROOT_STORE
  "Fill the trust store with every root at start-up instead of on demand" OFF)

include(CheckCXXSourceCompiles)
include(CMakePushCheckState)

# Every call the on-demand fill makes, with the signatures it relies on.
cmake_push_check_state(RESET)
set(CMAKE_REQUIRED_LIBRARIES OpenSSL::Crypto)
check_cxx_source_compiles([[
#include <cstddef>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
static int Lookup(X509_LOOKUP* lookup, X509_LOOKUP_TYPE, const X509_NAME* name, X509_OBJECT* ret) {
  const unsigned char* der = nullptr;
  std::size_t size = 0;
  X509_STORE* store = X509_LOOKUP_get_store(lookup);
  if (X509_LOOKUP_get_method_data(lookup) == nullptr || X509_NAME_get0_der(name, &der, &size) != 1 ||
      X509_STORE_lock(store) != 1) {
    return 0;
  }
  X509_OBJECT* held = X509_OBJECT_retrieve_by_subject(X509_STORE_get0_objects(store), X509_LU_X509, name);
  X509_STORE_unlock(store);
  return held != nullptr && X509_OBJECT_set1_X509(ret, X509_OBJECT_get0_X509(held)) == 1;
}
static void Free(X509_LOOKUP* lookup) { X509_LOOKUP_set_method_data(lookup, nullptr); }
int main() {
  X509_LOOKUP_METHOD* method = X509_LOOKUP_meth_new("probe");
  X509_LOOKUP_meth_set_get_by_subject(method, Lookup);
  X509_LOOKUP_meth_set_free(method, Free);
  X509_STORE* store = X509_STORE_new();
  X509_LOOKUP* lookup = X509_STORE_add_lookup(store, method);
  const int set = X509_LOOKUP_set_method_data(lookup, nullptr);
  X509_STORE_free(store);
  X509_LOOKUP_meth_free(method);
  return set;
}
]] TESSALINE_TLS_HAS_CUSTOM_LOOKUPS)
cmake_pop_check_state()

if(TESSALINE_TLS_HAS_CUSTOM_LOOKUPS AND NOT TESSALINE_EAGER_ROOT_STORE)
  set(TESSALINE_ON_DEMAND_ROOTS 1)
  message(STATUS "Root store: filled on demand")
else()
  set(TESSALINE_ON_DEMAND_ROOTS 0)
  message(STATUS "Root store: filled up front")
endif()
