/*
 * Turns outside texts into the texts the fields store and back, with the ballistics variables as
 * shared state. On import ParseLoadRow converts the ten values, packs them into a LoadRow, writes
 * them to the variables and runs the form's checks there; LoadRowIntoVariables puts such a row
 * back and calculates the rest. On export NameForExport and NumberForExport read whatever record
 * the variables hold at that moment. Importing a row therefore overwrites the record that was in
 * them.
 */
#include "admin/load_rows.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "admin/text_io.h"
#include "ballistics/calculation.h"
#include "ballistics/file_set.h"
#include "ballistics/record_layout.h"
#include "fieldedit/picture.h"
#include "platform/cp437.h"
#include "support/dates.h"
#include "support/numbers.h"

namespace tarno::admin {
namespace {

using namespace tarno::ballistics;

// Counted in code page bytes, one to a character, so a letter that takes two bytes in UTF-8 counts
// once.
constexpr int kNameChars = 20;

// Column n of the inputs is field n + 1 of the form.
constexpr std::array<int, kInputColumns> kInputVars = {
    kVarName,     kVarPeak, kVarM, kVarCharge,     kVarDiam,
    kVarFriction, kVarVel,  kVarX, kVarCaseLength, kVarSeatDepth};

bool Blank(char c) { return c == ' ' || c == '\t'; }

// The result is a view into s and lasts no longer than the text behind it.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && Blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && Blank(s.back())) s.remove_suffix(1);
  return s;
}

std::string CodePoint(char32_t u) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(u));
  return buf;
}

// The control character whose video glyph `u` is (U+263A for 1 ...), or -1. The form
// cannot take those, so they are refused as what they stand for.
int ControlOfGlyph(char32_t u) {
  for (int c = 1; c < 0x20; ++c) {
    if (platform::Cp437ToUnicode(static_cast<uint8_t>(c)) == u) return c;
  }
  return platform::Cp437ToUnicode(0x7F) == u ? 0x7F : -1;
}

// The name in code page 437, or false with why.
bool NameText(const InputValue& v, std::string* out, std::string* why) {
  if (v.kind != InputValue::Kind::kCsvField && v.kind != InputValue::Kind::kJsonString) {
    *why = "NAME is not a text";
    return false;
  }
  std::u32string points;
  size_t bad = 0;
  if (!DecodeUtf8(v.text, &points, &bad)) {
    *why = "NAME is not UTF-8 (byte " + std::to_string(bad + 1) + ")";
    return false;
  }
  out->clear();
  for (char32_t u : points) {
    int c = static_cast<int>(u);
    // Below 0x80 the code is taken over as it is. Above, the control glyphs are tried first:
    // U+263A becomes 1 and is then refused as a control character, not as one the code page lacks.
    if (u >= 0x80) {
      c = ControlOfGlyph(u);
      if (c < 0) c = platform::UnicodeToCp437(u);
    }
    if (c < 0) {
      *why = "NAME holds " + CodePoint(u) + ", which code page 437 does not have";
      return false;
    }
    if (c < 0x20 || c == 0x7F) {
      *why = "NAME holds a control character (" + CodePoint(u) + ")";
      return false;
    }
    out->push_back(static_cast<char>(c));
  }
  while (!out->empty() && out->back() == ' ') out->pop_back();
  // Measured once the blanks at the end are gone; blanks in front count. An empty name passes
  // here.
  if (out->size() > kNameChars) {
    *why = "NAME is " + std::to_string(out->size()) + " characters long, the field holds " +
           std::to_string(kNameChars);
    return false;
  }
  return true;
}

// The range of a numeric field as text: "-99.9 to 999.9".
std::string RangeText(int width, int decimals) {
  // The point takes one place when there are decimals: width 5 with 1 decimal leaves 3 whole
  // digits, hence 999.9.
  const int whole = width - decimals - (decimals > 0 ? 1 : 0);
  auto nines = [&](int digits) {
    std::string s(static_cast<size_t>(digits < 1 ? 1 : digits), digits < 1 ? '0' : '9');
    if (decimals > 0) s += "." + std::string(static_cast<size_t>(decimals), '9');
    return s;
  };
  const std::string zero =
      decimals > 0 ? "0." + std::string(static_cast<size_t>(decimals), '0') : "0";
  // The minus sign costs a whole digit, hence -99.9 in that case. With a single whole digit there
  // is no room for it: width 5 with 3 decimals gives 0.000 to 9.999.
  const std::string low = whole >= 2 ? "-" + nines(whole - 1) : zero;
  return low + " to " + nines(whole);
}

