/*
 * Does the shell's work by the freedesktop conventions: it opens files and URLs with the
 * registered program, reads shortcuts, finds the user's folders, and copies, moves, renames,
 * deletes or trashes files. Opening leads from the name to a MIME type, from there to a desktop
 * entry, then to an argument list and a detached process; the checks on that path raise numbered
 * errors. The file operations meet in VXShellFileOperation and report failure by returning false
 * instead. No state is kept here between calls, so changed environment variables and configuration
 * files count at the next call.
 */
#include "foundation/shell_routines.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QMimeDatabase>
#include <QMimeType>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <thread>

#include "foundation/definitions.h"
#include "foundation/file_routines.h"
#include "platform/rtl/lists.h"
#include "platform/rtl/string_format.h"

// spawnDetached passes this on, so the started program inherits the caller's environment.
extern char** environ;

namespace varnexa {

namespace fs = std::filesystem;

namespace {

// An empty variable counts as unset; otherwise an empty XDG_CONFIG_HOME would turn the
// configuration paths into paths below the root.
std::string envOr(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::string(value) : fallback;
}

std::string homeFolder() { return envOr("HOME", "/"); }
std::string configHome() { return envOr("XDG_CONFIG_HOME", homeFolder() + "/.config"); }
std::string dataHome() { return envOr("XDG_DATA_HOME", homeFolder() + "/.local/share"); }

// Empty parts are dropped: "/a::/b" gives "/a" and "/b". The min turns a missing colon into the
// end of the text, after which start lies one past it and the loop ends.
std::vector<std::string> splitColons(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find(':', start), text.size());
    if (end > start) parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// $XDG_DATA_HOME first, then $XDG_DATA_DIRS.
std::vector<std::string> dataFolders() {
  // The order is the precedence: desktopFileOf takes the first match, so a user's entry hides a
  // system entry of the same id.
  std::vector<std::string> folders{dataHome()};
  for (const std::string& f : splitColons(envOr("XDG_DATA_DIRS", "/usr/local/share:/usr/share"))) folders.push_back(f);
  return folders;
}

std::vector<std::string> configFolders() {
  std::vector<std::string> folders{configHome()};
  for (const std::string& f : splitColons(envOr("XDG_CONFIG_DIRS", "/etc/xdg"))) folders.push_back(f);
  return folders;
}

std::string trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\r");
  return std::string(text.substr(first, last - first + 1));
}

// The keys of one group of a desktop entry or mimeapps.list ("[Group]").
// Localised keys ("Name[de]") are kept under their full key.
std::map<std::string, std::string> readGroup(const std::string& file, std::string_view group) {
  // A file that is missing or cannot be read gives an empty map, so callers can pass candidate
  // paths without testing them first.
  std::map<std::string, std::string> keys;
  std::ifstream in(file);
  bool inGroup = false;
  for (std::string line; std::getline(in, line);) {
    const std::string text = trim(line);
    if (text.empty() || text.front() == '#') continue;
    if (text.front() == '[') {
      // Each header is compared anew, so a group that occurs twice in a file is read from both
      // places.
      inGroup = text == "[" + std::string(group) + "]";
      continue;
    }
    if (!inGroup) continue;
    const std::size_t eq = text.find('=');
    if (eq == std::string::npos) continue;
    // emplace keeps the first value of a repeated key. The split is at the first "=", so later
    // ones stay in the value.
    keys.emplace(trim(std::string_view(text).substr(0, eq)), trim(std::string_view(text).substr(eq + 1)));
  }
  return keys;
}

// Splits at semicolons, where "\;" is a literal one and empty items are dropped: "a\;b;;c;" gives
// "a;b" and "c".
std::vector<std::string> splitList(const std::string& text) {
  std::vector<std::string> items;
  std::string item;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == ';') {
      item += ';';
      ++i;
    } else if (text[i] == ';') {
      if (!item.empty()) items.push_back(item);
      item.clear();
    } else {
      item += text[i];
    }
  }
  if (!item.empty()) items.push_back(item);
  return items;
}

// The string-value escapes of desktop entries (\s \n \t \r \\).
std::string unescapeValue(const std::string& text) {
  // For an Exec value this pass comes before the quoting is parsed, so "\\" in the file reaches
  // commandLine as a single backslash.
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A lone backslash at the end is kept, while an unknown escape loses its backslash and keeps
    // the character.
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char next = text[++i];
    out += next == 's' ? ' ' : next == 'n' ? '\n' : next == 't' ? '\t' : next == 'r' ? '\r' : next;
  }
  return out;
}

