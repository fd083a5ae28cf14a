// The general saves write SVG through the SVG writer: a name ending in
// ".svg", the SVG type asked for by number, and a stream of that type give
// the document SaveToFileSVG gives, layers included.

#include <gtest/gtest.h>

#include <string>

#include "io/io_params.h"
#include "io/varnexa_io.h"
#include "platform/rtl/streams.h"
#include "tests/support/files.h"
#include "tests/viewer/view_layers_support.h"

namespace varnexa::testing {
namespace {

class ViewSvgSave : public ViewLayers {};

TEST_F(ViewSvgSave, GeneralSavesWriteTheSvgDocument) {
  view->LayersAdd(vxsRectangle, TRect(10, 5, 30, 25), clBlue, 0, clBlue);
  TVarnexaIO* io = view->IO();
  io->Params()->SVG_ImageCompression = ioPNG;
  TempFolder folder("vxsvgsave");
  io->SaveToFileSVG(folder.path("direct.svg"));
  ASSERT_FALSE(io->Aborting());
  const std::string direct = readText(folder.path("direct.svg"));
  ASSERT_NE(direct.find("<svg"), std::string::npos);
  ASSERT_NE(direct.find("<rect"), std::string::npos) << "the shape layer is missing";

  io->Params()->FileType = ioJPEG;
  io->SaveToFile(folder.path("by name.svg"), 0);
  EXPECT_FALSE(io->Aborting());
  EXPECT_EQ(io->Params()->FileType, ioSVG);
  EXPECT_EQ(readText(folder.path("by name.svg")), direct);

  io->SaveToFile(folder.path("by type.txt"), ioSVG);
  EXPECT_EQ(readText(folder.path("by type.txt")), direct);

  TMemoryStream stream;
  io->SaveToStream(&stream, ioSVG);
  EXPECT_FALSE(io->Aborting());
  EXPECT_EQ(std::string(static_cast<const char*>(stream.Memory()), size_t(stream.Size())), direct);
}

}  // namespace
}  // namespace varnexa::testing
