// The portable-device browser over a mounted volume: a temporary folder
// standing as a memory card with a "DCIM" folder, named by a mount table of
// the test's own. Listing, browsing, copying and deleting; links that lead
// off the card; a card whose file loses its tail while it is read; and a
// machine with no device at all.

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include "acquisition/vxxDCIM.h"
#include "acquisition/vxxWPD.h"
#include "platform/devices/portable_device.h"
#include "platform/rtl/lists.h"
#include "platform/rtl/streams.h"
#include "tests/acquire_frontend/portable_devices_support.h"
#include "tests/support/streams.h"
#include "tests/support/files.h"

namespace varnexa {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

class PortableVolume : public ::testing::Test {
protected:
  void SetUp() override {
    ::unsetenv(kPortableTestFolderVariable);
    fs::create_directories(card.path("DCIM/100CARD"));
    card.write("DCIM/100CARD/p.jpg", std::string(3000, 'p'));
    card.write("DCIM/100CARD/notes.xml", "<a/>");
    mount({card.path()});
  }
  void TearDown() override { ::unsetenv(kPortableTestMountsVariable); }
  // The mount table holds these mount points, and nothing else.
  void mount(const std::vector<std::string>& Points) {
    std::string table;
    for (const std::string& point : Points) table += "/dev/sdz1 " + point + " vfat rw 0 0\n";
    ::setenv(kPortableTestMountsVariable, mounts.write("mounts", table).c_str(), 1);
  }
  std::string deviceID() { return testing::onlyDeviceID(devices); }
  std::set<std::string> names() { return testing::objectNames(devices); }
  std::string cardName() const { return fs::path(card.path()).filename().string(); }

