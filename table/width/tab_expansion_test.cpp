#include "table/width/tab_expansion.h"

#include <gtest/gtest.h>

#include <string>

#include "table/width/testing/width_testing.h"
#include "table/width/text_width.h"

namespace tessaline::width {
namespace {

TEST(TabExpansionTest, WaitsForTheDrawingUnlessAFormatterReadsTheText) {
  EXPECT_EQ(ChooseTabExpansion(/*expand=*/true, /*formatted=*/false), TabExpansion::kWhenDrawn);
  EXPECT_EQ(ChooseTabExpansion(true, true), TabExpansion::kWhilePreparing);
  EXPECT_EQ(ChooseTabExpansion(false, false), TabExpansion::kNever);
  EXPECT_EQ(ChooseTabExpansion(false, true), TabExpansion::kNever);
}

TEST(TabExpansionTest, ATextAsDrawn) {
  SetTabColumnsForTesting(4);
  ApplyWidthSettings({});  // nothing measured with another tab width
  // An escape sequence that runs into where a tab's blanks would be: the
  // expanded text is measured, not the tab's own columns.
  const struct {
    std::string text;
    std::size_t expanded_width;  // kWhenDrawn
    std::size_t width;           // otherwise: TextWidth, a tab its columns
    std::string expanded;
  } cases[] = {
      {"a\tb", 6, 6, "a    b"},
      {"美\t", 6, 6, "美    "},
      {"", 0, 0, ""},
      {"\x1b]0;\tx\x07y", 1, 1 + 4 + 1, "\x1b]0;    x\x07y"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DrawnWidth(c.text, TabExpansion::kWhenDrawn), c.expanded_width) << c.text;
    EXPECT_EQ(DrawnBytes(c.text, TabExpansion::kWhenDrawn), c.expanded.size()) << c.text;
    std::string drawn = "|";
    AppendDrawn(c.text, TabExpansion::kWhenDrawn, drawn);
    EXPECT_EQ(drawn, "|" + c.expanded);
    for (const TabExpansion kept : {TabExpansion::kNever, TabExpansion::kWhilePreparing}) {
      EXPECT_EQ(DrawnWidth(c.text, kept), TextWidth(c.text)) << c.text;
      EXPECT_EQ(DrawnBytes(c.text, kept), c.text.size()) << c.text;
      std::string as_is;
      AppendDrawn(c.text, kept, as_is);
      EXPECT_EQ(as_is, c.text);
    }
  }
  SetTabColumnsForTesting(0);
  ApplyWidthSettings({});
}

}  // namespace
}  // namespace tessaline::width
