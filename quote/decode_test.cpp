#include "quote/decode.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace tessaline::quote {
namespace {

GetLatestData Usd() {
  GetLatestData d;
  d.CurrencyType = "1";
  d.CurrencyCHName = "美元";
  d.CurrencyENName = "USD";
  d.Reference = "710.5";
  d.ForeignBuy = "709.1";
  d.ForeignSell = "712.0";
  d.CashBuy = "709.1";
  d.CashSell = "712.0";
  d.PublishDate = "2025-11-04";
  d.PublishTime = "10:30:00";
  return d;
}

constexpr char kUsdJson[] =
    R"({"currencyType":"1","currencyCHName":"美元","currencyENName":"USD","reference":"710.5",)"
    R"("foreignBuy":"709.1","foreignSell":"712.0","cashBuy":"709.1","cashSell":"712.0",)"
    R"("publishDate":"2025-11-04","publishTime":"10:30:00"})";

GetLatestData OnlyName(std::string_view name) {
  GetLatestData d;
  d.CurrencyCHName = name;
  return d;
}

struct GoodCase {
  std::string body;
  std::int32_t code;
  std::string message;
  QuoteList data;
};

TEST(DecodeGetLatestBodyTest, Decodes) {
  GetLatestData sell_only;
  sell_only.CashSell = "1";
  GetLatestData merged = OnlyName("甲");
  merged.CashBuy = "2";
  GetLatestData buy_only;
  buy_only.CashBuy = "1";
  const std::vector<GoodCase> cases = {
      {std::string(R"({"code":0,"message":"success","data":[)") + kUsdJson + "]}",
       0,
       "success",
       {Usd()}},
      {R"({"code":0,"data":[]})", 0, "", {}},
      {R"({"code":0,"data":null})", 0, "", {}},
      {R"({"code":0})", 0, "", {}},
      {" null ", 0, "", {}},
      {R"({"code":null,"message":null})", 0, "", {}},
      {R"({"code":-2147483648})", std::numeric_limits<std::int32_t>::min(), "", {}},
      {R"({"code":2147483647,"code":-0})", 0, "", {}},
      // Keys in another letter case fill the same fields; an exact key and a
      // folded key are decoded in document order, the later winning.
      {R"({"Code":3,"MESSAGE":"m","Data":[{"CURRENCYCHNAME":"乙"}]})", 3, "m", {OnlyName("乙")}},
      {R"({"code":1,"CODE":2})", 2, "", {}},
      // U+017F (long s) folds to s.
      {"{\"me\xC5\xBF\xC5\xBF"
       "age\":\"x\"}",
       0,
       "x",
       {}},
      // Unknown keys and their values are skipped, whatever they hold.
      {R"({"extra":{"a":[1,{"b":null}],"c":1e999},"data":[{"currencyCHName":"甲","x":[true]}],"z":false})",
       0,
       "",
       {OnlyName("甲")}},
      // Nulls: a text stays as it was; a null element is an empty record.
      {R"({"data":[{"currencyCHName":"甲","currencyCHName":null},null]})",
       0,
       "",
       {OnlyName("甲"), GetLatestData{}}},
      // The later "data" is decoded over the earlier one, element by element.
      {R"({"data":[{"currencyCHName":"甲"},{"cashSell":"9"}],"data":[{"cashBuy":"2"}]})",
       0,
       "",
       {merged}},
      {R"({"data":[{"currencyCHName":"甲"}],"data":null})", 0, "", {}},
      {R"({"data":[{"cashSell":"1"}],"data":[]})", 0, "", {}},
      {R"({"data":[{"cashSell":"1"}]})", 0, "", {sell_only}},
      // Escapes resolve to the same text as the characters written directly.
      {R"({"data":[{"currencyCHName":"\u7f8e\u5143"}]})", 0, "", {OnlyName("美元")}},
      {R"({"message":"\ud83d\ude00 \ud83d \/\"\\\n"})",
       0,
       "\xF0\x9F\x98\x80 \xEF\xBF\xBD /\"\\\n",
       {}},
      {"{\"message\":\"a\xFF"
       "b\"}",
       0,
       "a\xEF\xBF\xBD"
       "b",
       {}},
      // Numbers of any length or magnitude are skipped where nothing is decoded
      // from them, also beside a text whose bad byte is replaced.
      {"{\"x\":[" + std::string(300, '9') + ".5,-" + std::string(300, '9') + ",0." +
           std::string(1000, '1') + ",123456789012345678901234567890,1e-999,-1E+999," +
           std::string(400, '9') + "],\"code\":7}",
       7,
       "",
       {}},
      {"{\"code\":5,\"message\":\"\xFF\",\"x\":1e999,\"code\":6}", 6, "\xEF\xBF\xBD", {}},
      // A folded key must match the whole key, not only its start.
      {R"({"code":0,"codeDesc":"x"})", 0, "", {}},
      {R"({"data":[{"cashBuyer":"x","cashbuy":"1","CASHBUY2":"y"}]})", 0, "", {buy_only}},
      // Keys are matched with their escapes resolved.
      {R"({"\u0063ode":4,"d\u0061ta":[{"c\u0061shBuy":"1"}]})", 4, "", {buy_only}},
  };
  for (const GoodCase& c : cases) {
    const util::Result<GetLatestBody> got = DecodeGetLatestBody(c.body);
    ASSERT_TRUE(got.ok()) << "body: " << c.body << "\nerror: " << got.error().text();
    EXPECT_EQ(got->Code, c.code) << "body: " << c.body;
    EXPECT_EQ(got->Message, c.message) << "body: " << c.body;
    EXPECT_EQ(got->Data, c.data) << "body: " << c.body;
  }
}

