// The portable-device browser over the directory-browse camera: the device
// list, navigation by identifier and by path, searches, transfers both ways
// (a device unplugged part of the way, a move that deletes only after a
// complete copy), deletion and the detailed properties.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "acquisition/vxxWPD.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/lists.h"
#include "platform/rtl/streams.h"
#include "tests/acquire_frontend/portable_devices_support.h"
#include "tests/support/streams.h"
#include "tests/acquire_frontend/dcim_fixture.h"

namespace varnexa {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// Browses, searches, copies and deletes on a camera that is backed by a folder on disk, so results
// are checked both through the device list and by reading that folder directly. Tests that need
// the device's identifier take it from deviceID(), which refreshes the list and gives an empty
// string unless exactly one device is there. Some tests use the log as a hook: a handler waits for
// a certain line and then changes the camera's files, which places a failure at a fixed step of a
// running copy. The GUID and path-prefix tests need no camera.
class PortableDevices : public testing::DcimCameraTest {
protected:
  std::string deviceID() { return testing::onlyDeviceID(devices); }
  std::set<std::string> names() { return testing::objectNames(devices); }
  TVXPortableDevices devices;
  std::vector<std::string> log;
};

TEST_F(PortableDevices, ListsTheCameraAndBrowsesItsStorageByIdentifierAndByPath) {
  // The handler is set before the first question to the list: no refresh is asked for here, and
  // the count line checked below is logged while the list is read on demand.
  devices.SetOnLog([this](TObject*, const std::string& Line) { log.push_back(Line); });
  ASSERT_EQ(devices.DeviceCount(), 1);
  const TVXPortableDevice device = devices.GetDevices(0);
  EXPECT_EQ(device.FriendlyName, "Directory Browse");
  EXPECT_EQ(device.DeviceType, WPD_DEVICE_TYPE_CAMERA);
  EXPECT_FALSE(device.IsDrive);
  EXPECT_EQ(devices.DeviceIDToIndex(device.ID), 0);
  EXPECT_EQ(devices.LookupDeviceID("DIRECTORY browse"), device.ID);
  // An index past the end gives an empty record, not an error.
  EXPECT_EQ(devices.GetDevices(5).ID, "");
  EXPECT_NE(std::find(log.begin(), log.end(), "Device count: 1"), log.end());

  // The root lists the storages, each a folder whose path is its name.
  ASSERT_TRUE(devices.NavigateToFolderID(device.ID, "", false, {vxwFile, vxwFolder}));
  ASSERT_EQ(devices.ObjectCount(), 1);
  const TVXWPDObject storage = devices.GetObjects(0);
  EXPECT_EQ(storage.ObjectType, vxwFolder);
  EXPECT_EQ(storage.Path, storage.FriendlyName);
  EXPECT_FALSE(devices.CanNavigateToParent());

  // By path: folders first, then files, each by name.
  ASSERT_TRUE(devices.NavigateToFolderPath("WPD:Directory Browse\\" + storage.FriendlyName + "\\dcim\\100TEST", false,
                                           {vxwFile, vxwFolder}))
      << devices.LastError();
  // The path was given with a lower-case dcim, so folder names are found whatever their case.
  ASSERT_EQ(devices.ObjectCount(), 3);
  EXPECT_EQ(devices.GetObjects(0).FriendlyName, "a.jpg");
  EXPECT_EQ(devices.GetObjects(2).FriendlyName, "c.jpg");
  // rfind with position 0 can match only at the start, so this tests for a prefix: an object's
  // path is the active folder's identifier, a backslash and more.
  EXPECT_EQ(devices.GetObjects(0).Path.rfind(devices.ActiveFolderID() + "\\", 0), 0u);
  EXPECT_TRUE(devices.CanNavigateToParent());
  ASSERT_TRUE(devices.NavigateToParent());
  EXPECT_EQ(names(), (std::set<std::string>{"100TEST", "101TEST"}));
  EXPECT_TRUE(devices.ObjectIsFolder(0));

  // A path that is not there, and a device nobody has.
  EXPECT_EQ(devices.PathToFolderID(device.ID, storage.FriendlyName + "\\DCIM\\200TEST"), "");
  // The message quotes the path as it was passed, without the device.
  EXPECT_EQ(devices.LastError(), "Unable to locate path: " + storage.FriendlyName + "\\DCIM\\200TEST");
  // A bare prefix names no device, and the second path names one that cannot be opened; both must
  // fail without navigating.
  EXPECT_FALSE(devices.NavigateToFolderPath("WPD:", false, {vxwFile}));
  EXPECT_FALSE(devices.NavigateToFolderPath("\\\\?\\gphoto2#Directory Browse#disk:/", false, {vxwFile}));
  EXPECT_EQ(devices.LastError().rfind("Unable to open device (", 0), 0u) << devices.LastError();
}

TEST_F(PortableDevices, SearchesByExtensionAndByNameThroughEveryFolder) {
  const std::string id = deviceID();
  ASSERT_FALSE(id.empty());
  // This navigation serves to list the storage, whose name must begin the path given to
  // PathToFolderID.
  devices.NavigateToFolderID(id, "", false, {vxwFolder});
  const std::string dcim = devices.PathToFolderID(id, devices.GetObjects(0).FriendlyName + "\\DCIM");
  ASSERT_FALSE(dcim.empty()) << devices.LastError();

  ASSERT_TRUE(devices.FindFilesOfType(id, dcim, "*.jpg", -1));
  EXPECT_EQ(names(), (std::set<std::string>{"a.jpg", "c.jpg", "d.jpg"}));
  EXPECT_EQ(devices.GetObjects(0).ObjectType, vxwFile);
  // Depth 0 looks in the given folder alone, while -1 above went through its sub-folders too. The
  // three pictures all lie deeper, so the search succeeds with an empty list.
  ASSERT_TRUE(devices.FindFilesOfType(id, dcim, "*.jpg", 0));
  EXPECT_EQ(devices.ObjectCount(), 0);
  // An empty folder identifier searches the whole device, which adds x.jpg from outside DCIM; the
  // second mask adds b.png.
  ASSERT_TRUE(devices.FindFilesOfType(id, "", "*.jpg;*.png", -1));
  EXPECT_EQ(names(), (std::set<std::string>{"a.jpg", "b.png", "c.jpg", "d.jpg", "x.jpg"}));

  ASSERT_TRUE(devices.FindFilesByName(id, "", "*TEST", {vxwFolder}, -1));
  EXPECT_EQ(names(), (std::set<std::string>{"100TEST", "101TEST"}));
  ASSERT_TRUE(devices.FindFilesByName(id, dcim, "b*", {vxwFile, vxwFolder}, -1));
  EXPECT_EQ(names(), (std::set<std::string>{"b.png"}));

  struct MaskCase {
    const char* Mask;
    const char* Text;
    bool Matches;
  };
  // Case is ignored. A leading star finds the text anywhere, so "*abc" matches "xxABCxx", while a
  // trailing star ties it to the start, so "abc*" rejects "xabc". A star in the middle is an
  // ordinary character: "a*c" matches "A*C" but not "abc". Stars alone match nothing here, so "*"
  // does not mean every name.
  for (const MaskCase& c : {MaskCase{"*abc", "xxABCxx", true}, MaskCase{"abc*", "ABCdef", true},
                            MaskCase{"abc*", "xabc", false}, MaskCase{"a*c", "A*C", true},
                            MaskCase{"a*c", "abc", false}, MaskCase{"**", "x", false}, MaskCase{"*", "x", false},
                            MaskCase{"abc", "", false}})
    EXPECT_EQ(wpdMatchesMask(c.Mask, c.Text), c.Matches) << c.Mask << " / " << c.Text;
}

TEST_F(PortableDevices, ObjectPropertiesAndTheCapabilityReport) {
  const std::string id = deviceID();
  ASSERT_FALSE(id.empty());
  TVXWPDObjectAdvancedProps props;
  ASSERT_TRUE(devices.GetObjectAdvancedProps(id, "/DCIM/100TEST/a.jpg", props));
  EXPECT_EQ(props.ObjectID, "/DCIM/100TEST/a.jpg");
  EXPECT_EQ(props.ParentID, "/DCIM/100TEST");
  EXPECT_EQ(props.Filename, "a.jpg");
  EXPECT_EQ(props.ObjectFormat, _WPD_OBJECT_FORMAT_EXIF);
  EXPECT_EQ(props.ContentType, _WPD_CONTENT_TYPE_IMAGE);
  EXPECT_EQ(props.SizeBytes, fs::file_size(camera.path("DCIM/100TEST/a.jpg")));
  struct stat info {};
  ASSERT_EQ(::stat(camera.path("DCIM/100TEST/a.jpg").c_str(), &info), 0);
  // One second of tolerance allows for rounding when the file time is converted to the date type
  // and back.
  EXPECT_NEAR(static_cast<double>(DateTimeToUnix(props.DateModified)), static_cast<double>(info.st_mtime), 1.0);
  ASSERT_TRUE(devices.GetObjectAdvancedProps(id, "/DCIM", props));
  EXPECT_EQ(props.ContentType, _WPD_CONTENT_TYPE_FOLDER);
  // The device must be named, even with one active.
  EXPECT_FALSE(devices.GetObjectAdvancedProps("", "/DCIM", props));

  EXPECT_EQ(ObjectFormatFromText(ObjectFormatToText(_WPD_OBJECT_FORMAT_PNG)), _WPD_OBJECT_FORMAT_PNG);
  // The GUID is given in lower case on purpose, since reading must not depend on case.
  EXPECT_EQ(ObjectFormatFromText("{38010000-ae6c-4804-98ba-c57b46965fe7}"), _WPD_OBJECT_FORMAT_EXIF);
  // Text that names no format gives the unknown value and raises nothing.
  for (const char* junk : {"", "no guid", "{00000000-0000-0000-0000-000000000000}"})
    EXPECT_EQ(ObjectFormatFromText(junk), _WPD_OBJECT_FORMAT_UNKNOWN) << junk;
  EXPECT_EQ(ContentTypeFromText(ContentTypeToText(_WPD_CONTENT_TYPE_FOLDER)), _WPD_CONTENT_TYPE_FOLDER);

  TStringList report;
  ASSERT_TRUE(devices.EnumDeviceProperties(id, &report));
  ASSERT_GT(report.Count(), 0);
  EXPECT_EQ(report.Strings(0).rfind("Category Count: ", 0), 0u);
  EXPECT_EQ(report.Strings(report.Count() - 1).rfind("Supported Commands: ", 0), 0u);
}

TEST_F(PortableDevices, CopiesIntoStreamsAndFilesAndMovesOnlyAfterACompleteCopy) {
  const std::string id = deviceID();
  ASSERT_FALSE(id.empty());
  const testing::Bytes original = testing::readFile(camera.path("DCIM/100TEST/a.jpg"));

  // A thumbnail that the device does not have: the whole object.
  TMemoryStream stream;
  ASSERT_TRUE(devices.CopyStreamFromDevice(id, "/DCIM/100TEST/a.jpg", &stream, true)) << devices.LastError();
  // The copy rewinds the stream, so a caller can read it from the beginning at once.
  EXPECT_EQ(stream.Position(), 0);
  ASSERT_EQ(stream.Size(), static_cast<int64_t>(original.size()));
  EXPECT_EQ(std::memcmp(stream.Memory(), original.data(), original.size()), 0);

  TempFolder dest("vxwpdcopy");
  // The last two arguments ask for the thumbnail and for a move. With false and true the whole
  // object is copied and then deleted from the camera.
  ASSERT_TRUE(devices.CopyFileFromDevice(id, "/DCIM/100TEST/a.jpg", dest.path("a.jpg"), false, true));
  EXPECT_EQ(testing::readFile(dest.path("a.jpg")), original);
  EXPECT_FALSE(fs::exists(camera.path("DCIM/100TEST/a.jpg")));

  // An object that is not there: false, the file that was there untouched
  // and nothing else left in the folder.
  dest.write("keep.jpg", "old content");
  // The move above has already taken a.jpg off the camera, so this call asks for a missing object.
  EXPECT_FALSE(devices.CopyFileFromDevice(id, "/DCIM/100TEST/a.jpg", dest.path("keep.jpg"), false, true));
  EXPECT_EQ(testing::readText(dest.path("keep.jpg")), "old content");
  EXPECT_EQ(testing::folderEntries(dest.path()), (std::set<std::string>{"a.jpg", "keep.jpg"}));
}

TEST_F(PortableDevices, AListCopyStopsWhereTheDeviceWasUnpluggedAndKeepsWhatArrived) {
  const std::string id = deviceID();
  ASSERT_FALSE(id.empty());
  ASSERT_TRUE(devices.FindFilesOfType(id, "", "*.jpg;*.png", -1));
  TempFolder dest("vxwpdunplug");
  // The camera goes away as soon as the first file is in the folder.
  bool unplugged = false;
  devices.SetOnLog([&](TObject*, const std::string& Line) {
    // A connection is logged for the second file as well, and by then a.jpg is in the target
    // folder. Waiting for both conditions removes the camera between the two files, and the flag
    // lets that happen once.
    if (!unplugged && Line.rfind("Connecting to: ", 0) == 0 && fs::exists(dest.path("a.jpg"))) {
      fs::remove_all(camera.path());
      unplugged = true;
    }
  });
  TStringList indexes;
  indexes.Add("0");  // a.jpg
  indexes.Add("1");  // b.png
  // The result is -1 although one file was copied, so it cannot be used to learn how many arrived
  // before the failure.
  EXPECT_EQ(devices.CopyFileFromDevice(&indexes, dest.path(), false, false), -1);
  // Without this check the test could not tell an unplugged camera from a hook that never ran.
  EXPECT_TRUE(unplugged);
  EXPECT_FALSE(devices.LastError().empty());
  // The first file arrived whole; the second left no file, complete or
  // not, and no temporary one.
  EXPECT_EQ(testing::folderEntries(dest.path()), (std::set<std::string>{"a.jpg"}));
  EXPECT_GT(fs::file_size(dest.path("a.jpg")), 100u);
}

TEST_F(PortableDevices, UploadsAndDeletes) {
  const std::string id = deviceID();
  ASSERT_FALSE(id.empty());
  devices.SetOnLog([this](TObject*, const std::string& Line) { log.push_back(Line); });
  TempFolder source("vxwpdupload");
  const std::string empty = source.write("empty.jpg", "");
  const std::string full = source.write("full.jpg", std::string(2500, 'z'));
  ASSERT_TRUE(devices.CopyFileToDevice(id, "/DCIM/101TEST", empty, false));
  // An empty file still goes through one read, which returns nothing, and must still be created on
  // the camera.
  EXPECT_EQ(std::count(log.begin(), log.end(), "Bytes read: 0"), 1);
  EXPECT_NE(std::find(log.begin(), log.end(), "File copied"), log.end());
  EXPECT_TRUE(fs::exists(camera.path("DCIM/101TEST/empty.jpg")));
  ASSERT_TRUE(devices.CopyFileToDevice(id, "/DCIM/101TEST", full, true));
  EXPECT_EQ(testing::readText(camera.path("DCIM/101TEST/full.jpg")), std::string(2500, 'z'));
  EXPECT_FALSE(fs::exists(full));
  EXPECT_FALSE(devices.CopyFileToDevice("", "/DCIM", empty, false));

  TStringList ids;
  ids.Add("/DCIM/101TEST/empty.jpg");
  ids.Add("/DCIM/101TEST/full.jpg");
  std::string text;
  // The result counts the deleted objects, two here. A missing object gives -1 below, and the text
  // is filled in either case.
  EXPECT_EQ(devices.DeleteFromDevice(id, &ids, false, text), 2);
  EXPECT_FALSE(text.empty());
  EXPECT_FALSE(fs::exists(camera.path("DCIM/101TEST/empty.jpg")));
  EXPECT_EQ(devices.DeleteFromDevice(id, "/DCIM/101TEST/none.jpg", false, text), -1);
  EXPECT_FALSE(text.empty());
  // A folder with what it holds.
  EXPECT_EQ(devices.DeleteFromDevice(id, "/DCIM/101TEST", true), 1);
  EXPECT_FALSE(fs::exists(camera.path("DCIM/101TEST")));
}

TEST(PortableDeviceGuids, EveryFormatAndContentTypeHasItsPublishedGuid) {
  // One set serves both loops, so a GUID shared by a format and a content type fails just like a
  // repeat within one table.
  std::set<std::string> seen;
  // The loops run from 0 up to the unknown value, so that value must stay last in its enumeration;
  // anything placed before it is covered without a change here.
  for (int f = 0; f < _WPD_OBJECT_FORMAT_UNKNOWN; ++f) {
    const auto format = static_cast<TWPDObjectFormat>(f);
    const std::string text = ObjectFormatToText(format);
    EXPECT_EQ(ObjectFormatFromText(text), format) << f << " " << text;
    EXPECT_TRUE(seen.insert(text).second) << text;
  }
  for (int t = 0; t < _WPD_CONTENT_TYPE_UNKNOWN; ++t) {
    const auto type = static_cast<TWPDContentType>(t);
    const std::string text = ContentTypeToText(type);
    EXPECT_EQ(ContentTypeFromText(text), type) << t << " " << text;
    EXPECT_TRUE(seen.insert(text).second) << text;
  }
  struct FormatRow {
    TWPDObjectFormat Format;
    const char* Guid;
  };
  // The round trip above would also pass with a wrong but unique GUID, so some are compared with
  // fixed text. The first row is in lower case to cover that form too.
  const FormatRow rows[] = {{_WPD_OBJECT_FORMAT_XML, "{ba820000-ae6c-4804-98ba-c57b46965fe7}"},
                            {_WPD_OBJECT_FORMAT_VCARD3, "{BB830000-AE6C-4804-98BA-C57B46965FE7}"},
                            {_WPD_OBJECT_FORMAT_ICALENDAR, "{BE030000-AE6C-4804-98BA-C57B46965FE7}"},
                            {_WPD_OBJECT_FORMAT_MICROSOFT_POWERPOINT, "{BA860000-AE6C-4804-98BA-C57B46965FE7}"},
                            {_WPD_OBJECT_FORMAT_M4A, "{30ABA7AC-6FFD-4C23-A359-3E9B52F3F1C8}"},
                            {_WPD_OBJECT_FORMAT_ALL, "{C1F62EB2-4BB3-479C-9CFA-05B5F3A57B22}"}};
  for (const FormatRow& row : rows)
    EXPECT_EQ(ObjectFormatFromText(row.Guid), row.Format) << row.Guid;
  EXPECT_EQ(ContentTypeFromText("{680adf52-950a-4041-9b41-65e393648155}"), _WPD_CONTENT_TYPE_DOCUMENT);
}

TEST_F(PortableDevices, CancelStopsTheCopyRunningOnTheDeviceAndNoLaterOne) {
  const std::string id = deviceID();
  ASSERT_FALSE(id.empty());
  EXPECT_FALSE(devices.Cancel());  // no active device
  const std::string big(5000, 'q');
  ASSERT_TRUE(testing::writeFile(camera.path("DCIM/100TEST/big.jpg"), big));
  devices.SetActiveDeviceID(id);
  // Cancelling while idle succeeds but must leave no request behind, or the next copy would stop
  // before its first byte.
  EXPECT_TRUE(devices.Cancel());  // nothing running: nothing to stop

  testing::ActingStream stream;
  bool answered = false;
  // The cancel is issued from inside the running copy, through the stream's hook. The stream ends
  // with 1024 of the 5000 bytes, so the remaining 3976 were never delivered and what had arrived
  // was kept.
  stream.After = [&] { answered = devices.Cancel(); };
  EXPECT_FALSE(devices.CopyStreamFromDevice(id, "/DCIM/100TEST/big.jpg", &stream, false));
  EXPECT_TRUE(answered);
  EXPECT_EQ(devices.LastError(), "The transfer was cancelled");
  EXPECT_EQ(stream.Size(), 1024);

  // A second copy of the same object must run to its end, which shows that the cancel ended with
  // the copy it stopped.
  TMemoryStream again;
  ASSERT_TRUE(devices.CopyStreamFromDevice(id, "/DCIM/100TEST/big.jpg", &again, false)) << devices.LastError();
  EXPECT_EQ(again.Size(), 5000);
}

TEST_F(PortableDevices, AMoveKeepsTheOriginalWhenTheCopyArrivesShort) {
  const std::string id = deviceID();
  ASSERT_FALSE(id.empty());
  TempFolder dest("vxwpdshort");
  const testing::Bytes original = testing::readFile(camera.path("DCIM/100TEST/a.jpg"));

  // From the device: the object grows past what was read before the copy
  // is checked, so the copy holds less than the device then says.
  devices.SetOnLog([&](TObject*, const std::string& Line) {
    // This line is logged once the source stream is open, early enough for the later size check to
    // see the 9000 bytes written here.
    if (Line == "Stream: Valid") testing::writeFile(camera.path("DCIM/100TEST/a.jpg"), std::string(9000, 'x'));
  });
  EXPECT_FALSE(devices.CopyFileFromDevice(id, "/DCIM/100TEST/a.jpg", dest.path("a.jpg"), false, true));
  EXPECT_EQ(devices.LastError().rfind("Incomplete copy of /DCIM/100TEST/a.jpg", 0), 0u) << devices.LastError();
  EXPECT_TRUE(fs::exists(camera.path("DCIM/100TEST/a.jpg")));
  EXPECT_TRUE(testing::folderEntries(dest.path()).empty());
  // A file without a directory entry does not show in a folder listing, so such leftovers are
  // looked for separately.
  EXPECT_TRUE(testing::namelessFilesIn(dest.path()).empty());

  // Onto the device: the new object loses its tail before the move looks.
  TempFolder source("vxwpdshortup");
  const std::string file = source.write("up.jpg", original);
  devices.SetOnLog([&](TObject*, const std::string& Line) {
    if (Line == "File copied") fs::resize_file(camera.path("DCIM/101TEST/up.jpg"), 10);
  });
  // The upload itself counts as done, so the call returns true. The mismatch between the 10 bytes
  // left on the camera and the local file only prevents the deletion of the source.
  EXPECT_TRUE(devices.CopyFileToDevice(id, "/DCIM/101TEST", file, true));
  EXPECT_EQ(testing::readFile(file), original);
}

// Picture with its thumbnail in the Exif segment, as cameras store them:
// Picture's bytes with an APP1 segment after the start marker whose second
// directory points at Thumbnail.
testing::Bytes withExifThumbnail(const testing::Bytes& Picture, const testing::Bytes& Thumbnail) {
  // Offsets count from the first byte of this block. The directory at 8 takes 2 bytes for its
  // entry count and 4 for the link to the next one, so the second directory begins at 14.
  testing::Bytes tiff = {'I', 'I', 0x2A, 0, 8, 0, 0, 0,  // header, first directory at 8
                         0, 0, 14, 0, 0, 0};               // no entries, next directory at 14
  // The low byte goes first, as the "II" mark in the header announces.
  auto put16 = [&](uint32_t v) {
    tiff.push_back(static_cast<uint8_t>(v));
    tiff.push_back(static_cast<uint8_t>(v >> 8));
  };
  auto put32 = [&](uint32_t v) {
    put16(v & 0xFFFF);
    put16(v >> 16);
  };
  put16(2);
  // Tag 0x0201 holds the thumbnail's offset and 0x0202 its length. The second directory starts at
  // 14 and takes 2 bytes for the count, 12 for each of its two entries and 4 for the closing link:
  // 14 + 2 + 24 + 4 = 44, where the thumbnail begins. Another entry would move that offset by 12.
  for (const auto& [tag, value] : {std::pair<uint32_t, uint32_t>{0x0201, 44},
                                   std::pair<uint32_t, uint32_t>{0x0202, uint32_t(Thumbnail.size())}}) {
    put16(tag);
    put16(4);  // LONG
    put32(1);
    put32(value);
  }
  // A zero link ends the chain of directories.
  put32(0);
  tiff.insert(tiff.end(), Thumbnail.begin(), Thumbnail.end());
  // The segment length includes its own 2 bytes and the 6 of "Exif" with two zeros, but not the FF
  // E1 marker. It is written high byte first, unlike the block inside: a 600-byte thumbnail gives
  // 2 + 6 + 644 = 652, stored as 02 8C. The field has 16 bits, so the thumbnail may hold at most
  // 65483 bytes.
  const size_t length = 2 + 6 + tiff.size();
  // The two bytes of the start marker must come first, so Picture needs at least those two; the
  // rest of it follows the new segment unchanged.
  testing::Bytes result(Picture.begin(), Picture.begin() + 2);
  for (uint8_t b : {uint8_t(0xFF), uint8_t(0xE1), uint8_t(length >> 8), uint8_t(length), uint8_t('E'), uint8_t('x'),
                    uint8_t('i'), uint8_t('f'), uint8_t(0), uint8_t(0)})
    result.push_back(b);
  result.insert(result.end(), tiff.begin(), tiff.end());
  result.insert(result.end(), Picture.begin() + 2, Picture.end());
  return result;
}

TEST_F(PortableDevices, AnObjectWithAThumbnailDeliversItAndAThumbnailMoveKeepsThePicture) {
  const std::string id = deviceID();
  ASSERT_FALSE(id.empty());
  ASSERT_TRUE(testing::runImageMagick({"-size", "8x6", "xc:red", camera.path("thumb.jpg")}));
  const testing::Bytes thumbnail = testing::readFile(camera.path("thumb.jpg"));
  // The thumbnail file was only made here to get its bytes, and goes before the camera is asked
  // for anything more.
  fs::remove(camera.path("thumb.jpg"));
  const testing::Bytes picture = withExifThumbnail(testing::readFile(camera.path("DCIM/100TEST/a.jpg")), thumbnail);
  ASSERT_TRUE(testing::writeFile(camera.path("DCIM/100TEST/t.jpg"), picture));

  TMemoryStream stream;
  // The same request on a.jpg gave the whole picture; here an embedded thumbnail exists, so its
  // bytes alone must arrive.
  ASSERT_TRUE(devices.CopyStreamFromDevice(id, "/DCIM/100TEST/t.jpg", &stream, true)) << devices.LastError();
  ASSERT_EQ(stream.Size(), static_cast<int64_t>(thumbnail.size()));
  EXPECT_EQ(std::memcmp(stream.Memory(), thumbnail.data(), thumbnail.size()), 0);

  // Moving the thumbnail copies it; the picture, of which only the
  // thumbnail left the device, stays.
  TempFolder dest("vxwpdthumb");
  ASSERT_TRUE(devices.CopyFileFromDevice(id, "/DCIM/100TEST/t.jpg", dest.path("t.jpg"), true, true));
  EXPECT_EQ(testing::readFile(dest.path("t.jpg")), thumbnail);
  EXPECT_EQ(testing::readFile(camera.path("DCIM/100TEST/t.jpg")), picture);
}

TEST(PortableDevicePaths, BeginWithTheDevicePrefixes) {
  EXPECT_TRUE(VXIsPortableDevicePath("WPD:x"));
  EXPECT_TRUE(VXIsPortableDevicePath("\\\\?\\x"));
  // Unlike device and folder names, the prefix is compared with its case.
  EXPECT_FALSE(VXIsPortableDevicePath("wpd:x"));
}

}  // namespace
}  // namespace varnexa
