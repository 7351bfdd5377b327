#ifndef TESSALINE_TABLE_QUOTE_TABLE_H_
#define TESSALINE_TABLE_QUOTE_TABLE_H_

#include "quote/records.h"
#include "table/line_sink.h"
#include "util/result.h"

namespace tessaline::table {

// Writes the quotation table and its three footnote lines to standard output;
// write errors are ignored. All the memory the table needs is had before its
// first line is written, so the table is written whole or not at all: when
// memory runs out first, nothing is written and the result is the failure's
// text, "out of memory while preparing the table". A table whose lines would
// take more than 1 GiB (2^30 bytes, line feeds included, footnotes not) is not
// written either: the result is "the table would be larger than 1 GiB".
// Otherwise the result is success. Never throws.
[[nodiscard]] util::Result<void> PrintTable(const quote::QuoteList& records);

// The same, to `sink`: one Write per table line and per footnote line. Throws
// only what the sink's Write throws.
[[nodiscard]] util::Result<void> PrintTable(const quote::QuoteList& records, LineSink& sink);

}  // namespace tessaline::table

#endif  // TESSALINE_TABLE_QUOTE_TABLE_H_