struct BadCase {
  std::string body;
  std::string error;
};

TEST(DecodeGetLatestBodyTest, TypeErrorsNameKindPathAndType) {
  const std::vector<BadCase> cases = {
      {R"({"code":0,"data":[{"foreignBuy":709.1}]})",
       "json: cannot unmarshal number into field GetLatestData.data.foreignBuy of type string"},
      {R"({"data":[{"CASHSELL":true}]})",
       "json: cannot unmarshal bool into field GetLatestData.data.cashSell of type string"},
      {R"({"data":[{"publishTime":["x"]}]})",
       "json: cannot unmarshal array into field GetLatestData.data.publishTime of type string"},
      {R"({"data":[{"reference":{}}]})",
       "json: cannot unmarshal object into field GetLatestData.data.reference of type string"},
      {R"({"code":"0"})",
       "json: cannot unmarshal string into field GetLatestBody.code of type int32"},
      {R"({"code":false})",
       "json: cannot unmarshal bool into field GetLatestBody.code of type int32"},
      {R"({"code":{}})",
       "json: cannot unmarshal object into field GetLatestBody.code of type int32"},
      {R"({"code":1.0})",
       "json: cannot unmarshal number 1.0 into field GetLatestBody.code of type int32"},
      {R"({"code":1e2})",
       "json: cannot unmarshal number 1e2 into field GetLatestBody.code of type int32"},
      {R"({"code":2147483648})",
       "json: cannot unmarshal number 2147483648 into field GetLatestBody.code of type int32"},
      {R"({"code":-2147483649})",
       "json: cannot unmarshal number -2147483649 into field GetLatestBody.code of type int32"},
      {R"({"message":1})",
       "json: cannot unmarshal number into field GetLatestBody.message of type string"},
      {R"({"data":{}})",
       "json: cannot unmarshal object into field GetLatestBody.data of type []GetLatestData"},
      {R"({"data":"x"})",
       "json: cannot unmarshal string into field GetLatestBody.data of type []GetLatestData"},
      {R"({"data":[1]})",
       "json: cannot unmarshal number into field GetLatestBody.data of type GetLatestData"},
      {R"({"data":[[]]})",
       "json: cannot unmarshal array into field GetLatestBody.data of type GetLatestData"},
      {"[]", "json: cannot unmarshal array into value of type GetLatestBody"},
      {"\"ok\"", "json: cannot unmarshal string into value of type GetLatestBody"},
      {"0", "json: cannot unmarshal number into value of type GetLatestBody"},
      // The first type error in the body is the one reported.
      {R"({"data":[{"cashBuy":1}],"code":"x"})",
       "json: cannot unmarshal number into field GetLatestData.data.cashBuy of type string"},
      // A syntax error after a type error still wins.
      {R"({"code":"x","data":[}])", "invalid character '}' looking for beginning of value"},
      {"", "unexpected end of JSON input"},
      {"{\"code\":" + std::string(300, '9') + "}",
       "json: cannot unmarshal number " + std::string(300, '9') +
           " into field GetLatestBody.code of type int32"},
      {"{\"code\":-" + std::string(301, '9') + "}",
       "json: cannot unmarshal number -" + std::string(301, '9') +
           " into field GetLatestBody.code of type int32"},
  };
  for (const BadCase& c : cases) {
    const util::Result<GetLatestBody> got = DecodeGetLatestBody(c.body);
    ASSERT_FALSE(got.ok()) << "body: " << c.body;
    EXPECT_EQ(got.error().text(), c.error) << "body: " << c.body;
  }
}