  TempFolder card{"vxcard"};
  TempFolder mounts{"vxmounts"};
  TVXPortableDevices devices;
};

TEST_F(PortableVolume, ListsBrowsesCopiesAndDeletesOnTheCard) {
  ASSERT_EQ(devices.DeviceCount(), 1);
  const TVXPortableDevice device = devices.GetDevices(0);
  EXPECT_EQ(device.FriendlyName, cardName());
  EXPECT_EQ(device.DeviceType, WPD_DEVICE_TYPE_GENERIC);
  EXPECT_TRUE(device.IsDrive);

  ASSERT_TRUE(devices.NavigateToFolderID(device.ID, "", false, {vxwFile, vxwFolder}));
  ASSERT_EQ(devices.ObjectCount(), 1);
  EXPECT_EQ(devices.GetObjects(0).FriendlyName, cardName());
  const std::string folder = devices.PathToFolderID(device.ID, cardName() + "\\DCIM\\100CARD");
  ASSERT_FALSE(folder.empty()) << devices.LastError();
  ASSERT_TRUE(devices.NavigateToFolderID(device.ID, folder, false, {vxwFile, vxwFolder}));
  EXPECT_EQ(names(), (std::set<std::string>{"notes.xml", "p.jpg"}));

  TVXWPDObjectAdvancedProps props;
  ASSERT_TRUE(devices.GetObjectAdvancedProps(device.ID, card.path("DCIM/100CARD/notes.xml"), props));
  EXPECT_EQ(props.ObjectFormat, _WPD_OBJECT_FORMAT_XML);
  EXPECT_EQ(props.ParentID, card.path("DCIM/100CARD"));

  // A move copies, checks and only then deletes.
  TempFolder dest("vxcarddest");
  ASSERT_TRUE(devices.CopyFileFromDevice(device.ID, card.path("DCIM/100CARD/p.jpg"), dest.path("p.jpg"), false, true))
      << devices.LastError();
  EXPECT_EQ(testing::readText(dest.path("p.jpg")), std::string(3000, 'p'));
  EXPECT_FALSE(fs::exists(card.path("DCIM/100CARD/p.jpg")));

  const std::string upload = dest.write("up.jpg", "uploaded");
  ASSERT_TRUE(devices.CopyFileToDevice(device.ID, folder, upload, true));
  EXPECT_EQ(testing::readText(card.path("DCIM/100CARD/up.jpg")), "uploaded");
  EXPECT_FALSE(fs::exists(upload));
  EXPECT_EQ(devices.DeleteFromDevice(device.ID, folder, true), 1);
  EXPECT_FALSE(fs::exists(card.path("DCIM/100CARD")));
  // The card itself cannot go.
  EXPECT_EQ(devices.DeleteFromDevice(device.ID, card.path(), true), -1);
  EXPECT_TRUE(fs::exists(card.path("DCIM")));

  // The camera-folder importer offers the card as a drive.
  TVXDcimAcquire dcim(nullptr);
  ASSERT_EQ(dcim.SourceCount(), 1);
  EXPECT_TRUE(dcim.GetSources(0).IsDrive);
  EXPECT_EQ(dcim.GetSources(0).Name, cardName());
}

TEST_F(PortableVolume, LinksThatLeadOffTheCardAreNotTheCards) {
  TempFolder outside("vxcardoutside");
  outside.write("secret.jpg", "not the card's");
  fs::create_directory_symlink(outside.path(), card.path("DCIM/away"));
  fs::create_symlink(outside.path("secret.jpg"), card.path("DCIM/100CARD/secret.jpg"));
  const std::string id = deviceID();
  ASSERT_FALSE(id.empty());

  ASSERT_TRUE(devices.FindFilesOfType(id, "", "*.jpg", -1));
  EXPECT_EQ(names(), (std::set<std::string>{"p.jpg"}));

  struct Escape {
    const char* What;
    std::string Id;
  };
  const std::string outsideName = fs::path(outside.path()).filename().string();
  for (const Escape& escape : {Escape{"folder link", card.path("DCIM/away/secret.jpg")},
                               Escape{"file link", card.path("DCIM/100CARD/secret.jpg")},
                               Escape{"climbing out", card.path("DCIM/../../" + outsideName + "/secret.jpg")}}) {
    TMemoryStream stream;
    EXPECT_FALSE(devices.CopyStreamFromDevice(id, escape.Id, &stream, false)) << escape.What;
    EXPECT_EQ(stream.Size(), 0) << escape.What;
    EXPECT_EQ(devices.DeleteFromDevice(id, escape.Id, true), -1) << escape.What;
  }
  TempFolder source("vxcardupload");
  EXPECT_FALSE(devices.CopyFileToDevice(id, card.path("DCIM/away"), source.write("x.jpg", "x"), false));
  EXPECT_EQ(testing::readText(outside.path("secret.jpg")), "not the card's");
  EXPECT_EQ(testing::folderEntries(outside.path()), (std::set<std::string>{"secret.jpg"}));
}

// A pipe on the card (or any entry that is no regular file) is neither
// listed nor read: nothing waits on it, and the import takes the rest.
TEST_F(PortableVolume, APipeOnTheCardIsNoPictureAndHoldsNothingUp) {
  const std::string pipe = card.path("DCIM/100CARD/pipe.jpg");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string id = deviceID();
  ASSERT_FALSE(id.empty());
  ASSERT_TRUE(devices.FindFilesOfType(id, "", "*.jpg", -1));
  EXPECT_EQ(names(), (std::set<std::string>{"p.jpg"}));
  TMemoryStream stream;
  EXPECT_FALSE(devices.CopyStreamFromDevice(id, pipe, &stream, false));
  EXPECT_FALSE(devices.LastError().empty());
  EXPECT_EQ(stream.Size(), 0);

  TempFolder dest("vxcardpipe");
  TVXDcimAcquire dcim(nullptr);
  dcim.SetAcquireFormats("*.jpg");
  ASSERT_TRUE(dcim.CopyImages(dest.path(), nullptr, true));
  EXPECT_EQ(testing::folderEntries(dest.path()), (std::set<std::string>{"p.jpg"}));
  EXPECT_EQ(fs::symlink_status(pipe).type(), fs::file_type::fifo);
}

TEST_F(PortableVolume, AFileCutShortWhileItIsReadFailsAndKeepsWhatArrived) {
  const std::string id = deviceID();
  ASSERT_FALSE(id.empty());
  std::string big;
  for (int i = 0; big.size() < 200000; ++i) big += std::to_string(i) + ",";
  const std::string bigPath = card.write("DCIM/100CARD/big.jpg", big);

  // Into a stream: what arrived stays there, and the reason says where the
  // card stopped.
  testing::ActingStream stream;
  stream.After = [&] { fs::resize_file(bigPath, 1500); };
  EXPECT_FALSE(devices.CopyStreamFromDevice(id, bigPath, &stream, false));
  EXPECT_EQ(devices.LastError().rfind("The device stopped after ", 0), 0u) << devices.LastError();
  ASSERT_GE(stream.Size(), 1024);
  ASSERT_LT(stream.Size(), static_cast<int64_t>(big.size()));
  EXPECT_EQ(std::string(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size())),
            big.substr(0, static_cast<size_t>(stream.Size())));

