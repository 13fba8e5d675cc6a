// Embedded objects: the stored form and its reader's checks, the class registry,
// pictures (kept bytes, linked files), fields, reference counting of object
// characters, bookmarks, hyperlinks, document variables and the text writer.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "formats/Wpwrite2.h"
#include "model/WPEmObj.h"
#include "model/WPObj.h"
#include "model/WPRtfIO.h"
#include "model/WPTextObj.h"
#include "platform/WPCodePage.h"
#include "platform/WPPicture.h"
#include "support/TestSupport.h"

namespace lumaro {
namespace {

// Checker builds an opaque black image with a white pixel wherever x+y is odd, giving the encoders
// detailed content.
TWPImage Checker(int w, int h) {
  TWPImage img = TWPImage::Filled(w, h, MakeArgb(255, 0, 0, 0));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if ((x + y) % 2) img.pixels[static_cast<size_t>(y) * w + x] = MakeArgb(255, 255, 255, 255);
  return img;
}

// JpegBytes encodes the checkerboard; Value() unwraps the encoder's result.
TWPBytes JpegBytes(int w = 48, int h = 24) {
  return EncodeJpeg(Checker(w, h)).Value();
}

// A placeable WMF of 2 x 1 inches (1440 x 720 twips) with nothing drawn.
TWPBytes PlaceableWmf() {
  TWPBytes b;
  // Each value is written low byte first.
  auto u16 = [&](uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
  };
  // The eleven words before the first record make up the 22-byte header that RTFForm strips off
  // below.
  u16(0xCDD7), u16(0x9AC6), u16(0);                 // key, handle
  u16(0), u16(0), u16(2000), u16(1000), u16(1000);  // box, units per inch
  u16(0), u16(0), u16(0);                           // reserved, checksum
  u16(1), u16(9), u16(0x300), u16(12), u16(0), u16(0), u16(3), u16(0), u16(0);
  u16(3), u16(0), u16(0);  // end-of-file record
  return b;
}

// A stored record built by hand: header, properties and data type.
struct RecordBuilder {
  // RecordBuilder writes little-endian integers and raw strings in call order, so each chain
  // spells out one record byte by byte.
  TWPBytes b;
  RecordBuilder& U8(uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  RecordBuilder& U16(uint32_t v) { return U8(v).U8(v >> 8); }
  RecordBuilder& U32(uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
  RecordBuilder& Str(std::string_view s) {
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
  // The length counts the terminating zero, so "TWPObject" (9 characters) is written with length
  // 10.
  RecordBuilder& Header(std::string_view cls) {
    return U16(kStoredObjectMagic).U16(cls.size() + 1).Str(cls).U8(0);
  }
};

// Field returns the stored form of a field that has only its name set.
TWPBytes Field(std::string_view name) {
  TWPObjectField f;
  f.FieldName = std::string(name);
  return SaveStoredObject(f);
}

// WriteText saves through the ANSI text writer, expects success, and drops one trailing zero byte
// so the result holds only the text.
std::string WriteText(TWPRTFTextIo& doc) {
  TWPMemoryStream out;
  doc.TextSaveFormat = "ANSI";
  EXPECT_EQ(doc.SaveToStream(out), wpioOK);
  std::string s = out.ToString();
  if (!s.empty() && s.back() == '\0') s.pop_back();
  return s;
}

// ---------------------------------------------------------------------------
// Stored form

TEST(StoredObject, RoundTripsEveryStandardClass) {
  // A tag field with every property set must read back with equal values. Saving the read object
  // must reproduce the same bytes.
  TWPTagField tag;
  tag.FieldName = "MERGE";
  tag.Code = "{\\field x}";
  tag.Tag = "Customer";
  tag.BoxOpt = wpfoBox;
  tag.ObjName = "t1";
  // SetWidthTW also marks the width as set, and that flag survives storage, as WidthSet shows.
  tag.SetWidthTW(2000);
  TWPBytes stored = SaveStoredObject(tag);
  auto r = ReadStoredObject(stored);
  ASSERT_TRUE(r.Ok()) << r.Error;
  auto* back = dynamic_cast<TWPTagField*>(r.Object.get());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->FieldName, "MERGE");
  EXPECT_EQ(back->Code, "{\\field x}");
  EXPECT_EQ(back->Tag, "Customer");
  EXPECT_EQ(back->BoxOpt, wpfoBox);
  EXPECT_EQ(back->ObjName, "t1");
  EXPECT_EQ(back->WidthTW(), 2000);
  EXPECT_TRUE(back->WidthSet());
  EXPECT_EQ(SaveStoredObject(*back), stored);

  // Each standard class, created empty through the registry, must read back as the same class and
  // save to identical bytes.
  for (std::string_view cls : {"TWPObject", "TWPObjectField", "TWPOHorzLine", "TWPOImage",
                               "TWPOGifImage", "TWPOJpgImage"}) {
    auto obj = TWPObjectClassRegistry::Instance().Create(cls);
    ASSERT_NE(obj, nullptr) << cls;
    TWPBytes bytes = SaveStoredObject(*obj);
    auto again = ReadStoredObject(bytes);
    ASSERT_TRUE(again.Ok()) << cls << ": " << again.Error;
    EXPECT_EQ(again.Object->ClassName(), cls);
    EXPECT_EQ(SaveStoredObject(*again.Object), bytes) << cls;
  }
}

// The bytes are kept verbatim and the name "JPEG" is reported as "JPG". The natural size comes
// from the decoded pixels at 15 twips per pixel, so 96 x 48 pixels give 1440 x 720.
TEST(StoredObject, JpegBytesPassThroughUnchanged) {
  const TWPBytes jpeg = JpegBytes(96, 48);
  TWPOJpgImage img;
  ASSERT_TRUE(img.LoadData("JPEG", jpeg, nullptr));
  EXPECT_EQ(img.DataTypeName(), "JPG");
  auto r = ReadStoredObject(SaveStoredObject(img));
  ASSERT_TRUE(r.Ok()) << r.Error;
  auto* back = dynamic_cast<TWPOJpgImage*>(r.Object.get());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Picture().Bytes(), jpeg);
  EXPECT_EQ(back->Picture().Format(), TWPPictureFormat::Jpeg);
  ASSERT_NE(back->Picture().Image(), nullptr);
  EXPECT_EQ(back->Picture().Image()->width, 96);
  // 96 pixels at 96 per inch: one inch.
  EXPECT_EQ(back->DefaultWidth(), 1440);
  EXPECT_EQ(back->DefaultHeight(), 720);
}

// The metafile is kept as bytes and never decoded. Its default size comes from the box and units
// in its header.
TEST(StoredObject, MetafileKeepsBytesAndDeclaredSize) {
  TWPOImage img;
  ASSERT_TRUE(img.LoadData("WMF", PlaceableWmf(), nullptr));
  EXPECT_EQ(img.DataTypeName(), "WMF");
  EXPECT_EQ(img.Picture().Image(), nullptr);  // never decoded: a placeholder is painted
  EXPECT_EQ(img.DefaultWidth(), 2880);
  EXPECT_EQ(img.DefaultHeight(), 1440);
  auto r = ReadStoredObject(SaveStoredObject(img));
  ASSERT_TRUE(r.Ok());
  EXPECT_EQ(dynamic_cast<TWPOImage&>(*r.Object).Picture().Bytes(), PlaceableWmf());
}

// Cutting the data to a third keeps the JPEG header but loses the scan data. LoadData still
// succeeds and keeps the bytes, but no image is decoded and Error explains why.
TEST(StoredObject, DamagedPictureDataIsKeptAndShowsNoPicture) {
  TWPBytes broken = JpegBytes();
  broken.resize(broken.size() / 3);  // header intact, scan data cut
  TWPOJpgImage img;
  ASSERT_TRUE(img.LoadData("JPG", broken, nullptr));
  EXPECT_EQ(img.Picture().Image(), nullptr);
  EXPECT_FALSE(img.Picture().Error().empty());
  EXPECT_EQ(img.PlaceholderText(), "<Graphic>");
  auto r = ReadStoredObject(SaveStoredObject(img));
  ASSERT_TRUE(r.Ok());
  EXPECT_EQ(dynamic_cast<TWPOJpgImage&>(*r.Object).Picture().Bytes(), broken);

  // Unrecognised bytes are accepted with an Unknown format but keep the declared type name, and
  // the default size falls back to the base 1001.
  TWPOImage garbage;
  ASSERT_TRUE(garbage.LoadData("BMP", TWPBytes{'x', 'y', 'z'}, nullptr));
  EXPECT_EQ(garbage.Picture().Format(), TWPPictureFormat::Unknown);
  EXPECT_EQ(garbage.DataTypeName(), "BMP");
  EXPECT_EQ(garbage.DefaultWidth(), 1001);  // no picture: the base size
}

TEST(StoredObject, UnknownPropertiesAreSkippedAndUnknownDataIsKept) {
  // Each property is a name-length byte, the name, a value-kind byte and the value; kind 3 carries
  // a 32-bit length and then the bytes. "Future" is unknown to the class and is skipped, and
  // "ObjTag" arrives with a kind the class does not expect, so it is ignored and stays 0. After
  // the three properties come the zero-terminated data type and the raw data.
  TWPBytes rec = RecordBuilder()
                     .Header("TWPObjectField")
                     .U16(3)
                     .U8(9)
                     .Str("FieldName")
                     .U8(3)
                     .U32(4)
                     .Str("PAGE")
                     .U8(6)
                     .Str("Future")
                     .U8(1)
                     .U32(7)
                     .U8(6)
                     .Str("ObjTag")
                     .U8(3)
                     .U32(1)
                     .Str("x")  // wrong type: skipped
                     .Str("XYZ")
                     .U8(0)
                     .Str("opaque")
                     .b;
  auto r = ReadStoredObject(rec);
  ASSERT_TRUE(r.Ok()) << r.Error;
  auto& f = dynamic_cast<TWPObjectField&>(*r.Object);
  EXPECT_EQ(f.FieldName, "PAGE");
  EXPECT_EQ(f.ObjTag, 0);
  EXPECT_EQ(f.KeptDataType(), "XYZ");
  // Written back, the data of the type the class does not know is still there.
  auto again = ReadStoredObject(SaveStoredObject(f));
  ASSERT_TRUE(again.Ok());
  EXPECT_EQ(std::string(again.Object->KeptData().begin(), again.Object->KeptData().end()),
            "opaque");
}

TEST(StoredObject, DamagedRecordsAreRejectedWithAReason) {
  // The reader must reject damage with an explanation rather than return a partial object.
  const TWPBytes good = Field("PAGE");
  ASSERT_TRUE(ReadStoredObject(good).Ok());
  // Every cut before the data type ends is damage, never a short read.
  for (size_t keep = 0; keep + 4 <= good.size(); ++keep) {
    auto r = ReadStoredObject(TWPByteSpan(good.data(), keep));
    EXPECT_FALSE(r.Ok()) << "prefix of " << keep << " bytes";
    EXPECT_FALSE(r.Error.empty());
  }
  struct Case {
    const char* what;
    TWPBytes record;
  } cases[] = {
      {"wrong magic", RecordBuilder().U16(3600).U16(2).Str("A").U8(0).b},
      {"name length 1", RecordBuilder().U16(kStoredObjectMagic).U16(1).U8(0).b},
      {"name length 100",
       RecordBuilder().U16(kStoredObjectMagic).U16(100).Str(std::string(99, 'A')).U8(0).b},
      {"unterminated name",
       RecordBuilder().U16(kStoredObjectMagic).U16(3).Str("TWP").U16(0).U32(0).b},
      {"unregistered class", RecordBuilder().Header("TWPOEvil").U16(0).U32(0).b},
      {"class name with a path", RecordBuilder().Header("../TWPObject").U16(0).U32(0).b},
      {"too many properties", RecordBuilder().Header("TWPObject").U16(60000).b},
      {"string past the end", RecordBuilder()
                                  .Header("TWPObject")
                                  .U16(1)
                                  .U8(4)
                                  .Str("Text")
                                  .U8(3)
                                  .U32(0x7FFFFFFF)
                                  .Str("ab")
                                  .b},
      {"empty property name",
       RecordBuilder().Header("TWPObject").U16(1).U8(0).U8(1).U32(0).U32(0).b},
      {"bad boolean",
       RecordBuilder().Header("TWPObject").U16(1).U8(1).Str("X").U8(2).U8(7).U32(0).b},
      {"unknown value kind",
       RecordBuilder().Header("TWPObject").U16(1).U8(1).Str("X").U8(9).U32(0).b},
      {"data type with junk after its zero",
       RecordBuilder().Header("TWPObject").U16(0).Str("A").U8(0).Str("B").U8(0).b},
      {"data without a data type",
       RecordBuilder().Header("TWPObject").U16(0).U32(0).Str("stray").b},
  };
  // Each damaged record must fail, and the reason must say "damaged stored object" so callers can
  // tell damage from other errors.
  for (const auto& c : cases) {
    auto r = ReadStoredObject(c.record);
    EXPECT_FALSE(r.Ok()) << c.what;
    EXPECT_NE(r.Error.find("damaged stored object"), std::string::npos) << c.what;
  }
}

// ---------------------------------------------------------------------------
// Registry and files

TEST(ObjectRegistry, ExtensionsChooseClassesIgnoringCase) {
  // Extensions map to class names without regard to case and with or without the dot, and an
  // unmapped ".doc" gives an empty name. IsRegistered ignores case too. Register refuses a name
  // that is already taken, and Create returns nullptr for an unknown name.
  auto& reg = TWPObjectClassRegistry::Instance();
  struct {
    const char* ext;
    const char* cls;
  } table[] = {{".BMP", "TWPOImage"},   {".wmf", "TWPOImage"},    {".Emf", "TWPOImage"},
               {".png", "TWPOImage"},   {".gif", "TWPOGifImage"}, {".jpeg", "TWPOJpgImage"},
               {"JPG", "TWPOJpgImage"}, {".txt", "TWPOMemo"},     {".doc", ""}};
  for (const auto& row : table) EXPECT_EQ(reg.ClassForExtension(row.ext), row.cls) << row.ext;
  EXPECT_TRUE(reg.IsRegistered("twpoimage"));
  EXPECT_FALSE(reg.Register("TWPOImage", [] { return std::make_unique<TWPObject>(); }));
  EXPECT_EQ(reg.Create("TWPOImage")->ClassName(), "TWPOImage");
  EXPECT_EQ(reg.Create("TWPONothing"), nullptr);
  // ".TXT" names a class that is not registered yet: no object, a clear reason.
  std::string why;
  // The reason string is filled whenever no object is returned.
  EXPECT_EQ(CreateObjectForFile("notes.txt", false, &why), nullptr);
  EXPECT_FALSE(why.empty());
}

// A picture file read unlinked keeps its bytes and has no StreamName. Its size is taken from the
// pixels at 15 twips each, so 192 x 96 gives 2880 x 1440.
TEST(ObjectFiles, PictureFileIsReadInItsNaturalSize) {
  auto dir = test::ScratchDir();
  const TWPBytes jpeg = JpegBytes(192, 96);
  test::WriteFile(dir / "photo.jpeg", std::string(jpeg.begin(), jpeg.end()));
  std::string why;
  auto obj = CreateObjectForFile(dir / "photo.jpeg", false, &why);
  ASSERT_NE(obj, nullptr) << why;
  auto& img = dynamic_cast<TWPOJpgImage&>(*obj);
  EXPECT_EQ(img.Picture().Bytes(), jpeg);
  EXPECT_TRUE(img.StreamName.empty());
  EXPECT_TRUE(img.HasData());
  EXPECT_EQ(img.WidthTW(), 2880);
  EXPECT_EQ(img.HeightTW(), 1440);
  EXPECT_EQ(img.Color, clWindow);

  // Linked: the stored form carries the name, not the data.
  auto linked = CreateObjectForFile(dir / "photo.jpeg", true, &why);
  ASSERT_NE(linked, nullptr);
  EXPECT_EQ(linked->StreamName, (dir / "photo.jpeg").string());
  EXPECT_FALSE(linked->HasData());
  auto r = ReadStoredObject(SaveStoredObject(*linked));
  ASSERT_TRUE(r.Ok());
  auto& back = dynamic_cast<TWPOJpgImage&>(*r.Object);
  EXPECT_TRUE(back.Picture().Empty());
  ASSERT_TRUE(back.LoadLinkedPicture({}, &why)) << why;
  EXPECT_EQ(back.Picture().Bytes(), jpeg);
}

// Each source here can't be read: a missing file, a directory, a FIFO, a file one byte over
// kMaxPictureFileBytes, text that is not a picture, and a web address. Each must still give an
// object that keeps the name, has no picture and the base width 1001, and shows the placeholder,
// with a reason in why.
TEST(ObjectFiles, UnreadableLinksKeepTheirNameAndShowAPlaceholder) {
  auto dir = test::ScratchDir();
  std::filesystem::create_directory(dir / "folder.bmp");
  ASSERT_EQ(mkfifo((dir / "pipe.gif").c_str(), 0600), 0);
  const TWPBytes big(kMaxPictureFileBytes + 1, 0x42);
  test::WriteFile(dir / "huge.png", std::string(big.begin(), big.end()));
  test::WriteFile(dir / "text.jpg", "not a picture");
  for (std::string name : {(dir / "missing.png").string(), (dir / "folder.bmp").string(),
                           (dir / "pipe.gif").string(), (dir / "huge.png").string(),
                           (dir / "text.jpg").string(), std::string("http://example.com/a.png")}) {
    std::string why;
    auto obj = CreateObjectForFile(name, false, &why);
    ASSERT_NE(obj, nullptr) << name;
    auto& img = dynamic_cast<TWPOImageObject&>(*obj);
    EXPECT_EQ(img.StreamName, name);
    EXPECT_TRUE(img.Picture().Empty()) << name;
    EXPECT_FALSE(why.empty()) << name;
    EXPECT_EQ(img.WidthTW(), 1001) << name;
    EXPECT_EQ(img.PlaceholderText(), "<Graphic>");
  }
  std::filesystem::remove(dir / "huge.png");
  TWPOImage named;
  named.ObjName = "Logo";
  // When ObjName is set, the placeholder shows it instead of "<Graphic>".
  EXPECT_EQ(named.PlaceholderText(), "Logo");
}

// CloneObject copies through the stored form into the given document, so the name, tag, set width
// and bytes all carry over and the owner becomes doc.
TEST(ObjectFiles, CloneCopiesThroughTheStoredForm) {
  TWPRTFText doc;
  TWPOGifImage gif;
  TWPImage img = Checker(8, 4);
  // Pixel value 0 has zero alpha, so the GIF gets a transparent colour, which IsTransparent
  // reports after cloning.
  img.pixels[0] = 0;  // one transparent pixel
  ASSERT_TRUE(gif.LoadData("GIF", EncodeGif(img).Value(), nullptr));
  gif.ObjName = "g";
  gif.ObjTag = 7;
  gif.SetWidthTW(333);
  auto copy = CloneObject(gif, &doc);
  ASSERT_NE(copy, nullptr);
  auto& c = dynamic_cast<TWPOGifImage&>(*copy);
  EXPECT_EQ(c.OwnerDocument(), &doc);
  EXPECT_EQ(c.ObjName, "g");
  EXPECT_EQ(c.ObjTag, 7);
  EXPECT_EQ(c.WidthTW(), 333);
  EXPECT_EQ(c.Picture().Bytes(), gif.Picture().Bytes());
  EXPECT_TRUE(c.IsTransparent());  // from the GIF
}

// RTFForm splits the group into Head, Data and Tail. For the JPEG, picw and pich carry the natural
// size and picwgoal and pichgoal the size that was set.
TEST(PictureRtf, EachKindWritesItsGroup) {
  const TWPBytes jpeg = JpegBytes(96, 48);
  TWPOJpgImage j;
  ASSERT_TRUE(j.LoadData("JPG", jpeg, nullptr));
  j.SetWidthTW(2000);
  j.SetHeightTW(1000);
  auto f = j.RTFForm();
  EXPECT_EQ(f.Head, "{\\pict\\jpegblip\\picw1440\\pich720\\picwgoal2000\\pichgoal1000\r\n");
  EXPECT_EQ(f.Data, jpeg);
  EXPECT_EQ(f.Tail, "}");

  TWPOImage w;
  ASSERT_TRUE(w.LoadData("WMF", PlaceableWmf(), nullptr));
  w.SetWidthTW(1440);
  w.SetHeightTW(720);
  f = w.RTFForm();
  EXPECT_EQ(f.Head, "{\\pict\\wmetafile8\\picw2540\\pich1270\\picwgoal1440\\pichgoal720\r\n");
  const TWPBytes wmf = PlaceableWmf();
  // The RTF data is the metafile without its 22-byte placeable header.
  EXPECT_EQ(f.Data, TWPBytes(wmf.begin() + 22, wmf.end()));  // without the placeable header

  // A bitmap positioned beside its paragraph, twice its natural width.
  TWPRTFText doc;
  auto b = std::make_shared<TWPOImage>();
  ASSERT_TRUE(b->LoadData("BMP", EncodeBmp(Checker(8, 4)).Value(), nullptr));
  b->SetWidthTW(240);
  b->SetHeightTW(60);
  int32_t id = InsertObject(doc, b);
  TTextObj* ref = doc.ObjectRefs.Ref(id);
  ref->ObjType = wpotParagraph;
  ref->RelX = 100;
  ref->RelY = 50;
  ref->Wrap = 2;
  f = b->RTFForm();
  EXPECT_EQ(f.Head,
            "{\\pict\\ppar\\relx100\\rely50\\picwrap2\\dibitmap0\\wbmbitspixel24\\wbmplanes1"
            "\\wbmwidthbytes24\\picw8\\pich4\\picscalex200\\picscaley100\\picwgoal120"
            "\\pichgoal60\r\n");
  // The data is the DIB form of the picture, which must decode back to the same width.
  EXPECT_EQ(f.Data, b->Picture().DibBytes());
  auto back = DecodeDib(f.Data);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width, 8);

