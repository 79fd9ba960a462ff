// A row of text as the form takes it: the numbers' grammar, decimals and range, the name's
// characters and length, the form's own checks; and the texts an export writes.
#include "admin/load_rows.h"

#include "tests/admin/admin_test_env.h"

namespace tarno::admin {
namespace {

using Kind = InputValue::Kind;

class LoadRowsTest : public AdminTest {
 protected:
  // The ten inputs of a sound load, with one column changed.
  static InputValues Row(int column = -1, const std::string& text = "",
                         Kind kind = Kind::kCsvField) {
    const char* sound[kInputColumns] = {".308 150", "52.0", "150", "44.0", "0.308",
                                        "0",        "2800", "24.0", "2.0",  "0.3"};
    InputValues v;
    for (int c = 0; c < kInputColumns; ++c) {
      v[static_cast<size_t>(c)].kind = Kind::kCsvField;
      v[static_cast<size_t>(c)].text = sound[c];
    }
    if (column >= 0) {
      v[static_cast<size_t>(column)].kind = kind;
      v[static_cast<size_t>(column)].text = text;
    }
    return v;
  }
};

TEST_F(LoadRowsTest, NumbersAreTakenOnlyAsTheFieldCanHoldThem) {
  struct Case {
    int column;
    const char* text;
    const char* stored;  // the variable's text, or null when refused with `why`
    const char* why;
  };
  const Case cases[] = {
      {1, "52", " 52.0", nullptr},
      {1, " 52.50 ", " 52.5", nullptr},  // blanks around, a zero past the decimals
      {1, "999.9", "999.9", nullptr},
      {4, ".308", "0.308", nullptr},
      {5, "-5", " -5", nullptr},  // FRICTION may be below 0
      {5, "", "  0", nullptr},    // empty is 0
      {9, "-0", "  0.0", nullptr},
      {1, "1000", nullptr, "PEAK \"1000\" does not fit its field (-99.9 to 999.9)"},
      {4, "-0.3", nullptr, "DIAM \"-0.3\" does not fit its field (0.000 to 9.999)"},
      {4, "0.3085", nullptr, "DIAM \"0.3085\" has more decimals than its field holds (3)"},
      {2, "150.5", nullptr, "M \"150.5\" has more decimals than its field holds (0)"},
      {1, "5x", nullptr, "PEAK \"5x\" is not a number"},
      {1, "+52", nullptr, "PEAK \"+52\" is not a number"},
      {1, "5e1", nullptr, "PEAK \"5e1\" is not a number"},
      {1, "52,0", nullptr, "PEAK \"52,0\" is not a number"},
      {1, "1.2.3", nullptr, "PEAK \"1.2.3\" is not a number"},
      {1, "-", nullptr, "PEAK \"-\" is not a number"},
      {1, "0", nullptr, "enter non-zero peak pressure"},
      {6, "", nullptr, "enter measured velocity"},
      {8, "-0.1", nullptr, "*** Error - Invalid Input ***"},
  };
  for (const Case& c : cases) {
    LoadRow row;
    std::string why;
    const bool ok = ParseLoadRow(Row(c.column, c.text), &row, &why);
    EXPECT_EQ(ok, c.stored != nullptr) << c.text << ": " << why;
    if (ok) {
      EXPECT_EQ(row.Text(c.column), c.stored) << c.text;
    } else {
      EXPECT_EQ(why, c.why) << c.text;
    }
  }
}

TEST_F(LoadRowsTest, NamesAreTheCodePagesPrintableCharactersUpTo20) {
  struct Case {
    const char* text;
    const char* stored;  // code page 437, or null when refused with `why`
    const char* why;
  };
  const Case cases[] = {
      {"Caf\xC3\xA9 \xE2\x96\x91 \xC2\xBD", "Caf\x82 \xB0 \xAB", nullptr},  // é ░ ½
      {"12345678901234567890   ", "12345678901234567890", nullptr},  // blanks at the end go
      {"  lead", "  lead", nullptr},
      {"123456789012345678901", nullptr, "NAME is 21 characters long, the field holds 20"},
      {"tab\there", nullptr, "NAME holds a control character (U+0009)"},
      {"smile \xE2\x98\xBA", nullptr, "NAME holds a control character (U+263A)"},
      {"\xE4\xB8\xAD", nullptr, "NAME holds U+4E2D, which code page 437 does not have"},
      {"bad \xC3\x28", nullptr, "NAME is not UTF-8 (byte 5)"},
      {"   ", nullptr, "enter a name for the calculation"},
  };
  for (const Case& c : cases) {
    LoadRow row;
    std::string why;
    const bool ok = ParseLoadRow(Row(0, c.text), &row, &why);
    EXPECT_EQ(ok, c.stored != nullptr) << c.text << ": " << why;
    if (ok) {
      EXPECT_EQ(row.Text(0), c.stored) << c.text;
    } else {
      EXPECT_EQ(why, c.why) << c.text;
    }
  }
}

TEST_F(LoadRowsTest, EveryReasonOfARowIsGiven) {
  InputValues v = Row(1, "abc");
  v[2].kind = Kind::kMissing;
  v[6].kind = Kind::kJsonString;  // a JSON string where a number belongs
  v[0].kind = Kind::kJsonNumber;
  LoadRow row;
  std::string why;
  EXPECT_FALSE(ParseLoadRow(v, &row, &why));
  EXPECT_EQ(why, "NAME is not a text; PEAK \"abc\" is not a number; M is missing; VEL is not a number");
  // The form's checks run on a row whose texts all parse, every field that fails named.
  v = Row(1, "0");
  v[4].text = "0";
  EXPECT_FALSE(ParseLoadRow(v, &row, &why));
  EXPECT_EQ(why, "enter non-zero peak pressure; enter bullet diameter");
}

TEST_F(LoadRowsTest, ARowBecomesTheRecordTheFormWouldStore) {
  LoadRow row;
  std::string why;
  ASSERT_TRUE(ParseLoadRow(Row(), &row, &why)) << why;
  LoadRowIntoVariables(row);
  const std::string from_row(reinterpret_cast<const char*>(ballistics::RecordBuffer()),
                             ballistics::kRecordLength);
  PutLoad(Load{".308 150", 52.0, 150, 44.0, 0.308, 0, 2800, 24.0, 2.0, 0.3});
  EXPECT_EQ(from_row, std::string(reinterpret_cast<const char*>(ballistics::RecordBuffer()),
                                  ballistics::kRecordLength));
  EXPECT_EQ(LoadRowKey(row), ".308 150            ");
  EXPECT_EQ(NameForExport(), ".308 150");
  EXPECT_EQ(NumberForExport(ballistics::kVarA), "3271");  // the manual's worked example
  EXPECT_EQ(NumberForExport(ballistics::kVarB), "3.75");
  EXPECT_EQ(NumberForExport(ballistics::VelocityVar(24)), "2800");
}

// A decimal-comma country stores the layout's decimals with a comma and writes a point.
TEST_F(LoadRowsTest, ADecimalCommaCountryKeepsTheLayoutsDecimals) {
  UseCountry("1,.:");
  LoadRow row;
  std::string why;
  ASSERT_TRUE(ParseLoadRow(Row(), &row, &why)) << why;
  EXPECT_EQ(row.Text(1), " 52,0");
  EXPECT_EQ(row.Text(4), "0,308");
  LoadRowIntoVariables(row);
  EXPECT_EQ(NumberForExport(ballistics::kVarDiam), "0.308");
  EXPECT_EQ(NumberForExport(ballistics::kVarB), "3.75");
  EXPECT_TRUE(IsStoredNumber(ballistics::kVarDiam, "0,308"));
  EXPECT_TRUE(IsStoredNumber(ballistics::kVarDiam, "0.308"));  // a file from a point country
  EXPECT_FALSE(IsStoredNumber(ballistics::kVarDiam, "  0,3"));
  EXPECT_FALSE(ParseLoadRow(Row(4, "0,308"), &row, &why));  // the file's numbers have points
}

TEST_F(LoadRowsTest, FormulaGuardsComeOffExactly) {
  for (const char* text : {"=SUM(A1)", "+1", "-5 load", "@x", "'06 load"}) {
    const std::string guarded = ProtectFromFormulas(text);
    EXPECT_EQ(guarded, std::string("'") + text);
    EXPECT_EQ(UnprotectFromFormulas(guarded), text);
  }
  EXPECT_EQ(ProtectFromFormulas("308 Win"), "308 Win");
  EXPECT_EQ(ColumnOfName("seat_depth"), 9);
  EXPECT_EQ(ColumnOfName("V30"), kColumnCount - 1);
  EXPECT_EQ(ColumnOfName("LINK"), -1);
}

}  // namespace
}  // namespace tarno::admin
