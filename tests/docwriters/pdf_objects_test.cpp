// The PDF object model: the text of every kind of object, the stream
// object's cache and the containers' ownership.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "codec_fixture.h"
#include "docwriters/pdf_objects.h"
#include "foundation/definitions.h"
#include "foundation/vxsettings.h"
#include "platform/rtl/streams.h"

namespace varnexa {
namespace {

using testing::CodecTest;

// Each call writes to a new stream starting at position 0, so the result does not depend on
// earlier writes of the same object.
std::string textOf(TVXPDFObject& Object) {
  TMemoryStream stream;
  Object.Write(&stream);
  return testing::textOf(stream);
}

// Holds a factory instead of an object, so that each case builds its own when its turn comes.
// Expected is a std::string because the stream copy case contains a zero byte, which would end a C
// string; its length of 37 is therefore given explicitly.
struct ObjectCase {
  const char* Name;
  std::function<std::unique_ptr<TVXPDFObject>()> Make;
  std::string Expected;
};

TEST(PdfObjects, WriteTextOfEveryKind) {
  // Whole reals are written without decimals and others with two, so 12.3456 becomes 12.35, and
  // 1e-9, which is not whole, becomes 0.00. The smallest integer is spelled as a subtraction
  // because 2147483648 does not fit in an int.
  const ObjectCase cases[] = {
      {"ref", [] { return std::make_unique<TVXPDFRefObject>(7, 0); }, "7 0 R"},
      {"true", [] { return std::make_unique<TVXPDFBooleanObject>(true); }, "true"},
      {"false", [] { return std::make_unique<TVXPDFBooleanObject>(false); }, "false"},
      {"negative integer", [] { return std::make_unique<TVXPDFIntegerObject>(-2147483647 - 1); }, "-2147483648"},
      {"whole real", [] { return std::make_unique<TVXPDFRealObject>(2.0); }, "2"},
      {"negative whole real", [] { return std::make_unique<TVXPDFRealObject>(-3.0); }, "-3"},
      {"negative zero", [] { return std::make_unique<TVXPDFRealObject>(-0.0); }, "0"},
      {"half", [] { return std::make_unique<TVXPDFRealObject>(0.5); }, "0.50"},
      {"negative quarter", [] { return std::make_unique<TVXPDFRealObject>(-0.25); }, "-0.25"},
      {"rounded", [] { return std::make_unique<TVXPDFRealObject>(12.3456); }, "12.35"},
      {"tiny", [] { return std::make_unique<TVXPDFRealObject>(1e-9); }, "0.00"},
      {"large whole real", [] { return std::make_unique<TVXPDFRealObject>(1e20); }, "100000000000000000000"},
      {"string escapes", [] { return std::make_unique<TVXPDFStringObject>("a(b)\\c\n\r\t\b\f"); },
       "(a\\(b\\)\\\\c\\n\\r\\t\\b\\f)"},
      {"string high bytes", [] { return std::make_unique<TVXPDFStringObject>("\xE9\x01"); }, "(\xE9\x01)"},
      {"empty string", [] { return std::make_unique<TVXPDFStringObject>(""); }, "()"},
      {"name", [] { return std::make_unique<TVXPDFNameObject>("a b#/\x7F\xA0"); }, "/a#20b#/#7F#A0"},
      {"empty array", [] { return std::make_unique<TVXPDFArrayObject>(); }, "[]"},
      {"array",
       [] {
         auto a = std::make_unique<TVXPDFArrayObject>();
         a->Add(new TVXPDFNameObject("PDF"));
         a->Add(new TVXPDFNameObject("ImageB"));
         return a;
       },
       "[/PDF /ImageB ]"},
      {"empty dictionary", [] { return std::make_unique<TVXPDFDictionaryObject>(); }, "<< >>"},
      {"dictionary keeps order and duplicates",
       [] {
         auto d = std::make_unique<TVXPDFDictionaryObject>();
         d->Add("Type", new TVXPDFNameObject("Page"));
         d->Add("Resources", new TVXPDFRefObject(2, 0));
         d->Add("Type", new TVXPDFIntegerObject(1));
         // Inserting at 0 moves the earlier entries back by one. The second "Type" neither
         // replaces the first nor raises.
         d->Insert(0, "First", new TVXPDFBooleanObject(false));
         return d;
       },
       "<< /First false\n/Type /Page\n/Resources 2 0 R\n/Type 1\n>>"},
      {"empty stream", [] { return std::make_unique<TVXPDFStreamObject>(); },
       "<< /Length 0\n>>\nstream\n\nendstream"},
      {"stream copy",
       [] {
         std::unique_ptr<TVXPDFObject> s = TVXPDFStreamObject::CreateCopy("ab\0c", 4);
         return s;
       },
       std::string("<< /Length 4\n>>\nstream\nab\0c\nendstream", 37)},
  };
  for (const auto& c : cases) {
    auto object = c.Make();
    EXPECT_EQ(textOf(*object), c.Expected) << c.Name;
    // Writing must leave the object as it was; a stream that added its Length to the dictionary
    // for good would show it twice here.
    EXPECT_EQ(textOf(*object), c.Expected) << c.Name << " (written twice)";
  }
}

TEST(PdfObjects, NonFiniteRealsRaise) {
  // The constructors accept these values and the error comes from Write. PDF has no notation for
  // NaN or infinity.
  TVXPDFRealObject nan(std::numeric_limits<double>::quiet_NaN());
  TVXPDFRealObject inf(std::numeric_limits<double>::infinity());
  EXPECT_THROW(textOf(nan), EVXException);
  EXPECT_THROW(textOf(inf), EVXException);
}

TEST(PdfObjects, RoutinesAndOffsets) {
  EXPECT_EQ(VXPDFPadLeft("123", 10, '0'), "0000000123");
  // Text already longer than the width comes back whole, not cut to 10 characters.
  EXPECT_EQ(VXPDFPadLeft("12345678901", 10, '0'), "12345678901");
  EXPECT_EQ(VXPDFEscapeString("x(y)"), "x\\(y\\)");

  TMemoryStream stream;
  VXPDFWriteString(&stream, "abc");
  VXPDFWriteString(&stream, "");
  TVXPDFIntegerObject value(5);
  value.Write(&stream);
  // Write records the stream position at which the object starts: 3 after "abc" and the empty
  // string. The single digit then makes the size 4.
  EXPECT_EQ(value.Offset, 3);
  EXPECT_EQ(stream.Size(), 4);

  // A stream that takes fewer bytes must not pass for a written document.
  testing::ShortStream full(2);
  EXPECT_THROW(VXPDFWriteString(&full, "abc"), EWriteError);
}

TEST(PdfObjects, ContainersLeaveBuilderOwnedValues) {
  auto owned = std::make_unique<TVXPDFIntegerObject>(1);
  // The dictionary and the array both hold this object while the unique_ptr owns it. The flag
  // makes the containers skip it when they free their values; without it the object would be
  // deleted more than once.
  owned->BuilderOwned = true;
  {
    TVXPDFDictionaryObject dict;
    dict.Add("Kept", owned.get());
    dict.Add("Freed", new TVXPDFIntegerObject(2));
    TVXPDFArrayObject array;
    array.Add(owned.get());
    EXPECT_EQ(dict.IndexOf("kept"), 0);  // keys are found without regard to case
    // Value takes a position, so this shows that Find returns the stored object itself and not a
    // copy.
    EXPECT_EQ(dict.Find("FREED"), dict.Value(1));
    EXPECT_EQ(dict.Find("missing"), nullptr);
  }
  // Still alive (ASan would report a double free or a use after free).
  EXPECT_EQ(textOf(*owned), "1");

  TVXPDFDictionaryObject dict;
  // The template argument has to be written out because nullptr gives no type to deduce. A null
  // value and a position past the end both raise, and the dictionary stays empty.
  EXPECT_THROW(dict.Add<TVXPDFObject>("nil", nullptr), EVXException);
  EXPECT_THROW(dict.Insert(5, "x", new TVXPDFIntegerObject(1)), EVXException);
  EXPECT_EQ(dict.Count(), 0);
}

class PdfStreamCache : public CodecTest {
protected:
  // Sends cache files to the test's own folder, where they can be counted. The setting is global,
  // so the old path is kept and TearDown puts it back for the tests that follow.
  void SetUp() override {
    CodecTest::SetUp();
    fSavedTempPath = VXGetGlobalSettings()->DefTempPath;
    VXGetGlobalSettings()->DefTempPath = fFolder;
  }
  void TearDown() override {
    VXGetGlobalSettings()->DefTempPath = fSavedTempPath;
    CodecTest::TearDown();
  }
  // Counts the direct entries of the folder, whatever their names; a default-constructed
  // directory_iterator is the end of the range.
  int filesInFolder() const {
    return static_cast<int>(std::distance(std::filesystem::directory_iterator(fFolder),
                                          std::filesystem::directory_iterator()));
  }

