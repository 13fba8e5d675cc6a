// Embedded objects: the object base classes, the stored binary form an object is
// kept in (documents, undo, clipboard), and the registry that creates object
// classes by name and chooses them by file extension.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/WPTextHeader.h"
#include "platform/WPPictureTypes.h"

namespace lumaro {

class TWPRTFText;
class TTextObj;
class TParagraph;

// Names of classes, extensions, objects and variables compare ignoring the case of
// ASCII letters.
bool SameTextAscii(std::string_view a, std::string_view b);
std::string UpperAscii(std::string_view s);

// The system colour of window backgrounds (objects without a picture fill with it).
inline constexpr TColor clWindow = 0x80000005;

enum TWPObjectWriteRTFMode : uint8_t { wobOnlyStandard, wobOnlyRTF, wobBoth };

// What a field needs to know to give its text: the page being drawn (or written)
// and the document around it.
struct TWPFieldContext {
  int32_t PageIndex = 0;         // page being drawn, counted from 0
  int32_t PageCount = 1;         // pages of the document (the printed count while printing)
  int32_t PageNumberOffset = 0;  // added to every page number
  // The layout asks for the widest possible text (page fields answer 9s).
  bool Measuring = false;
  const TParagraph* Par = nullptr;  // paragraph of the field character, when known
  int32_t Position = 0;             // its offset in that paragraph
  // The clock for DATE and TIME; the current time when unset.
  std::optional<std::time_t> Now;
};

// ---------------------------------------------------------------------------
// Published properties in the stored form: a count, then named, typed values.

struct TWPPropertyValue {
  enum class Kind : uint8_t { Int = 1, Bool = 2, String = 3, Binary = 4 };
  Kind Type = Kind::Int;
  int32_t Int = 0;    // Int, and Bool as 0 or 1
  std::string Bytes;  // String (UTF-8) and Binary
};

class TWPPropertyWriter {
 public:
  // Names are 1..64 ASCII characters; a property with another name is not written.
  void WriteInt(std::string_view name, int32_t value);
  void WriteBool(std::string_view name, bool value);
  void WriteString(std::string_view name, std::string_view value);
  void WriteBinary(std::string_view name, TWPByteSpan value);
  // Appends the property block (count, then the properties).
  void AppendTo(TWPBytes& out) const;

 private:
  bool Begin(std::string_view name, TWPPropertyValue::Kind kind);
  uint16_t count_ = 0;
  TWPBytes body_;
};

inline constexpr size_t kMaxPropertyNameLength = 64;
inline constexpr uint16_t kMaxStoredProperties = 1024;

// ---------------------------------------------------------------------------
// The object family.

// The root: the owner document, the link to the object's reference and the hooks
// the document calls. Objects are shared by reference count (std::shared_ptr):
// references, undo records and the clipboard may hold the same object.
class TWPObjectBase {
 public:
  virtual ~TWPObjectBase() = default;
  TWPObjectBase(const TWPObjectBase&) = delete;
  TWPObjectBase& operator=(const TWPObjectBase&) = delete;

  // The name the class registry creates the class by; written in the stored form.
  virtual std::string_view ClassName() const = 0;

  TWPRTFText* OwnerDocument() const { return owner_; }
  void SetOwnerDocument(TWPRTFText* doc) { owner_ = doc; }
  // The reference the object was last placed with (not owned).
  TTextObj* Reference() const { return ref_; }
  void SetReference(TTextObj* ref) { ref_ = ref; }

  // Natural size in twips; the base size of an object that has none of its own.
  virtual int32_t DefaultWidth() const { return 1001; }
  virtual int32_t DefaultHeight() const { return 721; }

  // Tells the owner document that the object needs layout again. A call made
  // while one is running is ignored.
  void Changed();

  // The document placed the object, or took it out of its last reference.
  virtual void Attached() {}
  virtual void Detached() {}

 protected:
  TWPObjectBase() = default;

 private:
  TWPRTFText* owner_ = nullptr;
  TTextObj* ref_ = nullptr;
  bool inChanged_ = false;
};

class TWPObject : public TWPObjectBase {
 public:
  TWPObject() = default;
  std::string_view ClassName() const override { return "TWPObject"; }

  // ---- published properties
  // With UsePageWidth the width is the owner's text width minus 10 twips and
  // setting WidthTW has no effect.
  bool UsePageWidth() const { return usePageWidth_; }
  void SetUsePageWidth(bool on);
  int32_t WidthTW() const;
  int32_t HeightTW() const { return height_; }
  // Negative sizes are taken as 0. Setting marks the size as given by the caller.
  void SetWidthTW(int32_t twips);
  void SetHeightTW(int32_t twips);
  bool WidthSet() const { return widthSet_; }
  bool HeightSet() const { return heightSet_; }
  // Gives a width or height that is still 0 the object's natural size.
  void TakeNaturalSize();

  std::string ObjName;
  int32_t ObjTag = 0;
  TWPObjectWriteRTFMode WriteRTFMode = wobBoth;
  // The file the object's data is linked to; empty when it holds its data.
  std::string StreamName;
  std::string Extra;
  std::string FontName;  // empty: the document's font
  int32_t FontSize = 0;  // points; 0 = not set
  TColor Color = clWindow;
  bool Transparent = false;

  // ---- text
  virtual std::string GetText() const { return text_; }
  virtual void SetText(std::string_view text) { text_ = std::string(text); }
  virtual void SetTextFromString(std::string_view text) { SetText(text); }

