// Form-control objects: their data, reading from HTML elements, HTML output.
#include "model/WPFormCtl.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

namespace lumaro {
namespace {

// The edit field, check box and drop-down list use this height in their constructors and again in
// ReadHTMLStart; the memo computes its own.
constexpr int32_t kFormControlHeight = 300;  // twips

// A whole number from an attribute value ("12", " 12px"); `fallback` when none.
int32_t AttrNumber(const std::string* v, int32_t fallback) {
  if (!v) return fallback;
  const char* p = v->c_str();
  while (*p == ' ' || *p == '\t') ++p;
  // Leading blanks and tabs are skipped, and any other first character, such as a sign, yields
  // fallback. Digits stop at the first non-digit, so " 12px" gives 12.
  if (!std::isdigit(static_cast<unsigned char>(*p))) return fallback;
  long n = 0;
  while (std::isdigit(static_cast<unsigned char>(*p)) && n < 100000) n = n * 10 + (*p++ - '0');
  return static_cast<int32_t>(std::min<long>(n, 100000));
}

// Collapses runs of white space to one blank and trims both ends.
std::string Collapsed(std::string_view s) {
  std::string out;
  bool blank = false;
  for (char c : s) {
    // A blank is only remembered after some text was output, and it is written only before the
    // next non-space character, so leading and trailing white space vanish: "  a \n b  " becomes
    // "a b".
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

void AppendAttr(std::string& out, const char* name, std::string_view value) {
  out += ' ';
  out += name;
  out += "=\"";
  AppendHTMLEscaped(out, value);
  out += '"';
}

// Lines of text data: CR LF, CR or LF end a line.
std::vector<std::string> SplitLines(std::string_view s) {
  std::vector<std::string> lines;
  std::string cur;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    // Each line end closes the current line even when that line is empty, so "a\n\nb" gives "a",
    // "", "b".
    if (c == '\r' || c == '\n') {
      lines.push_back(std::move(cur));
      cur.clear();
      // A CR directly followed by LF counts as one line end.
      if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
      continue;
    }
    cur += c;
  }
  // A final line without a line end is kept, but a trailing line end adds no empty line: "a\r\n"
  // gives just "a", and empty input gives no lines.
  if (!cur.empty()) lines.push_back(std::move(cur));
  return lines;
}

}  // namespace

// ---------------------------------------------------------------------------
// Edit

TWPOEdit::TWPOEdit() {
  InitSize(1440, kFormControlHeight);
}

void TWPOEdit::ReadHTMLStart(const TWPHTMLAttrs& attrs, int32_t) {
  // A name attribute resets the text before text and value are read. Value is read last, so it
  // wins when both are present.
  if (const std::string* name = FindHTMLAttr(attrs, "name")) {
    ObjName = *name;
    SetText("");
  }
  if (const std::string* t = FindHTMLAttr(attrs, "text")) SetText(*t);
  if (const std::string* v = FindHTMLAttr(attrs, "value")) SetText(*v);
  SetHeightTW(kFormControlHeight);
}

std::string TWPOEdit::HTMLText() const {
  // VALUE repeats the text so that browsers show it.
  std::string out = "<INPUT";
  AppendAttr(out, "NAME", ObjName);
  out += " TYPE=\"text\"";
  AppendAttr(out, "TEXT", GetText());
  AppendAttr(out, "VALUE", GetText());
  out += '>';
  return out;
}

// ---------------------------------------------------------------------------
// Check box

TWPOCheckBox::TWPOCheckBox() {
  InitSize(300, kFormControlHeight);
}

void TWPOCheckBox::SetCaptionAndValue(std::string_view caption, std::string_view value) {
  SetText(caption);
  // Checked starts false, so any other value, including an empty one, leaves the box unchecked.
  Checked = false;
  for (const char* yes : {"1", ".T.", "TRUE", "YES", "X", "JA"})
    if (SameTextAscii(value, yes)) Checked = true;
}

void TWPOCheckBox::ReadHTMLStart(const TWPHTMLAttrs& attrs, int32_t) {
  if (const std::string* name = FindHTMLAttr(attrs, "name")) {
    ObjName = *name;
    SetText("");
  }
  if (const std::string* t = FindHTMLAttr(attrs, "text")) SetText(*t);
  // Only the presence of the attribute counts, so checked="false" still checks the box.
  Checked = FindHTMLAttr(attrs, "checked") != nullptr;
  SetHeightTW(kFormControlHeight);
}

std::string TWPOCheckBox::HTMLText() const {
  std::string out = "<INPUT";
  AppendAttr(out, "NAME", ObjName);
  out += " TYPE=\"CHECKBOX\"";
  AppendAttr(out, "TEXT", GetText());
  if (Checked) out += " CHECKED";
  out += '>';
  return out;
}

void TWPOCheckBox::SaveProperties(TWPPropertyWriter& out) const {
  TWPOFormControl::SaveProperties(out);
  out.WriteBool("Checked", Checked);
  // BoxAtRight is written only when set; when the property is absent on load, it keeps its default
  // of false.
  if (BoxAtRight) out.WriteBool("BoxAtRight", true);
}

bool TWPOCheckBox::LoadProperty(std::string_view name, const TWPPropertyValue& v) {
  // A property with the right name but another type is not consumed here and goes on to the base
  // class.
  if (v.Type == TWPPropertyValue::Kind::Bool && name == "Checked") {
    Checked = v.Int != 0;
    return true;
  }
  if (v.Type == TWPPropertyValue::Kind::Bool && name == "BoxAtRight") {
    BoxAtRight = v.Int != 0;
    return true;
  }
  return TWPOFormControl::LoadProperty(name, v);
}

// ---------------------------------------------------------------------------
// Combo box

TWPOComboBox::TWPOComboBox() {
  InitSize(1440, kFormControlHeight);
}

void TWPOComboBox::SetTextFromString(std::string_view text) {
  SetText(text);
  auto it = std::find(Items.begin(), Items.end(), std::string(text));
  const int32_t i = it == Items.end() ? -1 : static_cast<int32_t>(it - Items.begin());
  // Text that is not found, or is found at position 0 in another style, leaves ItemIndex
  // unchanged. With Items {"A","B"}, "B" selects 1, while "A" selects 0 only for csDropDownList.
  if (i > 0 || (i == 0 && ComboboxStyle == csDropDownList)) ItemIndex = i;
}

void TWPOComboBox::ReadHTMLStart(const TWPHTMLAttrs& attrs, int32_t) {
  if (const std::string* name = FindHTMLAttr(attrs, "name")) {
    ObjName = *name;
    SetText("");
  }
  if (const std::string* t = FindHTMLAttr(attrs, "text")) SetText(*t);
  SetHeightTW(kFormControlHeight);
  // Items and the selection are reset here because the option content arrives later through
  // HTMLContentTag and AddHTMLContent, and EndHTML then applies selected_.
  Items.clear();
  ItemIndex = -1;
  selected_ = -1;
}

void TWPOComboBox::AddHTMLContent(std::string_view text) {
  // Text before the first option tag has no item to join and is dropped. Text split over several
  // calls is concatenated into the last item.
  if (!Items.empty()) Items.back() += text;
}

void TWPOComboBox::HTMLContentTag(std::string_view name, const TWPHTMLAttrs& attrs) {
  if (name != "option") return;
  // Each option starts an empty item that the following content fills. A later selected option
  // replaces an earlier mark.
  Items.emplace_back();
  if (FindHTMLAttr(attrs, "selected")) selected_ = static_cast<int32_t>(Items.size()) - 1;
}

void TWPOComboBox::EndHTML() {
  // Collapsing waits until all content is in, because runs of white space can span calls. A
  // selected_ out of range, such as -1 when no option was marked, leaves ItemIndex and the text as
  // they are.
  for (std::string& item : Items) item = Collapsed(item);
  if (selected_ >= 0 && selected_ < static_cast<int32_t>(Items.size())) {
    ItemIndex = selected_;
    SetText(Items[static_cast<size_t>(selected_)]);
  }
}

std::string TWPOComboBox::HTMLText() const {
  std::string out = "<SELECT";
  AppendAttr(out, "NAME", ObjName);
  out += '>';
  for (size_t i = 0; i < Items.size(); ++i) {
    // An ItemIndex of -1, or one past the end, marks no option as selected.
    out += static_cast<int32_t>(i) == ItemIndex ? "<OPTION SELECTED>" : "<OPTION>";
    AppendHTMLEscaped(out, Items[i]);
    out += "</OPTION>\r\n";
  }
  out += "</SELECT>";
  return out;
}

bool TWPOComboBox::LoadData(std::string_view dataType, TWPByteSpan data, std::string* error) {
  if (!SameTextAscii(dataType, "TXT")) return TWPOFormControl::LoadData(dataType, data, error);
  Items = SplitLines(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
  return true;
}

bool TWPOComboBox::SaveData(TWPBytes& out) const {
  // Every item is followed by CR LF, the format LoadData splits again, so items round-trip as long
  // as none contains a line break.
  for (const std::string& item : Items) {
    out.insert(out.end(), item.begin(), item.end());
    out.push_back('\r');
    out.push_back('\n');
  }
  return true;
}

void TWPOComboBox::SaveProperties(TWPPropertyWriter& out) const {
  TWPOFormControl::SaveProperties(out);
  out.WriteInt("ComboboxStyle", ComboboxStyle);
  out.WriteInt("ItemIndex", ItemIndex);
}

bool TWPOComboBox::LoadProperty(std::string_view name, const TWPPropertyValue& v) {
  if (v.Type == TWPPropertyValue::Kind::Int && name == "ComboboxStyle") {
    // An out-of-range style is still reported as handled but keeps the current style.
    if (v.Int >= csDropDown && v.Int <= csOwnerDrawVariable)
      ComboboxStyle = static_cast<TComboBoxStyle>(v.Int);
    return true;
  }
  if (v.Type == TWPPropertyValue::Kind::Int && name == "ItemIndex") {
    // Anything below -1 becomes -1; larger values are not checked against Items.
    ItemIndex = std::max<int32_t>(-1, v.Int);
    return true;
  }
  return TWPOFormControl::LoadProperty(name, v);
}

// ---------------------------------------------------------------------------
// Text area

TWPOMemo::TWPOMemo() {
  // Three lines at the 10-point default, using the same 28 twips per point of row height as
  // ReadHTMLStart: 840 twips.
  InitSize(2880, 3 * 10 * 28);
}

void TWPOMemo::ReadHTMLStart(const TWPHTMLAttrs& attrs, int32_t fontSize) {
  if (const std::string* name = FindHTMLAttr(attrs, "name")) ObjName = *name;
  // A non-positive fontSize means 10 points, and the result is held to 1..255.
  FontSize = std::clamp(fontSize > 0 ? fontSize : 10, 1, 255);
  // Sizes in characters; the caps keep a hostile value from making a huge object.
  const int32_t rows = std::clamp(AttrNumber(FindHTMLAttr(attrs, "rows"), 0), 0, 1000);
  const int32_t cols = std::clamp(AttrNumber(FindHTMLAttr(attrs, "cols"), 0), 0, 1000);
  // Rows or cols of 0, or missing, keep the current size. At 10 points, rows=4 gives 4*10*28 =
  // 1120 twips and cols=40 gives 40*10*7 = 2800 twips; the caps of 1000 and 255 keep the product
  // near 7.1 million at most.
  if (rows > 0) SetHeightTW(rows * FontSize * 28);
  if (cols > 0) SetWidthTW(cols * FontSize * 7);
  SetText("");
  // atStart_ makes AddHTMLContent drop one line feed at the very start of the content.
  atStart_ = true;
}

void TWPOMemo::AddHTMLContent(std::string_view text) {
  // Only the first non-empty chunk is examined, so a line feed that arrives in a later chunk is
  // kept.
  if (atStart_ && !text.empty()) {
    atStart_ = false;
    if (text.front() == '\n') text.remove_prefix(1);
  }
  SetText(GetText() + std::string(text));
}

std::string TWPOMemo::HTMLText() const {
  const int32_t size = FontSize > 0 ? FontSize : 10;
  std::string out = "<TEXTAREA";
  AppendAttr(out, "NAME", ObjName);
  // Divides back by the factors used when reading, truncating: 1120 twips at 10 points gives
  // ROWS="4", but 1100 gives 3.
  out += " ROWS=\"" + std::to_string(HeightTW() / (size * 28)) + "\"";
  out += " COLS=\"" + std::to_string(WidthTW() / (size * 7)) + "\">";
  std::string text = GetText();
  // The lines are rejoined with CR LF, so a trailing line end in the text is not reproduced.
  std::vector<std::string> lines = SplitLines(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) out += "\r\n";
    AppendHTMLEscaped(out, lines[i]);
  }
  out += "</TEXTAREA>";
  return out;
}

bool TWPOMemo::LoadData(std::string_view dataType, TWPByteSpan data, std::string* error) {
  if (!SameTextAscii(dataType, "TXT")) return TWPOFormControl::LoadData(dataType, data, error);
  // Any mix of CR LF, CR and LF becomes LF, the separator the memo text uses, and a trailing line
  // end is dropped.
  std::vector<std::string> lines =
      SplitLines(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) text += '\n';
    text += lines[i];
  }
  SetText(text);
  return true;
}

bool TWPOMemo::SaveData(TWPBytes& out) const {
  // Each line gets CR LF, the last one included, and an empty text writes nothing.
  for (const std::string& line : SplitLines(GetText())) {
    out.insert(out.end(), line.begin(), line.end());
    out.push_back('\r');
    out.push_back('\n');
  }
  return true;
}

void RegisterFormControlClasses(TWPObjectClassRegistry& r) {
  r.Register("TWPOEdit", [] { return std::make_unique<TWPOEdit>(); });
  r.Register("TWPOCheckBox", [] { return std::make_unique<TWPOCheckBox>(); });
  r.Register("TWPOComboBox", [] { return std::make_unique<TWPOComboBox>(); });
  r.Register("TWPOMemo", [] { return std::make_unique<TWPOMemo>(); });
}

}  // namespace lumaro