GetLatestData Buy(std::string_view price) {
  GetLatestData d;
  d.CashBuy = price;
  return d;
}

TEST(DecodeGetLatestBodyTest, LaterDataListsAreDecodedOverEarlierOnes) {
  GetLatestData merged = OnlyName("甲");
  merged.CashBuy = "2";
  const std::vector<GoodCase> cases = {
      // A shorter list ends the list; growing again starts from empty records.
      {R"({"data":[{"cashBuy":"1"},{"cashBuy":"2"}],"data":[{}],"data":[{},{}]})",
       0,
       "",
       {Buy("1"), GetLatestData{}}},
      {R"({"data":[{"cashBuy":"1"},{"cashBuy":"2"}],"data":[null],"data":[null,{"currencyCHName":"甲"}]})",
       0,
       "",
       {Buy("1"), OnlyName("甲")}},
      {R"({"data":[{"cashBuy":"1"}],"data":null,"data":[{"currencyCHName":"甲"}]})",
       0,
       "",
       {OnlyName("甲")}},
      // Texts of records that a later list drops are not kept.
      {R"({"data":[{},{"cashBuy":"x"},{"cashBuy":"y"}],"data":[{"currencyCHName":"甲","cashBuy":"2"}]})",
       0,
       "",
       {merged}},
      // Within one record the last value of a field wins, escaped or not.
      {R"({"data":[{"cashBuy":"\u0031","cashBuy":"2"},{"cashBuy":"2","cashBuy":"\u0031"}]})",
       0,
       "",
       {Buy("2"), Buy("1")}},
      // "data" between other keys, and a null message after a message.
      {R"({"message":"m","data":[{"cashBuy":"1"}],"message":null,"code":3})", 3, "m", {Buy("1")}},
  };
  for (const GoodCase& c : cases) {
    const util::Result<GetLatestBody> got = DecodeGetLatestBody(c.body);
    ASSERT_TRUE(got.ok()) << "body: " << c.body << "\nerror: " << got.error().text();
    EXPECT_EQ(got->Code, c.code) << "body: " << c.body;
    EXPECT_EQ(got->Message, c.message) << "body: " << c.body;
    EXPECT_EQ(got->Data, c.data) << "body: " << c.body;
  }
}

// "{}" elements separated by commas.
std::string EmptyRecords(std::size_t count) {
  std::string list;
  list.reserve(3 * count);
  for (std::size_t i = 0; i < count; ++i) list += i ? ",{}" : "{}";
  return list;
}

