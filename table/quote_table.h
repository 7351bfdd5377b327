#ifndef TESSALINE_TABLE_QUOTE_TABLE_H_
#define TESSALINE_TABLE_QUOTE_TABLE_H_

#include "quote/records.h"
#include "table/line_sink.h"

namespace tessaline::table {

// Writes the quotation table and its three footnote lines to standard output.
// Never fails; write errors are ignored.
void PrintTable(const quote::QuoteList& records);

// The same, to `sink`: one Write per table line and per footnote line.
void PrintTable(const quote::QuoteList& records, LineSink& sink);

}  // namespace tessaline::table

#endif  // TESSALINE_TABLE_QUOTE_TABLE_H_