// The file of a desktop id: "a-b.desktop" is applications/a-b.desktop or,
// for a prefix folder, applications/a/b.desktop.
std::optional<std::string> desktopFileOf(const std::string& id) {
  for (const std::string& folder : dataFolders()) {
    const std::string base = folder + "/applications/";
    std::string candidate = base + id;
    if (fs::is_regular_file(candidate)) return candidate;
    std::string nested = id;
    // Dashes turn into slashes one after the other and stay so: "a-b-c.desktop" is tried as is,
    // then as "a/b-c.desktop", then as "a/b/c.desktop".
    for (std::size_t dash = nested.find('-'); dash != std::string::npos; dash = nested.find('-', dash + 1)) {
      nested[dash] = '/';
      if (fs::is_regular_file(base + nested)) return base + nested;
    }
  }
  return std::nullopt;
}

// An entry marked Hidden counts as deleted. Exec is required because commandLine reads it with
// at(), which throws if the key is missing; a missing Type is accepted as an application.
bool usableEntry(const std::string& file) {
  const auto entry = readGroup(file, "Desktop Entry");
  const auto hidden = entry.find("Hidden");
  const auto type = entry.find("Type");
  return (hidden == entry.end() || hidden->second != "true") && entry.contains("Exec") &&
         (type == entry.end() || type->second == "Application");
}

// Calls visit with each installed desktop entry (below every data folder's
// applications folder) whose MimeType list names mime, in folder order,
// until visit returns true.
template <class Visitor>
void forEachEntryListing(const std::string& mime, Visitor&& visit) {
  for (const std::string& folder : dataFolders()) {
    // The error code makes a missing applications folder an empty walk instead of an exception; an
    // error during the walk ends it for that folder, and the next folder follows.
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder + "/applications", error), end; !error && it != end;
         it.increment(error)) {
      if (it->path().extension() != ".desktop") continue;
      const std::string file = it->path().string();
      const auto entry = readGroup(file, "Desktop Entry");
      const auto types = entry.find("MimeType");
      if (types == entry.end()) continue;
      const auto listed = splitList(types->second);
      if (std::find(listed.begin(), listed.end(), mime) == listed.end()) continue;
      if (visit(file)) return;
    }
  }
}

// The desktop's program for one MIME type, looked up as the mime-apps
// standard orders it: the default applications of every mimeapps.list,
// then added associations, then every installed entry naming the type.
std::optional<std::string> handlerOf(const std::string& mime) {
  std::vector<std::string> lists;
  std::vector<std::string> desktops;
  // With "A:B" in the variable, each folder is searched for a-mimeapps.list, then b-mimeapps.list,
  // then mimeapps.list, so the settings of the running desktop win over the general ones.
  for (const std::string& d : splitColons(envOr("XDG_CURRENT_DESKTOP", ""))) {
    std::string lower;
    for (char c : d) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    desktops.push_back(lower);
  }
  auto addFolder = [&](const std::string& folder) {
    for (const std::string& d : desktops) lists.push_back(folder + "/" + d + "-mimeapps.list");
    lists.push_back(folder + "/mimeapps.list");
  };
  for (const std::string& folder : configFolders()) addFolder(folder);
  for (const std::string& folder : dataFolders()) addFolder(folder + "/applications");

  // The group is the outer loop, so a default in the last list still beats an added association in
  // the first.
  for (const char* group : {"Default Applications", "Added Associations"}) {
    for (const std::string& list : lists) {
      const auto keys = readGroup(list, group);
      const auto found = keys.find(mime);
      if (found == keys.end()) continue;
      for (const std::string& id : splitList(found->second)) {
        const auto file = desktopFileOf(id);
        // An id whose entry is gone or unusable is passed over, and the next id in the list gets
        // its chance.
        if (file && usableEntry(*file)) return file;
      }
    }
  }
  std::optional<std::string> listing;
  forEachEntryListing(mime, [&](const std::string& file) {
    // Returning false moves on to the next entry, so the first usable one is kept.
    if (!usableEntry(file)) return false;
    listing = file;
    return true;
  });
  return listing;
}