TEST(DecodeGetLatestBodyTest, AtMostOneHundredThousandQuotations) {
  const std::string at_limit = EmptyRecords(100'000);
  const util::Result<GetLatestBody> full = DecodeGetLatestBody(R"({"data":[)" + at_limit + "]}");
  ASSERT_TRUE(full.ok()) << full.error().text();
  EXPECT_EQ(full->Data.size(), 100'000u);
  EXPECT_EQ(full->Data.size(), kMaxQuotations);

  const std::string over = at_limit + ",{}";
  const std::string limit_error = "the answer holds more than 100000 quotations";
  const std::vector<BadCase> cases = {
      {R"({"data":[)" + over + "]}", limit_error},
      // Null elements count as records too.
      {R"({"data":[)" + at_limit + ",null]}", limit_error},
      // The first of a limit and a type error wins; a syntax error anywhere wins.
      {R"({"data":[)" + over + R"(],"code":"x"})", limit_error},
      {R"({"code":"x","data":[)" + over + "]}",
       "json: cannot unmarshal string into field GetLatestBody.code of type int32"},
      {R"({"data":[)" + over + "]]", "invalid character ']' after object key:value pair"},
      {R"({"data":[)" + over + ",1,]}", "invalid character ']' looking for beginning of value"},
  };
  for (const BadCase& c : cases) {
    const util::Result<GetLatestBody> got = DecodeGetLatestBody(c.body);
    ASSERT_FALSE(got.ok()) << "body of " << c.body.size() << " bytes ending "
                           << c.body.substr(c.body.size() - 20);
    EXPECT_EQ(got.error().text(), c.error) << "body ending " << c.body.substr(c.body.size() - 20);
  }
  // The ceiling counts the elements of one list, not of all lists together.
  const util::Result<GetLatestBody> twice =
      DecodeGetLatestBody(R"({"data":[)" + at_limit + R"(],"data":[)" + at_limit + "]}");
  ASSERT_TRUE(twice.ok()) << twice.error().text();
  EXPECT_EQ(twice->Data.size(), 100'000u);
}

// Bytes that are not UTF-8 decode to three bytes each (U+FFFD): the texts of
// an answer decode to at most 64 MiB in all, whichever text holds them.
TEST(DecodeGetLatestBodyTest, AtMostSixtyFourMebibytesOfTexts) {
  std::string stray;
  stray.resize(22'369'621, '\xFF');  // 67,108,863 bytes decoded
  const std::string error = "the answer's texts are larger than 64 MiB";
  const struct {
    std::string body;
    std::string error;  // empty: decodes
  } cases[] = {
      // 67,108,864 bytes: exactly 64 MiB.
      {R"({"message":")" + stray + R"(","data":[{"cashBuy":"x"}]})", ""},
      {R"({"data":[{"cashBuy":")" + stray + R"(","cashSell":"x"}]})", ""},
      // One byte more, in the message, in another record, in an escape.
      {R"({"message":")" + stray + R"(","data":[{"cashBuy":"xy"}]})", error},
      {R"({"data":[{"cashBuy":")" + stray + R"("},{"cashSell":"xy"}]})", error},
      {R"({"data":[{"cashBuy":")" + stray + R"(","cashSell":"AB"}]})", error},
      // A text that a later key replaces was decoded all the same.
      {R"({"data":[{"cashBuy":")" + stray + R"(","cashBuy":"xy"}]})", error},
      // A syntax error anywhere still wins.
      {R"({"message":")" + stray + R"(","data":[{"cashBuy":"xy"}]]})",
       "invalid character ']' after object key:value pair"},
  };
  for (const auto& c : cases) {
    const util::Result<GetLatestBody> got = DecodeGetLatestBody(c.body);
    const std::string where = "body ending " + c.body.substr(c.body.size() - 30);
    if (c.error.empty()) {
      ASSERT_TRUE(got.ok()) << where << ": " << got.error().text();
      const std::size_t decoded =
          got->Message.size() +
          (got->Data.empty() ? 0 : got->Data[0].CashBuy.size() + got->Data[0].CashSell.size());
      EXPECT_EQ(decoded, std::size_t{64} << 20) << where;
    } else {
      ASSERT_FALSE(got.ok()) << where;
      EXPECT_EQ(got.error().text(), c.error) << where;
    }
  }
}

TEST(DecodeGetLatestBodyTest, DeepNestingInAnUnknownKeyIsSkipped) {
  const std::size_t depth = 200'000;
  const std::string body = R"({"code":0,"x":)" + std::string(depth, '[') + std::string(depth, ']') +
                           R"(,"data":[{"cashBuy":"1"}]})";
  const util::Result<GetLatestBody> got = DecodeGetLatestBody(body);
  ASSERT_TRUE(got.ok()) << got.error().text();
  ASSERT_EQ(got->Data.size(), 1u);
  EXPECT_EQ(got->Data[0].CashBuy, "1");
}

TEST(DecodeGetLatestBodyTest, LongTextsAndManyRecordsAreKeptWhole) {
  const std::string name(64 * 1024, 'x');
  std::string body = R"({"data":[)";
  for (int i = 0; i < 200; ++i)
    body += std::string(i ? "," : "") + R"({"currencyCHName":")" + name + "\"}";
  body += "]}";
  const util::Result<GetLatestBody> got = DecodeGetLatestBody(body);
  ASSERT_TRUE(got.ok()) << got.error().text();
  ASSERT_EQ(got->Data.size(), 200u);
  EXPECT_EQ(got->Data.back().CurrencyCHName, name);
}

}  // namespace
}  // namespace tessaline::quote