  TWPOImage linked;
  linked.StreamName = "C:\\pics\\{a}\xC3\xA9.png";
  EXPECT_EQ(
      linked.RTFForm().Head,
      "\r{\\field{\\*\\fldinst{INCLUDEPICTURE \"C:\\\\\\\\pics\\\\\\\\\\{a\\}\\u233\\'3f.png\""
      " MERGEFORMAT}}}");
  // With neither data nor a link, the form is empty.
  EXPECT_TRUE(TWPOImage().RTFForm().Empty());
}

// ---------------------------------------------------------------------------
// Fields and other objects

TEST(Fields, PageFieldsFollowThePageContext) {
  // PAGE shows the 0-based index plus 1, NEXTPAGE one more and PRIORPAGE one less, with a blank on
  // the first page. While measuring, PAGE and NEXTPAGE give fixed wide texts, while NUMPAGES
  // always shows the count. Unknown names show in angle brackets.
  struct {
    const char* name;
    int32_t page;  // index from 0
    int32_t count;
    bool measuring;
    const char32_t* text;
  } table[] = {
      {"PAGE", 0, 12, false, U"1"},      {"PAGE", 0, 12, true, U"99"},
      {"page", 4, 12, false, U"5"},      {"NEXTPAGE", 0, 12, false, U"2"},
      {"NEXTPAGE", 0, 5, true, U"9"},    {"PRIORPAGE", 0, 12, false, U" "},
      {"PRIORPAGE", 2, 12, false, U"2"}, {"NUMPAGES", 0, 12, false, U"12"},
      {"NUMPAGES", 0, 12, true, U"12"},  {"UNKNOWN", 0, 1, false, U"<UNKNOWN>"},
  };
  for (const auto& row : table) {
    TWPObjectField f;
    f.FieldName = row.name;
    TWPFieldContext c;
    c.PageIndex = row.page;
    c.PageCount = row.count;
    c.Measuring = row.measuring;
    EXPECT_EQ(f.FieldText(c), row.text) << row.name << " page " << row.page;
  }
  TWPObjectField page;
  page.FieldName = "PAGE";
  EXPECT_TRUE(page.IsPageDependent());
  // The offset is added to the shown number: index 0, plus 1, plus 10 gives 11.
  TWPFieldContext offset;
  offset.PageNumberOffset = 10;
  EXPECT_EQ(page.FieldText(offset), U"11");
}

TEST(Fields, DateTimeParNumAndTheDocumentHook) {
  // DATE formats Now in local time with the locale's %x, so the expected text is built the same
  // way rather than written out. TIME is only checked to be non-empty for the same reason.
  TWPFieldContext c;
  c.Now = 1704196800;  // 2024-01-02 12:00 UTC
  TWPObjectField date;
  date.FieldName = "DATE";
  std::tm parts{};
  localtime_r(&*c.Now, &parts);
  char buf[64];
  std::string expected(buf, std::strftime(buf, sizeof buf, "%x", &parts));
  EXPECT_EQ(date.FieldText(c), Utf8ToU32(expected));
  TWPObjectField time;
  time.FieldName = "TIME";
  EXPECT_FALSE(time.FieldText(c).empty());

  // Splitting "first" at 5 gives a second paragraph, and PARNUM in that paragraph shows its
  // 1-based position, 2.
  TWPRTFText doc;
  doc.AppendAtCursor(U"first", doc.CurAttr);
  TParagraph* second = doc.SplitParagraph(doc.Body().First(), 5);
  auto parnum = std::make_shared<TWPObjectField>();
  parnum->FieldName = "PARNUM";
  int32_t id = InsertObject(doc, second, 0, parnum);
  ASSERT_NE(id, 0);
  c.Par = second;
  EXPECT_EQ(doc.ObjectRefs.OutputText(id, c), U"2");

  // The document hook may supply a field's text. Returning false for other names leaves their
  // default text alone.
  doc.ObjectRefs.OnTextFieldGetText = [](const TWPObjectField& f, const TWPFieldContext&,
                                         std::u32string& text) {
    if (f.FieldName != "PARNUM") return false;
    text = U"#";
    return true;
  };
  EXPECT_EQ(doc.ObjectRefs.OutputText(id, c), U"#");
  // FieldText also goes through the owner document's hook. An empty answer counts as none, and the
  // field shows its name in angle brackets.
  doc.ObjectRefs.OnTextFieldGetText = [](const TWPObjectField&, const TWPFieldContext&,
                                         std::u32string& text) {
    text.clear();
    return true;
  };
  EXPECT_EQ(parnum->FieldText(c), U"<PARNUM>");  // an empty answer shows the name
}

TEST(Fields, TagFieldsShowTheirTagAndWriteTheirCode) {
  // With no tag the display is "<>", and a tag is shown with a space on each side. OutputText
  // gives Code, not the display text.
  TWPTagField t;
  t.Code = "<<code>>";
  EXPECT_EQ(t.FieldText({}), U"<>");
  t.Tag = "Name";
  EXPECT_EQ(t.FieldText({}), U" Name ");
  EXPECT_EQ(t.OutputText({}), U"<<code>>");
  EXPECT_EQ(t.BoxOpt, wpfoCornersLeft | wpfoCornersRight | wpfoBackColor | wpfoFrameColor);
}

TEST(Objects, HorizontalLineFollowsTheTextWidth) {
  // The line's width tracks the layout width less both margins and 10. SetWidthTW does not change
  // it, and a margin change is reflected at once.
  TWPRTFText doc;
  auto line = std::make_shared<TWPOHorzLine>();
  InsertObject(doc, line);
  const TTextHeader& h = doc.Header();
  EXPECT_EQ(line->WidthTW(), h.LayoutWidth() - h.LeftMargin() - h.RightMargin() - 10);
  line->SetWidthTW(5);  // no effect while it uses the page width
  doc.Header().SetLeftMargin(h.LeftMargin() + 1000);
  EXPECT_EQ(line->WidthTW(), h.LayoutWidth() - h.LeftMargin() - h.RightMargin() - 10);
  // The default height of 40 writes SIZE=2 into the HTML; at 20 the plain tag is written.
  EXPECT_EQ(line->HeightTW(), 40);
  EXPECT_EQ(line->HTMLText(), "<hr SIZE=2/>\r\n");
  line->SetHeightTW(20);
  EXPECT_EQ(line->HTMLText(), "<hr/>\r\n");
}

// ---------------------------------------------------------------------------
// References and object characters

TEST(ObjectRefs, DeletingTheLastCharacterFreesTheObject) {
  // The inserted object takes one kObjSingle character whose attribute has afsIsObject and whose
  // Tag is the reference id. The weak_ptr shows when the last owner lets go.
  TWPRTFText doc;
  std::vector<std::string> destroyed;
  doc.ObjectRefs.OnTextObjectDestroying = [&](TWPObject& o) { destroyed.push_back(o.ObjName); };
  auto pic = std::make_shared<TWPOImage>();
  pic->ObjName = "pic";
  std::weak_ptr<TWPObject> watch = pic;
  doc.AppendAtCursor(U"ab", doc.CurAttr);
  TParagraph* par = doc.Body().First();
  int32_t id = InsertObject(doc, par, 1, std::move(pic));
  ASSERT_NE(id, 0);
  EXPECT_EQ(par->Char(1), kObjSingle);
  EXPECT_TRUE(par->Attr(1).Has(afsIsObject));
  EXPECT_EQ(par->Attr(1).Tag, id);
  EXPECT_EQ(ObjectAt(doc, *par, 1)->ObjName, "pic");
  EXPECT_EQ(watch.lock()->OwnerDocument(), &doc);

  // An undo record copies the character: one more holder.
  AddObjectRefs(doc.ObjectRefs, *par, 0, par->Length());
  EraseText(doc, par, 1, 1);
  EXPECT_NE(doc.ObjectRefs.Ref(id), nullptr);
  EXPECT_TRUE(destroyed.empty());
  EXPECT_FALSE(watch.expired());
  // The record goes too: the reference and the object go.
  doc.ObjectRefs.Release(id);
  EXPECT_EQ(doc.ObjectRefs.Ref(id), nullptr);
  EXPECT_EQ(destroyed, std::vector<std::string>{"pic"});
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(par->Text(), U"ab");
}

// Two references share one object. UseCount counts both and FindForObject returns the first. After
// the local pointer and reference A go, the object lives on through B and points at B's reference.
TEST(ObjectRefs, SharedObjectsLiveUntilTheirLastReferenceGoes) {
  TWPRTFText doc;
  int events = 0;
  doc.ObjectRefs.OnTextObjectDestroying = [&](TWPObject&) { ++events; };
  auto field = std::make_shared<TWPObjectField>();
  std::weak_ptr<TWPObject> watch = field;
  TTextObj* a = doc.ObjectRefs.AddForObject(field);
  TTextObj* b = doc.ObjectRefs.AddForObject(field);
  const int32_t idA = a->Id, idB = b->Id;
  EXPECT_EQ(doc.ObjectRefs.UseCount(field.get()), 2);
  EXPECT_EQ(doc.ObjectRefs.IndexOf(b), idB);
  EXPECT_EQ(doc.ObjectRefs.FindForObject(field.get()), a);
  field.reset();
  doc.ObjectRefs.Release(idA);
  EXPECT_EQ(events, 0);
  EXPECT_FALSE(watch.expired());
  EXPECT_EQ(watch.lock()->Reference(), doc.ObjectRefs.Ref(idB));
  // The application may keep the object beyond its last reference.
  std::shared_ptr<TWPObject> kept;
  // The destroying handler can take its own shared_ptr to keep the object. After the last release
  // the object is detached from both the reference and the document.
  doc.ObjectRefs.OnTextObjectDestroying = [&](TWPObject&) {
    ++events;
    kept = watch.lock();
  };
  doc.ObjectRefs.Release(idB);
  EXPECT_EQ(events, 1);
  ASSERT_FALSE(watch.expired());
  EXPECT_EQ(kept->Reference(), nullptr);
  EXPECT_EQ(kept->OwnerDocument(), nullptr);
}

TEST(ObjectRefs, ClearAndAssignHandleObjects) {
  TWPRTFText src;
  src.AppendAtCursor(U"x", src.CurAttr);
  auto pic = std::make_shared<TWPOJpgImage>();
  ASSERT_TRUE(pic->LoadData("JPG", JpegBytes(), nullptr));
  pic->ObjName = "photo";
  int32_t id = InsertObject(src, pic);
  int32_t mark = InsertBookmark(src, {src.Body().First(), 0}, {src.Body().First(), 1}, "here");
  ASSERT_NE(mark, 0);

  // Assign gives the copy a new object instance under the same id, with the same name and owned by
  // the copy. The bookmark is copied too.
  TWPRTFText copy;
  copy.Assign(src);
  TTextObj* ref = copy.ObjectRefs.Ref(id);
  ASSERT_NE(ref, nullptr);
  ASSERT_NE(ref->Obj, nullptr);
  EXPECT_NE(ref->Obj.get(), pic.get());  // a copy for the new document
  EXPECT_EQ(ref->Obj->OwnerDocument(), &copy);
  EXPECT_EQ(ref->Obj->ObjName, "photo");
  EXPECT_EQ(ObjectAt(copy, *copy.Body().First(), 3), ref->Obj.get());  // "[x]" then the picture
  ASSERT_TRUE(FindBookmark(copy, "here").has_value());

  // Clear drops every reference but fires the destroying event only once, for the picture and not
  // the bookmark code, and detaches the picture.
  int events = 0;
  src.ObjectRefs.OnTextObjectDestroying = [&](TWPObject&) { ++events; };
  src.Clear();
  EXPECT_EQ(src.ObjectRefs.Count(), 0);
  EXPECT_EQ(events, 1);
  EXPECT_EQ(pic->OwnerDocument(), nullptr);
}

TEST(ObjectRefs, NamedCodesAndHitTesting) {
  // AddCode returns the existing id for the same name and type, but type 2 makes a new code.
  TWPObjReferenceList refs;
  int32_t a = refs.AddCode("start", wpcsBookmark);
  EXPECT_EQ(refs.AddCode("start", wpcsBookmark), a);
  int32_t code = refs.AddCode("start", 2);
  EXPECT_NE(code, a);
  refs.Ref(code)->ObjText = "X";
  // The default code texts are "<BM name>" at a start, "<\BM name>" at an end and "<Code text\>"
  // for a single code. OnCodeGetText can replace all of them.
  EXPECT_EQ(refs.CodeText(a, kObjStart), U"<BM start>");
  EXPECT_EQ(refs.CodeText(a, kObjEnd), U"<\\BM start>");
  EXPECT_EQ(refs.CodeText(code, kObjSingle), U"<Code X\\>");
  refs.OnCodeGetText = [](const TTextObj&, char32_t, std::u32string& t) {
    t = U"!";
    return true;
  };
  EXPECT_EQ(refs.CodeText(a, kObjStart), U"!");
  std::vector<TTextObj*> codes;
  // CollectByType reports whether anything of that type was found.
  EXPECT_TRUE(refs.CollectByType(codes, wpotNamedCode));
  EXPECT_EQ(codes.size(), 2u);
  EXPECT_FALSE(refs.CollectByType(codes, wpotPage));

  auto obj = std::make_shared<TWPObject>();
  obj->ObjName = "Box";
  TTextObj* r = refs.AddForObject(obj);
  // FindByName ignores case.
  EXPECT_EQ(refs.FindByName("box"), r);
  r->DrawX = 10, r->DrawY = 20, r->DrawW = 5, r->DrawH = 5;
  // FindAt only hits objects marked Drawn. The box includes its start but not DrawX+DrawW, so x 12
  // hits and x 15 misses.
  EXPECT_EQ(refs.FindAt(12, 22), 0);  // not drawn yet
  r->Drawn = true;
  EXPECT_EQ(refs.FindAt(12, 22), r->Id);
  EXPECT_EQ(refs.FindAt(15, 22), 0);
}

TEST(Spans, BookmarksAcrossParagraphs) {
  // Splitting "hello world" at 6 gives "hello " and "world". The ends are given in reverse order
  // and are put back in document order: the start marker goes into the first paragraph at 2 and
  // the end marker into the second at 3.
  TWPRTFText doc;
  doc.AppendAtCursor(U"hello world", doc.CurAttr);
  TParagraph* first = doc.Body().First();
  TParagraph* second = doc.SplitParagraph(first, 6);
  int32_t id = InsertBookmark(doc, {second, 3}, {first, 2}, "mark");  // given in reverse
  ASSERT_NE(id, 0);
  EXPECT_EQ(first->Char(2), kObjStart);
  EXPECT_EQ(second->Char(3), kObjEnd);
  EXPECT_TRUE(doc.ObjectRefs.Ref(id)->IsBookmark());
  auto span = FindBookmark(doc, "mark");
  ASSERT_TRUE(span);
  EXPECT_EQ(span->StartPar, first);
  EXPECT_EQ(span->Start, 2);
  EXPECT_EQ(span->EndPar, second);
  EXPECT_EQ(span->End, 3);
  // Two characters hold the reference: deleting one leaves it.
  EraseText(doc, first, 2, 1);
  EXPECT_NE(doc.ObjectRefs.Ref(id), nullptr);
  EraseText(doc, second, 3, 1);
  EXPECT_EQ(doc.ObjectRefs.Ref(id), nullptr);
  EXPECT_EQ(doc.PlainText(), U"hello \nworld");
}

TEST(Spans, ProtectedPlacesRefuseObjects) {
  // The protection check refuses every place, so both inserts return 0 and leave neither a
  // reference nor text behind.
  struct Refuse : IWPProtectionCheck {
    bool MayInsert(const TParagraph&, int32_t) override { return false; }
  } refuse;
  TWPRTFText doc;
  doc.Protection = &refuse;
  EXPECT_EQ(InsertObject(doc, std::make_shared<TWPObject>()), 0);
  EXPECT_EQ(InsertBookmark(doc, {doc.Body().First(), 0}, {doc.Body().First(), 0}, "b"), 0);
  EXPECT_EQ(doc.ObjectRefs.Count(), 0);
  EXPECT_EQ(doc.PlainText(), U"");
}

TEST(Hyperlinks, HiddenTextAfterTheLinkIsItsTarget) {
  TWPRTFText doc;
  TParagraph* par = doc.Body().First();
  doc.AppendAtCursor(U"see  end", doc.CurAttr);
  // The return value is the inserted length: "site" plus its 12-character target gives 16, and
  // "plain" with no target gives 5.
  ASSERT_EQ(InsertHyperlink(doc, par, 4, U"site", U"http://x.org"), 16);
  ASSERT_EQ(InsertHyperlink(doc, par, 0, U"plain", U""), 5);
  // "plain" "see " "site" "http://x.org" " end"
  auto a = HyperlinkAt(*par, 10);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->Start, 9);
  EXPECT_EQ(a->Text, U"site");
  EXPECT_EQ(a->Target, U"http://x.org");
  auto inTarget = HyperlinkAt(*par, 20);
  ASSERT_TRUE(inTarget);
  EXPECT_EQ(inTarget->Start, 9);
  // A link with an empty target reports its own text as Target and a TargetLen of 0.
  auto b = HyperlinkAt(*par, 0);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->Target, U"plain");
  EXPECT_EQ(b->TargetLen, 0);
  // Offset 6 lies inside "see " and the end of the paragraph lies after all text, so neither is
  // inside a link.
  EXPECT_FALSE(HyperlinkAt(*par, 6));
  EXPECT_FALSE(HyperlinkAt(*par, par->Length()));
}

