// The grid's icon cache (hits by extension, kind and folder, the size limit)
// and its thumbnail disk cache (round trips read back by another instance,
// the desktop's naming and keys, sources that changed, files that are cut or
// damaged, exclusions, and the folder's maintenance).

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "formats/builtin_formats.h"
#include "io/io_unit.h"
#include "multiview/mview_caches.h"
#include "tests/support/files.h"
#include "tests/support/pattern_images.h"
#include "tests/support/tools.h"
#include "tests/support/truncation.h"

namespace varnexa {
namespace {

// ---- icon cache ------------------------------------------------------------------------------

std::unique_ptr<TVXBitmap> cchTestIcon(uint32_t Seed) { return testing::patternImage(16, 16, vx24RGB, false, Seed); }

// The names are made up and no such files are needed: the key is the kind of drawing plus either
// the folder flag or the extension, compared without case, so /photos/a.JPG answers for
// /other/b.jpg.
TEST(MViewIconCache, HitsByExtensionKindAndFolder) {
  TVXCachedIconList cache(nullptr, 50);
  auto jpg = cchTestIcon(1);
  auto folder = cchTestIcon(2);
  cache.SaveToCache(jpg.get(), citIconOnly, "/photos/a.JPG", false);
  cache.SaveToCache(folder.get(), citIconOnly, "/photos/holiday.jpg", true);

  TVXBitmap copy;
  TVXBitmap* dest = &copy;
  // With the last argument true the pixels go into the bitmap that dest already points to, and the
  // pointer itself must stay as it was.
  ASSERT_TRUE(cache.RetrieveFromCache(citIconOnly, "/other/b.jpg", false, dest, true));
  EXPECT_EQ(dest, &copy);
  EXPECT_TRUE(testing::sameImage(copy, *jpg));
  // The folder's icon is kept apart from the extension of its name.
  ASSERT_TRUE(cache.RetrieveFromCache(citIconOnly, "/photos/holiday.jpg", true, dest, true));
  EXPECT_TRUE(testing::sameImage(copy, *folder));
  // Without a copy the cached bitmap itself is handed out.
  TVXBitmap* borrowed = nullptr;
  // Only the last extension counts, so c.jpeg.jpg finds the jpg entry. The pointer starts as null
  // and is set to a bitmap the cache still owns, so it must not be deleted here.
  ASSERT_TRUE(cache.RetrieveFromCache(citIconOnly, "c.jpeg.jpg", false, borrowed, false));
  ASSERT_NE(borrowed, nullptr);
  EXPECT_TRUE(testing::sameImage(*borrowed, *jpg));

  struct Miss {
    const char* what;
    TCachedIconType type;
    const char* name;
    bool folder;
  } misses[] = {
      {"other kind of drawing", citFullDraw, "b.jpg", false},
      {"other extension", citIconOnly, "b.png", false},
      {"no extension", citIconOnly, "README", false},
      {"name ending in a dot", citIconOnly, "strange.", false},
  };
  // A miss must leave the caller's pointer alone, since a caller may go on using its own bitmap
  // afterwards.
  for (const Miss& m : misses) {
    TVXBitmap* untouched = &copy;
    EXPECT_FALSE(cache.RetrieveFromCache(m.type, m.name, m.folder, untouched, true)) << m.what;
    EXPECT_EQ(untouched, &copy) << m.what;
  }
  // A file without extension is not kept: its icon comes from its content.
  cache.SaveToCache(jpg.get(), citIconOnly, "/bin/tool", false);
  // The two entries are the jpg icon and the folder icon from the start of the test.
  EXPECT_EQ(cache.Count(), 2);

  // Switched off, the cache neither answers nor keeps.
  cache.Enabled = false;
  EXPECT_FALSE(cache.RetrieveFromCache(citIconOnly, "b.jpg", false, dest, true));
  cache.SaveToCache(jpg.get(), citIconOnly, "x.gif", false);
  // The cache is switched on again before asking for x.gif. While it is off any lookup misses,
  // which would not show whether the save was ignored.
  cache.Enabled = true;
  EXPECT_FALSE(cache.RetrieveFromCache(citIconOnly, "x.gif", false, dest, true));
}

TEST(MViewIconCache, KeepsACopyAndReplacesByKey) {
  TVXCachedIconList cache(nullptr, 50);
  auto first = cchTestIcon(3);
  // The same seed gives the same picture, so this twin can stand for the saved pixels after the
  // first bitmap has been painted over and freed.
  auto expected = cchTestIcon(3);
  cache.SaveToCache(first.get(), citFullDraw, "a.png", false);
  // The caller's bitmap may change or go; the cache holds its own copy.
  first->Fill(TRGBA{0, 0, 0, 255});
  first.reset();
  TVXBitmap copy;
  TVXBitmap* dest = &copy;
  ASSERT_TRUE(cache.RetrieveFromCache(citFullDraw, "b.png", false, dest, true));
  EXPECT_TRUE(testing::sameImage(copy, *expected));

  auto second = cchTestIcon(4);
  cache.SaveToCache(second.get(), citFullDraw, "c.PNG", false);
  // c.PNG has the same kind and extension as a.png, so its icon takes the place of the old one and
  // the count stays at 1. The icon-only save below differs in kind and gets an entry of its own.
  EXPECT_EQ(cache.Count(), 1);
  ASSERT_TRUE(cache.RetrieveFromCache(citFullDraw, "b.png", false, dest, true));
  EXPECT_TRUE(testing::sameImage(copy, *second));
  cache.SaveToCache(second.get(), citIconOnly, "c.png", false);
  EXPECT_EQ(cache.Count(), 2);
  cache.Clear();
  EXPECT_EQ(cache.Count(), 0);
  EXPECT_FALSE(cache.RetrieveFromCache(citFullDraw, "b.png", false, dest, true));
}

TEST(MViewIconCache, FullListDropsTheLeastRecentlyUsed) {
  TVXCachedIconList cache(nullptr, 3);
  auto icon = cchTestIcon(5);
  for (const char* name : {"a.aaa", "b.bbb", "c.ccc"}) cache.SaveToCache(icon.get(), citIconOnly, name, false);
  TVXBitmap* borrowed = nullptr;
  // The three saves fill the list to its limit with aaa as the oldest. This hit makes aaa the most
  // recently used, so bbb is the one to go when ddd arrives; without it aaa would be dropped.
  ASSERT_TRUE(cache.RetrieveFromCache(citIconOnly, "x.aaa", false, borrowed, false));
  cache.SaveToCache(icon.get(), citIconOnly, "d.ddd", false);
  EXPECT_EQ(cache.Count(), 3);
  EXPECT_EQ(cache.MaxIconCount(), 3);
  for (const auto& [name, kept] : std::vector<std::pair<const char*, bool>>{
           {"x.aaa", true}, {"x.bbb", false}, {"x.ccc", true}, {"x.ddd", true}})
    EXPECT_EQ(cache.RetrieveFromCache(citIconOnly, name, false, borrowed, false), kept) << name;

  // A limit of 0 is valid and means that nothing is kept.
  TVXCachedIconList none(nullptr, 0);
  none.SaveToCache(icon.get(), citIconOnly, "a.aaa", false);
  EXPECT_EQ(none.Count(), 0);
}

// ---- disk cache --------------------------------------------------------------------------------

class MViewDiskCache : public ::testing::Test {
protected:
  // The source is 300 letters, not a real JPEG. That is enough because the tests hand the finished
  // thumbnail and the original's dimensions to the cache themselves. The space in its name is
  // there for the URI escaping test.
  void SetUp() override {
    installIoServices();
    registerBuiltinFormats();
    cache.Enabled = true;
    cache.SetFolder(folder.path("thumbs"));
    source = folder.write("photo one.jpg", std::string(300, 'x'));
  }
  void TearDown() override { unregisterBuiltinFormats(); }

