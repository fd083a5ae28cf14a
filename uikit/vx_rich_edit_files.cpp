// TVXRichEdit's files: opening and saving rich text and plain text with the
// ready-made prompts, and Word and PDF interchange through an installed
// word processor run headless.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "foundation/file_routines.h"
#include "foundation/shell_routines.h"
#include "foundation/system_info.h"
#include "foundation/vxsettings.h"
#include "foundation/word_lookup.h"
#include "io/file_prompts.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/lists.h"
#include "platform/widgets/application.h"
#include "uikit/vx_rich_edit.h"

extern char** environ;

namespace varnexa {
namespace {

constexpr const char* kVrfWordExtensions = "*.docx;*.doc;*.pdf";
// How long one conversion may take before it is given up.
constexpr std::chrono::seconds kVrfConversionTimeout{180};

// The word processor's program, found on the search path; empty when none.
std::string vrfOfficeProgram() {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= folders.size()) {
    const size_t end = std::min(folders.find(':', start), folders.size());
    const std::string folder = folders.substr(start, end - start);
    if (!folder.empty()) {
      const std::string candidate = folder + "/soffice";
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    start = end + 1;
  }
  return {};
}

// An absolute name: a file name is never taken for an option of the
// converter.
std::string vrfAbsolute(const std::string& Name) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(Name, error);
  return error ? std::string() : absolute.lexically_normal().string();
}

// A private folder for one conversion, removed with everything in it.
class vrfWorkFolder {
public:
  vrfWorkFolder() {
    std::string pattern = VXGetTempFolder();
    if (pattern.empty()) pattern = "/tmp";
    if (pattern.back() != '/') pattern += '/';
    pattern += "~import-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data())) fPath = buffer.data();
  }
  ~vrfWorkFolder() {
    if (fPath.empty()) return;
    std::error_code error;
    std::filesystem::remove_all(fPath, error);
  }
  vrfWorkFolder(const vrfWorkFolder&) = delete;
  vrfWorkFolder& operator=(const vrfWorkFolder&) = delete;
  const std::string& path() const noexcept { return fPath; }

private:
  std::string fPath;
};

// A file URL of Path: everything but the unreserved characters and '/' is
// percent-encoded (a space, '#' or '%' in the name would otherwise break it).
std::string vrfFileUrl(const std::string& Path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (const unsigned char c : Path) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      url += char(c);
    } else {
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 0x0F];
    }
  }
  return url;
}

// The file starts as rich text does: "{\rtf" after an optional byte-order
// mark and white space.
bool vrfLooksLikeRtf(const std::string& Name) {
  std::FILE* file = std::fopen(Name.c_str(), "rb");
  if (file == nullptr) return false;
  char head[256];
  const size_t got = std::fread(head, 1, sizeof head, file);
  std::fclose(file);
  std::string_view view(head, got);
  if (view.substr(0, 3) == "\xEF\xBB\xBF") view.remove_prefix(3);
  while (!view.empty() && (view.front() == ' ' || view.front() == '\r' || view.front() == '\n' || view.front() == '\t'))
    view.remove_prefix(1);
  return view.substr(0, 5) == "{\\rtf";
}

// Runs the word processor headless to convert Source into Format in
// OutFolder (as Source's name with the format's extension). The program
// gets an argument vector (no shell) and a profile of its own in Work, so
// that a running instance neither takes the job nor locks it out.
bool vrfConvert(const std::string& Source, const std::string& Format, const std::string& OutFolder,
                const std::string& Work) {
  const std::string program = vrfOfficeProgram();
  if (program.empty()) return false;
  std::vector<std::string> args{program,
                                "-env:UserInstallation=" + vrfFileUrl(Work + "/profile"),
                                "--headless",
                                "--norestore",
                                "--convert-to",
                                Format,
                                "--outdir",
                                OutFolder,
                                Source};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return false;
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + kVrfConversionTimeout;
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0) return false;
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// What the converter names its output for Source and Extension.
std::string vrfConvertedName(const std::string& Folder, const std::string& Source, const std::string& Extension) {
  return Folder + "/" + std::filesystem::path(Source).stem().string() + "." + Extension;
}

std::string vrfLower(std::string Text) {
  std::transform(Text.begin(), Text.end(), Text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return Text;
}

}  // namespace

