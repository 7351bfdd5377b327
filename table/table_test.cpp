#include "table/table.h"

#include <gtest/gtest.h>

#include <string>

#include "table/width/tab_width.h"

namespace tessaline::table {
namespace {

std::string Blanks(std::size_t count) { return std::string(count, ' '); }

class TableTest : public testing::Test {
 protected:
  MemorySink sink_;
  Table table_{sink_};
};

TEST_F(TableTest, RightAlignedBody) {
  table_.SetHeadings({"name", "rate"});
  table_.SetBodyAlignment(Alignment::kRight);
  table_.Append({"美元", "711.52"});
  table_.Append({"x", "1"});
  table_.Render();
  EXPECT_EQ(sink_.text(),
            "+------+--------+\n"
            "| NAME |  RATE  |\n"
            "+------+--------+\n"
            "| 美元 | 711.52 |\n"
            "|    x |      1 |\n"
            "+------+--------+\n");
}

TEST_F(TableTest, ShortAndLongRows) {
  table_.SetHeadings({"a", "b"});
  table_.Append({"1"});
  table_.Append({"1", "2", "three"});
  table_.Append({});
  table_.Render();
  EXPECT_EQ(sink_.text(),
            "+---+---+-------+\n"
            "| A | B |       |\n"
            "+---+---+-------+\n"
            "| 1 |   |       |\n"
            "| 1 | 2 | three |\n"
            "+---+---+-------+\n");
}

TEST_F(TableTest, NoHeadings) {
  table_.Append({"x", "美元"});
  table_.Render();
  EXPECT_EQ(sink_.text(),
            "+---+------+\n"
            "| x | 美元 |\n"
            "+---+------+\n");
}

TEST_F(TableTest, HeadingIsPreparedWhenSetAndDrawnWithSettingsAtRender) {
  table_.SetHeadings({" user_id "});
  SectionSettings later = DefaultHeadingSettings();
  later.format_heading = false;
  later.alignment = Alignment::kLeft;
  table_.SetHeadingSettings(later);  // too late to change the text, not the alignment
  table_.Append({"1234567890"});
  table_.Render();
  EXPECT_EQ(sink_.text(),
            "+------------+\n"
            "| USER ID    |\n"
            "+------------+\n"
            "| 1234567890 |\n"
            "+------------+\n");
}

TEST_F(TableTest, BodyIsPreparedWithTheSettingsInForceAtRender) {
  table_.SetHeadings({"h"});
  table_.Append({"  x  "});
  SectionSettings trimmed = DefaultBodySettings();
  trimmed.trim = true;
  table_.SetBodySettings(trimmed);
  table_.Render();
  EXPECT_EQ(sink_.text(),
            "+---+\n"
            "| H |\n"
            "+---+\n"
            "| x |\n"
            "+---+\n");
}

TEST_F(TableTest, TrimmedBodyMixesTrimmedAndUntouchedRows) {
  SectionSettings trimmed = DefaultBodySettings();
  trimmed.trim = true;
  trimmed.alignment = Alignment::kRight;
  table_.SetBodySettings(trimmed);
  table_.SetHeadings({"h"});
  table_.Append({"abc"});
  table_.Append({"  x  "});
  table_.Append({"美元"});
  table_.Render();
  EXPECT_EQ(sink_.text(),
            "+------+\n"
            "|  H   |\n"
            "+------+\n"
            "|  abc |\n"
            "|    x |\n"
            "| 美元 |\n"
            "+------+\n");
}

TEST_F(TableTest, ChangedRowsBetweenUnchangedOnes) {
  const std::string tab = Blanks(static_cast<std::size_t>(width::TabColumns()));
  table_.SetHeadings({"h"});
  table_.Append({"a"});
  table_.Append({"b\tc"});
  table_.Append({"d"});
  table_.Append({"e\nf"});
  table_.Append({"g\n"});
  table_.Append({"h"});
  table_.Render();
  const std::string wide = std::string("b") + tab + "c";
  const std::string border = std::string("+") + std::string(wide.size() + 2, '-') + "+\n";
  auto line = [&](std::string_view text) {
    return std::string("| ") + std::string(text) + Blanks(wide.size() - text.size()) + " |\n";
  };
  const std::string heading_line =
      std::string("|") + Blanks((wide.size() + 1) / 2) + "H" + Blanks(wide.size() + 1 - (wide.size() + 1) / 2) +
      "|\n";
  EXPECT_EQ(sink_.text(), border + heading_line + border + line("a") + line(wide) + line("d") +
                              line("e") + line("f") + line("g") + line("h") + border);
}

TEST_F(TableTest, NothingSetDrawsNothing) {
  table_.Render();
  EXPECT_EQ(sink_.text(), "");
}

}  // namespace
}  // namespace tessaline::table
