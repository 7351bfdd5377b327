#ifndef TESSALINE_TABLE_QUOTE_TABLE_H_
#define TESSALINE_TABLE_QUOTE_TABLE_H_

#include "quote/records.h"

namespace tessaline::table {

// Writes the quotation table and its three footnote lines to standard output.
// Never fails; write errors are ignored.
void PrintTable(const quote::QuoteList& records);

}  // namespace tessaline::table

#endif  // TESSALINE_TABLE_QUOTE_TABLE_H_
