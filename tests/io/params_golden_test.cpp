// The parameter set against golden data written before its fields moved into
// one table: the stream of a set with every field set, what each stored
// version reads as, the text of every key, and what each copy takes. The
// files under tests/data/io_params were written from params_pattern.h.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "io/io_params.h"
#include "io/io_params_fields_p.h"
#include "io_fixture.h"
#include "params_pattern.h"
#include "platform/rtl/streams.h"
#include "tests/support/files.h"

namespace varnexa::testing {
namespace {

class GoldenParams : public IOParamsTest {
protected:
  void SetUp() override {
    IOParamsTest::SetUp();
    registerBuiltinFormats();
  }
  void TearDown() override {
    unregisterBuiltinFormats();
    IOParamsTest::TearDown();
  }
};

std::string goldenPath(const std::string& Name) { return std::string(VARNEXA_TEST_DATA) + "/io_params/" + Name; }

Bytes goldenBytes(const std::string& Name) {
  Bytes b = readFile(goldenPath(Name));
  EXPECT_FALSE(b.empty()) << Name;
  return b;
}

Bytes goldenSaved(TIOParams& P) {
  TMemoryStream s;
  P.SaveToStream(&s);
  const auto* b = static_cast<const uint8_t*>(s.Memory());
  return Bytes(b, b + s.Size());
}

void goldenLoad(TIOParams& P, const Bytes& B) {
  TMemoryStream s;
  s.WriteBuffer(B.data(), static_cast<int64_t>(B.size()));
  s.SetPosition(0);
  P.LoadFromStream(&s, true);
  EXPECT_EQ(s.Position(), s.Size()) << "the stream was not read to its end";
}

int32_t int32At(const Bytes& B, std::size_t At) {
  int32_t v = 0;
  std::memcpy(&v, B.data() + At, 4);
  return v;
}

// The key=value lines of a key dump, in file order.
std::vector<std::pair<std::string, std::string>> goldenKeys(const std::string& Name) {
  std::vector<std::pair<std::string, std::string>> out;
  std::istringstream in(readText(goldenPath(Name)));
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t eq = line.find('=');
    out.emplace_back(line.substr(0, eq), line.substr(eq + 1));
  }
  EXPECT_FALSE(out.empty()) << Name;
  return out;
}

// Every golden key that reads otherwise now, as "KEY: now / before".
std::vector<std::string> keysThatDiffer(TIOParams& P, const std::string& Golden) {
  std::vector<std::string> differ;
  for (const auto& [key, value] : goldenKeys(Golden))
    if (P.GetProperty(key) != value) differ.push_back(key + ": " + P.GetProperty(key) + " / " + value);
  return differ;
}

void makePattern(TIOParams& P) { params_pattern::fillEveryField(P); }
void makeBase(TIOParams& P) { params_pattern::makeBase(P); }

TEST_F(GoldenParams, WritingTheFullSetGivesTheGoldenStream) {
  TIOParams p(nullptr);
  makePattern(p);
  EXPECT_EQ(goldenSaved(p), goldenBytes("params_current.bin"));
}

// Each record of params_stored_versions.bin: the version, the stream of the
// full set as that version stores it, and the version 91 stream of a base
// set after reading it.
struct StoredVersion {
  int32_t version;
  Bytes stream;
  Bytes afterLoad;
};

std::vector<StoredVersion> storedVersions() {
  const Bytes all = goldenBytes("params_stored_versions.bin");
  std::vector<StoredVersion> out;
  std::size_t at = 0;
  const auto block = [&]() {
    const auto n = static_cast<std::size_t>(int32At(all, at));
    Bytes b(all.begin() + static_cast<std::ptrdiff_t>(at + 4), all.begin() + static_cast<std::ptrdiff_t>(at + 4 + n));
    at += 4 + n;
    return b;
  };
  while (at + 4 <= all.size()) {
    StoredVersion v;
    v.version = int32At(all, at);
    at += 4;
    v.stream = block();
    v.afterLoad = block();
    out.push_back(std::move(v));
  }
  return out;
}

// Where the fields start: after the magic, the version and, when the version
// has them, the dictionary and the metadata directory.
std::size_t fieldsOffset(const Bytes& Stream, int32_t Version) {
  std::size_t at = 4 + 15 + 4;
  if (Version >= 51) at += 4 + 2 * static_cast<std::size_t>(int32At(Stream, at));
  if (Version >= 43) at += 4 + static_cast<std::size_t>(int32At(Stream, at));
  return at;
}

TEST_F(GoldenParams, EveryStoredVersionReadsAndWritesAsBefore) {
  const std::vector<StoredVersion> versions = storedVersions();
  ASSERT_EQ(versions.front().version, 0);
  ASSERT_EQ(versions.back().version, 91);
  TIOParams full(nullptr);
  makePattern(full);
  for (const StoredVersion& v : versions) {
    SCOPED_TRACE("version " + std::to_string(v.version));
    TIOParams base(nullptr);
    makeBase(base);
    goldenLoad(base, v.stream);
    EXPECT_EQ(goldenSaved(base), v.afterLoad);
    // The table lays the fields out as the version did.
    TMemoryStream fields;
    detail::writeParamsFields(full, fields, v.version);
    const auto* b = static_cast<const uint8_t*>(fields.Memory());
    const Bytes expected(v.stream.begin() + static_cast<std::ptrdiff_t>(fieldsOffset(v.stream, v.version)),
                         v.stream.end());
    EXPECT_EQ(Bytes(b, b + fields.Size()), expected);
  }
}

// The full set's stream read into a base set gives every stored field
// back. The EXIF keys are left out: the metadata directory also gives the
// EXIF group what the TIFF tags say (the description, the orientation).
TEST_F(GoldenParams, TheGoldenStreamGivesBackEveryStoredField) {
  TIOParams loaded(nullptr);
  makeBase(loaded);
  goldenLoad(loaded, goldenBytes("params_current.bin"));
  const std::set<std::string> notStored = {"ISNATIVEPIXELFORMAT", "TIFF_ENABLEADJUSTORIENTATION", "JPEG_SCALE_USED",
                                           "JPEG_WARNINGTOT", "JPEG_WARNINGCODE"};
  for (const auto& [key, value] : goldenKeys("keys_pattern.txt"))
    if (notStored.count(key) == 0 && key.rfind("EXIF_", 0) != 0) {
      EXPECT_EQ(loaded.GetProperty(key), value) << key;
    }
  // Those keep what the set held.
  for (const auto& [key, value] : goldenKeys("keys_base.txt"))
    if (notStored.count(key) != 0) {
      EXPECT_EQ(loaded.GetProperty(key), value) << key;
    }
  // Written again, it gives what it gave before.
  EXPECT_EQ(goldenSaved(loaded), storedVersions().back().afterLoad);
}

TEST_F(GoldenParams, EveryKeyReadsAsBefore) {
  TIOParams pattern(nullptr);
  makePattern(pattern);
  EXPECT_EQ(keysThatDiffer(pattern, "keys_pattern.txt"), std::vector<std::string>{});
  TIOParams base(nullptr);
  makeBase(base);
  EXPECT_EQ(keysThatDiffer(base, "keys_base.txt"), std::vector<std::string>{});

  // The table names no key that was not there before.
  std::set<std::string> known;
  for (const auto& kv : goldenKeys("keys_base.txt")) known.insert(kv.first);
  for (const detail::IOParamsField& f : detail::ioParamsFields())
    if (f.Key != nullptr) {
      EXPECT_EQ(known.count(f.Key), 1u) << f.Key;
    }
}

// Each key written with the full set's text on a base set reads that text
// back; the read-only keys and unknown keys change nothing.
TEST_F(GoldenParams, EveryWritableKeyTakesWhatItReads) {
  const std::set<std::string> readOnly = {"FILENAME",         "FILETYPESTR",     "IMAGEINFOSTR",
                                          "FILETYPE",         "COLORMAPCOUNT",   "TIFF_COMPRESSIONSTR",
                                          "TIFF_IMAGECOUNT",  "GIF_IMAGECOUNT",  "TIFF_PHOTOMETINTEPRETSTR",
                                          "ABORTING"};
  for (const auto& [key, value] : goldenKeys("keys_pattern.txt")) {
    TIOParams p(nullptr);
    makeBase(p);
    const std::string before = p.GetProperty(key);
    const Bytes stream = goldenSaved(p);
    p.SetProperty(key, value);
    if (readOnly.count(key) != 0) {
      EXPECT_EQ(p.GetProperty(key), before) << key;
      EXPECT_EQ(goldenSaved(p), stream) << key;
    } else {
      EXPECT_EQ(p.GetProperty(key), value) << key;
    }
  }
  TIOParams p(nullptr);
  makeBase(p);
  const Bytes stream = goldenSaved(p);
  for (const char* unknown : {"NO_SUCH_KEY", "TIFF_", "", "EXIF_MAKE2"}) {
    EXPECT_EQ(p.GetProperty(unknown), "") << unknown;
    p.SetProperty(unknown, "1");
  }
  EXPECT_EQ(goldenSaved(p), stream);
}

void gifDecompNone(TStream*, int32_t, int32_t, bool, char*, bool) {}
void gifCompNone(TStream*, int32_t, int32_t, bool, char*, int32_t) {}
uint8_t* tiffDecompNone(uint8_t*, int32_t, int32_t, int32_t, void*&, int32_t) { return nullptr; }
void tiffCompNone(uint8_t*, int32_t, TStream*, void*&) {}

TEST_F(GoldenParams, EachCopyTakesTheFieldsItTookBefore) {
  TIOParams pattern(nullptr);
  makePattern(pattern);
  struct Case {
    const char* name;
    void (*copy)(TIOParams& Dest, const TIOParams& Source);
    const char* stream;
    const char* keys;
  };
  const Case cases[] = {
      {"Assign", [](TIOParams& d, const TIOParams& s) { d.Assign(&s); }, "params_after_assign.bin",
       "keys_after_assign.txt"},
      {"AssignCompressionInfo", [](TIOParams& d, const TIOParams& s) { d.AssignCompressionInfo(&s); },
       "params_after_compression_copy.bin", "keys_after_compression_copy.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TIOParams dest(nullptr);
    makeBase(dest);
    c.copy(dest, pattern);
    EXPECT_EQ(keysThatDiffer(dest, c.keys), std::vector<std::string>{});
    EXPECT_EQ(goldenSaved(dest), goldenBytes(c.stream));
  }
}

// The XMP packet travels in the metadata directory: a load takes it.
TEST_F(GoldenParams, ALoadTakesTheStoredXMPPacket) {
  TIOParams source(nullptr);
  source.SetXMP_Info("<x:xmpmeta><rdf:Description>v</rdf:Description></x:xmpmeta>");
  TIOParams target(nullptr);
  target.SetXMP_Info("<x:xmpmeta><a>b</a></x:xmpmeta>");
  goldenLoad(target, goldenSaved(source));
  EXPECT_EQ(target.XMP_Info(), source.XMP_Info());
}

// The LZW routines show neither in a key nor in the stream: both copies
// take them.
TEST_F(GoldenParams, BothCopiesTakeTheLZWRoutines) {
  TIOParams source(nullptr);
  source.GIF_LZWDecompFunc = gifDecompNone;
  source.GIF_LZWCompFunc = gifCompNone;
  source.TIFF_LZWDecompFunc = tiffDecompNone;
  source.TIFF_LZWCompFunc = tiffCompNone;
  for (const bool compressionOnly : {false, true}) {
    TIOParams dest(nullptr);
    if (compressionOnly)
      dest.AssignCompressionInfo(&source);
    else
      dest.Assign(&source);
    EXPECT_EQ(dest.GIF_LZWDecompFunc, &gifDecompNone);
    EXPECT_EQ(dest.GIF_LZWCompFunc, &gifCompNone);
    EXPECT_EQ(dest.TIFF_LZWDecompFunc, &tiffDecompNone);
    EXPECT_EQ(dest.TIFF_LZWCompFunc, &tiffCompNone);
  }
}

}  // namespace
}  // namespace varnexa::testing
