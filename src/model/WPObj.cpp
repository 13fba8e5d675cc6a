// The object base classes, the stored form and the object class registry.
#include "model/WPObj.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "model/WPRtfTxt.h"

namespace lumaro {
namespace {

// Writes the low byte first, so 0x1234 becomes the bytes 0x34, 0x12. TRecordCursor::U16 reads them
// back in the same order.
void PutLe16(TWPBytes& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
// Little-endian, the same as PutLe16: 0x01020304 is written as 04 03 02 01.
void PutLe32(TWPBytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Names of classes and properties: letters, digits and underscores.
bool IsIdentifier(std::string_view s) {
  // An empty name fails, so a valid name has at least one character. Every character must be an
  // ASCII letter, digit or underscore.
  if (s.empty()) return false;
  for (char c : s) {
    bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

// A bounds-checked cursor over a record: every read says whether the bytes exist.
class TRecordCursor {
 public:
  // The position starts at 0. A read moves it only after Left() has shown there are enough bytes,
  // so pos_ never passes data_.size() and Left() cannot wrap below zero.
  explicit TRecordCursor(TWPByteSpan data) : data_(data) {}
  size_t Left() const { return data_.size() - pos_; }
  bool U8(uint8_t& v) {
    if (Left() < 1) return false;
    v = data_[pos_++];
    return true;
  }
  bool U16(uint16_t& v) {
    if (Left() < 2) return false;
    // The first byte is the low byte, matching PutLe16.
    v = static_cast<uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return true;
  }
  bool U32(uint32_t& v) {
    if (Left() < 4) return false;
    v = uint32_t{data_[pos_]} | (uint32_t{data_[pos_ + 1]} << 8) |
        (uint32_t{data_[pos_ + 2]} << 16) | (uint32_t{data_[pos_ + 3]} << 24);
    pos_ += 4;
    return true;
  }
  // A failed read leaves the position where it was. With n == 0 the read succeeds and gives an
  // empty span.
  bool Bytes(size_t n, TWPByteSpan& out) {
    if (Left() < n) return false;
    out = data_.subspan(pos_, n);
    pos_ += n;
    return true;
  }
  // Gives every byte from the position to the end without moving the position. ReadStoredObject
  // uses it to take the data that ends the record.
  TWPByteSpan Rest() const { return data_.subspan(pos_); }

 private:
  TWPByteSpan data_;
  size_t pos_ = 0;
};

// Only views the bytes and copies nothing, so the view is valid only while the record it points
// into is.
std::string_view AsText(TWPByteSpan b) {
  return {reinterpret_cast<const char*>(b.data()), b.size()};
}

// Atomic, so the editor can set the value while another thread reads it. Until
// SetScreenPixelsPerInch is called, it holds 96.
std::atomic<int32_t> gScreenPpi{96};

}  // namespace

bool SameTextAscii(std::string_view a, std::string_view b) {
  // The size test comes first and avoids making two uppercase copies when the lengths differ. Only
  // ASCII letters are folded.
  return a.size() == b.size() && UpperAscii(a) == UpperAscii(b);
}

std::string UpperAscii(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

// ---------------------------------------------------------------------------
// Properties

bool TWPPropertyWriter::Begin(std::string_view name, TWPPropertyValue::Kind kind) {
  // All checks run before anything is written. A rejected property adds no bytes and no count, so
  // count_ always matches the entries in body_. The 64-character limit also keeps the length
  // inside the single byte pushed next.
  if (name.empty() || name.size() > kMaxPropertyNameLength || !IsIdentifier(name) ||
      count_ >= kMaxStoredProperties)
    return false;
  ++count_;
  // Each entry is laid out as a length byte, the name, a kind byte, and then the value that the
  // Write method appends.
  body_.push_back(static_cast<uint8_t>(name.size()));
  body_.insert(body_.end(), name.begin(), name.end());
  body_.push_back(static_cast<uint8_t>(kind));
  return true;
}

void TWPPropertyWriter::WriteInt(std::string_view name, int32_t value) {
  // Writes the value's two's-complement bits as four little-endian bytes, so -1 is stored as FF FF
  // FF FF.
  if (Begin(name, TWPPropertyValue::Kind::Int)) PutLe32(body_, static_cast<uint32_t>(value));
}

void TWPPropertyWriter::WriteBool(std::string_view name, bool value) {
  if (Begin(name, TWPPropertyValue::Kind::Bool)) body_.push_back(value ? 1 : 0);
}

void TWPPropertyWriter::WriteString(std::string_view name, std::string_view value) {
  // The size is checked before Begin, so an oversized value leaves no name or count behind without
  // its value.
  if (value.size() > UINT32_MAX) return;
  if (!Begin(name, TWPPropertyValue::Kind::String)) return;
  PutLe32(body_, static_cast<uint32_t>(value.size()));
  body_.insert(body_.end(), value.begin(), value.end());
}

void TWPPropertyWriter::WriteBinary(std::string_view name, TWPByteSpan value) {
  if (value.size() > UINT32_MAX) return;
  if (!Begin(name, TWPPropertyValue::Kind::Binary)) return;
  PutLe32(body_, static_cast<uint32_t>(value.size()));
  body_.insert(body_.end(), value.begin(), value.end());
}

void TWPPropertyWriter::AppendTo(TWPBytes& out) const {
  // The count comes before the entries. ReadStoredObject reads exactly that many entries and then
  // expects the data type field.
  PutLe16(out, count_);
  out.insert(out.end(), body_.begin(), body_.end());
}

// ---------------------------------------------------------------------------
// Objects

void TWPObjectBase::Changed() {
  // If RequestReformat leads back into Changed on this object, the inner call returns at once. An
  // object with no owner document, or whose document has no Owner, asks for nothing.
  if (inChanged_) return;
  inChanged_ = true;
  if (owner_ && owner_->Owner) owner_->Owner->RequestReformat();
  inChanged_ = false;
}

int32_t ScreenPixelsPerInch() {
  int32_t v = gScreenPpi.load();
  // SetScreenPixelsPerInch stores any value. The fallback to 96 happens here, when the value is
  // read.
  return v > 0 ? v : 96;
}
void SetScreenPixelsPerInch(int32_t ppi) {
  gScreenPpi.store(ppi);
}

void TWPObject::SetUsePageWidth(bool on) {
  // Setting the current value does nothing, so no reformat is requested.
  if (usePageWidth_ == on) return;
  usePageWidth_ = on;
  Changed();
}

int32_t TWPObject::WidthTW() const {
  // The width is worked out on every call from the owner's header. For example, a layout width of
  // 12240 with margins of 1440 and 1440 gives 12240 - 2880 - 10 = 9350. A result below 0 is
  // clamped to 0. Without an owner the stored width_ is used.
  if (usePageWidth_ && OwnerDocument()) {
    const TTextHeader& h = OwnerDocument()->Header();
    return std::max<int32_t>(0, h.LayoutWidth() - h.LeftMargin() - h.RightMargin() - 10);
  }
  return width_;
}

void TWPObject::SetWidthTW(int32_t twips) {
  // While the page width is in use, the call is ignored completely: width_ is not changed,
  // WidthSet is not marked, and no reformat is requested.
  if (usePageWidth_) return;
  width_ = std::max<int32_t>(0, twips);
  widthSet_ = true;
  Changed();
}

void TWPObject::SetHeightTW(int32_t twips) {
  height_ = std::max<int32_t>(0, twips);
  heightSet_ = true;
  Changed();
}

void TWPObject::InitSize(int32_t widthTW, int32_t heightTW) {
  // Unlike the setters, this does not mark the size as set and does not call Changed.
  width_ = std::max<int32_t>(0, widthTW);
  height_ = std::max<int32_t>(0, heightTW);
}

void TWPObject::TakeNaturalSize() {
  // Only sizes that are still 0 are replaced. The width is left alone under UsePageWidth, because
  // WidthTW does not read width_ then.
  if (!usePageWidth_ && width_ == 0) width_ = std::max<int32_t>(0, DefaultWidth());
  if (height_ == 0) height_ = std::max<int32_t>(0, DefaultHeight());
}

bool TWPObject::LoadData(std::string_view dataType, TWPByteSpan data, std::string* error) {
  // The base class accepts no data. ReadStoredObject reacts to this false by keeping the bytes
  // with KeepData, so they are written back unchanged.
  if (error) *error = "the object class " + std::string(ClassName()) + " keeps no data";
  return false;
}

bool TWPObject::LoadFromFile(const std::filesystem::path& path, std::string* error) {
  if (error) *error = "the object class " + std::string(ClassName()) + " reads no files";
  return false;
}

void TWPObject::KeepData(std::string_view type, TWPByteSpan data) {
  keptType_ = std::string(type);
  // Copies the bytes, so the kept data outlives the record span it was read from.
  keptData_.assign(data.begin(), data.end());
}

void TWPObject::DropKeptData() {
  keptType_.clear();
  keptData_.clear();
}

void TWPObject::SaveProperties(TWPPropertyWriter& out) const {
  // The size fields, flags, WriteRTFMode and Color are always written. The other fields are
  // written only when they are non-empty or non-zero, and LoadProperty leaves a field that is
  // absent at its current value. Text comes through GetText, so a subclass's override decides what
  // is stored.
  out.WriteBool("UsePageWidth", usePageWidth_);
  out.WriteInt("WidthTW", width_);
  out.WriteInt("HeightTW", height_);
  out.WriteBool("WidthSet", widthSet_);
  out.WriteBool("HeightSet", heightSet_);
  if (!ObjName.empty()) out.WriteString("ObjName", ObjName);
  if (ObjTag) out.WriteInt("ObjTag", ObjTag);
  out.WriteInt("WriteRTFMode", WriteRTFMode);
  if (!StreamName.empty()) out.WriteString("StreamName", StreamName);
  if (!Extra.empty()) out.WriteString("Extra", Extra);
  if (!FontName.empty()) out.WriteString("FontName", FontName);
  if (FontSize) out.WriteInt("FontSize", FontSize);
  out.WriteInt("Color", static_cast<int32_t>(Color));
  if (Transparent) out.WriteBool("Transparent", Transparent);
  std::string text = GetText();
  if (!text.empty()) out.WriteString("Text", text);
}

bool TWPObject::LoadProperty(std::string_view name, const TWPPropertyValue& v) {
  using K = TWPPropertyValue::Kind;
  // Both the exact name, compared with case, and the kind must match. A known name stored with a
  // different kind matches no branch and is skipped.
  auto is = [&](const char* n, K kind) { return name == n && v.Type == kind; };
  if (is("UsePageWidth", K::Bool))
    usePageWidth_ = v.Int != 0;
  else if (is("WidthTW", K::Int))
    width_ = std::max<int32_t>(0, v.Int);
  else if (is("HeightTW", K::Int))
    height_ = std::max<int32_t>(0, v.Int);
  else if (is("WidthSet", K::Bool))
    widthSet_ = v.Int != 0;
  else if (is("HeightSet", K::Bool))
    heightSet_ = v.Int != 0;
  else if (is("ObjName", K::String))
    ObjName = v.Bytes;
  else if (is("ObjTag", K::Int))
    ObjTag = v.Int;
  else if (is("WriteRTFMode", K::Int) && v.Int >= wobOnlyStandard && v.Int <= wobBoth)
    WriteRTFMode = static_cast<TWPObjectWriteRTFMode>(v.Int);
  else if (is("StreamName", K::String))
    StreamName = v.Bytes;
  else if (is("Extra", K::String))
    Extra = v.Bytes;
  else if (is("FontName", K::String))
    FontName = v.Bytes;
  else if (is("FontSize", K::Int) && v.Int >= 0 && v.Int <= 255)
    FontSize = v.Int;
  else if (is("Color", K::Int))
    Color = static_cast<TColor>(v.Int);
  else if (is("Transparent", K::Bool))
    Transparent = v.Int != 0;
  else if (is("Text", K::String))
    SetText(v.Bytes);
  else
    return false;
  return true;
}

// ---------------------------------------------------------------------------
// Stored form

TWPBytes SaveStoredObject(const TWPObject& object) {
  TWPBytes out;
  std::string name(object.ClassName());
  // A name cut to 98 characters plus its terminating zero fits the reader's limit of 99.
  if (name.size() > kMaxStoredClassName) name.resize(kMaxStoredClassName);
  PutLe16(out, kStoredObjectMagic);
  // The length counts the terminating zero: "TWPObject" has 9 characters and is stored with length
  // 10.
  PutLe16(out, static_cast<uint16_t>(name.size() + 1));
  out.insert(out.end(), name.begin(), name.end());
  out.push_back(0);

  TWPPropertyWriter props;
  object.SaveProperties(props);
  props.AppendTo(out);

  std::string type;
  TWPBytes data;
  // Data kept from an unknown type takes precedence over SaveData, so it is written back exactly
  // as it was read.
  if (!object.KeptDataType().empty()) {
    type = object.KeptDataType();
    data = object.KeptData();
  } else if (object.HasData()) {
    if (object.SaveData(data)) type = object.DataTypeName();
  }
  if (type.size() > 4 || type == "???") type.clear();
  if (type.empty()) data.clear();
  uint8_t tag[4] = {0, 0, 0, 0};
  // A fixed four-byte field padded with zeros, not a C string.
  // NOLINTNEXTLINE(bugprone-not-null-terminated-result)
  std::memcpy(tag, type.data(), type.size());
  out.insert(out.end(), tag, tag + 4);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

TWPObjectReadResult ReadStoredObject(TWPByteSpan record) {
  // The result has no object, so Ok() is false. Every rejection goes through here with a reason.
  auto fail = [](std::string why) {
    TWPObjectReadResult r;
    r.Error = "damaged stored object: " + std::move(why);
    return r;
  };
  TRecordCursor in(record);
  uint16_t magic = 0, nameLen = 0;
  if (!in.U16(magic)) return fail("the record is too short");
  if (magic != kStoredObjectMagic) return fail("wrong signature");
  if (!in.U16(nameLen)) return fail("the class name length is missing");
  // The smallest valid length is 2, one character plus the zero. The largest is
  // kMaxStoredClassName + 1, which is 99.
  if (nameLen < 2 || nameLen > kMaxStoredClassName + 1)
    return fail("class name length " + std::to_string(nameLen) + " out of range");
  TWPByteSpan nameBytes;
  if (!in.Bytes(nameLen, nameBytes)) return fail("the class name runs past the record");
  // A record whose last name byte is not zero is rejected here. A zero inside the name is caught
  // by IsIdentifier below.
  if (nameBytes.back() != 0) return fail("the class name is not terminated");
  std::string_view className = AsText(nameBytes.first(nameLen - 1u));
  if (!IsIdentifier(className)) return fail("the class name is not a name");

  TWPObjectReadResult result;
  // The lookup ignores case, so a name stored in any case creates the registered class. The object
  // exists before its properties are applied to it.
  result.Object = TWPObjectClassRegistry::Instance().Create(className);
  if (!result.Object)
    return fail("the object class " + std::string(className) + " is not registered");
  TWPObject& obj = *result.Object;

  uint16_t count = 0;
  if (!in.U16(count)) return fail("the property count is missing");
  // This is the same limit the writer keeps, so a record written by SaveStoredObject always
  // passes.
  if (count > kMaxStoredProperties) return fail("too many properties");
  for (uint16_t i = 0; i < count; ++i) {
    uint8_t len = 0, kind = 0;
    TWPByteSpan pname;
    // The checks run in order: the length byte is read, then tested for non-zero and for the
    // 64-character limit, and only then are the name bytes taken.
    if (!in.U8(len) || len == 0 || len > kMaxPropertyNameLength || !in.Bytes(len, pname))
      return fail("property " + std::to_string(i) + " has a bad name");
    if (!in.U8(kind)) return fail("property " + std::to_string(i) + " has no type");
    TWPPropertyValue v;
    switch (static_cast<TWPPropertyValue::Kind>(kind)) {
      case TWPPropertyValue::Kind::Int: {
        uint32_t x = 0;
        if (!in.U32(x)) return fail("property value runs past the record");
        v.Type = TWPPropertyValue::Kind::Int;
        v.Int = static_cast<int32_t>(x);
        break;
      }
      case TWPPropertyValue::Kind::Bool: {
        uint8_t b = 0;
        // Only 0 and 1 are accepted as booleans. Any other byte rejects the whole record.
        if (!in.U8(b) || b > 1) return fail("bad boolean property");
        v.Type = TWPPropertyValue::Kind::Bool;
        v.Int = b;
        break;
      }
      case TWPPropertyValue::Kind::String:
      case TWPPropertyValue::Kind::Binary: {
        uint32_t n = 0;
        TWPByteSpan bytes;
        // The length is checked against the bytes that remain before anything is copied. A claimed
        // length of 4 GB in a short record fails here without allocating.
        if (!in.U32(n) || !in.Bytes(n, bytes)) return fail("property value runs past the record");
        v.Type = static_cast<TWPPropertyValue::Kind>(kind);
        // The bytes are copied into the value, so the property does not depend on the record once
        // it is applied.
        v.Bytes.assign(AsText(bytes));
        break;
      }
      default:
        return fail("unknown property type " + std::to_string(kind));
    }
    std::string_view n = AsText(pname);
    // A property the class does not take is skipped; it never stops the load.
    if (IsIdentifier(n)) obj.LoadProperty(n, v);
  }

  TWPByteSpan typeBytes;
  if (!in.Bytes(4, typeBytes)) return fail("the data type is missing");
  size_t typeLen = 0;
  while (typeLen < 4 && typeBytes[typeLen] != 0) ++typeLen;
  // Once the first zero appears, every byte after it must also be zero. "BMP" followed by a zero
  // passes, while a 'B', a zero and then "MP" is rejected. With "JPEG" the length is 4 and this
  // loop does not run.
  for (size_t k = typeLen; k < 4; ++k)
    if (typeBytes[k] != 0) return fail("the data type is not terminated");
  std::string_view type = AsText(typeBytes.first(typeLen));
  for (char c : type)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
      return fail("the data type is not a name");
  // Everything after the type field, possibly nothing, is the object's data.
  TWPByteSpan data = in.Rest();
  if (type.empty()) {
    if (!data.empty()) return fail("data follows an object without a data type");
    return result;
  }
  std::string why;
  // Data the class does not take is kept verbatim, and the record is still read successfully. The
  // reason in why is not passed on.
  if (!obj.LoadData(type, data, &why)) obj.KeepData(type, data);
  return result;
}

// ---------------------------------------------------------------------------
// Registry

TWPObjectClassRegistry& TWPObjectClassRegistry::Instance() {
  // Function-local statics are initialised once, even when first reached from several threads. The
  // lambda therefore registers the standard classes on the first call only.
  static TWPObjectClassRegistry registry;
  static const bool registered = [] {
    RegisterStandardObjectClasses(registry);
    return true;
  }();
  (void)registered;
  return registry;
}

const TWPObjectClassRegistry::ClassEntry* TWPObjectClassRegistry::FindClass(
    std::string_view name) const {
  // A linear search that ignores case. Register refuses duplicates, so at most one entry matches.
  for (const auto& e : classes_)
    if (SameTextAscii(e.Name, name)) return &e;
  return nullptr;
}

bool TWPObjectClassRegistry::Register(std::string_view className, TWPObjectFactory factory) {
  // A name that matches an existing entry in any case is refused, so a registration never replaces
  // one. The 98-character limit matches the stored form's class name field.
  if (className.empty() || className.size() > kMaxStoredClassName || !IsIdentifier(className) ||
      !factory || FindClass(className))
    return false;
  classes_.push_back({std::string(className), std::move(factory)});
  return true;
}

bool TWPObjectClassRegistry::IsRegistered(std::string_view className) const {
  return FindClass(className) != nullptr;
}

std::unique_ptr<TWPObject> TWPObjectClassRegistry::Create(std::string_view className) const {
  const ClassEntry* e = FindClass(className);
  return e ? e->Factory() : nullptr;
}

bool TWPObjectClassRegistry::RegisterExtension(std::string_view extension,
                                               std::string_view className) {
  // Normalises the extension to uppercase with a leading dot, so "bmp" and ".Bmp" both become
  // ".BMP". The class name is not checked against the registered classes.
  if (extension.empty() || className.empty()) return false;
  std::string ext = UpperAscii(extension);
  if (ext[0] != '.') ext.insert(ext.begin(), '.');
  for (const auto& e : extensions_)
    if (e.Extension == ext) return false;
  extensions_.push_back({ext, std::string(className)});
  return true;
}

std::string TWPObjectClassRegistry::ClassForExtension(std::string_view extension) const {
  // Applies the same normalisation as RegisterExtension, so a lookup matches whatever form the
  // extension was registered in.
  if (extension.empty()) return {};
  std::string ext = UpperAscii(extension);
  if (ext[0] != '.') ext.insert(ext.begin(), '.');
  for (const auto& e : extensions_)
    if (e.Extension == ext) return e.ClassName;
  return {};
}

std::vector<std::string> TWPObjectClassRegistry::ExtensionEntries() const {
  std::vector<std::string> out;
  for (const auto& e : extensions_) out.push_back(e.Extension + "=" + e.ClassName);
  return out;
}

// ---------------------------------------------------------------------------
// Creating and copying

std::unique_ptr<TWPObject> CreateObjectForExtension(std::string_view extension) {
  auto& reg = TWPObjectClassRegistry::Instance();
  // An unknown extension gives an empty class name, and Create("") finds no class.
  auto obj = reg.Create(reg.ClassForExtension(extension));
  if (!obj) return nullptr;
  // Unlike InitSize, these setters mark the width and height as set and request a reformat.
  obj->SetWidthTW(obj->DefaultWidth());
  obj->SetHeightTW(obj->DefaultHeight());
  return obj;
}

std::unique_ptr<TWPObject> CreateObjectForFile(const std::filesystem::path& file, bool linkOnly,
                                               std::string* error) {
  auto& reg = TWPObjectClassRegistry::Instance();
  // The extension includes its dot, for example ".png". A file with no extension gives an empty
  // string and ends in the error below.
  std::string ext = file.extension().string();
  auto obj = reg.Create(reg.ClassForExtension(ext));
  if (!obj) {
    if (error) *error = "no object class is registered for the extension \"" + ext + "\"";
    return nullptr;
  }
  obj->Color = clWindow;
  // Both sizes are set to 0 and marked as set. Any size the load leaves at 0 is then filled by
  // TakeNaturalSize at the end.
  obj->SetWidthTW(0);
  obj->SetHeightTW(0);
  if (linkOnly) obj->StreamName = file.string();
  std::string why;
  // A failed read still returns the object, holding the file name. Only the error text reports the
  // failure.
  if (!obj->LoadFromFile(file, &why)) {
    // The object keeps the name of the file it could not read.
    obj->StreamName = file.string();
    if (error) *error = why;
  }
  obj->TakeNaturalSize();
  return obj;
}

std::unique_ptr<TWPObject> CloneObject(const TWPObject& object, TWPRTFText* owner) {
  // The copy carries only what the stored form holds, plus the fields copied by hand below. A
  // class that is not registered makes the read fail, and nullptr is returned.
  TWPBytes stored = SaveStoredObject(object);
  TWPObjectReadResult r = ReadStoredObject(stored);
  if (!r.Ok()) return nullptr;
  TWPObject& copy = *r.Object;
  copy.ObjName = object.ObjName;
  copy.ObjTag = object.ObjTag;
  copy.StreamName = object.StreamName;
  // The owner is set before the size is compared, so under UsePageWidth both WidthTW calls derive
  // the width from a document's header.
  copy.SetOwnerDocument(owner);
  copy.SetUsePageWidth(object.UsePageWidth());
  // The size is applied only when it differs. SetWidthTW is ignored while UsePageWidth is on.
  if (copy.WidthTW() != object.WidthTW()) copy.SetWidthTW(object.WidthTW());
  if (copy.HeightTW() != object.HeightTW()) copy.SetHeightTW(object.HeightTW());
  return std::move(r.Object);
}

}  // namespace lumaro