// ---------------------------------------------------------------------------
// Plain text output

TEST(TextWriter, FieldsAreWrittenAsTextPicturesAndMarkersAreDropped) {
  // The text writer writes PAGE as 1 and NUMPAGES from CachedPageCount, writes the tag field's
  // Code, and drops the picture and both bookmark markers.
  TWPRTFTextIo doc;
  doc.CachedPageCount = 3;
  doc.AppendAtCursor(U"Page ", doc.CurAttr);
  auto page = std::make_shared<TWPObjectField>();
  page->FieldName = "PAGE";
  InsertObject(doc, page);
  doc.AppendAtCursor(U" of ", doc.CurAttr);
  auto pages = std::make_shared<TWPObjectField>();
  pages->FieldName = "NUMPAGES";
  InsertObject(doc, pages);
  auto pic = std::make_shared<TWPOJpgImage>();
  ASSERT_TRUE(pic->LoadData("JPG", JpegBytes(), nullptr));
  InsertObject(doc, pic);
  auto tag = std::make_shared<TWPTagField>();
  tag->Code = "[c]";
  InsertObject(doc, tag);
  TParagraph* par = doc.Body().First();
  ASSERT_NE(InsertBookmark(doc, {par, 0}, {par, 4}, "b"), 0);
  EXPECT_EQ(WriteText(doc), "Page 1 of 3[c]");
}