  std::string fSavedTempPath;
};

TEST_F(PdfStreamCache, FlushedStreamWritesTheSameBytesAndRemovesItsFile) {
  std::string data;
  // As 7 and 256 share no factor, 256 steps run through every byte value, including zeros and line
  // ends that a text-mode or C-string path would spoil.
  for (int i = 0; i < 70000; ++i) data += static_cast<char>(i * 7);
  auto stream = std::make_unique<TVXPDFStreamObject>();
  stream->AddContent(data);
  // The filter entry only labels the data: the stream still writes the 70000 bytes as they were
  // added. Length comes before the added entries.
  stream->Dictionary()->Add("Filter", new TVXPDFNameObject("LZWDecode"));
  const std::string before = textOf(*stream);
  // With a start position of 0, rfind can match only at the beginning, which makes this a prefix
  // test.
  EXPECT_EQ(before.rfind("<< /Length 70000\n/Filter /LZWDecode\n>>\nstream\n", 0), 0u);

  stream->FlushToCache();
  EXPECT_TRUE(stream->IsCached());
  EXPECT_TRUE(stream->Content().empty());
  EXPECT_EQ(stream->DataLength(), 70000);
  EXPECT_EQ(filesInFolder(), 1);
  // Both writes now take their bytes from the cache file, so reading it must neither use it up nor
  // delete it.
  EXPECT_EQ(textOf(*stream), before);
  EXPECT_EQ(textOf(*stream), before);

  // Once cached, the stream accepts neither another flush nor more content. Its file lasts until
  // the object is destroyed.
  EXPECT_THROW(stream->FlushToCache(), EInvalidOperation);
  EXPECT_THROW(stream->AddContent("x"), EInvalidOperation);
  stream.reset();
  EXPECT_EQ(filesInFolder(), 0);
}

TEST_F(PdfStreamCache, UncreatableCacheKeepsTheContent) {
  // The folder does not exist, so the cache file cannot be created.
  VXGetGlobalSettings()->DefTempPath = fFolder + "/missing";
  TVXPDFStreamObject stream;
  stream.AddContent("abc");
  EXPECT_THROW(stream.FlushToCache(), Exception);
  EXPECT_FALSE(stream.IsCached());
  // The content may be released only after the cache file has been written; clearing it earlier
  // would lose "abc" here.
  EXPECT_EQ(textOf(stream), "<< /Length 3\n>>\nstream\nabc\nendstream");
}

}  // namespace
}  // namespace varnexa
