#include "codec_fixture.h"

#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "io/io_unit.h"

extern char** environ;

namespace varnexa::testing {

namespace fs = std::filesystem;

void CodecTest::SetUp() {
  installIoServices();
  std::string pattern = (fs::temp_directory_path() / "vxcodec-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  fFolder = pattern;
}

void CodecTest::TearDown() {
  std::error_code ignored;
  fs::remove_all(fFolder, ignored);
}

std::string CodecTest::path(const std::string& Name) const { return fFolder + "/" + Name; }

bool runImageMagick(const std::vector<std::string>& Args) {
  std::vector<std::string> words{VARNEXA_IMAGEMAGICK_CONVERT};
  words.insert(words.end(), Args.begin(), Args.end());
  return runProgram(words);
}

bool runProgram(const std::vector<std::string>& Argv, std::string* Output) {
  if (Argv.empty()) return false;
  std::vector<std::string> words = Argv;
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  int pipeFds[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  if (Output != nullptr) {
    if (::pipe(pipeFds) != 0) return false;
    ::posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    ::posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    ::posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  }
  pid_t pid = 0;
  const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  if (Output != nullptr) {
    ::close(pipeFds[1]);
    if (spawned == 0) {
      char buffer[4096];
      for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) Output->append(buffer, static_cast<size_t>(n));
    }
    ::close(pipeFds[0]);
  }
  if (spawned != 0) return false;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

namespace {

// The header of a PAM file and the offset of its pixels.
bool parsePam(const std::vector<uint8_t>& Bytes, int32_t& Width, int32_t& Height, int32_t& Depth, size_t& Offset) {
  const std::string text(Bytes.begin(), Bytes.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(Bytes.size(), 512)));
  const size_t end = text.find("ENDHDR\n");
  if (text.rfind("P7\n", 0) != 0 || end == std::string::npos) return false;
  std::istringstream header(text.substr(3, end - 3));
  std::string key;
  int32_t maxval = 0;
  while (header >> key) {
    if (key == "WIDTH") header >> Width;
    else if (key == "HEIGHT") header >> Height;
    else if (key == "DEPTH") header >> Depth;
    else if (key == "MAXVAL") header >> maxval;
    else header.ignore(1 << 10, '\n');
  }
  Offset = end + 7;
  return maxval == 255 && Width > 0 && Height > 0 && Depth >= 1 && Depth <= 4 &&
         Bytes.size() >= Offset + static_cast<size_t>(Width) * Height * Depth;
}

}  // namespace

ReferenceImage decodeWithImageMagick(const std::string& File) {
  const std::string out = File + ".reference.pam";
  ReferenceImage image;
  if (!runImageMagick({File + "[0]", "-depth", "8", "pam:" + out})) {
    ADD_FAILURE() << "ImageMagick could not decode " << File;
    return image;
  }
  const std::vector<uint8_t> bytes = readFile(out);
  int32_t depth = 0;
  size_t offset = 0;
  if (!parsePam(bytes, image.Width, image.Height, depth, offset)) {
    ADD_FAILURE() << "unexpected PAM from ImageMagick for " << File;
    return ReferenceImage{};
  }
  image.Rgba.resize(static_cast<size_t>(image.Width) * image.Height * 4);
  for (size_t i = 0; i < static_cast<size_t>(image.Width) * image.Height; ++i) {
    const uint8_t* p = &bytes[offset + i * static_cast<size_t>(depth)];
    uint8_t* q = &image.Rgba[i * 4];
    const bool grey = depth <= 2;
    q[0] = p[0];
    q[1] = grey ? p[0] : p[1];
    q[2] = grey ? p[0] : p[2];
    q[3] = depth == 2 ? p[1] : depth == 4 ? p[3] : 255;
  }
  return image;
}

::testing::AssertionResult samePixels(TVXBitmap& Image, const ReferenceImage& Reference) {
  if (Image.Width() != Reference.Width || Image.Height() != Reference.Height)
    return ::testing::AssertionFailure() << "size " << Image.Width() << "x" << Image.Height() << ", reference "
                                         << Reference.Width << "x" << Reference.Height;
  int32_t differences = 0;
  ::testing::AssertionResult result = ::testing::AssertionSuccess();
  std::ostringstream first;
  for (int32_t y = 0; y < Image.Height(); ++y)
    for (int32_t x = 0; x < Image.Width(); ++x) {
      const TRGB p = Image.GetPixels(x, y);
      const uint8_t* r = Reference.at(x, y);
      if (p.r == r[0] && p.g == r[1] && p.b == r[2]) continue;
      if (++differences <= 5)
        first << " (" << x << "," << y << "): " << int(p.r) << "," << int(p.g) << "," << int(p.b) << " vs " << int(r[0])
              << "," << int(r[1]) << "," << int(r[2]) << ";";
    }
  if (differences == 0) return result;
  return ::testing::AssertionFailure() << differences << " pixels differ:" << first.str();
}

::testing::AssertionResult samePixelsOverWhite(TVXBitmap& Image, const ReferenceImage& Reference, int32_t Tolerance) {
  if (Image.Width() != Reference.Width || Image.Height() != Reference.Height)
    return ::testing::AssertionFailure() << "size " << Image.Width() << "x" << Image.Height() << ", reference "
                                         << Reference.Width << "x" << Reference.Height;
  TVXBitmap* alpha = Image.HasAlphaChannel() && Image.PixelFormat() != vx1g ? Image.AlphaChannel() : nullptr;
  int32_t worst = -1;
  std::ostringstream where;
  for (int32_t y = 0; y < Image.Height(); ++y)
    for (int32_t x = 0; x < Image.Width(); ++x) {
      const TRGB p = Image.GetPixels(x, y);
      const int32_t a = alpha != nullptr ? static_cast<const uint8_t*>(alpha->ScanLine(y))[x] : 255;
      const int32_t expected[3] = {(p.r * a + 255 * (255 - a) + 127) / 255, (p.g * a + 255 * (255 - a) + 127) / 255,
                                   (p.b * a + 255 * (255 - a) + 127) / 255};
      const uint8_t* r = Reference.at(x, y);
      for (int k = 0; k < 3; ++k) {
        const int32_t difference = std::abs(expected[k] - r[k]);
        if (difference <= worst) continue;
        worst = difference;
        where.str("");
        where << "(" << x << "," << y << ") channel " << k << ": " << int(r[k]) << " where " << expected[k]
              << " was expected";
      }
    }
  if (worst <= Tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "largest difference " << worst << " at " << where.str();
}

void writeFile(const std::string& File, const std::vector<uint8_t>& Bytes) {
  std::ofstream out(File, std::ios::binary);
  out.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
}

std::vector<uint8_t> readFile(const std::string& File) {
  std::ifstream in(File, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace varnexa::testing