// A number of column `name` into the text its variable stores, or false with why.
bool NumberText(const char* name, const InputValue& v, int var, std::string* out,
                std::string* why) {
  if (v.kind != InputValue::Kind::kCsvField && v.kind != InputValue::Kind::kJsonNumber) {
    *why = std::string(name) + " is not a number";
    return false;
  }
  const int width = VarEntry(var).width;
  const int decimals = FieldDecimals(var);
  const std::string_view t = Trim(v.text);
  // For the messages only, cut to 24 characters.
  const std::string shown = "\"" + std::string(t.substr(0, 24)) + (t.size() > 24 ? "...\"" : "\"");
  size_t i = 0;
  if (i < t.size() && t[i] == '-') ++i;
  size_t digits = 0;
  size_t point = std::string_view::npos;
  for (; i < t.size(); ++i) {
    if (t[i] >= '0' && t[i] <= '9') {
      ++digits;
    } else if (t[i] == '.' && point == std::string_view::npos) {
      point = i;
    } else {
      break;
    }
  }
  // The scan must reach the end and have met a digit, so "-", "." and "1e3" are refused while ".5"
  // and "5." go on. An empty text is let through and becomes 0.
  if (i != t.size() || (digits == 0 && !t.empty())) {
    *why = std::string(name) + " " + shown + " is not a number";
    return false;
  }
  if (point != std::string_view::npos) {
    const std::string_view fraction = t.substr(point + 1);
    // The size test comes first because substr throws beyond the end. With 3 decimals 0.3080
    // passes, its surplus being a zero, and 0.3085 is refused rather than rounded.
    if (fraction.size() > static_cast<size_t>(decimals) &&
        fraction.substr(static_cast<size_t>(decimals)).find_first_not_of('0') !=
            std::string_view::npos) {
      *why = std::string(name) + " " + shown + " has more decimals than its field holds (" +
             std::to_string(decimals) + ")";
      return false;
    }
  }
  double value = 0.0;
  if (!t.empty()) std::from_chars(t.data(), t.data() + t.size(), value);
  // Negative zero compares equal to 0.0, so this drops its sign, which would take up a place in
  // the field.
  if (value == 0.0) value = 0.0;  // no "-0"
  char buf[64];
  // A trial text to measure the length: 1000 with 1 decimal gives 1000.0, six characters, too many
  // for a width of 5.
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  if (r.ec != std::errc() || r.ptr - buf > width) {
    *why = std::string(name) + " " + shown + " does not fit its field (" +
           RangeText(width, decimals) + ")";
    return false;
  }
  *out = support::RealToText(value, width, decimals);
  return true;
}

void AddReason(std::string* why, const std::string& reason) {
  if (!why->empty()) *why += "; ";
  *why += reason;
}

}  // namespace

// var indexes the table unchecked, so it must lie in 0 to kVarCount - 1.
int FieldDecimals(int var) {
  // Fixed by the layout: worked out once, not for every field of every row.
  static const std::array<int, kVarCount> decimals = [] {
    std::array<int, kVarCount> d{};
    for (int v = 0; v < kVarCount; ++v) {
      const std::string expanded = fieldedit::ExpandPicture(VarEntry(v).picture);
      // A picture that expands to five characters with the point second gives 5 - 1 - 1 = 3
      // decimals.
      const size_t point = expanded.find('.');
      d[static_cast<size_t>(v)] =
          point == std::string::npos ? 0 : static_cast<int>(expanded.size() - point - 1);
    }
    return d;
  }();
  return decimals[static_cast<size_t>(var)];
}

// Works by a round trip: the text is read as a number, written again in the field's form and
// compared, both sides with a point. For DIAM, 0.31 comes back with three decimals and so does not
// match.
bool IsStoredNumber(int var, std::string_view text) {
  const auto with_point = [](std::string t) {
    const std::string& decimal = support::DecimalChar();
    if (!decimal.empty() && decimal[0] != '.') std::replace(t.begin(), t.end(), decimal[0], '.');
    return t;
  };
  const std::string own = with_point(std::string(text));
  return with_point(support::RealToText(support::TextToReal(own), VarEntry(var).width,
                                        FieldDecimals(var))) == own;
}

// column must be 0 to 41 and is not checked. Column 12 gives VelocityVar(1), column 41
// VelocityVar(30).
int ColumnVar(int column) {
  if (column < kInputColumns) return kInputVars[static_cast<size_t>(column)];
  if (column == kInputColumns) return kVarA;
  if (column == kInputColumns + 1) return kVarB;
  return VelocityVar(column - kInputColumns - 1);
}