// Every program the desktop offers for one MIME type, in the order
// handlerOf looks them up (the default first), each once; removed
// associations are left out.
void handlersOf(const std::string& mime, std::vector<std::string>& found) {
  std::vector<std::string> lists;
  for (const std::string& folder : configFolders()) lists.push_back(folder + "/mimeapps.list");
  for (const std::string& folder : dataFolders()) lists.push_back(folder + "/applications/mimeapps.list");
  // Removed programs are held as resolved file paths, the same form add receives, so ids and
  // walked entries can be compared alike.
  std::vector<std::string> removed;
  for (const std::string& list : lists) {
    const auto keys = readGroup(list, "Removed Associations");
    if (const auto it = keys.find(mime); it != keys.end())
      for (const std::string& id : splitList(it->second))
        if (const auto file = desktopFileOf(id)) removed.push_back(*file);
  }
  // found may already hold programs from an earlier call for another MIME type; the first test
  // removes duplicates across those calls too, and the earlier position stands.
  auto add = [&](const std::string& file) {
    if (std::find(found.begin(), found.end(), file) != found.end()) return;
    if (std::find(removed.begin(), removed.end(), file) != removed.end()) return;
    if (usableEntry(file)) found.push_back(file);
  };
  // This comes first to give the default its place at the front. It also brings in the desktop's
  // own lists, which are not among the lists gathered above.
  if (const auto preferred = handlerOf(mime)) add(*preferred);
  for (const char* group : {"Default Applications", "Added Associations"})
    for (const std::string& list : lists) {
      const auto keys = readGroup(list, group);
      if (const auto it = keys.find(mime); it != keys.end())
        for (const std::string& id : splitList(it->second))
          if (const auto file = desktopFileOf(id)) add(*file);
    }
  // Returning false keeps the walk going, so add sees each entry that lists the type.
  forEachEntryListing(mime, [&](const std::string& file) {
    add(file);
    return false;
  });
}

[[noreturn]] void raiseShellError(int32_t number) {
  throw EVXException(Format("Shell execute error #%d", {number}));
}

// The Exec line split into arguments (quoting of the desktop-entry
// standard), with the field codes filled in: the target is always one
// argument of its own.
std::vector<std::string> commandLine(const std::string& desktopFile, const std::string& target, bool isUrl) {
  const auto entry = readGroup(desktopFile, "Desktop Entry");
  // The entry must have passed usableEntry, or at() throws here.
  const std::string exec = unescapeValue(entry.at("Exec"));
  std::vector<std::string> args;
  std::string current;
  bool inArg = false;
  bool quoted = false;
  bool targetPlaced = false;
  const std::string& asPath = target;
  const std::string asUrl =
      isUrl ? target : QUrl::fromLocalFile(QString::fromStdString(target)).toString(QUrl::FullyEncoded).toStdString();
  // Splitting and filling in happen in one pass, so blanks in the target do not split it: "viewer
  // -o %f" with "/t/a b.png" gives "viewer", "-o" and "/t/a b.png".
  for (std::size_t i = 0; i < exec.size(); ++i) {
    const char c = exec[i];
    // Between quotes blanks do not split, a backslash makes the next character literal, and "%" is
    // an ordinary character.
    if (quoted) {
      if (c == '"') {
        quoted = false;
      } else if (c == '\\' && i + 1 < exec.size()) {
        current += exec[++i];
      } else {
        current += c;
      }
      continue;
    }
    if (c == ' ' || c == '\t') {
      if (inArg) args.push_back(current);
      current.clear();
      inArg = false;
      continue;
    }
    inArg = true;
    if (c == '"') {
      quoted = true;
    } else if (c == '%' && i + 1 < exec.size()) {
      const char code = exec[++i];
      if (code == '%') {
        current += '%';
      } else if (code == 'f' || code == 'F') {
        // %f stands for a plain path, but a remote target has none, so it gets the URL there as
        // well.
        current += isUrl ? asUrl : asPath;
        targetPlaced = true;
      } else if (code == 'u' || code == 'U') {
        current += asUrl;
        targetPlaced = true;
      } else if (code == 'c') {
        const auto name = entry.find("Name");
        if (name != entry.end()) current += name->second;
      } else if (code == 'k') {
        current += desktopFile;
      } else if (code == 'i') {
        const auto icon = entry.find("Icon");
        if (icon != entry.end()) {
          // %i makes two arguments: the option goes in at once and the icon name becomes the
          // current argument. Without an Icon key the argument stays empty and is dropped below.
          args.push_back("--icon");
          current += icon->second;
        }
      }
      // Deprecated codes (%d %D %n %N %v %m) expand to nothing.
    } else {
      current += c;
    }
  }
  if (inArg) args.push_back(current);
  // An argument that expanded to nothing from a lone field code is dropped.
  std::erase_if(args, [](const std::string& a) { return a.empty(); });
  // An Exec line without a target code still gets the target, as its last argument: "viewer"
  // becomes "viewer" and "/t/a.png".
  if (!targetPlaced) args.push_back(isUrl ? asUrl : asPath);
  return args;
}

