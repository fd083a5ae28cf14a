/*
 * Tests a colour profile object from loading its bytes to converting whole bitmaps. Crafted and
 * damaged byte blocks separate two questions: which facts can be read from a header, and whether
 * the bytes open as a usable profile. Colour results are compared with lcms2 run directly over the
 * same raw bytes, within one level per 8-bit channel. A profile object keeps the transform it last
 * made, so several tests use one source object for a chain of calls, where the order decides
 * whether that transform is reused, replaced or released.
 */
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/color_profile.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "tests/support/bytes.h"
#include "tests/support/colours.h"

namespace varnexa {
namespace {

// ---- helpers -------------------------------------------------------------------

using testing::putBE32;

// One entry of a profile's tag table, written out as 12 bytes. Offset counts from the start of the
// profile, and sig needs at least four characters because exactly four are copied.
struct Tag {
  const char* sig;
  uint32_t offset;
  uint32_t size;
};

// A header with the given colour spaces and tag table; Size bytes in all.
std::vector<uint8_t> craftedProfile(size_t Size, const std::vector<Tag>& Tags, uint32_t Count) {
  // Bytes not set below stay zero. Each write is guarded by the size it needs, so a block shorter
  // than a full header can be built too.
  std::vector<uint8_t> b(Size, 0);
  if (Size >= 4) putBE32(b, 0, static_cast<uint32_t>(Size));
  if (Size >= 24) {
    std::memcpy(&b[16], "RGB ", 4);
    std::memcpy(&b[20], "XYZ ", 4);
  }
  if (Size >= 40) std::memcpy(&b[36], "acsp", 4);
  // Count is written as given, whatever the length of Tags, so a table can declare 1001 entries
  // and hold one.
  if (Size >= 132) putBE32(b, 128, Count);
  // Entries follow the 128-byte header and the 4-byte count: entry 0 starts at 132, entry 1 at
  // 144. The loop stops before an entry that would not fit whole.
  for (size_t i = 0; i < Tags.size() && 132 + 12 * i + 12 <= Size; ++i) {
    std::memcpy(&b[132 + 12 * i], Tags[i].sig, 4);
    putBE32(b, 132 + 12 * i + 4, Tags[i].offset);
    putBE32(b, 132 + 12 * i + 8, Tags[i].size);
  }
  return b;
}

// The engine itself over the same profile bytes: the reference our transforms
// are held to.
class Reference {
public:
  // Both profiles can be closed once the transform exists, as the engine's transform does not
  // depend on them afterwards. If either profile fails to open, transform_ stays null, so a test
  // must check ok() before run().
  Reference(const TVXICC& From, cmsUInt32Number InFormat, const TVXICC& To, cmsUInt32Number OutFormat) {
    cmsHPROFILE from = cmsOpenProfileFromMem(From.Raw().data(), static_cast<cmsUInt32Number>(From.Raw().size()));
    cmsHPROFILE to = cmsOpenProfileFromMem(To.Raw().data(), static_cast<cmsUInt32Number>(To.Raw().size()));
    if (from && to) transform_ = cmsCreateTransform(from, InFormat, to, OutFormat, INTENT_PERCEPTUAL, 0);
    if (from) cmsCloseProfile(from);
    if (to) cmsCloseProfile(to);
  }
  ~Reference() {
    if (transform_) cmsDeleteTransform(transform_);
  }
  // The destructor deletes the handle, so a copy would lead to a second delete of the same
  // transform.
  Reference(const Reference&) = delete;
  Reference& operator=(const Reference&) = delete;

