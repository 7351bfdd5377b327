/*
 * Gathers the build's constants into one settings value and hands it, with the arguments, to the
 * run, whose result becomes the exit status.
 */
#include "app/entry.h"
#include "app/settings.h"

int main(int argc, char** argv) {
  using namespace tessaline;
  // Designated initializers must keep the order in which the fields are declared.
  const app::ProgramSettings program_settings = {
      .quote_endpoint = settings::kQuoteEndpoint,
      .web_origin = settings::kWebOrigin,
      .exchange_timeout = settings::kExchangeTimeout,
      .root_bundle = settings::kRootBundle,
      .about = {.site_address = settings::kSiteAddress,
                .contact_number = settings::kContactNumber,
                .contact_email = settings::kContactEmail},
  };
  return app::Main(argc, argv, program_settings);
}
