#include "io/file_type_filters.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "foundation/vxsettings.h"
#include "io/format_registry.h"

namespace varnexa {
namespace {

std::string patternsOf(const std::string& extensions) {
  std::string patterns;
  std::size_t start = 0;
  while (start <= extensions.size()) {
    const std::size_t end = std::min(extensions.find(';', start), extensions.size());
    if (end > start) {
      if (!patterns.empty()) patterns += ';';
      patterns += "*.";
      for (std::size_t i = start; i < end; ++i)
        patterns += static_cast<char>(std::tolower(static_cast<unsigned char>(extensions[i])));
    }
    start = end + 1;
  }
  return patterns;
}

// Dialog filters made from the registry as the dialogs show them: one entry
// per registered type with extensions, led for opening by an entry listing
// them all. Entries holds the file type of each entry, from index 1.
class FileTypeFilters : public ::testing::Test {
protected:
  void SetUp() override {
    fHadRegistry = VXGetGlobalSettings()->FileFormats != nullptr;
    VXFillFormatRegistry();
    std::string all;
    const TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
    for (int32_t i = 0; i < settings->FileFormatCount(); ++i) {
      const TVXFileFormatInfo* info = settings->GetFileFormat(i);
      const std::string patterns = patternsOf(info->Extensions);
      if (patterns.empty()) continue;
      if (!fSaveFilter.empty()) fSaveFilter += '|';
      fSaveFilter += info->FullName + " (" + patterns + ")|" + patterns;
      if (!all.empty()) all += ';';
      all += patterns;
      fEntries.push_back(info->FileType);
    }
    fOpenFilter = "All images (" + all + ")|" + all + "|" + fSaveFilter;
  }
  void TearDown() override {
    if (!fHadRegistry) VXFreeFormatRegistry();
  }
  int32_t saveEntryOf(int32_t fileType) const {
    for (std::size_t i = 0; i < fEntries.size(); ++i)
      if (fEntries[i] == fileType) return static_cast<int32_t>(i) + 1;
    return -1;
  }

  std::string fSaveFilter, fOpenFilter;
  std::vector<int32_t> fEntries;

private:
  bool fHadRegistry = false;
};

TEST_F(FileTypeFilters, RegisteredTypesFindTheirEntries) {
  for (const int32_t type : {ioTIFF, ioJPEG, ioBMP, ioPNG}) {
    const int32_t entry = saveEntryOf(type);
    ASSERT_GT(entry, 0) << type;
    EXPECT_EQ(VXFilterIndexOfFileType(fSaveFilter, type, true), entry) << type;
    EXPECT_EQ(VXFilterIndexOfFileType(fSaveFilter, type, false), entry) << type;
    // Opening: the leading all-formats entry is passed over...
    EXPECT_EQ(VXFilterIndexOfFileType(fOpenFilter, type, false), entry + 1) << type;
    // ...unless the first mention is asked for.
    EXPECT_EQ(VXFilterIndexOfFileType(fOpenFilter, type, true), 1) << type;
  }
}

TEST_F(FileTypeFilters, UnknownTypesGiveTheFirstEntry) {
  EXPECT_EQ(VXFilterIndexOfFileType(fSaveFilter, ioNone, false), 1);
  EXPECT_EQ(VXFilterIndexOfFileType(fSaveFilter, 999999, true), 1);
  EXPECT_EQ(VXFilterIndexOfFileType("Text|*.txt", ioJPEG, false), 1);
}

}  // namespace
}  // namespace varnexa