  bool ok() const { return transform_ != nullptr; }
  template <typename In, typename Out>
  void run(const In* in, Out* out) const {
    // Converts one pixel. The element types are not checked against the formats given to the
    // constructor, so the caller's arrays must match those in width and channel count.
    cmsDoTransform(transform_, in, out, 1);
  }

private:
  cmsHTRANSFORM transform_ = nullptr;
};

// Compares n channels and reports each one that is off, as EXPECT does not stop the loop. The
// conversion to int makes the message print numbers instead of characters.
void expectNear(const uint8_t* a, const uint8_t* b, int n, int tolerance, const std::string& what) {
  for (int i = 0; i < n; ++i)
    EXPECT_LE(std::abs(int{a[i]} - int{b[i]}), tolerance) << what << " channel " << i << ": " << int{a[i]} << " vs "
                                                          << int{b[i]};
}

// ---- built-in profiles and header facts -------------------------------------------

TEST(TVXICC, BuiltInProfilesOpenWithTheirHeaderFacts) {
  struct Case {
    const char* name;
    // A pointer to a member function, so that one loop body can fill a fresh object by a different
    // method for each row.
    void (TVXICC::*assign)();
    const char* input;
    const char* output;
  };
  // Colour space signatures are four characters long, so "RGB " and "Lab " keep their trailing
  // space. The RGB profiles are expected to connect through XYZ, the CMYK one through Lab.
  for (const Case c : {Case{"sRGB", &TVXICC::Assign_sRGBProfile, "RGB ", "XYZ "},
                       Case{"working RGB", &TVXICC::Assign_AdobeRGB1998, "RGB ", "XYZ "},
                       Case{"CMYK", &TVXICC::Assign_CMYKProfile, "CMYK", "Lab "}}) {
    SCOPED_TRACE(c.name);
    TVXICC icc;
    (icc.*c.assign)();
    ASSERT_TRUE(icc.IsValid());
    EXPECT_EQ(icc.InputColorSpace(), c.input);
    EXPECT_EQ(icc.OutputColorSpace(), c.output);
    EXPECT_FALSE(icc.Description().empty());
    EXPECT_FALSE(icc.Copyright().empty());
    // Byte 8 of an ICC header holds the major version.
    EXPECT_EQ(icc.Raw()[8], 2) << "a version 2 profile";
    EXPECT_EQ(icc.RawLength(), static_cast<int32_t>(icc.Raw().size()));
  }
}

TEST(TVXICC, NewAndClearedProfilesAreEmpty) {
  TVXICC icc;
  EXPECT_FALSE(icc.IsValid());
  EXPECT_FALSE(icc.IsTransforming());
  EXPECT_FALSE(icc.IsApplied());
  EXPECT_TRUE(icc.Description().empty() && icc.Copyright().empty() && icc.InputColorSpace().empty());
  EXPECT_TRUE(icc.CheckTransform(vxcmsCMYK)) << "no colour space: any layout";

  icc.Assign_sRGBProfile();
  EXPECT_FALSE(icc.CheckTransform(vxcmsCMYK));
  EXPECT_TRUE(icc.CheckTransform(vxcmsBGR));
  // Layouts are also accepted as plain integers, where a number that names no layout, such as 42,
  // must be refused.
  EXPECT_TRUE(icc.CheckTransform(int32_t{vxcmsRGB48_SE}));
  EXPECT_FALSE(icc.CheckTransform(int32_t{42}));
  // The object holds sRGB at this point. Assigning the Lab profile must leave it empty, not keep
  // the earlier bytes.
  icc.Assign_LabProfileD50();
  EXPECT_FALSE(icc.IsValid());
  EXPECT_TRUE(icc.Raw().empty());
}

TEST(TVXICC, HeaderFactsReadWithinTheBytes) {
  // Texts: "cprt" 8 bytes into its tag, "desc" 12 bytes in.
  std::vector<uint8_t> withTexts = craftedProfile(260, {{"cprt", 160, 20}, {"desc", 200, 40}}, 2);
  std::memcpy(&withTexts[168], "Mine", 5);
  std::memcpy(&withTexts[212], "A test", 7);
  // A text that runs to the end of the bytes without a terminator is not read.
  std::vector<uint8_t> unterminated = craftedProfile(200, {{"desc", 180, 20}}, 1);
  // The text would start at 180 + 12 = 192, and the eight x's fill 192 to 199, the last byte of
  // the block.
  std::memset(&unterminated[192], 'x', 8);

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* input;
    const char* copyright;
    const char* description;
  };
  // A block of exactly 128 bytes gives no colour space, although "RGB " stands at byte 16. With a
  // count of 1001 no text is read, even though the first entry lies within the bytes. In the last
  // row offset plus size is 0x80000004, which no longer fits a signed 32-bit integer, so a check
  // done in that type would go wrong.
  const Case cases[] = {
      {"exactly a header", craftedProfile(128, {}, 0), "", "", ""},
      {"texts", withTexts, "RGB ", "Mine", "A test"},
      {"tag count 1001", craftedProfile(260, {{"cprt", 160, 20}}, 1001), "RGB ", "", ""},
      {"unterminated", unterminated, "RGB ", "", ""},
      {"tag offset past the end", craftedProfile(200, {{"desc", 0x7FFFFFF0, 20}}, 1), "RGB ", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TVXICC icc;
    // Loading keeps bytes that would not open as a profile. The header facts are read on their
    // own, which is why this test does not ask for IsValid().
    icc.LoadFromBuffer(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(icc.InputColorSpace(), c.input);
    EXPECT_EQ(icc.Copyright(), c.copyright);
    EXPECT_EQ(icc.Description(), c.description);
    EXPECT_EQ(icc.Raw(), c.bytes) << "the bytes are kept as given";
  }
}

TEST(TVXICC, HostileBlobsAreRefused) {
  TVXICC srgb;
  srgb.Assign_sRGBProfile();
  const std::vector<uint8_t>& good = srgb.Raw();
  // Each call starts from a new copy of the good profile, so a changed row carries a single kind
  // of damage.
  auto changed = [&](auto change) {
    std::vector<uint8_t> b = good;
    change(b);
    return b;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  // The first tag entry spans bytes 132 to 143, with its offset at 136 and its size at 140, so a
  // cut at 140 leaves it incomplete. The extreme numbers aim at 32-bit arithmetic: for a count of
  // 2^32 - 1, the table's end 132 + 12 * count wraps to 120, which looks as if it lay inside the
  // header. A size of 0xFFFFFFF0 added to an offset of 400 likewise wraps to 384.
  const Case cases[] = {
      {"truncated to half", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2)},
      {"truncated inside the tag table", std::vector<uint8_t>(good.begin(), good.begin() + 140)},
      {"only a header", std::vector<uint8_t>(good.begin(), good.begin() + 128)},
      {"declared size beyond the bytes", changed([](auto& b) { putBE32(b, 0, static_cast<uint32_t>(b.size() + 1)); })},
      {"declared size below a header", changed([](auto& b) { putBE32(b, 0, 100); })},
      {"no profile signature", changed([](auto& b) { b[36] = 'x'; })},
      {"tag count beyond the size", changed([](auto& b) { putBE32(b, 128, 0x10000000); })},
      {"tag count of 2^32 - 1", changed([](auto& b) { putBE32(b, 128, 0xFFFFFFFF); })},
      {"tag past the end", changed([](auto& b) { putBE32(b, 132 + 4, static_cast<uint32_t>(b.size() - 4)); })},
      {"tag size wrapping around", changed([](auto& b) { putBE32(b, 132 + 8, 0xFFFFFFF0); })},
      {"tag inside the tag table", changed([](auto& b) { putBE32(b, 132 + 4, 132); })},
      {"garbage", std::vector<uint8_t>(3000, 0xA5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TVXICC icc;
    icc.LoadFromBuffer(c.bytes.data(), c.bytes.size());
    EXPECT_FALSE(icc.IsValid());
    // The destination is a good profile and the layouts suit RGB, so the refusal can come from the
    // damaged source alone.
    EXPECT_FALSE(icc.InitTransform(&srgb, vxcmsBGR, vxcmsBGR, 0, 0));
    const uint8_t in[3] = {1, 2, 3};
    // The three sevens add up to the 21 checked below.
    uint8_t out[3] = {7, 7, 7};
    EXPECT_FALSE(icc.Transform(&srgb, vxcmsBGR, vxcmsBGR, 0, 0, in, out, 1));
    EXPECT_EQ(out[0] + out[1] + out[2], 21) << "output untouched";
  }
  // The control case: the same loading path accepts the undamaged bytes, so the refusals above are
  // due to the changes.
  TVXICC icc;
  icc.LoadFromBuffer(good.data(), good.size());
  EXPECT_TRUE(icc.IsValid()) << "the unchanged bytes open";
}

// ---- streams -------------------------------------------------------------------------

TEST(TVXICC, StreamsRoundTripAndRefuseBadLengths) {
  TVXICC srgb;
  srgb.Assign_sRGBProfile();
  for (const bool standard : {false, true}) {
    SCOPED_TRACE(standard ? "standard" : "with length");
    TMemoryStream stream;
    // Without the standard flag a 4-byte length goes before the profile bytes. Reader and writer
    // must be given the same flag, since the stream does not record which form it holds.
    srgb.SaveToStream(&stream, standard);
    EXPECT_EQ(stream.Size(), srgb.RawLength() + (standard ? 0 : 4));
    stream.SetPosition(0);
    TVXICC back;
    back.LoadFromStream(&stream, standard);
    EXPECT_TRUE(back.IsValid());
    EXPECT_EQ(back.Raw(), srgb.Raw());
    EXPECT_EQ(back.Description(), srgb.Description());
  }

  TVXICC empty;
  TMemoryStream four;
  // An empty profile still writes its length, zero, so that a reader finds a complete record.
  empty.SaveToStream(&four, false);
  ASSERT_EQ(four.Size(), 4);
  EXPECT_EQ(std::memcmp(four.Memory(), "\0\0\0\0", 4), 0);
  four.SetPosition(0);
  TVXICC loaded;
  // Filled beforehand, so that the empty result below shows that a zero length clears the object.
  loaded.Assign_sRGBProfile();
  loaded.LoadFromStream(&four, false);
  EXPECT_TRUE(loaded.Raw().empty());
  EXPECT_FALSE(loaded.IsValid());

  // A standard profile read from the middle of a stream: the rest of it.
  TMemoryStream middle;
  // Four foreign bytes before the profile. The standard form has no length to go by, so reading
  // starts at the current position and runs to the end of the stream.
  middle.WriteValue<uint32_t>(0xDEADBEEF);
  srgb.SaveToStream(&middle, true);
  middle.SetPosition(4);
  loaded.LoadFromStream(&middle, true);
  EXPECT_EQ(loaded.Raw(), srgb.Raw());

  // A negative length, the largest possible one, and one byte more than the stream holds. The last
  // catches a reader that would accept a short read.
  for (const int32_t length : {int32_t{-1}, int32_t{0x7FFFFFFF}, srgb.RawLength() + 1}) {
    SCOPED_TRACE(length);
    TMemoryStream bad;
    bad.WriteValue<int32_t>(length);
    bad.WriteBuffer(srgb.Raw().data(), srgb.RawLength());
    bad.SetPosition(0);
    TVXICC target;
    // The target starts with a valid profile, to show that a failed load leaves it empty and does
    // not bring back the old content.
    target.Assign_sRGBProfile();
    EXPECT_THROW(target.LoadFromStream(&bad, false), EReadError);
    EXPECT_TRUE(target.Raw().empty()) << "cleared before the length was read";
  }
}

// ---- transforms ------------------------------------------------------------------------

TEST(TVXICC, SRGBToSRGBKeepsColoursWithinOne) {
  TVXICC srgb;
  srgb.Assign_sRGBProfile();
  TVXICC other;
  other.Assign_sRGBProfile();
  std::vector<TRGB> row = testing::colourGrid(17);
  std::vector<TRGB> out(row.size());
  ASSERT_TRUE(srgb.Transform(&other, vxcmsBGR, vxcmsBGR, 0, 0, row.data(), out.data(), int32_t(row.size())));
  // A TRGB lies in memory as blue, green, red, so the address of b gives three channels in a row.
  for (size_t i = 0; i < row.size(); ++i) expectNear(&row[i].b, &out[i].b, 3, 1, "pixel " + std::to_string(i));

  // In place, through the same row.
  std::vector<TRGB> inPlace = row;
  // Source and destination are the same memory here. The result must equal the separate output
  // exactly, with no tolerance, so a pixel must not be overwritten before it is read.
  ASSERT_TRUE(srgb.Transform(&other, vxcmsBGR, vxcmsBGR, 0, 0, inPlace.data(), inPlace.data(),
                             int32_t(inPlace.size())));
  EXPECT_EQ(inPlace, out);
}

TEST(TVXICC, TransformsAgreeWithTheEngine) {
  TVXICC srgb;
  srgb.Assign_sRGBProfile();
  TVXICC cmyk;
  cmyk.Assign_CMYKProfile();
  TVXICC wide;
  wide.Assign_AdobeRGB1998();
  ASSERT_TRUE(srgb.IsValid() && cmyk.IsValid() && wide.IsValid());

  // The values are in the order blue, green, red: {0, 0, 255} is pure red.
  const TRGB colours[] = {{0, 0, 0}, {255, 255, 255}, {0, 0, 255}, {40, 200, 90}, {128, 128, 128}, {230, 10, 180}};
  {
    const Reference ref(srgb, TYPE_RGB_16, cmyk, TYPE_CMYK_16);
    ASSERT_TRUE(ref.ok());
    for (const TRGB& c : colours) {
      TCMYK ours;
      ASSERT_TRUE(srgb.Transform(&cmyk, vxcmsBGR, vxcmsCMYK, 0, 0, &c, &ours, 1));
      // Multiplying by 257 repeats the byte in both halves of the word, so the full range is
      // reached: 40 becomes 0x2828 and 255 becomes 0xFFFF. The engine's format wants red first.
      const uint16_t in[3] = {uint16_t(c.r * 257), uint16_t(c.g * 257), uint16_t(c.b * 257)};
      uint16_t ink[4];
      ref.run(in, ink);
      // The engine counts ink upwards from 0, whereas a TCMYK stores it inverted, with 255 for no
      // ink. Full ink 0xFFFF therefore becomes 255 - 255 = 0. The shift truncates, and the
      // tolerance of one allows for that.
      const uint8_t expected[4] = {uint8_t(255 - (ink[0] >> 8)), uint8_t(255 - (ink[1] >> 8)),
                                   uint8_t(255 - (ink[2] >> 8)), uint8_t(255 - (ink[3] >> 8))};
      expectNear(&ours.c, expected, 4, 1, "to CMYK");
    }
  }
  {
    const Reference ref(cmyk, TYPE_CMYK_16, srgb, TYPE_RGB_16);
    ASSERT_TRUE(ref.ok());
    // Inverted ink again: four times 255 is bare paper, four zeros are full ink in each channel.
    const TCMYK inks[] = {{255, 255, 255, 255}, {0, 0, 0, 0}, {128, 255, 255, 255}, {200, 100, 50, 220}, {255, 255, 255, 128}};
    for (const TCMYK& c : inks) {
      TRGB ours;
      ASSERT_TRUE(cmyk.Transform(&srgb, vxcmsCMYK, vxcmsBGR, 0, 0, &c, &ours, 1));
      // Turns stored values back into the engine's ink: 128 gives 127 * 257 = 32639, and 255 gives
      // 0.
      const uint16_t in[4] = {uint16_t((255 - c.c) * 257), uint16_t((255 - c.m) * 257), uint16_t((255 - c.y) * 257),
                              uint16_t((255 - c.k) * 257)};
      uint16_t rgb[3];
      ref.run(in, rgb);
      // The engine returns red first and TRGB starts with blue, so the outer channels change
      // places.
      const uint8_t expected[3] = {uint8_t(rgb[2] >> 8), uint8_t(rgb[1] >> 8), uint8_t(rgb[0] >> 8)};
      expectNear(&ours.b, expected, 3, 1, "to RGB");
    }
  }
  {
    const Reference ref(srgb, TYPE_RGB_16, wide, TYPE_RGB_16);
    ASSERT_TRUE(ref.ok());
    for (const TRGB& c : colours) {
      uint8_t ours[3];  // vxcmsRGB: red first
      ASSERT_TRUE(srgb.Transform(&wide, vxcmsBGR, vxcmsRGB, 0, 0, &c, ours, 1));
      const uint16_t in[3] = {uint16_t(c.r * 257), uint16_t(c.g * 257), uint16_t(c.b * 257)};
      uint16_t rgb[3];
      ref.run(in, rgb);
      const uint8_t expected[3] = {uint8_t(rgb[0] >> 8), uint8_t(rgb[1] >> 8), uint8_t(rgb[2] >> 8)};
      expectNear(ours, expected, 3, 1, "to the working space");
    }
    TRGB green{0, 255, 0};
    uint8_t out[3];
    ASSERT_TRUE(srgb.Transform(&wide, vxcmsBGR, vxcmsRGB, 0, 0, &green, out, 1));
    // Without a conversion the red channel would stay 0, so this also catches a transform that
    // merely copies its input.
    EXPECT_GT(out[0], 100) << "sRGB green lies inside the wider gamut, away from its green primary";
  }
}

TEST(TVXICC, TransformIsReusedOnlyForTheSameDestinationAndNumbers) {
  TVXICC srgb;
  srgb.Assign_sRGBProfile();
  TVXICC destination;
  destination.Assign_sRGBProfile();
  const TRGB green{0, 255, 0};
  TRGB out;

  ASSERT_TRUE(srgb.InitTransform(&destination, vxcmsBGR, vxcmsBGR, 0, 0));
  // Kept to compare identity, and not used after the transform may have been released.
  void* first = srgb.MSTransform();
  ASSERT_TRUE(srgb.InitTransform(&destination, vxcmsBGR, vxcmsBGR, 0, 0));
  EXPECT_EQ(srgb.MSTransform(), first) << "same numbers, same destination: reused";
  EXPECT_FALSE(srgb.IsApplied());
  ASSERT_TRUE(srgb.Transform(&destination, vxcmsBGR, vxcmsBGR, 0, 0, &green, &out, 1));
  // Between equal profiles green stays green, with almost no red. This is the value a stale
  // transform would still give in the next step.
  EXPECT_LE(out.r, 1);

  // The destination now holds another profile: the old transform must not
  // serve it.
  destination.Assign_AdobeRGB1998();
  // Object, layouts and numbers equal those of the previous call, and just the destination's
  // content differs. Comparing addresses and arguments is therefore not enough to decide on reuse.
  ASSERT_TRUE(srgb.Transform(&destination, vxcmsBGR, vxcmsBGR, 0, 0, &green, &out, 1));
  EXPECT_GT(out.r, 100) << "converted to the destination's new profile";
  EXPECT_TRUE(srgb.IsApplied()) << "the old transform was released";

  // Another destination object with the same numbers.
  TVXICC third;
  third.Assign_sRGBProfile();
  // The kept transform leads to the other profile and would give a red above 100, so a small value
  // shows that the destination object counts as well.
  ASSERT_TRUE(srgb.Transform(&third, vxcmsBGR, vxcmsBGR, 0, 0, &green, &out, 1));
  EXPECT_LE(out.r, 1);

  // A different intent makes a new transform.
  ASSERT_TRUE(srgb.InitTransform(&third, vxcmsBGR, vxcmsBGR, 1, 0));
  // The handle is not compared with the earlier one: a new transform may be placed at the address
  // of a released one, so a difference in address would be no reliable sign.
  EXPECT_TRUE(srgb.IsTransforming());

  // A destination cleared meanwhile gives no transform.
  third.Clear();
  // The previous call succeeded with these same arguments, so the kept transform must not be
  // handed out for a destination that has become empty.
  EXPECT_FALSE(srgb.InitTransform(&third, vxcmsBGR, vxcmsBGR, 1, 0));
  EXPECT_FALSE(srgb.InitTransform(nullptr, vxcmsBGR, vxcmsBGR, 0, 0));
  EXPECT_FALSE(srgb.InitTransform(&destination, 10, vxcmsBGR, 0, 0)) << "not a layout";
  EXPECT_FALSE(srgb.InitTransform(&destination, vxcmsCMYK, vxcmsBGR, 0, 0)) << "CMYK records into an RGB profile";
}

TEST(TVXICC, AppliedFollowsTheTransform) {
  TVXICC srgb;
  srgb.Assign_sRGBProfile();
  // Freeing without a transform must not set the flag. IsApplied() turns true when a transform
  // that exists is released, as the next steps show, and Clear() resets it.
  srgb.FreeTransform();
  EXPECT_FALSE(srgb.IsApplied()) << "nothing was released";
  ASSERT_TRUE(srgb.InitTransform(&srgb, vxcmsBGR, vxcmsBGR, 0, 0));
  srgb.FreeTransform();
  EXPECT_TRUE(srgb.IsApplied());
  EXPECT_FALSE(srgb.IsTransforming());
  srgb.Clear();
  EXPECT_FALSE(srgb.IsApplied());

  TVXICC copy;
  srgb.Assign_sRGBProfile();
  ASSERT_TRUE(srgb.InitTransform(&srgb, vxcmsBGR, vxcmsBGR, 0, 0));
  srgb.FreeTransform();
  // At this point the source has its flag set, so the copy's false shows that Assign takes the
  // profile and leaves this state behind.
  copy.Assign(&srgb);
  EXPECT_TRUE(copy.IsValid());
  EXPECT_FALSE(copy.IsApplied()) << "not copied";
}

TEST(TVXICC, LayoutsRoundTripThroughTheSameProfile) {
  TVXICC srgb;
  srgb.Assign_sRGBProfile();
  // 16-bit words survive sRGB to sRGB within the engine's precision.
  const TRGB48 deep{0x1234, 0x8000, 0xFEDC};
  TRGB48 deepOut;
  ASSERT_TRUE(srgb.Transform(&srgb, vxcmsRGB48, vxcmsRGB48, 0, 0, &deep, &deepOut, 1));
  // 64 is a quarter of one 8-bit step, which is 257 in 16 bits, so a path that dropped to 8 bits
  // on the way would be likely to fail.
  EXPECT_NEAR(deepOut.r, deep.r, 64);
  EXPECT_NEAR(deepOut.g, deep.g, 64);
  EXPECT_NEAR(deepOut.b, deep.b, 64);
  const uint8_t swappedIn[6] = {0x12, 0x34, 0x80, 0x00, 0xFE, 0xDC};  // big-endian words
  uint8_t swappedOut[6];
  // If the words were read in the wrong byte order, red would be 0x3412 and come out near 0x34
  // instead of 0x12. The vxcmsRGB output fills three of the six bytes.
  ASSERT_TRUE(srgb.Transform(&srgb, vxcmsRGB48_SE, vxcmsRGB, 0, 0, swappedIn, swappedOut, 1));
  EXPECT_NEAR(swappedOut[0], 0x12, 1);
  EXPECT_NEAR(swappedOut[1], 0x80, 1);
  EXPECT_NEAR(swappedOut[2], 0xFE, 1);
}

// ---- whole bitmaps ----------------------------------------------------------------------

TEST(TVXICC, ConvertBitmapConvertsOrReportsFailureLeavingTheImage) {
  TVXICC srgb;
  srgb.Assign_sRGBProfile();
  TVXICC cmyk;
  cmyk.Assign_CMYKProfile();

  // ASSERT_TRUE returns from the lambda, not from the test. The largest values, 4 * 50 and 2 *
  // 100, still fit a byte.
  auto makeImage = [](TVXBitmap& b) {
    ASSERT_TRUE(b.Allocate(5, 3, vx24RGB));
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x)
        b.SetPixels_vx24RGB(x, y, TRGB{uint8_t(x * 50), uint8_t(y * 100), uint8_t(200 - x * 30)});
  };

  TVXBitmap image;
  makeImage(image);
  ASSERT_TRUE(srgb.ConvertBitmap(&image, vxCMYK, &cmyk));
  EXPECT_EQ(image.PixelFormat(), vxCMYK);
  EXPECT_EQ(image.Width(), 5);
  EXPECT_EQ(image.Height(), 3);
  // The flag shows that ConvertBitmap has released its transform by the time it returns.
  EXPECT_TRUE(srgb.IsApplied());
  const TRGB probe{uint8_t(4 * 50), uint8_t(2 * 100), uint8_t(200 - 4 * 30)};
  TCMYK expected;
  // A separate source object computes the expected pixel, so it does not depend on state left in
  // srgb by the conversion. Both go through the same class, which is why the comparison is exact.
  TVXICC fresh;
  fresh.Assign_sRGBProfile();
  ASSERT_TRUE(fresh.Transform(&cmyk, vxcmsBGR, vxcmsCMYK, 0, 0, &probe, &expected, 1));
  EXPECT_EQ(image.GetPixels_vxCMYK(4, 2), expected);

  // Every row fails (no destination profile to convert to, or pixels the
  // source profile does not describe): the image stays as it was.
  TVXICC empty;
  struct Case {
    const char* name;
    TVXICC* source;
    TVXPixelFormat from;
    TVXPixelFormat to;
    TVXICC* destination;
  };
  for (const Case c : {Case{"empty destination", &srgb, vx24RGB, vxCMYK, &empty},
                       Case{"CMYK pixels, RGB source profile", &srgb, vxCMYK, vx24RGB, &cmyk},
                       Case{"one-bit", &srgb, vx1g, vxCMYK, &cmyk}, Case{"palette", &srgb, vx8p, vxCMYK, &cmyk},
                       Case{"to 32-bit", &srgb, vx24RGB, vx32RGB, &cmyk},
                       Case{"no destination", &srgb, vx24RGB, vxCMYK, nullptr}}) {
    SCOPED_TRACE(c.name);
    TVXBitmap b;
    ASSERT_TRUE(b.Allocate(4, 2, c.from));
    std::vector<uint8_t> before;
    for (int y = 0; y < 2; ++y) {
      // Rows are fetched one at a time, so the snapshot does not rely on the order or the spacing
      // of rows in memory. It covers the full row length.
      const auto* row = static_cast<const uint8_t*>(b.ScanLine(y));
      before.insert(before.end(), row, row + b.RowLen());
    }
    EXPECT_FALSE(c.source->ConvertBitmap(&b, c.to, c.destination));
    EXPECT_EQ(b.PixelFormat(), c.from);
    std::vector<uint8_t> after;
    for (int y = 0; y < 2; ++y) {
      const auto* row = static_cast<const uint8_t*>(b.ScanLine(y));
      after.insert(after.end(), row, row + b.RowLen());
    }
    EXPECT_EQ(after, before);
  }
}

TEST(TVXICC, ApplyConvertsRowsThatFitTheirBitmaps) {
  TVXICC srgb;
  srgb.Assign_sRGBProfile();
  TVXICC cmyk;
  cmyk.Assign_CMYKProfile();
  TVXBitmap source;
  ASSERT_TRUE(source.Allocate(3, 2, vx24RGB));
  source.SetPixels_vx24RGB(2, 1, TRGB{0, 0, 0});
  TVXBitmap destination;
  // Deliberately the wrong size: Apply must give the destination the source's 3 by 2 pixels.
  ASSERT_TRUE(destination.Allocate(1, 1, vxCMYK));
  ASSERT_TRUE(srgb.Apply(&source, vxcmsBGR, &destination, vxcmsCMYK, &cmyk, 0, 0));
  EXPECT_EQ(destination.Width(), 3);
  EXPECT_EQ(destination.Height(), 2);
  EXPECT_EQ(destination.PixelFormat(), vxCMYK);
  // Ink is stored inverted, so a value below 8 means more than 96 percent black.
  EXPECT_LT(destination.GetPixels_vxCMYK(2, 1).k, 8) << "black is full black ink";

  // Three pixels would need 18 bytes, while a 24-bit row holds 9 bytes of pixels. Accepting the
  // layout would read past the row.
  EXPECT_FALSE(srgb.Apply(&source, vxcmsRGB48, &destination, vxcmsCMYK, &cmyk, 0, 0))
      << "six bytes a pixel do not fit a 24-bit row";

  TVXBitmap inPlace;
  ASSERT_TRUE(inPlace.Allocate(2, 2, vx24RGB));
  inPlace.SetPixels_vx24RGB(1, 1, TRGB{10, 20, 30});
  // Apply2 reads and writes the same bitmap, with the profile serving as its own destination.
  ASSERT_TRUE(srgb.Apply2(&inPlace, vxcmsBGR, vxcmsBGR, &srgb, 0, 0));
  const TRGB kept = inPlace.GetPixels_vx24RGB(1, 1);
  expectNear(&kept.b, std::vector<uint8_t>{10, 20, 30}.data(), 3, 1, "in place");

  TVXBitmap none;
  EXPECT_FALSE(srgb.Apply2(&none, vxcmsBGR, vxcmsBGR, &srgb, 0, 0)) << "no rows";
}

}  // namespace
}  // namespace varnexa