// Starts the program without waiting for it, in a session of its own; a
// detached thread collects its exit so no zombie is left.
void spawnDetached(const std::vector<std::string>& args) {
  // argv points into the strings of args, which must therefore stay unchanged until posix_spawnp
  // has returned. The list ends with the null pointer that the call requires.
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_t actions;
  if (posix_spawnattr_init(&attributes) != 0) raiseShellError(vxseOutOfMemory);
  if (posix_spawn_file_actions_init(&actions) != 0) {
    posix_spawnattr_destroy(&attributes);
    raiseShellError(vxseOutOfMemory);
  }
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  // Standard input comes from /dev/null, so the program cannot take input from the caller's
  // terminal.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  // posix_spawnp looks a bare program name up in PATH and returns its error number directly
  // instead of setting errno. Both attribute objects are released before the result is judged,
  // because raiseShellError does not return.
  const int result = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (result == ENOMEM || result == EAGAIN) raiseShellError(vxseOutOfMemory);
  if (result != 0) raiseShellError(vxseBadFormat);
  // The thread outlives this call, so it holds its own copy of pid. waitpid is repeated when a
  // signal interrupts it.
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

bool looksLikeUrl(const std::string& name) {
  const std::size_t colon = name.find("://");
  if (colon == std::string::npos || colon == 0) return false;
  for (std::size_t i = 0; i < colon; ++i) {
    const char c = name[i];
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
  }
  return name.compare(0, 7, "file://") != 0;
}

}  // namespace

// ---- executing -----------------------------------------------------------------

void VXShellExecute(HWND Wnd, const std::string& FileName, TShellExecuteVerb Verb) {
  // VXShellExecuteEx rejects sevProperties and sends the other verbs back here, so the two
  // routines cannot call each other endlessly. Apart from properties and print, the verb makes no
  // difference to how the target is opened.
  if (Verb == sevProperties) {
    VXShellExecuteEx(Wnd, FileName, Verb);
    return;
  }
  if (Verb == sevPrint) raiseShellError(vxseNoAssociation);  // desktop entries have no print action
  std::string target = FileName;
  // A file URL becomes a plain path first, so that it gets the same existence and access checks as
  // a path.
  if (target.compare(0, 7, "file://") == 0) target = QUrl(QString::fromStdString(target)).toLocalFile().toStdString();
  const bool isUrl = looksLikeUrl(target);
  std::string mime;
  if (isUrl) {
    mime = "x-scheme-handler/" + target.substr(0, target.find(':'));
    for (char& c : mime) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  } else {
    // A zero character would end the name early in the system calls below, which would then test a
    // different file.
    if (target.empty() || target.find('\0') != std::string::npos) raiseShellError(vxseFileNotFound);
    struct stat info {};
    if (::stat(target.c_str(), &info) != 0) {
      // errno is saved at once, since the calls that follow may overwrite it.
      const int error = errno;
      if (error == EACCES) raiseShellError(vxseAccessDenied);
      const std::string folder = VXExtractFilePath(target);
      // A missing folder and a missing file in an existing folder are told apart: for "/no/a.txt"
      // without "/no" the error is vxsePathNotFound.
      raiseShellError(!folder.empty() && !fs::is_directory(folder) ? vxsePathNotFound : vxseFileNotFound);
    }
    if (::access(target.c_str(), R_OK) != 0) raiseShellError(vxseAccessDenied);
    // As an absolute path, a name such as "-x.txt" cannot reach the program looking like an
    // option.
    target = fs::absolute(target).string();
  }
  std::optional<std::string> handler;
  if (isUrl) {
    handler = handlerOf(mime);
  } else {
    QMimeDatabase database;
    const QMimeType type = database.mimeTypeForFile(QString::fromStdString(target));
    // The type itself, then its aliases' and parents' types, as the desktop does.
    QStringList candidates{type.name()};
    candidates += type.aliases();
    candidates += type.allAncestors();
    // The candidates run from the exact type to more general ones, so a source file without a
    // program for its own type can still open in the one for text/plain.
    for (const QString& candidate : candidates) {
      handler = handlerOf(candidate.toStdString());
      if (handler) break;
    }
  }
  if (!handler) raiseShellError(vxseNoAssociation);
  const std::vector<std::string> args = commandLine(*handler, target, isUrl);
  // An Exec line that names no program leaves the target as the sole argument; without this test
  // the document itself would be started.
  if (args.size() < 2 && args.front() == target) raiseShellError(vxseBadFormat);
  spawnDetached(args);
}

void VXShellExecuteEx(HWND Wnd, const std::string& FileName, TShellExecuteVerb Verb) {
  if (Verb == sevProperties) throw EVXException(std::strerror(ENOTSUP));
  VXShellExecute(Wnd, FileName, Verb);
}

