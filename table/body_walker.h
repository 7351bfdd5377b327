#ifndef TESSALINE_TABLE_BODY_WALKER_H_
#define TESSALINE_TABLE_BODY_WALKER_H_

#include <cstddef>
#include <string_view>
#include <vector>

#include "table/column_widths.h"
#include "table/draw.h"
#include "table/prepare.h"
#include "table/prepared_body.h"
#include "table/row_lines.h"
#include "table/row_source.h"

namespace tessaline::table {

// Walks a prepared body for the drawing (DrawTable), one visual line at a
// time: a row drawn as it comes is read from its source with its kept
// widths, a walked row is prepared and split again. Rows are started in
// ascending order; Rewind starts the next walk from the first row.
class BodyWalker final : public BodyRows {
 public:
  // `rows` and `body` must outlive the walker. Makes room for rows of up to
  // `most_cells` cells, so that walking allocates nothing once every row has
  // been read (RowSource). Throws std::bad_alloc when the room cannot be had.
  BodyWalker(RowSource& rows, const PreparedBody& body, std::size_t most_cells);

  void Rewind();

  std::size_t Count() const override { return rows_.RowCount(); }
  void StartRow(std::size_t row) override;
  bool NextLine(MeasuredLine& line) override;

 private:
  RowSource& rows_;
  const PreparedBody& body_;
  std::vector<std::string_view> cells_;
  std::vector<std::size_t> widths_;  // of the row drawn as it comes
  PreparedCells prepared_;           // of the walked row, when not kept
  RowLines lines_;
  std::size_t next_walked_ = 0;  // in body_.walked_rows()
  std::size_t next_width_ = 0;   // in body_.cell_widths()
  bool walking_ = false;         // whether the row is walked line by line
  bool line_left_ = false;       // whether the row drawn as it comes is yet to be drawn
};

}  // namespace tessaline::table

#endif  // TESSALINE_TABLE_BODY_WALKER_H_