bool TVXRichEdit::OpenFromFile(const std::string& AFilename) {
  if (AFilename.empty()) return false;
  try {
    if (VXFileNameInExtList(AFilename, kVrfWordExtensions)) {
      // A failed conversion is a failed open.
      if (!ImportFromWord(AFilename)) return false;
    } else {
      Lines()->LoadFromFile(AFilename);
    }
    SetModified(false);
    fFilename = AFilename;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TVXRichEdit::PromptToOpen(const std::string& Caption, bool AllowImport) {
  const std::string filter =
      AllowImport && CanImportExport()
          ? "All Document Types|*.rtf;*.txt;*.docx;*.doc|Rich Text Files (*.rtf)|*.rtf|Text Files (*.txt)|*.txt|"
            "Word Files (*.docx, *.doc)|*.docx;*.doc|All Files|*.*"
          : "All Document Types|*.rtf;*.txt|Rich Text Files (*.rtf)|*.rtf|Text Files (*.txt)|*.txt|All Files|*.*";
  const std::string title = Caption.empty() ? VXGetMsgWord(VXMsg_OpenFile) : Caption;
  const std::filesystem::path current(fFilename);
  std::string chosen;
  if (!VXPromptToOpen(filter, title, current.parent_path().string(), fFilename, 1, -1,
                      TOpenOptions{ofHideReadOnly, ofEnableSizing}, nullptr, chosen) ||
      chosen.empty())
    return false;
  return OpenFromFile(chosen);
}

bool TVXRichEdit::SaveToFile(const std::string& AFilename) {
  const std::string name = AFilename.empty() ? fFilename : AFilename;
  if (name.empty()) return PromptToSave("", true);
  return writeFile(name);
}

bool TVXRichEdit::PromptToSave(const std::string& Caption, bool AllowExport) {
  const std::string filter = AllowExport && CanImportExport()
                                 ? "Rich Text Files (*.rtf)|*.RTF|Text Files (*.txt)|*.txt|Word Files (*.docx)|*.docx|"
                                   "PDF File (*.pdf)|*.pdf"
                                 : "Rich Text Files (*.rtf)|*.RTF|Text Files (*.txt)|*.txt";
  const std::string title = Caption.empty() ? VXGetMsgWord(VXMsg_SaveAs) : Caption;
  const std::filesystem::path current(fFilename);
  std::string chosen;
  if (!VXPromptToSave(filter, title, current.parent_path().string(), fFilename, 1, -1,
                      TOpenOptions{ofHideReadOnly, ofEnableSizing}, chosen) ||
      chosen.empty())
    return false;
  // An extension the filter supplied is written in lower case.
  const std::filesystem::path path(chosen);
  if (path.extension().string() == ".RTF") chosen = path.parent_path().empty()
                                                        ? path.stem().string() + ".rtf"
                                                        : (path.parent_path() / (path.stem().string() + ".rtf")).string();
  return writeFile(chosen);
}

bool TVXRichEdit::writeFile(const std::string& AFilename) {
  if (AFilename.empty()) return false;
  try {
    if (VXFileNameInExtList(AFilename, kVrfWordExtensions)) {
      if (!ExportToWord(AFilename)) return false;
    } else if (VXFileNameInExtList(AFilename, "*.txt")) {
      TStringList lines;
      lines.SetText(Text());
      lines.SaveToFile(AFilename);
    } else {
      Lines()->SaveToFile(AFilename);
    }
    SetModified(false);
    fFilename = AFilename;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TVXRichEdit::ImportFromWord(const std::string& Filename) {
  try {
    const std::string source = vrfAbsolute(Filename);
    if (source.empty() || vrfOfficeProgram().empty()) return false;
    vrfWorkFolder work;
    if (work.path().empty()) return false;
    const std::string out = work.path() + "/out";
    std::filesystem::create_directory(out);
    if (!vrfConvert(source, "rtf", out, work.path())) return false;
    const std::string converted = vrfConvertedName(out, source, "rtf");
    // A converter that reports success but wrote no rich text has failed:
    // the editor keeps what it holds.
    if (!std::filesystem::exists(converted) || !vrfLooksLikeRtf(converted)) return false;
    Application()->ProcessMessages();
    Lines()->LoadFromFile(converted);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TVXRichEdit::ExportToWord(const std::string& Filename) {
  try {
    const std::string target = vrfAbsolute(Filename);
    if (target.empty() || vrfOfficeProgram().empty()) return false;
    vrfWorkFolder work;
    if (work.path().empty()) return false;
    const std::string temporary = work.path() + "/document.rtf";
    Lines()->SaveToFile(temporary);
    const bool pdf = vrfLower(std::filesystem::path(target).extension().string()) == ".pdf";
    const std::string format = pdf ? "pdf" : "docx";
    const std::string out = work.path() + "/out";
    std::filesystem::create_directory(out);
    if (!vrfConvert(temporary, format, out, work.path())) return false;
    const std::string converted = vrfConvertedName(out, temporary, format);
    if (!std::filesystem::exists(converted)) return false;
    // Into place in one step beside the target, so that a failure leaves the
    // old file as it was; a half-written copy (a full disk) goes again. The
    // replaced file's permissions stay.
    const std::string staged = target + ".~vxsave";
    std::error_code error;
    std::filesystem::copy_file(converted, staged, std::filesystem::copy_options::overwrite_existing, error);
    if (!error) {
      std::error_code statusError;
      const std::filesystem::file_status old = std::filesystem::status(target, statusError);
      if (!statusError && std::filesystem::exists(old))
        std::filesystem::permissions(staged, old.permissions(), std::filesystem::perm_options::replace, error);
    }
    if (!error) std::filesystem::rename(staged, target, error);
    if (error) {
      std::error_code ignored;
      std::filesystem::remove(staged, ignored);
      return false;
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TVXRichEdit::CanImportExport() {
  if (fWordAvailable == 0 || fWordAvailable == 1) return fWordAvailable == 1;
  fWordAvailable = vrfOfficeProgram().empty() ? 0 : 1;
  return fWordAvailable == 1;
}

}  // namespace varnexa