  // ---- data of the object's own (pictures)
  // The data type of the stored form ("BMP", "JPG" ...); "???" when the class has none.
  virtual std::string DataTypeName() const { return "???"; }
  // Whether the stored form carries data (false for linked data and for objects
  // that have none).
  virtual bool HasData() const { return false; }
  // Loads data of `dataType`; false (with a reason) for a type the class does not
  // know. Implementations keep damaged data they recognise rather than drop it.
  virtual bool LoadData(std::string_view dataType, TWPByteSpan data, std::string* error);
  virtual bool SaveData(TWPBytes& out) const { return false; }
  // Reads a file of the object's kind (linked pictures: a local regular file of
  // limited size). The base class reads nothing.
  virtual bool LoadFromFile(const std::filesystem::path& path, std::string* error);
  virtual std::string DefaultExtension() const { return {}; }

  // ---- published properties in the stored form
  virtual void SaveProperties(TWPPropertyWriter& out) const;
  // Applies one property; false when the name or type is not one of the class's
  // (the property is then skipped: it never stops the load).
  virtual bool LoadProperty(std::string_view name, const TWPPropertyValue& value);

  // ---- output
  // The text the object stands for in plain text output (fields); empty otherwise.
  virtual std::u32string OutputText(const TWPFieldContext& context) const { return {}; }
  // The object's HTML form, when it writes one itself (horizontal line).
  virtual std::string HTMLText() const { return {}; }

  // ---- stored-form bookkeeping
  // Data of a type the class did not know, kept to be written back unchanged.
  const std::string& KeptDataType() const { return keptType_; }
  const TWPBytes& KeptData() const { return keptData_; }
  void KeepData(std::string_view type, TWPByteSpan data);
  void DropKeptData();

 protected:
  // Sets the size a new object of a class starts with (not marked as set).
  void InitSize(int32_t widthTW, int32_t heightTW);

 private:
  bool usePageWidth_ = false;
  int32_t width_ = 1440;
  int32_t height_ = 720;
  bool widthSet_ = false;
  bool heightSet_ = false;
  std::string text_;
  std::string keptType_;
  TWPBytes keptData_;
};

// Screen resolution for natural sizes of pictures, pixels per inch. The editor
// sets it; a value of 0 or below counts as 96.
int32_t ScreenPixelsPerInch();
void SetScreenPixelsPerInch(int32_t ppi);

// ---------------------------------------------------------------------------
// The stored form:
//   magic 3601 (2 bytes, little-endian), class name length n (2 bytes, n <= 99
//   including the terminating zero), the class name, the property block, the data
//   type (4 bytes: up to three characters and zeros; "JPEG" fills all four; all
//   zero when the object has no data or links it through StreamName), then the
//   data up to the end of the record.

inline constexpr uint16_t kStoredObjectMagic = 3601;
inline constexpr size_t kMaxStoredClassName = 98;

struct TWPObjectReadResult {
  std::unique_ptr<TWPObject> Object;
  std::string Error;  // why the record was rejected; empty on success
  bool Ok() const { return Object != nullptr; }
};

// The stored form of `object`.
TWPBytes SaveStoredObject(const TWPObject& object);
// Reads one stored object from exactly `record`. Only registered classes are
// created; every length and count is checked against the record, and a damaged
// record is rejected with a reason, never read past. Properties a class does not
// know are skipped. Nothing here touches the file system.
TWPObjectReadResult ReadStoredObject(TWPByteSpan record);

// ---------------------------------------------------------------------------
// Object classes by name (compared ignoring case), and file extensions that
// choose a class. A registration never replaces an existing one.

using TWPObjectFactory = std::function<std::unique_ptr<TWPObject>()>;

class TWPObjectClassRegistry {
 public:
  // The process-wide registry, with the standard classes and extensions.
  static TWPObjectClassRegistry& Instance();

  bool Register(std::string_view className, TWPObjectFactory factory);
  bool IsRegistered(std::string_view className) const;
  // nullptr for a class that is not registered.
  std::unique_ptr<TWPObject> Create(std::string_view className) const;

  // `extension` with its dot, e.g. ".BMP"; compared ignoring case.
  bool RegisterExtension(std::string_view extension, std::string_view className);
  // The class registered for an extension; empty when none.
  std::string ClassForExtension(std::string_view extension) const;
  // The table as "extension=class" entries, in registration order.
  std::vector<std::string> ExtensionEntries() const;

 private:
  struct ClassEntry {
    std::string Name;
    TWPObjectFactory Factory;
  };
  struct ExtEntry {
    std::string Extension, ClassName;
  };
  const ClassEntry* FindClass(std::string_view name) const;
  std::vector<ClassEntry> classes_;
  std::vector<ExtEntry> extensions_;
};

// Registers the standard object classes and extensions (defined with the classes).
void RegisterStandardObjectClasses(TWPObjectClassRegistry& registry);

// Creates the class registered for the file's extension, coloured with the window
// colour and sized 0; with `linkOnly` the file becomes its StreamName. A file that
// exists is read (only a local regular file of limited size; nothing is fetched
// from the network); a file that cannot be read leaves its name in StreamName, so
// the object keeps it and shows a placeholder. A width or height still 0 takes the
// natural size. nullptr (with a reason) when no class is registered for the
// extension.
std::unique_ptr<TWPObject> CreateObjectForFile(const std::filesystem::path& file, bool linkOnly,
                                               std::string* error = nullptr);
// An object of the class registered for `extension`, in its natural size.
std::unique_ptr<TWPObject> CreateObjectForExtension(std::string_view extension);
// A copy through the stored form, with the same class, name, tag, stream name and
// size, owned by `owner`. nullptr when the class is not registered.
std::unique_ptr<TWPObject> CloneObject(const TWPObject& object, TWPRTFText* owner);

}  // namespace lumaro