namespace detail {

std::vector<DesktopHandler> desktopHandlersFor(const std::string& FileName) {
  std::vector<std::string> files;
  QMimeDatabase database;
  const QMimeType type = database.mimeTypeForFile(QString::fromStdString(FileName));
  QStringList candidates{type.name()};
  candidates += type.aliases();
  candidates += type.allAncestors();
  // All candidates fill the same list, so programs for the exact type come before those for its
  // parents, and one that handles several types appears once.
  for (const QString& candidate : candidates) handlersOf(candidate.toStdString(), files);
  std::vector<DesktopHandler> handlers;
  for (const std::string& file : files) {
    const auto entry = readGroup(file, "Desktop Entry");
    const auto name = entry.find("Name");
    // An entry without a Name is shown under its file name.
    handlers.push_back(DesktopHandler{file, name != entry.end() ? unescapeValue(name->second) : VXExtractFileName(file)});
  }
  return handlers;
}

void openWithDesktopEntry(const std::string& DesktopFile, const std::vector<std::string>& Files) {
  // The entry is tested again because the caller passes in a path, which may have gone or changed
  // since the list was made.
  if (!fs::is_regular_file(DesktopFile) || !usableEntry(DesktopFile)) raiseShellError(vxseNoAssociation);
  // One start per file: every file is one argument of its own, whatever
  // field code the entry uses.
  for (const std::string& file : Files) {
    // Names are checked as their turn comes: a bad one ends the loop with an error, while programs
    // started for earlier files keep running.
    if (file.empty() || file.find('\0') != std::string::npos) raiseShellError(vxseFileNotFound);
    const std::vector<std::string> args = commandLine(DesktopFile, fs::absolute(file).string(), false);
    spawnDetached(args);
  }
}

}  // namespace detail

// ---- shortcuts -----------------------------------------------------------------

void VXReadShellLink(const std::string& FileName, TShellLinkInfo& Info) {
  // Info is reset first, so no field of an earlier link survives, even when this call throws.
  Info = TShellLinkInfo{};
  std::error_code error;
  if (fs::is_symlink(FileName, error)) {
    const fs::path target = fs::read_symlink(FileName, error);
    if (error) throw EVXException("Cannot read the link \"" + FileName + "\": " + error.message());
    // A relative target counts from the folder of the link, not from the working directory:
    // "/a/link" pointing to "../b/f" gives "/b/f". One step is read here; VXResolveShortcut
    // follows whole chains.
    Info.PathName = (target.is_absolute() ? target : fs::path(FileName).parent_path() / target).lexically_normal().string();
    Info.WorkingDirectory = fs::path(Info.PathName).parent_path().string();
    return;
  }
  if (!VXIsExtension(FileName, ".desktop") || !fs::is_regular_file(FileName, error))
    throw EVXException("Not a shortcut: \"" + FileName + "\"");
  const auto entry = readGroup(FileName, "Desktop Entry");
  const auto value = [&entry](const char* key) {
    const auto found = entry.find(key);
    return found == entry.end() ? std::string() : unescapeValue(found->second);
  };
  const std::string type = value("Type");
  if (type == "Link") {
    const std::string url = value("URL");
    if (url.empty()) throw EVXException("The link \"" + FileName + "\" has no URL");
    const QUrl parsed(QString::fromStdString(url));
    // A file URL is stored as a plain path; other URLs stay as they are, so PathName need not be a
    // path.
    Info.PathName = parsed.isLocalFile() ? parsed.toLocalFile().toStdString() : url;
  } else if (type == "Application") {
    const std::string exec = value("Exec");
    // The first blank parts program and arguments: "viewer %f" gives "viewer" and "%f", with the
    // field code left as written. Without a blank, substr takes the whole text.
    const std::size_t space = exec.find(' ');
    Info.PathName = exec.substr(0, space);
    if (space != std::string::npos) Info.Arguments = trim(exec.substr(space + 1));
    Info.WorkingDirectory = value("Path");
  } else {
    throw EVXException("Not a shortcut: \"" + FileName + "\"");
  }
  Info.Description = value("Comment");
  Info.IconLocation = value("Icon");
  Info.ShowCmd = 1;  // SW_SHOWNORMAL
}

// Names that are not shortcuts come back unchanged, as do shortcuts that cannot be read, so
// callers can pass in whatever name they have.
std::string VXResolveShortcut(const std::string& FileName) {
  std::error_code error;
  const bool link = fs::is_symlink(FileName, error);
  if (!link && !VXIsExtension(FileName, ".desktop")) return FileName;
  try {
    TShellLinkInfo info;
    VXReadShellLink(FileName, info);
    if (link) {
      // A chain of links resolves to its end; a dangling one to its target.
      const fs::path resolved = fs::weakly_canonical(FileName, error);
      return error ? info.PathName : resolved.string();
    }
    // PathName can also be a URL or a bare program name such as "viewer"; only an absolute path
    // replaces the shortcut's own name.
    return info.PathName.empty() || info.PathName.front() != '/' ? FileName : info.PathName;
  } catch (const std::exception&) {
    return FileName;
  }
}