  // Returns whether the thumbnail was served. On a hit it also checks the original's dimensions,
  // so it suits only thumbnails of source saved as 640 x 480.
  bool load(const TVXMDiskCache& From, TVXBitmap& Dest, int32_t Side = 32) {
    int32_t w = 0, h = 0;
    const bool hit = From.LoadFromCache(source, Side, Side, &Dest, w, h);
    if (hit) {
      EXPECT_EQ(w, 640);
      EXPECT_EQ(h, 480);
    }
    return hit;
  }
  // Sets access and modification time alike. A failed ASSERT returns from this helper only, not
  // from the test that called it.
  static void setMTime(const std::string& File, time_t Seconds, long NanoSeconds) {
    const timespec times[2] = {{Seconds, NanoSeconds}, {Seconds, NanoSeconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, File.c_str(), times, 0), 0);
  }

  // Declared before the cache, so that it is destroyed after it.
  testing::TempFolder folder{"vxmview_disk"};
  TVXMDiskCache cache;
  std::string source;
  // At 24 x 18 it fits the 32 and 48 boxes used below but not a box of 16, which one test relies
  // on.
  std::unique_ptr<TVXBitmap> thumb = testing::patternImage(24, 18, vx24RGB, false, 77);
};

TEST_F(MViewDiskCache, RoundTripSurvivesASecondInstance) {
  ASSERT_TRUE(cache.SaveToCache(source, 32, 32, thumb.get(), 640, 480));
  const std::string file = cache.CacheFileName(source, 32, 32);
  ASSERT_FALSE(file.empty());

  // Named as the desktop names thumbnails: the MD5 of the file URI, the
  // space escaped.
  std::string md5;
  // Only the space is escaped here, so the temporary folder's own path must hold no character that
  // a URI would escape.
  const std::string uri = "file://" + folder.path("photo%20one.jpg");
  // The URI travels as $1 and is never parsed as shell text. printf adds no newline, which would
  // change the digest; md5sum prints the 32 hex digits first, hence the substr below.
  ASSERT_TRUE(testing::runProgram({"sh", "-c", "printf %s \"$1\" | md5sum", "md5", uri}, &md5));
  EXPECT_EQ(file, folder.path("thumbs/32x32/" + md5.substr(0, 32) + ".png"));
  // The keys are ordinary PNG text, as another program reads them.
  std::string keys;
  ASSERT_TRUE(testing::runProgram({testing::imageMagickConvert(), file, "-format",
                                   "%[Thumb::URI] %[Thumb::Size] %[Thumb::Image::Width]x%[Thumb::Image::Height]",
                                   "info:"},
                                  &keys));
  EXPECT_EQ(keys, uri + " 300 640x480");
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  // The mask removes the file type bits. Thumbnails can show private pictures, so file and folder
  // are open to their owner only.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(folder.path("thumbs/32x32").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // A new instance has seen no save, so its hit has to come from the disk.
  TVXMDiskCache later;
  later.Enabled = true;
  later.SetFolder(folder.path("thumbs"));
  EXPECT_TRUE(later.IsCached(source, 32, 32));
  TVXBitmap back;
  ASSERT_TRUE(load(later, back));
  EXPECT_TRUE(testing::sameImage(back, *thumb));

  EXPECT_FALSE(load(later, back, 64)) << "another thumbnail size";
  later.Enabled = false;
  EXPECT_FALSE(load(later, back)) << "switched off";
}

TEST_F(MViewDiskCache, ChangedSourceIsNotServed) {
  struct stat info {};
  ASSERT_EQ(::stat(source.c_str(), &info), 0);
  // Whole seconds serve as the common base; the nanoseconds are set separately, so a case can
  // differ in them alone.
  const time_t seconds = info.st_mtim.tv_sec;
  struct Change {
    const char* what;
    std::string content;
    time_t seconds;
    long nanoseconds;
  } changes[] = {
      {"other size, same time", std::string(301, 'x'), seconds, 0},
      {"same size, later second", std::string(300, 'y'), seconds + 10, 0},
      {"same size and second, other nanoseconds", std::string(300, 'z'), seconds, 500},
  };
  // Each round puts back the 300 bytes and the base time and saves again. The hit checked first
  // shows that the later miss comes from the change and not from a thumbnail that was never there.
  for (const Change& c : changes) {
    ASSERT_TRUE(testing::writeFile(source, std::string(300, 'x')));
    setMTime(source, seconds, 0);
    ASSERT_TRUE(cache.SaveToCache(source, 32, 32, thumb.get(), 640, 480)) << c.what;
    TVXBitmap back;
    ASSERT_TRUE(load(cache, back)) << c.what;

    ASSERT_TRUE(testing::writeFile(source, c.content));
    setMTime(source, c.seconds, c.nanoseconds);
    EXPECT_FALSE(cache.IsCached(source, 32, 32)) << c.what;
    EXPECT_FALSE(load(cache, back)) << c.what;
  }
  std::filesystem::remove(source);
  TVXBitmap back;
  EXPECT_FALSE(load(cache, back)) << "source removed";
  // No name can be had for a source that is gone, so callers must expect an empty string here.
  EXPECT_TRUE(cache.CacheFileName(source, 32, 32).empty());
}

TEST_F(MViewDiskCache, CutOrDamagedFileIsAMiss) {
  ASSERT_TRUE(cache.SaveToCache(source, 32, 32, thumb.get(), 640, 480));
  const std::string file = cache.CacheFileName(source, 32, 32);
  const std::string whole = testing::readText(file);
  ASSERT_GT(whole.size(), 100u);
  // Puts Bytes in place of the cache file and tries to load it. The destination is 5 x 5, unlike
  // the 24 x 18 thumbnail, and w starts at -1, so a refused file that had already written part of
  // its result would show.
  auto loadsWith = [&](const std::string& Bytes) {
    EXPECT_TRUE(testing::writeFile(file, Bytes));
    auto dest = testing::patternImage(5, 5, vx24RGB, false, 1);
    auto before = testing::patternImage(5, 5, vx24RGB, false, 1);
    int32_t w = -1, h = -1;
    const bool hit = cache.LoadFromCache(source, 32, 32, dest.get(), w, h);
    if (!hit) {
      EXPECT_TRUE(testing::sameImage(*dest, *before));
      EXPECT_EQ(w, -1);
    }
    return hit;
  };
  EXPECT_TRUE(testing::everyTruncationFails(whole, loadsWith));
  // Every byte changed anywhere (signature, lengths, names, texts, pixels,
  // checksums) is noticed.
  size_t served = 0;
  for (size_t at = 0; at < whole.size(); ++at) {
    std::string damaged = whole;
    // Flipping one bit guarantees a different byte. In a PNG chunk name it swaps the letter's
    // case: IDAT becomes iDAT, which marks the chunk as optional, so a reader that skips unknown
    // optional chunks without checking them would miss the damage.
    damaged[at] = static_cast<char>(damaged[at] ^ 0x20);
    // Reports the first four positions only, so that a broken check does not flood the log; served
    // still counts them all.
    if (loadsWith(damaged) && ++served < 5) ADD_FAILURE() << "served with byte " << at << " changed";
  }
  EXPECT_EQ(served, 0u);
  EXPECT_FALSE(loadsWith(whole + "trailing")) << "data after the end";
  // The intact bytes load again at the end, which shows that the earlier refusals were due to the
  // damage.
  EXPECT_TRUE(loadsWith(whole));
}

TEST_F(MViewDiskCache, ExcludedAndSmallSourcesAreNotKept) {
  // Mixes the accepted spellings: semicolon or comma, spaces around, with or without a star and
  // dot, either case. Whole extensions are compared, so gif does not exclude d.giff.
  cache.ExcludedTypes = "gif; *.ICO ,.tga";
  // A source is too small only when both sides are below the minimum: 50 x 50 is refused, 50 x 200
  // is kept for its height, and 100 x 10 is kept because a side equal to the minimum is enough.
  cache.MinWidth = 100;
  cache.MinHeight = 100;
  struct Case {
    const char* name;
    int32_t width, height;
    bool kept;
  } cases[] = {
      {"a.gif", 640, 480, false}, {"b.ico", 640, 480, false}, {"c.TGA", 640, 480, false},
      {"d.giff", 640, 480, true}, {"e.jpg", 50, 50, false},   {"f.jpg", 50, 200, true},
      {"g.jpg", 100, 10, true},
  };
  for (const Case& c : cases) {
    const std::string file = folder.write(c.name, "data");
    EXPECT_EQ(cache.SaveToCache(file, 32, 32, thumb.get(), c.width, c.height), c.kept) << c.name;
    EXPECT_EQ(cache.IsCached(file, 32, 32), c.kept) << c.name;
  }
  EXPECT_FALSE(cache.SaveToCache(folder.path("missing.jpg"), 32, 32, thumb.get(), 640, 480));
  // The 24 x 18 thumbnail does not fit a 16 x 16 box and is refused, not scaled down.
  EXPECT_FALSE(cache.SaveToCache(source, 16, 16, thumb.get(), 640, 480)) << "larger than its box";
  cache.Enabled = false;
  EXPECT_FALSE(cache.SaveToCache(source, 32, 32, thumb.get(), 640, 480));
}

TEST_F(MViewDiskCache, CleanUpRemovesOnlyItsOwnOldThumbnails) {
  std::vector<std::string> files;
  for (const char* name : {"one.jpg", "two.jpg", "three.jpg"}) {
    const std::string file = folder.write(name, name);
    ASSERT_TRUE(cache.SaveToCache(file, 32, 32, thumb.get(), 640, 480));
    files.push_back(cache.CacheFileName(file, 32, 32));
  }
  ASSERT_TRUE(cache.SaveToCache(source, 48, 48, thumb.get(), 640, 480));
  // Someone else's files in the cache folder stay whatever happens.
  const std::string foreign[] = {folder.path("thumbs/notes.txt"), folder.path("thumbs/32x32/holiday.png"),
                                 folder.path("thumbs/32x32/0123456789abcdef0123456789abcdef.jpg")};
  // Each name fails the pattern in its own way: a text file beside the size folders, a .png whose
  // name is no digest, and 32 hex digits with the wrong extension.
  for (const std::string& f : foreign) ASSERT_TRUE(testing::writeFile(f, "mine"));

  std::string path;
  int32_t count = 0;
  int64_t size = 0;
  cache.CacheInfo(path, count, size);
  EXPECT_EQ(path, folder.path("thumbs"));
  // Three thumbnails in 32x32 and one in 48x48; the foreign files are not counted.
  EXPECT_EQ(count, 4);
  int64_t expected = 0;
  for (const std::string& f : files) expected += static_cast<int64_t>(std::filesystem::file_size(f));
  expected += static_cast<int64_t>(std::filesystem::file_size(cache.CacheFileName(source, 48, 48)));
  EXPECT_EQ(size, expected);

  // Ages the thumbnail, not its source, by ten days. With a limit of five days it alone goes, as
  // the other three have just been written.
  setMTime(files[0], std::time(nullptr) - 10 * 86400, 0);
  EXPECT_EQ(cache.CleanUp(5, false), 1);
  EXPECT_FALSE(std::filesystem::exists(files[0]));
  cache.CacheInfo(path, count, size);
  EXPECT_EQ(count, 3);

  EXPECT_EQ(cache.CleanUp(0, true), 3);
  for (const std::string& f : foreign) EXPECT_TRUE(std::filesystem::exists(f)) << f;
  // Emptied by the clean-up, this size folder goes too, while 32x32 stays because it still holds
  // foreign files.
  EXPECT_FALSE(std::filesystem::exists(folder.path("thumbs/48x48")));
  EXPECT_TRUE(std::filesystem::exists(folder.path("thumbs/32x32")));
  cache.CacheInfo(path, count, size);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(size, 0);
}

TEST_F(MViewDiskCache, DefaultFolderIsUnderTheUserCache) {
  TVXMDiskCache fresh;
  EXPECT_FALSE(fresh.Enabled);
  const char* old = std::getenv("XDG_CACHE_HOME");
  // Copied at once, because the setenv below may invalidate the pointer from getenv. After that,
  // old only tells whether the variable was set.
  const std::string saved = old ? old : "";
  ::setenv("XDG_CACHE_HOME", folder.path("xdg").c_str(), 1);
  // fresh was created before the variable changed, so the default folder is worked out when asked
  // for and not in the constructor.
  EXPECT_EQ(fresh.ActualFolder(), folder.path("xdg") + "/varnexa/thumbnails");
  // An unset variable has to be removed again, not left empty, or later tests would run in a
  // different environment.
  if (old) {
    ::setenv("XDG_CACHE_HOME", saved.c_str(), 1);
  } else {
    ::unsetenv("XDG_CACHE_HOME");
  }
  // A folder set explicitly wins over the default and loses its trailing slash.
  fresh.SetFolder(folder.path("own/"));
  EXPECT_EQ(fresh.ActualFolder(), folder.path("own"));
}

}  // namespace
}  // namespace varnexa
