// The view's layer and selection files replace the file that was there only
// once they are written whole: a save the disk refuses leaves it byte for
// byte, and no temporary behind.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "tests/support/file_size_limit.h"
#include "tests/support/files.h"
#include "tests/viewer/view_layers_support.h"
#include "viewer/varnexa_view_layer_stream.h"

namespace varnexa::testing {
namespace {

using ViewSafeSave = ViewLayers;

TEST_F(ViewSafeSave, AFileIsReplacedOnlyWhenWrittenWhole) {
  struct Case {
    const char* Name;
    const char* FileName;
    // Gives the view other content to save than what is in the file.
    std::function<void(TVarnexaView*)> Change;
    std::function<void(TVarnexaView*, const std::string&)> Save;
    // Loads the replaced file back and checks it holds the new content.
    std::function<void(TVarnexaView*, const std::string&)> Check;
  };
  const Case cases[] = {
      {"layers", "stack.vxn",
       [](TVarnexaView* View) {
         addImage(View, 10, 10, 5, 5, TRGB{0, 0, 255});
         addImage(View, 12, 8, 15, 2, TRGB{0, 255, 0});
       },
       [](TVarnexaView* View, const std::string& File) { View->LayersSaveToFile(File, -1); },
       [](TVarnexaView* View, const std::string& File) {
         ASSERT_TRUE(View->LayersLoadFromFile(File, false));
         EXPECT_EQ(View->LayersCount(), 3);
       }},
      {"selection", "selection.bin",
       [](TVarnexaView* View) { View->Select(20, 12, 36, 28, vxspReplace); },
       [](TVarnexaView* View, const std::string& File) { View->SaveSelectionToFile(File); },
       [](TVarnexaView* View, const std::string& File) {
         View->Deselect();
         ASSERT_TRUE(View->LoadSelectionFromFile(File, vxrsNone));
         EXPECT_EQ(View->SelX1(), 20);
         EXPECT_EQ(View->SelY1(), 12);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempFolder folder("vx_viewsafe");
    const std::string file = folder.path(c.FileName);
    view->SetSelectionBase(vxsbBitmap);
    view->Select(2, 2, 8, 8, vxspReplace);
    c.Save(view, file);
    const Bytes original = readFile(file);
    ASSERT_GT(original.size(), 16u);

    c.Change(view);
    const int status = saveUnderFileSizeLimit(16, [&] { c.Save(view, file); });
    EXPECT_EQ(status, 0) << "1: the save reported success, 255: no limit";
    EXPECT_EQ(readFile(file), original);
    EXPECT_EQ(testing::folderEntries(folder.path()), std::set<std::string>{c.FileName});

    c.Save(view, file);
    EXPECT_NE(readFile(file), original);
    c.Check(view, file);
    EXPECT_EQ(testing::folderEntries(folder.path()), std::set<std::string>{c.FileName});
  }
}

}  // namespace
}  // namespace varnexa::testing
