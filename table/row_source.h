#ifndef TESSALINE_TABLE_ROW_SOURCE_H_
#define TESSALINE_TABLE_ROW_SOURCE_H_

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessaline::table {

// Where the body rows of a table come from. The table keeps no copy of them:
// it reads each row again every time it walks the body (to measure it, to
// count the bytes of its lines and to draw it).
class RowSource {
 public:
  virtual ~RowSource() = default;

  virtual std::size_t RowCount() const = 0;
  // The cells of all rows together, so that the table makes its room once.
  virtual std::size_t CellCount() const = 0;
  // Sets `cells` to the cell texts of `row` (below RowCount()), the same
  // texts every time. They stay valid until the next call. Once every row
  // has been read, reading any of them again allocates nothing: a table
  // that has measured its body draws it without asking for memory. May throw
  // std::bad_alloc before that.
  virtual void Row(std::size_t row, std::vector<std::string_view>& cells) = 0;
};

// Rows kept as they were appended, their texts copied back to back.
class StoredRows final : public RowSource {
 public:
  // A hint that avoids regrowing the storage: `rows` more rows are coming, of
  // `cells` cells and `text_bytes` bytes of cell text in all.
  void Reserve(std::size_t rows, std::size_t cells, std::size_t text_bytes);
  void Append(std::span<const std::string_view> cells);

  std::size_t RowCount() const override { return row_ends_.size(); }
  std::size_t CellCount() const override { return cell_ends_.size(); }
  void Row(std::size_t row, std::vector<std::string_view>& cells) override;

 private:
  // All cell texts back to back in text_; cell_ends_[c] the end of cell c in
  // it, row_ends_[r] the end of row r in cell_ends_.
  std::string text_;
  std::vector<std::size_t> cell_ends_;
  std::vector<std::size_t> row_ends_;
};

}  // namespace tessaline::table

#endif  // TESSALINE_TABLE_ROW_SOURCE_H_
