#ifndef TESSALINE_TABLE_TABLE_H_
#define TESSALINE_TABLE_TABLE_H_

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "table/draw.h"
#include "table/line_sink.h"
#include "table/prepare.h"
#include "table/row_source.h"
#include "table/section_settings.h"

namespace tessaline::table {

// A text table bound to a sink: one heading, body rows in order, rendered
// once. Any number of columns; rows may be shorter or longer than the heading
// (missing cells are drawn empty, extra cells add columns).
//
// Headings are prepared when they are set, with the heading settings in force
// then. The body is the rows appended to the table, which keeps a copy of
// them, or those of a RowSource given to it, which it reads as it needs them
// and never copies; either way they are prepared by Prepare with the body
// settings in force then. Alignment and padding of both sections, and the
// glyphs, are read by Prepare. The sink, and a RowSource given, must outlive
// the table.
//
// Rendering is two steps, so that running out of memory cannot leave half a
// table, and a table too large to be wanted can be refused before drawing it
// costs anything: Prepare does the work that allocates and may throw
// std::bad_alloc, having written nothing, and counts the bytes drawing will
// write; Draw then writes the lines and allocates nothing more (beyond what
// the sink itself may).
class Table {
 public:
  explicit Table(LineSink& sink);
  ~Table();
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  void SetHeadingSettings(SectionSettings settings) { heading_settings_ = std::move(settings); }
  void SetBodySettings(SectionSettings settings) { body_settings_ = std::move(settings); }
  void SetBodyAlignment(Alignment alignment) { body_settings_.alignment = alignment; }
  void SetGlyphs(const Glyphs& glyphs) { glyphs_ = glyphs; }

  void SetHeadings(std::span<const std::string_view> headings);
  void SetHeadings(std::initializer_list<std::string_view> headings);

  // Rows kept by the table, as appended; Reserve is a hint that avoids
  // regrowing their storage (StoredRows).
  void Reserve(std::size_t rows, std::size_t cells, std::size_t text_bytes);
  void Append(std::span<const std::string_view> cells);
  void Append(std::initializer_list<std::string_view> cells);
  // Or the rows of `rows` instead, read where they are.
  void SetBody(RowSource& rows) { body_ = &rows; }

  // Prepares the body, measures every text, computes the column widths and
  // counts the bytes Draw will write. Throws std::bad_alloc when memory runs
  // out; the table can then be prepared again.
  void Prepare();
  // The bytes Draw will write, line feeds included, as the last Prepare left
  // the table (0 without one); saturates rather than wraps.
  std::uint64_t DrawnBytes() const;
  // Has the line buffer drawing needs, then writes every line of the table as
  // the last Prepare left it and lets go of what Prepare held. Stops at a
  // line that the sink lost for good: the lines after it are then neither
  // composed nor written (Delivery::kCutShort). When the buffer cannot be
  // had, throws std::bad_alloc having written nothing, and the table can be
  // drawn again. Nothing without a Prepare since the last Draw (kWhole).
  Delivery Draw();

 private:
  class Rendering;  // the table between Prepare and Draw

  LineSink& sink_;
  Glyphs glyphs_;
  SectionSettings heading_settings_;
  SectionSettings body_settings_;

  std::vector<std::string> heading_texts_;
  PreparedRow heading_;  // views into heading_texts_

  StoredRows stored_rows_;
  RowSource* body_ = &stored_rows_;

  std::unique_ptr<Rendering> rendering_;
};

}  // namespace tessaline::table

#endif  // TESSALINE_TABLE_TABLE_H_