const char* ColumnName(int column) { return VarEntry(ColumnVar(column)).name; }

int ColumnOfName(std::string_view name) {
  for (int c = 0; c < kColumnCount; ++c) {
    const std::string_view own = ColumnName(c);
    if (own.size() != name.size()) continue;
    bool same = true;
    for (size_t i = 0; i < own.size() && same; ++i) {
      // Folds ASCII letters whatever the locale. Only the given name is folded, so the layout's
      // names have to be in capitals to be found.
      const char a = name[i] >= 'a' && name[i] <= 'z' ? static_cast<char>(name[i] - 32) : name[i];
      same = a == own[i];
    }
    if (same) return c;
  }
  return -1;
}

std::string NameForExport() {
  std::string name = VarText(kVarName);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  std::string out;
  // One code page byte can become several in UTF-8, so the result may be longer than the field.
  for (char c : name) out.append(platform::Cp437ToUtf8(static_cast<uint8_t>(c)));
  return out;
}

std::string NumberForExport(int var) {
  std::string text(Trim(VarText(var)));
  const std::string& decimal = support::DecimalChar();
  if (!decimal.empty() && decimal[0] != '.') {
    const size_t at = text.find(decimal[0]);
    if (at != std::string::npos) text[at] = '.';
  }
  return text;
}

std::string ProtectFromFormulas(std::string_view text) {
  // The apostrophe is in the list so that taking one off restores the name: 'AB goes out as ''AB
  // and comes back as 'AB.
  if (!text.empty() && std::string_view("=+-@'").find(text.front()) != std::string_view::npos) {
    return "'" + std::string(text);
  }
  return std::string(text);
}

std::string_view UnprotectFromFormulas(std::string_view text) {
  // One apostrophe goes whatever follows it, so a name typed as 'AB in the input is read as AB.
  if (!text.empty() && text.front() == '\'') text.remove_prefix(1);
  return text;
}

std::string_view LoadRow::Text(int column) const {
  // A text starts where the one before ends: with ends 2 and 7, column 1 is the five bytes from 2.
  // The view is valid until texts changes.
  const size_t start = column == 0 ? 0 : ends[static_cast<size_t>(column - 1)];
  return std::string_view(texts).substr(start, ends[static_cast<size_t>(column)] - start);
}

// A value that cannot be converted makes this return before the variables are touched; a failed
// check leaves them holding the refused row. Use *row only after true.
bool ParseLoadRow(const InputValues& values, LoadRow* row, std::string* why) {
  why->clear();
  row->texts.clear();
  for (int c = 0; c < kInputColumns; ++c) {
    const InputValue& v = values[static_cast<size_t>(c)];
    std::string reason;
    std::string text;
    if (v.kind == InputValue::Kind::kMissing) {
      reason = std::string(ColumnName(c)) + " is missing";
    } else if (c == 0) {
      NameText(v, &text, &reason);
    } else {
      NumberText(ColumnName(c), v, ColumnVar(c), &text, &reason);
    }
    // No early return, so that one pass collects the reasons of every bad column.
    if (!reason.empty()) AddReason(why, reason);
    row->texts += text;
    // The end fits a byte because ten texts of at most 20 bytes come to 200.
    row->ends[static_cast<size_t>(c)] = static_cast<uint8_t>(row->texts.size());
  }
  if (!why->empty()) return false;
  // The checks read the ten inputs only.
  for (int c = 0; c < kInputColumns; ++c) SetVarText(ColumnVar(c), row->Text(c));
  // The form's checks, field by field, as leaving each field runs them.
  for (int field = 1; field <= kInputColumns; ++field) {
    // Fields count from 1. The ten variables are set before the first check, so a check that reads
    // another field sees this row's value and not an earlier one.
    const FieldCheckResult verdict = CheckInputField(field);
    if (!verdict.passed) AddReason(why, std::string(verdict.message));
  }
  return why->empty();
}

std::string LoadRowKey(const LoadRow& row) {
  std::string key(row.Text(0));
  // Pads a shorter name and would cut a longer one, so the key has exactly key_length bytes.
  key.resize(FileSpecOf(1).indexes[0].key_length, ' ');
  return key;
}

void LoadRowIntoVariables(const LoadRow& row) {
  // Every variable is written: the ten inputs here, A, B and V1 ... V30 by the calculation.
  for (int c = 0; c < kInputColumns; ++c) SetVarText(ColumnVar(c), row.Text(c));
  // Has to come after the inputs are set, since it works from the variables and not from the row.
  CalculateVelocities();
}

}  // namespace tarno::admin
