#ifndef TESSALINE_TABLE_QUOTE_TABLE_H_
#define TESSALINE_TABLE_QUOTE_TABLE_H_

// The one header of quote/ that table/ sees: the record type, which the
// quote client makes and this table shows (the build's include roots allow
// nothing else of quote/ here).
#include "quote/records.h"
#include "table/line_sink.h"
#include "util/result.h"

namespace tessaline::table {

// Writes the quotation table and its three footnote lines to standard output.
// All the memory the table needs is had before its first line is written, so
// the table is written whole or not at all: when memory runs out first,
// nothing is written and the result is the failure's text, "out of memory
// while preparing the table". A table whose lines would take more than 1 GiB
// (2^30 bytes, line feeds included, footnotes not) is not written either: the
// result is "the table would be larger than 1 GiB". Otherwise the result is
// success, also when a write fails for good (the reader has gone, the disk is
// full): nothing is written after that line, neither the rest of the table
// nor the footnotes, since a line written after a lost one would leave a hole.
// Never throws.
[[nodiscard]] util::Result<void> PrintTable(const quote::QuoteList& records);

// The same, to `sink`: one Write per table line and per footnote line, and
// none after one that the sink reports lost. Throws only what the sink's
// Write throws.
[[nodiscard]] util::Result<void> PrintTable(const quote::QuoteList& records, LineSink& sink);

}  // namespace tessaline::table

#endif  // TESSALINE_TABLE_QUOTE_TABLE_H_