// ---- folders -------------------------------------------------------------------

namespace {

// The value of XDG_<Key>_DIR in user-dirs.dirs: "$HOME/..." or an absolute
// path, in double quotes.
std::string userDir(const std::string& key) {
  std::ifstream in(configHome() + "/user-dirs.dirs");
  const std::string wanted = "XDG_" + key + "_DIR";
  for (std::string line; std::getline(in, line);) {
    const std::string text = trim(line);
    if (text.empty() || text.front() == '#') continue;
    const std::size_t eq = text.find('=');
    // The first line with the wanted key decides, even if its value turns out to be unusable.
    if (eq == std::string::npos || trim(text.substr(0, eq)) != wanted) continue;
    std::string value = trim(text.substr(eq + 1));
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') return {};
    std::string unquoted;
    for (std::size_t i = 1; i + 1 < value.size(); ++i) {
      // A backslash makes the next character literal. The bound of two keeps the closing quote
      // from being taken as that character.
      if (value[i] == '\\' && i + 2 < value.size()) ++i;
      unquoted += value[i];
    }
    // "$HOME" is the one variable the file may use, and only as the first
    // path element; nothing else is expanded ("$HOMEX" is no home).
    if (unquoted == "$HOME" || unquoted.compare(0, 6, "$HOME/") == 0) return homeFolder() + unquoted.substr(5);
    // Other relative values are refused, because they would depend on the working directory.
    return unquoted.empty() || unquoted.front() != '/' ? std::string() : unquoted;
  }
  return {};
}

std::string withDelimiter(int32_t id) {
  std::string path;
  VXGetSpecialFolderPath(id, path);
  return VXIncludeTrailingPathDelimiter(path);
}

}  // namespace

// Path comes back empty for an unknown id and for a user folder that is not configured; the
// desktop alone has a fallback. Trailing slashes are removed, and nothing checks whether the
// folder exists.
void VXGetSpecialFolderPath(int32_t FolderId, std::string& Path) {
  Path.clear();
  switch (FolderId) {
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY:
      Path = userDir("DESKTOP");
      if (Path.empty()) Path = homeFolder() + "/Desktop";
      break;
    case CSIDL_PERSONAL: Path = userDir("DOCUMENTS"); break;
    case CSIDL_MYMUSIC: Path = userDir("MUSIC"); break;
    case CSIDL_MYVIDEO: Path = userDir("VIDEOS"); break;
    case CSIDL_MYPICTURES: Path = userDir("PICTURES"); break;
    case CSIDL_TEMPLATES: Path = userDir("TEMPLATES"); break;
    case CSIDL_APPDATA: Path = configHome(); break;
    case CSIDL_LOCAL_APPDATA: Path = dataHome(); break;
    case CSIDL_PROFILE: Path = homeFolder(); break;
    default: break;
  }
  while (Path.size() > 1 && Path.back() == '/') Path.pop_back();
}

std::string VXGetMyDocumentsFolder() { return withDelimiter(CSIDL_PERSONAL); }
std::string VXGetMyPicturesFolder() { return withDelimiter(CSIDL_MYPICTURES); }
std::string VXGetMyVideosFolder() { return withDelimiter(CSIDL_MYVIDEO); }
std::string VXGetDesktopFolderPath() { return withDelimiter(CSIDL_DESKTOP); }

std::string VXGetTempFolder() { return VXIncludeTrailingPathDelimiter(envOr("TMPDIR", "/tmp")); }

// ---- file operations -----------------------------------------------------------

