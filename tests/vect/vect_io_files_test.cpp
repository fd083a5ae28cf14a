// The input/output front end's vector-object files (VXV) and vector
// advanced files (ALL): loaded into an attached vector viewer or drawn into
// the current image, found by their content, saved through the attached
// viewer, and damaged or far-reaching files that change nothing.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "foundation/definitions.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/varnexa_io.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "tests/support/files.h"
#include "tests/support/truncation.h"
#include "tests/vect/vect_test_support.h"
#include "vect/vect_module.h"
#include "vect/vect_module_p.h"

namespace varnexa {
namespace {

using testing::TempFolder;
using testing::VectOnForm;

// The members run blue, green, red, so {0, 0, 255} is the colour of clRed, and {0, 128, 0} below
// is that of clGreen, with which the tests fill their backgrounds.
constexpr TRGB kVectFilesWhite{255, 255, 255};
constexpr TRGB kVectFilesRed{0, 0, 255};
constexpr TRGB kVectFilesGreen{0, 128, 0};

// The registry knows the vector types and the vector module's file hooks
// are in place while the object lives.
struct VectFilesHooks {
  VectFilesHooks() {
    // A registry filled before (with the codecs other tests put in place)
    // stays as it is.
    if (VXFormatInfoOfType(ioVXV) == nullptr) VXFillFormatRegistry();
    installVectFileHooks(true);
  }
  // The hooks are global to the process. Each test here declares this object first, so it is
  // destroyed last, after the viewers and the TVarnexaIO objects that may still use the hooks.
  ~VectFilesHooks() { installVectFileHooks(false); }
};

// A viewer with a red filled box (4,6)-(14,16) and a line reaching to
// (39, 29): the objects' extent is 40 x 30.
void vectFilesDrawing(TVarnexaVect* v) {
  // The box is the object at index 0 and the line the one at index 1. Pen and fill share one red,
  // so the box's centre, ((4 + 14) / 2, (6 + 16) / 2) = (9, 11), reads red wherever the objects
  // are drawn.
  const int32_t box = v->AddNewObject(vxkBOX, TRect{4, 6, 14, 16}, clRed);
  v->SetObjBrushColor(box, clRed);
  v->SetObjBrushStyle(box, bsSolid);
  v->AddNewObject(vxkLINE, TRect{20, 20, 39, 29}, clBlue);
}

std::vector<uint8_t> vectFilesBytes(TMemoryStream& Stream) {
  // Takes the whole stream whatever its position. Saving leaves the position behind the data, so
  // it goes back to 0 before the read, and an empty stream gives an empty vector without a read.
  std::vector<uint8_t> bytes(static_cast<size_t>(Stream.Size()));
  Stream.SetPosition(0);
  if (!bytes.empty()) Stream.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  return bytes;
}

std::vector<uint8_t> vectFilesVxv(TVarnexaVect* v) {
  TMemoryStream s;
  v->SaveToStreamVXV(&s, -3);
  return vectFilesBytes(s);
}

std::vector<uint8_t> vectFilesAll(TVarnexaVect* v) {
  TMemoryStream s;
  v->SaveToStreamAll(&s, -2);
  return vectFilesBytes(s);
}

// Every call builds a new stream over the bytes, so one saved file can be loaded again and again.
// FileType 0 leaves the type to be found by the content. The result is that of LoadFromStream.
bool vectFilesLoad(TVarnexaIO& IO, const std::vector<uint8_t>& Bytes, int32_t FileType) {
  TMemoryStream m;
  if (!Bytes.empty()) m.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  // Loading starts at the stream's current position, which the write has left at the end.
  m.SetPosition(0);
  return IO.LoadFromStream(&m, FileType);
}

// A background of Width x Height in one opaque colour.
void vectFilesBackground(TVarnexaVect* v, int32_t Width, int32_t Height, TColor Colour) {
  // A failed ASSERT leaves only this helper, so the calling test runs on with the background it
  // had.
  ASSERT_TRUE(v->OwnBitmap()->Allocate(Width, Height, vx24RGB));
  v->OwnBitmap()->Fill(static_cast<double>(Colour));
  v->Update();
}

TEST(VectIOFiles, VxvLoadsIntoTheAttachedVectorViewerOnAWhiteTransparentBackground) {
  VectFilesHooks hooks;
  VectOnForm src;
  vectFilesDrawing(src.vect);
  const std::vector<uint8_t> file = vectFilesVxv(src.vect);

  VectOnForm dst;
  // The target starts with another size, another colour and another object than the file brings,
  // so anything left of the old drawing shows in the checks below.
  vectFilesBackground(dst.vect, 12, 8, clGreen);
  dst.vect->AddNewObject(vxkELLIPSE, TRect{1, 1, 5, 5}, clLime);
  TVarnexaIO io(nullptr);
  io.SetAttachedVarnexa(dst.vect);
  ASSERT_TRUE(vectFilesLoad(io, file, ioVXV));

  // The file's objects replace the viewer's and stay objects.
  ASSERT_EQ(dst.vect->ObjectsCount(), 2);
  // An ellipse here would mean that the file's objects were put behind the old one instead of in
  // its place.
  EXPECT_EQ(dst.vect->GetObjKind(dst.vect->GetObjFromIndex(0)), vxkBOX);
  // The background takes the objects' extent, white and transparent: the
  // objects are not drawn into it.
  TVXBitmap* back = dst.vect->GetVXBitmap();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(io.VXBitmap(), back);
  EXPECT_EQ(std::make_pair(back->Width(), back->Height()), std::make_pair(40, 30));
  // (9, 11) is the centre of the red box and (39, 29) the end of the line, so both would show
  // colour if the objects were drawn into the background. (39, 29) is also the last pixel of the
  // 40 x 30 image.
  for (const TPoint p : {TPoint{0, 0}, TPoint{9, 11}, TPoint{39, 29}}) {
    EXPECT_EQ(back->GetPixels_vx24RGB(p.X, p.Y), kVectFilesWhite) << p.X << "," << p.Y;
    EXPECT_EQ(back->GetAlpha(p.X, p.Y), 0) << p.X << "," << p.Y;
  }
  EXPECT_EQ(io.Params()->FileType, ioVXV);
  EXPECT_FALSE(io.Aborting());
  EXPECT_TRUE(io.LastFailure().empty());

  // The same file by name, its type found by its content.
  TempFolder folder{"vxvectio"};
  // The extension .bin names no vector type, so only the bytes can tell that this is a VXV file.
  const std::string name = folder.write("drawing.bin", file);
  // With the viewer emptied first, the two objects counted below can only come from the second
  // load.
  dst.vect->RemoveAllObjects();
  ASSERT_TRUE(io.LoadFromFile(name, 0));
  EXPECT_EQ(dst.vect->ObjectsCount(), 2);
  EXPECT_EQ(io.Params()->FileType, ioVXV);
  EXPECT_EQ(io.Params()->FileName, name);
}

TEST(VectIOFiles, VxvWithoutAVectorViewerIsDrawnIntoTheImage) {
  VectFilesHooks hooks;
  VectOnForm src;
  vectFilesDrawing(src.vect);
  const std::vector<uint8_t> file = vectFilesVxv(src.vect);

  // Serves both targets, the component's own image and a view's. (1, 1) and (35, 5) lie outside
  // the box and off the line from (20, 20) to (39, 29), so they must show the white background.
  auto expectDrawn = [](TVXBitmap* Image) {
    ASSERT_NE(Image, nullptr);
    EXPECT_EQ(std::make_pair(Image->Width(), Image->Height()), std::make_pair(40, 30));
    EXPECT_EQ(Image->GetPixels_vx24RGB(1, 1), kVectFilesWhite);
    EXPECT_EQ(Image->GetPixels_vx24RGB(35, 5), kVectFilesWhite);
    EXPECT_EQ(Image->GetPixels_vx24RGB(9, 11), kVectFilesRed);
    // The background is transparent, what the objects cover opaque.
    ASSERT_TRUE(Image->HasAlphaChannel());
    EXPECT_EQ(Image->AlphaChannel()->GetPixels_vx8(1, 1), 0);
    EXPECT_EQ(Image->AlphaChannel()->GetPixels_vx8(9, 11), 255);
  };
  {
    SCOPED_TRACE("the component's own image");
    TVarnexaIO io(nullptr);
    // A 5 x 5 grey image cannot hold the red that is checked afterwards: the load has to replace
    // both the size and the pixel format.
    ASSERT_TRUE(io.VXBitmap()->Allocate(5, 5, vx8g));
    ASSERT_TRUE(vectFilesLoad(io, file, 0));  // found by its content
    expectDrawn(io.VXBitmap());
    EXPECT_EQ(io.Params()->FileType, ioVXV);
  }
  {
    SCOPED_TRACE("a plain view's image");
    VectOnForm f;
    auto* view = new TVarnexaView(f.form.get());
    ASSERT_TRUE(view->OwnBitmap()->Allocate(8, 8, vx24RGB));
    view->Update();
    TVarnexaIO io(nullptr);
    io.SetAttachedVarnexa(view);
    ASSERT_TRUE(vectFilesLoad(io, file, ioVXV));
    expectDrawn(view->GetVXBitmap());
    // The drawing goes into the view's existing image and adds no layer to it.
    EXPECT_EQ(view->LayersCount(), 1);
  }
}

TEST(VectIOFiles, AllFilesLoadIntoTheViewerOrMergedAndDrawn) {
  VectFilesHooks hooks;
  VectOnForm src;
  vectFilesBackground(src.vect, 50, 40, clWhite);
  // The second layer covers 10 x 10 pixels from (30, 2), clear of the pixels (9, 11) and (2, 35)
  // read after merging. Layer 0 is made current again before the objects are added.
  src.vect->LayersAddEx(vxlkShape, 30, 2, 10, 10, nullptr, false, false, false, false);
  src.vect->SetLayersCurrent(0);
  vectFilesDrawing(src.vect);
  const std::vector<uint8_t> file = vectFilesAll(src.vect);

  {
    SCOPED_TRACE("into an attached vector viewer");
    VectOnForm dst;
    vectFilesBackground(dst.vect, 12, 8, clGreen);
    TVarnexaIO io(nullptr);
    io.SetAttachedVarnexa(dst.vect);
    ASSERT_TRUE(vectFilesLoad(io, file, ioALL));
    EXPECT_EQ(dst.vect->LayersCount(), 2);
    EXPECT_EQ(dst.vect->ObjectsCount(), 2);
    // The component follows the viewer's new image.
    EXPECT_EQ(io.VXBitmap(), dst.vect->GetVXBitmap());
    EXPECT_EQ(io.VXBitmap()->Width(), 50);
    EXPECT_EQ(io.Params()->FileType, ioALL);
  }
  {
    SCOPED_TRACE("an advanced file that starts inside a stream");
    TMemoryStream m;
    // Seven bytes in front and four behind frame the file. The load has to begin at position 7 and
    // must not take the tail for its own data.
    m.WriteBuffer("prefix!", 7);
    src.vect->SaveToStreamAll(&m, -2);
    m.WriteBuffer("tail", 4);
    VectOnForm dst;
    vectFilesBackground(dst.vect, 12, 8, clGreen);
    TVarnexaIO io(nullptr);
    io.SetAttachedVarnexa(dst.vect);
    m.SetPosition(7);
    ASSERT_TRUE(io.LoadFromStream(&m, 0));
    EXPECT_EQ(dst.vect->LayersCount(), 2);
    EXPECT_EQ(dst.vect->ObjectsCount(), 2);
    // The reader stops at the end of its own data, not at the end of the stream, so the four tail
    // bytes are still unread.
    EXPECT_EQ(m.Position(), m.Size() - 4);
  }
  TempFolder folder{"vxvectall"};
  const std::string name = folder.write("drawing.dat", file);
  for (const bool fromFile : {false, true}) {
    SCOPED_TRACE(fromFile ? "merged and drawn, a file found by its content" : "merged and drawn, a stream");
    TVarnexaIO io(nullptr);
    // No viewer is attached here, so there is nothing to hold layers or objects and the result is
    // one flat image. Type 0 makes both ways in rely on the content.
    ASSERT_TRUE(fromFile ? io.LoadFromFile(name, 0) : vectFilesLoad(io, file, 0));
    TVXBitmap* image = io.VXBitmap();
    EXPECT_EQ(std::make_pair(image->Width(), image->Height()), std::make_pair(50, 40));
    EXPECT_EQ(image->GetPixels_vx24RGB(9, 11), kVectFilesRed);
    EXPECT_EQ(image->GetPixels_vx24RGB(2, 35), kVectFilesWhite);
    EXPECT_EQ(io.Params()->FileType, ioALL);
  }
}

TEST(VectIOFiles, SavesGoThroughTheAttachedVectorViewer) {
  VectFilesHooks hooks;
  TempFolder folder{"vxvectsave"};
  VectOnForm src;
  vectFilesBackground(src.vect, 50, 40, clWhite);
  src.vect->LayersAddEx(vxlkShape, 30, 2, 10, 10, nullptr, false, false, false, false);
  src.vect->SetLayersCurrent(0);
  vectFilesDrawing(src.vect);
  TVarnexaIO io(nullptr);
  io.SetAttachedVarnexa(src.vect);

  const std::string vxv = folder.path("objects.vxv");
  io.SaveToFile(vxv, 0);
  EXPECT_FALSE(io.Aborting());
  EXPECT_EQ(io.Params()->FileType, ioVXV);
  VectOnForm back;
  // The viewer's own loader reads the file back, so the check does not lean on the loading side of
  // TVarnexaIO.
  ASSERT_TRUE(back.vect->LoadFromFileVXV(vxv, false));
  EXPECT_EQ(back.vect->ObjectsCount(), 2);

  // Type 0 takes the type from the extension when saving, and the capitals show that its case does
  // not matter.
  const std::string all = folder.path("Drawing.ALL");
  io.SaveToFile(all, 0);
  EXPECT_EQ(io.Params()->FileType, ioALL);
  VectOnForm back2;
  ASSERT_TRUE(back2.vect->LoadFromFileAll(all));
  EXPECT_EQ(back2.vect->ObjectsCount(), 2);
  EXPECT_EQ(back2.vect->LayersCount(), 2);

  // A plain view has no objects to write: the cast fails and no file is
  // made.
  VectOnForm f;
  auto* view = new TVarnexaView(f.form.get());
  ASSERT_TRUE(view->OwnBitmap()->Allocate(8, 8, vx24RGB));
  TVarnexaIO plain(nullptr);
  plain.SetAttachedVarnexa(view);
  for (const char* name : {"plain.vxv", "plain.all"}) {
    SCOPED_TRACE(name);
    EXPECT_THROW(plain.SaveToFile(folder.path(name), 0), EInvalidCast);
    EXPECT_TRUE(plain.Aborting());
  }
  // Without a viewer nothing writes them (the registry has no writer).
  TVarnexaIO alone(nullptr);
  ASSERT_TRUE(alone.VXBitmap()->Allocate(8, 8, vx24RGB));
  alone.SaveToFile(folder.path("alone.vxv"), 0);
  EXPECT_TRUE(alone.Aborting());
  TMemoryStream stream;
  io.SaveToStream(&stream, ioVXV);  // streams go to the registry only
  EXPECT_TRUE(io.Aborting());
  // The exact set of names proves that none of the refused saves, plain.vxv, plain.all and
  // alone.vxv, left even an empty file behind.
  EXPECT_EQ(testing::folderEntries(folder.path()), (std::set<std::string>{"objects.vxv", "Drawing.ALL"}));
}

TEST(VectIOFiles, DamagedCutAndFarReachingFilesChangeNothing) {
  VectFilesHooks hooks;
  VectOnForm src;
  vectFilesBackground(src.vect, 50, 40, clWhite);
  src.vect->LayersAddEx(vxlkShape, 30, 2, 10, 10, nullptr, false, false, false, false);
  src.vect->SetLayersCurrent(0);
  vectFilesDrawing(src.vect);
  const std::vector<uint8_t> vxv = vectFilesVxv(src.vect);
  const std::vector<uint8_t> all = vectFilesAll(src.vect);
  // An object at the largest coordinate: no image is that large.
  VectOnForm far;
  // Both edges count, as with the 40 x 30 drawing whose right edge is 39, so this extent is
  // 2147483648 pixels wide, one more than an int32_t can hold. The width has to be checked without
  // overflowing.
  far.vect->AddNewObject(vxkBOX, TRect{0, 0, std::numeric_limits<int32_t>::max(), 3}, clRed);
  EXPECT_EQ(far.vect->ObjectsExtents().Right, std::numeric_limits<int32_t>::max());
  const std::vector<uint8_t> farFile = vectFilesVxv(far.vect);

  VectOnForm dst;
  vectFilesBackground(dst.vect, 12, 8, clGreen);
  dst.vect->AddNewObject(vxkELLIPSE, TRect{1, 1, 5, 5}, clLime);
  TVarnexaIO attached(nullptr);
  attached.SetAttachedVarnexa(dst.vect);
  // Compares everything a partly applied load could alter: the one ellipse, the single layer, the
  // width and a pixel of the background.
  auto viewerUnchanged = [&dst] {
    TVXBitmap* back = dst.vect->GetVXBitmap();
    return dst.vect->ObjectsCount() == 1 && dst.vect->GetObjKind(dst.vect->GetObjFromIndex(0)) == vxkELLIPSE &&
           dst.vect->LayersCount() == 1 && back->Width() == 12 && back->GetPixels_vx24RGB(3, 3) == kVectFilesGreen;
  };
  TVarnexaIO alone(nullptr);
  ASSERT_TRUE(alone.VXBitmap()->Allocate(7, 5, vx24RGB));
  alone.VXBitmap()->Fill(static_cast<double>(clGreen));
  auto imageUnchanged = [&alone] {
    TVXBitmap* image = alone.VXBitmap();
    return image->Width() == 7 && image->Height() == 5 && image->GetPixels_vx24RGB(3, 3) == kVectFilesGreen;
  };

  struct Case {
    const char* what;
    const std::vector<uint8_t>& file;
    int32_t type;
  };
  for (const Case& c : {Case{"objects", vxv, ioVXV}, Case{"layers and objects", all, ioALL}}) {
    SCOPED_TRACE(c.what);
    const size_t step = c.type == ioALL ? 7 : 3;
    // For each cut file the callback tries both targets and returns true if either accepted it,
    // which the helper counts as a failure. The targets are checked after every prefix, so the
    // first one that changes something is caught.
    EXPECT_TRUE(testing::everyTruncationFails(c.file, [&](const std::vector<uint8_t>& Prefix) {
      const bool loaded = vectFilesLoad(attached, Prefix, c.type);
      EXPECT_TRUE(viewerUnchanged());
      if (!loaded) {
        EXPECT_FALSE(attached.LastFailure().empty());
      }
      const bool drawn = vectFilesLoad(alone, Prefix, c.type);
      EXPECT_TRUE(imageUnchanged());
      return loaded || drawn;
    }, step));
  }
  // This file is whole and readable, and it is its size alone that gets it refused. The message is
  // checked so that a failure for some other reason does not pass.
  for (TVarnexaIO* io : {&attached, &alone}) {
    EXPECT_FALSE(vectFilesLoad(*io, farFile, ioVXV));
    EXPECT_TRUE(io->Aborting());
    EXPECT_NE(io->LastFailure().find("more than an image may have"), std::string::npos) << io->LastFailure();
  }
  EXPECT_TRUE(viewerUnchanged());
  EXPECT_TRUE(imageUnchanged());
}

TEST(VectIOFiles, TheVectorModuleInstallsTheFilesAndTakesThemOut) {
  VectFilesHooks hooks;
  VectOnForm src;
  vectFilesDrawing(src.vect);
  const std::vector<uint8_t> file = vectFilesVxv(src.vect);
  TVarnexaIO io(nullptr);
  ASSERT_TRUE(io.VXBitmap()->Allocate(8, 8, vx24RGB));

  vectShutdown();
  // With the hooks taken out the load throws instead of returning false. It still marks the
  // component as aborting and leaves the 8 x 8 image alone.
  EXPECT_THROW((void)vectFilesLoad(io, file, ioVXV), EVXException);
  EXPECT_TRUE(io.Aborting());
  EXPECT_EQ(io.VXBitmap()->Width(), 8);

  // Starting the module again must bring the loader back within the same process: the image goes
  // from 8 to 40 pixels wide. The hooks are later taken out twice, by the shutdown below and by
  // the destructor of hooks, so doing that again has to be harmless.
  vectStartup();
  EXPECT_TRUE(vectFilesLoad(io, file, ioVXV));
  EXPECT_EQ(io.VXBitmap()->Width(), 40);
  vectShutdown();  // the other tests install what they need
}

}  // namespace
}  // namespace varnexa
