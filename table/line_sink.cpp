/*
 * Passes each line to util::WriteAll and returns its verdict unchanged.
 */
#include "table/line_sink.h"

#include "util/write.h"

namespace tessaline::table {

bool FdSink::Write(std::string_view line) { return util::WriteAll(fd_, line); }

}  // namespace tessaline::table