  // Into files: the first one arrives whole; the card loses the second
  // one's tail as soon as its reading starts, which leaves no file of it,
  // finished or temporary.
  std::string large(16 << 20, 'L');
  card.write("DCIM/100CARD/large.jpg", large);
  ASSERT_TRUE(devices.NavigateToFolderID(id, card.path("DCIM/100CARD"), false, {vxwFile}));
  TStringList indexes;
  indexes.Add(std::to_string(devices.ObjectIDToIndex(card.path("DCIM/100CARD/p.jpg"))));
  indexes.Add(std::to_string(devices.ObjectIDToIndex(card.path("DCIM/100CARD/large.jpg"))));
  const int watch = ::inotify_init1(IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, card.path("DCIM/100CARD/large.jpg").c_str(), IN_ACCESS), 0);
  std::thread cutter([&] {
    char event[4096];
    if (::read(watch, event, sizeof event) > 0) fs::resize_file(card.path("DCIM/100CARD/large.jpg"), 100000);
  });
  TempFolder dest("vxcardcut");
  const int32_t copied = devices.CopyFileFromDevice(&indexes, dest.path(), false, false);
  cutter.join();
  ::close(watch);
  EXPECT_EQ(copied, -1);
  EXPECT_EQ(devices.LastError().rfind("The device stopped after ", 0), 0u) << devices.LastError();
  EXPECT_EQ(testing::folderEntries(dest.path()), (std::set<std::string>{"p.jpg"}));
  EXPECT_TRUE(testing::namelessFilesIn(dest.path()).empty());
  EXPECT_EQ(testing::readText(dest.path("p.jpg")), std::string(3000, 'p'));
}

TEST_F(PortableVolume, NoDeviceHiddenEmptyDevicesAndAFolderThatCannotBeListed) {
  // No device: an empty list, and asked for again at each reading.
  mount({});
  ASSERT_TRUE(devices.RefreshDevices());
  EXPECT_EQ(devices.DeviceCount(), 0);
  EXPECT_EQ(devices.GetDevices(0).ID, "");
  mount({card.path()});
  EXPECT_EQ(devices.DeviceCount(), 1);

  // Leaving out the devices without content keeps the ones with some.
  TempFolder second("vxcardsecond");
  fs::create_directories(second.path("DCIM"));
  mount({card.path(), second.path()});
  devices.SetHideEmptyDevices(true);
  ASSERT_TRUE(devices.RefreshDevices());
  EXPECT_EQ(devices.DeviceCount(), 2);
  devices.SetHideEmptyDevices(false);

  // Sub-folders that go away before they are entered: the search still
  // succeeds with what the others hold, and says what failed.
  mount({card.path()});
  fs::create_directories(card.path("DCIM/101CARD"));
  card.write("DCIM/101CARD/q.jpg", "q");
  card.write("DCIM/top.jpg", "t");
  const std::string id = deviceID();
  ASSERT_FALSE(id.empty());
  devices.SetOnLog([&](TObject*, const std::string& Line) {
    if (Line != "Process sub-folder at depth 1") return;
    fs::remove_all(card.path("DCIM/100CARD"));
    fs::remove_all(card.path("DCIM/101CARD"));
  });
  EXPECT_TRUE(devices.FindFilesOfType(id, card.path("DCIM"), "*.jpg", -1));
  EXPECT_EQ(devices.LastError().rfind("Unable to enumerate objects (", 0), 0u) << devices.LastError();
  EXPECT_EQ(names(), (std::set<std::string>{"top.jpg"}));
  devices.SetOnLog(nullptr);
}

}  // namespace
}  // namespace varnexa