TEST(TextWriter, PairedObjectsAreTheCodes) {
  // Probe only makes the protected IsPairedObject callable. Named codes such as bookmarks are
  // paired, objects are not, and an unknown id is not either.
  struct Probe : TWPTextWriter {
    using TWPTextWriter::IsPairedObject;
  } probe;
  TWPRTFText doc;
  probe.Engine = &doc;
  int32_t mark = doc.ObjectRefs.AddCode("m", wpcsBookmark);
  int32_t pic = doc.ObjectRefs.AddForObject(std::make_shared<TWPOImage>())->Id;
  EXPECT_TRUE(probe.IsPairedObject(mark));
  EXPECT_FALSE(probe.IsPairedObject(pic));
  EXPECT_FALSE(probe.IsPairedObject(999));
}

// ---------------------------------------------------------------------------
// Document variables

TEST(Variables, GetSetAppendAndDisplay) {
  // Variable names ignore case. Setting an empty value adds nothing. AppendVariable with true
  // creates a missing item. A Mode 1 item holds bytes, so its DisplayName gives their count and
  // GetVariable returns empty for it.
  TWPRTFExtraDataCollection v;
  v.SetVariable("Title", "");
  EXPECT_EQ(v.Count(), 0);  // an empty value adds nothing
  v.SetVariable("Title", "Report");
  EXPECT_EQ(v.GetVariable("title"), "Report");
  v.AppendVariable("TITLE", " 2", true);
  EXPECT_EQ(v.GetVariable("Title"), "Report 2");
  v.AppendVariable("Note", "a", true);
  EXPECT_EQ(v.GetVariable("Note"), "a");
  EXPECT_EQ(v.Item(0)->DisplayName(), "Title= \"Report 2\"");
  TWPRTFExtraDataItem* bin = v.Add("Blob");
  bin->Mode = 1;
  bin->Data = {1, 2, 3};
  EXPECT_EQ(bin->DisplayName(), "Blob (3 Bytes)");
  EXPECT_EQ(v.GetVariable("Blob"), "");  // not a text variable
  // ClearValue empties the data, and DisplayName then says so.
  bin->ClearValue();
  EXPECT_EQ(bin->DisplayName(), "Blob <empty>");
  // "Title" counts as a document information name, as does "hlinkbase".
  EXPECT_TRUE(v.Item(0)->IsDocumentInformation());
  EXPECT_TRUE(IsDocumentInformationName("hlinkbase"));
  EXPECT_FALSE(IsDocumentInformationName("Note"));
}

TEST(Variables, ClearingTheDocumentFollowsTheOptions) {
  // Clear removes each item unless it has wpxDoNotRemoveOnClear. Kept items lose their text unless
  // they also have wpxDoNotClear, and the survivors keep their order.
  TWPRTFText doc;
  struct {
    const char* name;
    TWPRTFExtraDataOptions options;
  } rows[] = {{"plain", wpxSaveToRTF},
              {"keepValue", wpxDoNotClear},
              {"keepItem", wpxDoNotRemoveOnClear},
              {"keepBoth", wpxDoNotClear | wpxDoNotRemoveOnClear}};
  for (const auto& r : rows) {
    auto* item = doc.RTFVariables.Add(r.name);
    item->Text = "v";
    item->Options = r.options;
  }
  doc.Clear();
  ASSERT_EQ(doc.RTFVariables.Count(), 2);
  EXPECT_EQ(doc.RTFVariables.Item(0)->Name, "keepItem");
  EXPECT_EQ(doc.RTFVariables.Item(0)->Text, "");
  EXPECT_EQ(doc.RTFVariables.Item(1)->Name, "keepBoth");
  EXPECT_EQ(doc.RTFVariables.Item(1)->Text, "v");
}

}  // namespace
}  // namespace lumaro
