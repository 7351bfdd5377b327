#ifndef TESSALINE_TABLE_TABLE_H_
#define TESSALINE_TABLE_TABLE_H_

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "table/draw.h"
#include "table/line_sink.h"
#include "table/prepare.h"

namespace tessaline::table {

// A text table bound to a sink: one heading, body rows appended in order,
// rendered once. Any number of columns; rows may be shorter or longer than the
// heading (missing cells are drawn empty, extra cells add columns).
//
// Headings are prepared when they are set, with the heading settings in force
// then; body rows are stored unchanged and prepared by Prepare with the body
// settings in force then. Alignment and padding of both sections, and the
// glyphs, are read by Prepare. The sink must outlive the table.
//
// Rendering is two steps, so that running out of memory cannot leave half a
// table, and a table too large to be wanted can be refused before drawing it
// costs anything: Prepare does the work that allocates and may throw
// std::bad_alloc, having written nothing, and counts the bytes drawing will
// write; Draw has the one buffer it needs, then writes the lines and
// allocates nothing more (beyond what the sink itself may).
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

  // A hint that avoids regrowing the storage: `rows` more rows are coming, of
  // `cells` cells and `text_bytes` bytes of cell text in all.
  void Reserve(std::size_t rows, std::size_t cells, std::size_t text_bytes);
  void Append(std::span<const std::string_view> cells);
  void Append(std::initializer_list<std::string_view> cells);

  // Prepares the body, measures every text, computes the column widths and
  // counts the bytes Draw will write. Throws std::bad_alloc when memory runs
  // out; the table can then be prepared again.
  void Prepare();
  // The bytes Draw will write, line feeds included, as the last Prepare left
  // the table (0 without one); saturates rather than wraps.
  std::uint64_t DrawnBytes() const;
  // Has the line buffer drawing needs, then writes every line of the table as
  // the last Prepare left it and lets go of what Prepare held. Returns false
  // when the sink lost a line for good: the lines after it are then neither
  // composed nor written. When the buffer cannot be had, throws
  // std::bad_alloc having written nothing, and the table can be drawn again.
  // Nothing without a Prepare since the last Draw (true).
  bool Draw();

 private:
  class StoredBody;

  std::size_t RowCount() const { return row_ends_.size(); }
  std::size_t FirstCell(std::size_t row) const;
  // Sets `out` to views of the stored cell texts of `row`.
  void StoredRow(std::size_t row, VisualLine& out) const;

  LineSink& sink_;
  Glyphs glyphs_;
  SectionSettings heading_settings_;
  SectionSettings body_settings_;

  std::vector<std::string> heading_texts_;
  PreparedRow heading_;  // views into heading_texts_

  // Body rows as appended, packed: all cell texts back to back in body_text_,
  // cell_ends_[c] the end of cell c in it, row_ends_[r] the end of row r in cell_ends_.
  std::string body_text_;
  std::vector<std::size_t> cell_ends_;
  std::vector<std::size_t> row_ends_;

  std::unique_ptr<StoredBody> prepared_;
};

}  // namespace tessaline::table

#endif  // TESSALINE_TABLE_TABLE_H_