namespace {

// "%" escapes of the trash record's Path key (a URL path).
std::string escapePath(const std::string& path) {
  // The slash is exempt from escaping, so the path keeps its structure: "/a b/c" becomes
  // "/a%20b/c".
  return QUrl::toPercentEncoding(QString::fromStdString(path), "/").toStdString();
}

bool moveToTrash(const std::string& fileName) {
  std::error_code error;
  const fs::path source = fs::absolute(fileName, error);
  // symlink_status looks at the link itself, so a dangling link can be trashed too.
  if (error || !fs::exists(fs::symlink_status(source, error))) return false;
  const fs::path trash = fs::path(dataHome()) / "Trash";
  fs::create_directories(trash / "files", error);
  fs::create_directories(trash / "info", error);
  if (!fs::is_directory(trash / "files") || !fs::is_directory(trash / "info")) return false;
  // Only the owner may enter the trash; a failure to set this is ignored.
  fs::permissions(trash, fs::perms::owner_all, error);

  const std::string stem = source.filename().string();
  char date[32];
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
  const std::string record =
      "[Trash Info]\nPath=" + escapePath(source.lexically_normal().string()) + "\nDeletionDate=" + date + "\n";
  // The info file is made first and exclusively: it reserves the name.
  for (int n = 1; n < 10000; ++n) {
    // Tries "a.txt", then "a.2.txt", "a.3.txt" and so on; the record keeps the original path
    // whatever name is used.
    const std::string name = n == 1 ? stem : source.stem().string() + "." + std::to_string(n) + source.extension().string();
    const fs::path info = trash / "info" / (name + ".trashinfo");
    const int fd = ::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    // A short write counts as a failure, since a cut-off record could not lead back to the
    // original place.
    const bool written = ::write(fd, record.data(), record.size()) == static_cast<ssize_t>(record.size());
    ::close(fd);
    // The files folder can hold a name without an info file. It must be tested, because rename
    // would silently replace an existing file.
    const bool taken = fs::exists(fs::symlink_status(trash / "files" / name, error));
    int renameError = 0;
    if (written && !taken) {
      if (::rename(source.c_str(), (trash / "files" / name).c_str()) == 0) return true;
      renameError = errno;
    }
    // The reservation is withdrawn when the file did not move, so no record without a file is
    // left. A trash on another file system ends here as well, since rename cannot cross over.
    fs::remove(info, error);
    // Only a name taken in the trash is worth another try.
    if (!written || (!taken && renameError != EEXIST && renameError != ENOTEMPTY)) return false;
  }
  return false;
}

// Name taken: the next free "stem (n).ext" in the same folder.
fs::path freeName(const fs::path& wanted) {
  std::error_code error;
  // The count starts at 2, so "a.txt" gives "a (2).txt" first; the link itself is tested, so a
  // dangling link also occupies its name.
  for (int n = 2;; ++n) {
    const fs::path candidate =
        wanted.parent_path() / (wanted.stem().string() + " (" + std::to_string(n) + ")" + wanted.extension().string());
    if (!fs::exists(fs::symlink_status(candidate, error))) return candidate;
  }
}

bool transfer(uint32_t operation, const fs::path& source, fs::path destination, bool renameOnCollision,
              bool confirm) {
  std::error_code error;
  if (!fs::exists(fs::symlink_status(source, error))) return false;
  if (fs::exists(fs::symlink_status(destination, error))) {
    // This has to be settled before anything is removed, or replacing a file by itself would
    // delete it. Copying onto itself with RenameOnCollision makes a numbered copy, renaming to the
    // same name succeeds without work, and the other cases fail.
    const bool same = fs::equivalent(source, destination, error);
    if (same && !(renameOnCollision && operation == FO_COPY)) return operation == FO_RENAME;
    if (renameOnCollision) {
      destination = freeName(destination);
    } else if (confirm) {
      // No question is put to the user: with confirm set, an existing destination makes the
      // operation fail instead of being replaced.
      return false;
    } else {
      // An existing folder is replaced as a whole; its contents are not merged with the source.
      fs::remove_all(destination, error);
      if (error) return false;
    }
  }
  // Nothing is at destination now: a copy that fails part of the way is
  // taken away again, so no truncated file or half folder is left behind,
  // and a move removes its source only once the copy is whole.
  const auto copyWhole = [&]() {
    // Links are copied as links, so a link to a parent folder cannot make the copy run in circles.
    fs::copy(source, destination, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    if (!error) return true;
    std::error_code cleanup;
    fs::remove_all(destination, cleanup);
    return false;
  };
  if (operation == FO_COPY) return copyWhole();
  fs::rename(source, destination, error);
  // rename cannot cross file systems, so a move falls back to copy and delete, while FO_RENAME
  // reports failure.
  if (error == std::errc::cross_device_link && operation == FO_MOVE) {
    error.clear();
    if (!copyWhole()) return false;
    fs::remove_all(source, error);
  }
  return !error;
}

std::vector<std::string> namesOf(const TStrings* list) {
  std::vector<std::string> names;
  if (list == nullptr) return names;
  for (int32_t i = 0; i < list->Count(); ++i) names.push_back(list->Strings(i));
  return names;
}

}  // namespace

// The unnamed arguments have no effect here, so the result is the sole report. It is true if each
// source succeeded; after a failure the remaining sources are still processed.
bool VXShellFileOperation(HWND, uint32_t Operation, const std::vector<std::string>& Sources,
                          const std::string& Target, bool RenameOnCollision, bool AllowUndo, bool Confirm, bool,
                          bool) {
  if (Sources.empty()) return false;
  bool ok = true;
  std::error_code error;
  switch (Operation) {
    case FO_DELETE:
      for (const std::string& source : Sources) {
        if (AllowUndo) {
          // The call stands before "&& ok" so that it still runs after an earlier failure.
          ok = moveToTrash(source) && ok;
        } else {
          const bool existed = fs::exists(fs::symlink_status(source, error));
          // On failure remove_all returns the largest count, which is above zero, so error must be
          // tested as well. A source that was not there counts as a failure.
          ok = existed && fs::remove_all(source, error) > 0 && !error && ok;
        }
      }
      return ok;
    case FO_MOVE:
    case FO_COPY:
    case FO_RENAME: {
      if (Target.empty()) return false;
      // A single source goes into Target if that is an existing folder; otherwise Target is its
      // new name. FO_RENAME takes Target as the full new name in either case.
      const bool intoFolder = Operation != FO_RENAME && (Sources.size() > 1 || fs::is_directory(Target, error));
      if (Sources.size() > 1 && !fs::is_directory(Target, error)) return false;
      for (const std::string& source : Sources) {
        const fs::path from = fs::path(source).lexically_normal();
        // "/a/x.txt" with the folder "/b" as Target goes to "/b/x.txt".
        const fs::path to = intoFolder ? fs::path(Target) / from.filename() : fs::path(Target);
        ok = transfer(Operation, from, to, RenameOnCollision, Confirm) && ok;
      }
      return ok;
    }
    default:
      return false;
  }
}

bool VXShellFileListOperation(HWND Wnd, uint32_t Operation, const TStrings* FileList, bool RenameOnCollision,
                              bool AllowUndo, bool Confirm, bool ShowProgress, bool ShowErrors,
                              const std::string& Target) {
  if (Operation != FO_DELETE && Target.empty()) return false;
  // A null list becomes an empty one, for which the operation returns false.
  return VXShellFileOperation(Wnd, Operation, namesOf(FileList), Target, RenameOnCollision, AllowUndo, Confirm,
                              ShowProgress, ShowErrors);
}

bool VXCopyFiles(HWND Wnd, const TStrings* FileList, const std::string& TargetFolder, bool RenameOnCollision,
                 bool Confirm, bool ShowProgress, bool ShowErrors) {
  // The undo flag passed as true matters only for FO_DELETE, so it does not change a copy; the
  // same holds for a move.
  return VXShellFileListOperation(Wnd, FO_COPY, FileList, RenameOnCollision, true, Confirm, ShowProgress, ShowErrors,
                                  TargetFolder);
}

bool VXMoveFiles(HWND Wnd, const TStrings* FileList, const std::string& TargetFolder, bool RenameOnCollision,
                 bool Confirm, bool ShowProgress, bool ShowErrors) {
  return VXShellFileListOperation(Wnd, FO_MOVE, FileList, RenameOnCollision, true, Confirm, ShowProgress, ShowErrors,
                                  TargetFolder);
}

bool VXDeleteFiles(HWND Wnd, const TStrings* FileList, bool SendToRecycleBin, bool Confirm, bool ShowProgress,
                   bool ShowErrors) {
  // SendToRecycleBin travels as AllowUndo: true moves the files to the trash, false removes them
  // for good.
  return VXShellFileListOperation(Wnd, FO_DELETE, FileList, false, SendToRecycleBin, Confirm, ShowProgress,
                                  ShowErrors, std::string());
}

bool VXRenameFile(HWND Wnd, const std::string& OldFileName, const std::string& NewName, bool CheckExisting,
                  bool ShowErrors, bool Confirm, bool RenameOnCollision) {
  // NewName must be a bare name, since a slash in it would move the file to another folder.
  if (OldFileName.empty() || NewName.empty() || NewName.find('/') != std::string::npos) return false;
  const std::string newFull = VXIncludeTrailingPathDelimiter(VXExtractFilePath(OldFileName)) + NewName;
  // CheckExisting refuses a taken name at once; without it, RenameOnCollision and Confirm decide
  // what happens to the existing file.
  if (CheckExisting && VXFileExists(newFull)) return false;
  return VXShellFileOperation(Wnd, FO_RENAME, {OldFileName}, newFull, RenameOnCollision, true, Confirm, false,
                              ShowErrors);
}

void VXSetFileAccessTimeToNow(const std::string& FileName) {
  // UTIME_OMIT leaves the modification time as it is. A failure is ignored, so the caller gets no
  // sign of it.
  const struct timespec times[2] = {{0, UTIME_NOW}, {0, UTIME_OMIT}};
  (void)::utimensat(AT_FDCWD, FileName.c_str(), times, 0);
}

}  // namespace varnexa
