// Cameras and phones over libgphoto2 (PTP, MTP and the other camera
// protocols it speaks), opened at the first use: a program that never looks
// at a camera maps none of it, nor the USB libraries its drivers use.

#include <gphoto2/gphoto2.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/devices/portable_device_p.h"
#include "platform/rtl/shared_library.h"

namespace varnexa::detail {

namespace {

// Lists the cameras libgphoto2 detects and serves each as a PortableDeviceConnection, turning
// tree, transfer and capture calls into calls through a table of entry points bound once per
// process. gphotoDeviceIds() and openGphotoDevice() test that table's ok flag before anything else
// here calls through it, so the code below them does not test it again. A connection has to pass
// open() before its other calls reach the camera. Driver and port tables are shared by all
// connections under a mutex, while folder and storage records are cached per connection. Cancels
// arrive through PortableTransfer, which is polled between blocks and also by the library through
// the context.
struct GphotoEntries {
  decltype(&::gp_context_new) context_new = nullptr;
  decltype(&::gp_context_unref) context_unref = nullptr;
  decltype(&::gp_context_set_error_func) context_set_error_func = nullptr;
  decltype(&::gp_context_set_cancel_func) context_set_cancel_func = nullptr;
  decltype(&::gp_abilities_list_new) abilities_list_new = nullptr;
  decltype(&::gp_abilities_list_load) abilities_list_load = nullptr;
  decltype(&::gp_abilities_list_lookup_model) abilities_list_lookup_model = nullptr;
  decltype(&::gp_abilities_list_get_abilities) abilities_list_get_abilities = nullptr;
  decltype(&::gp_port_info_list_new) port_info_list_new = nullptr;
  decltype(&::gp_port_info_list_load) port_info_list_load = nullptr;
  decltype(&::gp_port_info_list_lookup_path) port_info_list_lookup_path = nullptr;
  decltype(&::gp_port_info_list_get_info) port_info_list_get_info = nullptr;
  decltype(&::gp_camera_new) camera_new = nullptr;
  decltype(&::gp_camera_set_abilities) camera_set_abilities = nullptr;
  decltype(&::gp_camera_set_port_info) camera_set_port_info = nullptr;
  decltype(&::gp_camera_init) camera_init = nullptr;
  decltype(&::gp_camera_exit) camera_exit = nullptr;
  decltype(&::gp_camera_unref) camera_unref = nullptr;
  decltype(&::gp_camera_autodetect) camera_autodetect = nullptr;
  decltype(&::gp_camera_capture) camera_capture = nullptr;
  decltype(&::gp_camera_get_storageinfo) camera_get_storageinfo = nullptr;
  decltype(&::gp_camera_folder_list_files) folder_list_files = nullptr;
  decltype(&::gp_camera_folder_list_folders) folder_list_folders = nullptr;
  decltype(&::gp_camera_folder_put_file) folder_put_file = nullptr;
  decltype(&::gp_camera_folder_remove_dir) folder_remove_dir = nullptr;
  decltype(&::gp_camera_file_get_info) file_get_info = nullptr;
  decltype(&::gp_camera_file_get) file_get = nullptr;
  decltype(&::gp_camera_file_read) file_read = nullptr;
  decltype(&::gp_camera_file_delete) file_delete = nullptr;
  decltype(&::gp_list_new) list_new = nullptr;
  decltype(&::gp_list_free) list_free = nullptr;
  decltype(&::gp_list_count) list_count = nullptr;
  decltype(&::gp_list_get_name) list_get_name = nullptr;
  decltype(&::gp_list_get_value) list_get_value = nullptr;
  decltype(&::gp_file_new) file_new = nullptr;
  decltype(&::gp_file_free) file_free = nullptr;
  decltype(&::gp_file_append) file_append = nullptr;
  decltype(&::gp_file_get_data_and_size) file_get_data_and_size = nullptr;
  decltype(&::gp_result_as_string) result_as_string = nullptr;
  bool ok = false;
  std::string failure;

  // Binds every entry or reports failure as a whole: the && chain stops at the first name that
  // cannot be bound, so with ok false the later pointers are still null and must not be called. A
  // function added to the struct needs its bind line here too, or it stays null while ok is true.
  GphotoEntries() {
    SharedLibrary library;
    ok = library.openSystem({"libgphoto2.so.6"}) && library.bind(context_new, "gp_context_new") &&
         library.bind(context_unref, "gp_context_unref") &&
         library.bind(context_set_error_func, "gp_context_set_error_func") &&
         library.bind(context_set_cancel_func, "gp_context_set_cancel_func") &&
         library.bind(abilities_list_new, "gp_abilities_list_new") &&
         library.bind(abilities_list_load, "gp_abilities_list_load") &&
         library.bind(abilities_list_lookup_model, "gp_abilities_list_lookup_model") &&
         library.bind(abilities_list_get_abilities, "gp_abilities_list_get_abilities") &&
         library.bind(port_info_list_new, "gp_port_info_list_new") &&
         library.bind(port_info_list_load, "gp_port_info_list_load") &&
         library.bind(port_info_list_lookup_path, "gp_port_info_list_lookup_path") &&
         library.bind(port_info_list_get_info, "gp_port_info_list_get_info") &&
         library.bind(camera_new, "gp_camera_new") && library.bind(camera_set_abilities, "gp_camera_set_abilities") &&
         library.bind(camera_set_port_info, "gp_camera_set_port_info") && library.bind(camera_init, "gp_camera_init") &&
         library.bind(camera_exit, "gp_camera_exit") && library.bind(camera_unref, "gp_camera_unref") &&
         library.bind(camera_autodetect, "gp_camera_autodetect") &&
         library.bind(camera_capture, "gp_camera_capture") &&
         library.bind(camera_get_storageinfo, "gp_camera_get_storageinfo") &&
         library.bind(folder_list_files, "gp_camera_folder_list_files") &&
         library.bind(folder_list_folders, "gp_camera_folder_list_folders") &&
         library.bind(folder_put_file, "gp_camera_folder_put_file") &&
         library.bind(folder_remove_dir, "gp_camera_folder_remove_dir") &&
         library.bind(file_get_info, "gp_camera_file_get_info") && library.bind(file_get, "gp_camera_file_get") &&
         library.bind(file_read, "gp_camera_file_read") && library.bind(file_delete, "gp_camera_file_delete") &&
         library.bind(list_new, "gp_list_new") && library.bind(list_free, "gp_list_free") &&
         library.bind(list_count, "gp_list_count") && library.bind(list_get_name, "gp_list_get_name") &&
         library.bind(list_get_value, "gp_list_get_value") && library.bind(file_new, "gp_file_new") &&
         library.bind(file_free, "gp_file_free") && library.bind(file_append, "gp_file_append") &&
         library.bind(file_get_data_and_size, "gp_file_get_data_and_size") &&
         library.bind(result_as_string, "gp_result_as_string");
    if (!ok) failure = library.failure();
  }
};

// The static is built once, on the first call, and C++ makes that safe when several threads arrive
// together. A failed load is remembered as well, so later calls see the same ok and failure
// without a second try.
const GphotoEntries& gphoto() {
  static const GphotoEntries entries;
  return entries;
}

// The drivers' abilities and the ports, read once: loading them walks the
// driver folders, and they never change while the program runs. Guarded by
// gpdTablesMutex.
std::mutex gpdTablesMutex;
// Null until a load has succeeded; gpdLoadTables() sets it and open() looks models up in it.
CameraAbilitiesList* gpdAbilities = nullptr;
GPPortInfoList* gpdPorts = nullptr;

// The caller must hold gpdTablesMutex, as this tests and sets the shared pointers. The two tables
// are handled one by one: if the drivers load and the ports fail, the drivers stay and the next
// call retries only the ports.
bool gpdLoadTables(GPContext* Context, std::string& Error) {
  const GphotoEntries& gp = gphoto();
  if (gpdAbilities == nullptr) {
    CameraAbilitiesList* list = nullptr;
    if (gp.abilities_list_new(&list) < GP_OK || gp.abilities_list_load(list, Context) < GP_OK) {
      Error = "The camera drivers could not be loaded";
      return false;
    }
    // Published only after the load succeeded, so a non-null pointer means a filled table.
    gpdAbilities = list;
  }
  if (gpdPorts == nullptr) {
    GPPortInfoList* ports = nullptr;
    if (gp.port_info_list_new(&ports) < GP_OK || gp.port_info_list_load(ports) < GP_OK) {
      Error = "The camera ports could not be loaded";
      return false;
    }
    gpdPorts = ports;
  }
  return true;
}

// Keeps the number beside the library's words, as in "some text (-6)", so that an error remains
// identifiable when the text is general or absent.
std::string gpdResultText(int Code) {
  const char* text = gphoto().result_as_string(Code);
  return std::string(text != nullptr ? text : "Unknown error") + " (" + std::to_string(Code) + ")";
}

// A context of one call sequence; the driver's own words for a failure are
// kept for the error text. While a transfer runs, the drivers that ask the
// context whether to go on (during long downloads) learn of its cancel.
struct GpdContext {
  GPContext* context = nullptr;
  // Written by the error callback below, and appended to the result text by
  // GphotoConnection::failureText().
  std::string lastMessage;
  // Borrowed, not owned: TransferScope sets it for the length of a read or create and clears it
  // before the transfer object goes away. It is null at other times.
  const PortableTransfer* transfer = nullptr;
  GpdContext() {
    context = gphoto().context_new();
    if (context != nullptr) {
      // Both callbacks receive this object's address as their data, so the object must stay where
      // it is while the context lives. That is why copying is deleted.
      gphoto().context_set_error_func(
          context,
          [](GPContext*, const char* Text, void* Data) {
            if (Text != nullptr) static_cast<GpdContext*>(Data)->lastMessage = Text;
          },
          this);
      gphoto().context_set_cancel_func(
          context,
          [](GPContext*, void* Data) -> GPContextFeedback {
            const PortableTransfer* running = static_cast<GpdContext*>(Data)->transfer;
            // A cancel answer asks the driver to give up in the middle of a call; read() and
            // readWhole() then see GP_ERROR_CANCEL and report the cancelled text. Outside a
            // transfer the answer is to go on.
            return running != nullptr && running->cancelled() ? GP_CONTEXT_FEEDBACK_CANCEL : GP_CONTEXT_FEEDBACK_OK;
          },
          this);
    }
  }
  ~GpdContext() {
    if (context != nullptr) gphoto().context_unref(context);
  }
  GpdContext(const GpdContext&) = delete;
  GpdContext& operator=(const GpdContext&) = delete;
};

// Owns one CameraList for a scope. The result of list_new is dropped because a failure shows as a
// null list, which names() treats as empty.
struct GpdList {
  CameraList* list = nullptr;
  GpdList() { (void)gphoto().list_new(&list); }
  ~GpdList() {
    if (list != nullptr) gphoto().list_free(list);
  }
  GpdList(const GpdList&) = delete;
  GpdList& operator=(const GpdList&) = delete;
  std::vector<std::string> names() const {
    std::vector<std::string> result;
    const int count = list != nullptr ? gphoto().list_count(list) : 0;
    for (int i = 0; i < count; ++i) {
      const char* name = nullptr;
      // An entry whose name cannot be read is left out, so the result can be shorter than the
      // list's count and its positions need not match the list's.
      if (gphoto().list_get_name(list, i, &name) >= GP_OK && name != nullptr) result.emplace_back(name);
    }
    return result;
  }
};

// Owns one CameraFile. A failed file_new leaves file null, and create() and readWhole() test for
// that before they use it.
struct GpdFile {
  CameraFile* file = nullptr;
  GpdFile() { (void)gphoto().file_new(&file); }
  ~GpdFile() {
    if (file != nullptr) gphoto().file_free(file);
  }
  GpdFile(const GpdFile&) = delete;
  GpdFile& operator=(const GpdFile&) = delete;
};

// Builds object identifiers with exactly one slash between the parts: "/" and "a.jpg" give
// "/a.jpg", "/store/DCIM" and "a.jpg" give "/store/DCIM/a.jpg", and a folder that already ends in
// a slash gets no second one.
std::string gpdJoin(const std::string& Folder, const std::string& Name) {
  if (Folder.empty() || Folder == "/") return "/" + Name;
  return Folder.back() == '/' ? Folder + Name : Folder + "/" + Name;
}

// The reverse of gpdJoin(), needed because the library takes folder and name apart:
// "/store/DCIM/a.jpg" gives "/store/DCIM" and "a.jpg". For "/a.jpg" the folder is "/" and not an
// empty string, since the cut at position 0 would lose the root.
void gpdSplit(const std::string& Id, std::string& Folder, std::string& Name) {
  const size_t slash = Id.find_last_of('/');
  if (slash == std::string::npos) {
    Folder = "/";
    Name = Id;
    return;
  }
  Folder = slash == 0 ? std::string("/") : Id.substr(0, slash);
  Name = Id.substr(slash + 1);
}

// Gives the part after the last slash, so "/store_1" becomes "store_1" and "/" becomes an empty
// string, which loadStorages() then replaces.
std::string gpdBaseName(const std::string& Path) {
  const size_t slash = Path.find_last_of('/');
  return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

// Splits "\\?\gphoto2#model#port".
bool gpdParseId(const std::string& Id, std::string& Model, std::string& Port) {
  const size_t prefix = std::char_traits<char>::length(kGphotoDevicePrefix);
  if (Id.compare(0, prefix, kGphotoDevicePrefix) != 0) return false;
  // The first "#" after the prefix ends the model, and everything behind it is the port. A port
  // may therefore hold "#" itself: "Directory Browse#disk:/tmp/a#b" splits into "Directory Browse"
  // and "disk:/tmp/a#b", while a model may not.
  const size_t hash = Id.find('#', prefix);
  if (hash == std::string::npos) return false;
  Model = Id.substr(prefix, hash - prefix);
  Port = Id.substr(hash + 1);
  return !Model.empty() && !Port.empty();
}

std::string gpdTestFolder() {
  const char* folder = std::getenv(kPortableTestFolderVariable);
  return folder != nullptr ? std::string(folder) : std::string();
}

// Used in three places that must agree: the identifier gphotoDeviceIds() builds, the check in
// openGphotoDevice(), and info(), which gives this model no manufacturer. open() also looks the
// name up among the drivers' models.
constexpr const char* kGpdTestModel = "Directory Browse";

// One camera, for use by one thread at a time, since the caches and the context have no lock.
// cancel() is the exception: it reads only fId, which is set at construction, and the transfer
// table that has its own mutex, so another thread can call it during a transfer.
class GphotoConnection final : public PortableDeviceConnection {
public:
  GphotoConnection(std::string Id, std::string Model) : fId(std::move(Id)), fModel(std::move(Model)) {}

  // fCamera is non-null only after open() succeeded, so exit is called just for an initialised
  // camera. Members are destroyed after this body, which means the context handed to camera_exit
  // is still alive here.
  ~GphotoConnection() override {
    if (fCamera != nullptr) {
      (void)gphoto().camera_exit(fCamera, fContext.context);
      gphoto().camera_unref(fCamera);
    }
  }

  // Finds the driver and the port by name, then connects. On failure fCamera is null again, so the
  // destructor has nothing to close.
  bool open(const std::string& Port, std::string& Error) {
    const GphotoEntries& gp = gphoto();
    CameraAbilities abilities;
    GPPortInfo port;
    {
      // The lock covers only the lookups in the shared tables. Connecting to the camera comes
      // after it is released, so a slow device does not hold up other threads that list or open
      // devices.
      std::lock_guard<std::mutex> lock(gpdTablesMutex);
      if (!gpdLoadTables(fContext.context, Error)) return false;
      const int model = gp.abilities_list_lookup_model(gpdAbilities, fModel.c_str());
      // The lookups answer an index or a negative error code, and GP_OK is 0, so index 0 is a
      // valid find.
      if (model < GP_OK || gp.abilities_list_get_abilities(gpdAbilities, model, &abilities) < GP_OK) {
        Error = "Unknown camera model: " + fModel;
        return false;
      }
      const int portIndex = gp.port_info_list_lookup_path(gpdPorts, Port.c_str());
      if (portIndex < GP_OK || gp.port_info_list_get_info(gpdPorts, portIndex, &port) < GP_OK) {
        Error = "Unknown camera port: " + Port;
        return false;
      }
    }
    // Kept for info(), capabilities() and capture(), which answer from these flags without asking
    // the device.
    fAbilities = abilities;
    if (gp.camera_new(&fCamera) < GP_OK) {
      fCamera = nullptr;
      Error = "No memory for the camera";
      return false;
    }
    // Driver and port must be set before camera_init, which uses them to make the connection. Each
    // step runs only if the one before it succeeded, so code holds the first failure.
    int code = gp.camera_set_abilities(fCamera, abilities);
    if (code >= GP_OK) code = gp.camera_set_port_info(fCamera, port);
    if (code >= GP_OK) code = gp.camera_init(fCamera, fContext.context);
    if (code < GP_OK) {
      Error = failureText(code);
      gp.camera_unref(fCamera);
      fCamera = nullptr;
      return false;
    }
    return true;
  }

  PortableDeviceInfo info() override {
    PortableDeviceInfo result;
    result.Id = fId;
    result.FriendlyName = fModel;
    result.Model = fModel;
    const size_t space = fModel.find(' ');
    // The drivers name their models "Maker Model"; the directory browser is
    // none of a maker's.
    if (space != std::string::npos && fModel != kGpdTestModel) result.Manufacturer = fModel.substr(0, space);
    // Only the audio player flag tells devices apart here; a phone whose driver does not set it is
    // reported as a Camera.
    result.Kind = (fAbilities.device_type & GP_DEVICE_AUDIO_PLAYER) != 0 ? PortableDeviceKind::MediaPlayer
                                                                         : PortableDeviceKind::Camera;
    return result;
  }

  PortableDeviceCapabilities capabilities() override {
    PortableDeviceCapabilities caps;
    caps.CaptureImage = (fAbilities.operations & GP_OPERATION_CAPTURE_IMAGE) != 0;
    caps.CaptureVideo = (fAbilities.operations & GP_OPERATION_CAPTURE_VIDEO) != 0;
    caps.DeleteFiles = (fAbilities.file_operations & GP_FILE_OPERATION_DELETE) != 0;
    caps.PutFiles = (fAbilities.folder_operations & GP_FOLDER_OPERATION_PUT_FILE) != 0;
    caps.MakeFolders = (fAbilities.folder_operations & GP_FOLDER_OPERATION_MAKE_DIR) != 0;
    return caps;
  }

  // Lists folders first and then files. Ids is filled only after both listings succeeded, so a
  // failure leaves it empty and not half filled. As a side effect each subfolder is recorded in
  // fKnown, on which object() relies.
  bool children(const std::string& ParentId, std::vector<std::string>& Ids, std::string& Error) override {
    Ids.clear();
    if (ParentId.empty() || ParentId == kPortableDeviceObjectId) {
      if (!loadStorages(Error)) return false;
      for (const PortableObjectInfo& storage : fStorages) Ids.push_back(storage.Id);
      return true;
    }
    const GphotoEntries& gp = gphoto();
    GpdList folders, files;
    int code = gp.folder_list_folders(fCamera, ParentId.c_str(), folders.list, fContext.context);
    if (code >= GP_OK) code = gp.folder_list_files(fCamera, ParentId.c_str(), files.list, fContext.context);
    if (code < GP_OK) {
      Error = failureText(code);
      return false;
    }
    for (const std::string& name : folders.names()) {
      PortableObjectInfo info;
      info.Id = gpdJoin(ParentId, name);
      info.ParentId = ParentId;
      info.Name = name;
      info.OriginalFileName = name;
      info.IsFolder = true;
      // Folders are remembered because file_get_info serves files only, and object() could not
      // describe a folder without this record. Files are not recorded, so their size and time are
      // asked of the device at each object() call.
      fKnown[info.Id] = info;
      Ids.push_back(info.Id);
    }
    for (const std::string& name : files.names()) Ids.push_back(gpdJoin(ParentId, name));
    return true;
  }

  // Tries the cheap answers first: the device object, then the records in fKnown, then a file
  // query, and last the storages and the parent's listing. The order matters for files, which cost
  // one query and no listing.
  bool object(const std::string& Id, PortableObjectInfo& Info, std::string& Error) override {
    Info = {};
    if (Id == kPortableDeviceObjectId) {
      Info.Id = Id;
      Info.Name = fModel;
      Info.IsFolder = true;
      return true;
    }
    if (const auto known = fKnown.find(Id); known != fKnown.end()) {
      Info = known->second;
      return true;
    }
    std::string folder, name;
    gpdSplit(Id, folder, name);
    CameraFileInfo fileInfo;
    std::memset(&fileInfo, 0, sizeof fileInfo);
    const int code = gphoto().file_get_info(fCamera, folder.c_str(), name.c_str(), &fileInfo, fContext.context);
    if (code >= GP_OK) {
      Info.Id = Id;
      Info.ParentId = parentOf(folder);
      Info.Name = name;
      Info.OriginalFileName = name;
      // The fields mask says which values the driver filled in. One without its bit stays at its
      // default, so a Size of 0 can also mean that the size is unknown.
      if ((fileInfo.file.fields & GP_FILE_INFO_SIZE) != 0) Info.Size = fileInfo.file.size;
      // The library gives only a modification time, which therefore serves as the creation time
      // too.
      if ((fileInfo.file.fields & GP_FILE_INFO_MTIME) != 0) Info.Modified = Info.Created = fileInfo.file.mtime;
      if ((fileInfo.file.fields & GP_FILE_INFO_TYPE) != 0)
        Info.MimeType.assign(fileInfo.file.type, strnlen(fileInfo.file.type, sizeof fileInfo.file.type));
      return true;
    }
    // Not a file: a storage, or a folder of its parent's listing.
    std::string error;
    // Reached for the first request for a storage, before anything has loaded the list. Its error
    // goes to a local string, because the caller should see the failure of the file query and not
    // that of a fallback.
    if (loadStorages(error))
      for (const PortableObjectInfo& storage : fStorages)
        if (storage.Id == Id) {
          Info = storage;
          return true;
        }
    std::vector<std::string> siblings;
    // Called for its side effect: listing the parent puts its subfolders into fKnown, where the
    // next line looks for Id. The returned identifiers are not used.
    if (children(folder, siblings, error))
      if (const auto known = fKnown.find(Id); known != fKnown.end()) {
        Info = known->second;
        Info.ParentId = parentOf(folder);
        return true;
      }
    Error = failureText(code);
    return false;
  }

  // Uses partial reads where the driver has them and otherwise fetches the object whole through
  // readWhole(); thumbnails always take the second way. Sink may have received blocks even when
  // the result is false.
  bool read(const std::string& Id, bool Thumbnail, size_t BlockSize, const PortableDataSink& Sink,
            std::string& Error) override {
    const GphotoEntries& gp = gphoto();
    std::string folder, name;
    gpdSplit(Id, folder, name);
    if (BlockSize == 0) BlockSize = 1024;
    const PortableTransfer transfer(fId);
    // Declared after transfer and so destroyed before it, which clears the context's pointer while
    // the transfer still exists. Keep this order.
    const TransferScope scope(fContext, transfer);
    if (!Thumbnail) {
      CameraFileInfo fileInfo;
      std::memset(&fileInfo, 0, sizeof fileInfo);
      int code = gp.file_get_info(fCamera, folder.c_str(), name.c_str(), &fileInfo, fContext.context);
      if (code < GP_OK) {
        Error = failureText(code);
        return false;
      }
      // Without this bit size means nothing. The loop then ends at the first empty read, and
      // readWhole() is told UINT64_MAX for "not known".
      const bool sized = (fileInfo.file.fields & GP_FILE_INFO_SIZE) != 0;
      const uint64_t size = fileInfo.file.size;
      // Block by block where the driver can (PTP's partial reads); the first
      // refusal of the kind tells that it cannot.
      std::vector<char> block(BlockSize);
      uint64_t offset = 0;
      for (;;) {
        // With 2500 bytes and blocks of 1024 the offsets are 0, 1024 and 2048; the last read
        // brings 452, offset becomes 2500 and the loop ends here. A file of size 0 succeeds
        // without a call to Sink.
        if (sized && offset >= size) return true;
        if (transfer.cancelled()) {
          Error = kPortableCancelledText;
          return false;
        }
        // In and out value: the room in the block on the way in, the bytes read on the way out. It
        // has to be set again for every call.
        uint64_t got = BlockSize;
        code = gp.file_read(fCamera, folder.c_str(), name.c_str(), GP_FILE_TYPE_NORMAL, offset, block.data(), &got,
                            fContext.context);
        // Falling back is allowed only at offset 0, before Sink has received anything. Later on,
        // readWhole() would start from the first byte again and deliver the same data twice, so a
        // refusal there is an error.
        if (code == GP_ERROR_NOT_SUPPORTED && offset == 0) break;
        if (code < GP_OK) {
          Error = code == GP_ERROR_CANCEL ? std::string(kPortableCancelledText)
                                          : "The device stopped after " + std::to_string(offset) +
                                                " bytes: " + failureText(code);
          return false;
        }
        if (got == 0) {
          // An empty read before the announced size is a broken transfer; with no size announced
          // it is the normal end.
          if (sized && offset < size) {
            Error = "The device stopped after " + std::to_string(offset) + " of " + std::to_string(size) + " bytes";
            return false;
          }
          return true;
        }
        // Limits the length handed to Sink to what the block can hold, whatever count the driver
        // reports.
        got = std::min<uint64_t>(got, BlockSize);
        if (!Sink(reinterpret_cast<const uint8_t*>(block.data()), static_cast<size_t>(got))) {
          Error = "The transfer was stopped";
          return false;
        }
        offset += got;
      }
      return readWhole(folder, name, GP_FILE_TYPE_NORMAL, sized ? size : UINT64_MAX, BlockSize, transfer, Sink,
                       Error);
    }
    return readWhole(folder, name, GP_FILE_TYPE_PREVIEW, UINT64_MAX, BlockSize, transfer, Sink, Error);
  }

  // Looks the object up first, because files and folders need different library calls and storages
  // must be refused. A recursive delete that fails partway does not bring back what it has already
  // deleted.
  bool remove(const std::string& Id, bool Recursive, std::string& Error) override {
    PortableObjectInfo info;
    if (!object(Id, info, Error)) return false;
    if (info.IsStorage || Id == kPortableDeviceObjectId) {
      Error = "A storage cannot be deleted";
      return false;
    }
    const GphotoEntries& gp = gphoto();
    if (!info.IsFolder) {
      std::string folder, name;
      gpdSplit(Id, folder, name);
      const int code = gp.file_delete(fCamera, folder.c_str(), name.c_str(), fContext.context);
      if (code < GP_OK) {
        Error = failureText(code);
        return false;
      }
      return true;
    }
    // The whole listing is taken before the first delete, so removing children does not disturb
    // the loop. The folder itself goes last, once it is empty.
    std::vector<std::string> inside;
    if (!children(Id, inside, Error)) return false;
    if (!inside.empty() && !Recursive) {
      Error = "The folder is not empty";
      return false;
    }
    for (const std::string& child : inside)
      if (!remove(child, true, Error)) return false;
    std::string folder, name;
    gpdSplit(Id, folder, name);
    const int code = gp.folder_remove_dir(fCamera, folder.c_str(), name.c_str(), fContext.context);
    if (code < GP_OK) {
      Error = failureText(code);
      return false;
    }
    // Without this object() would keep answering for the deleted folder from the cache.
    fKnown.erase(Id);
    return true;
  }

  bool create(const std::string& ParentId, const std::string& Name, uint64_t Size, size_t BlockSize,
              const PortableDataSource& Source, std::string& NewId, std::string& Error) override {
    (void)Size;
    NewId.clear();
    // The name becomes the last part of a path, so a slash or a dot name would point to another
    // folder than ParentId.
    if (Name.empty() || Name.find('/') != std::string::npos || Name == "." || Name == "..") {
      Error = "Invalid file name: " + Name;
      return false;
    }
    const GphotoEntries& gp = gphoto();
    GpdFile file;
    if (file.file == nullptr) {
      Error = "No memory for the file";
      return false;
    }
    // The drivers take a file whole: gather it, then hand it over.
    const PortableTransfer transfer(fId);
    const TransferScope scope(fContext, transfer);
    std::vector<uint8_t> block(BlockSize == 0 ? 1024 : BlockSize);
    // Nothing reaches the device during this loop, so a cancel or a lack of memory here leaves no
    // object behind. The price is that the whole upload is held in memory.
    for (;;) {
      if (transfer.cancelled()) {
        Error = kPortableCancelledText;
        return false;
      }
      const size_t got = Source(block.data(), block.size());
      if (got == 0) break;
      if (gp.file_append(file.file, reinterpret_cast<const char*>(block.data()), got) < GP_OK) {
        Error = "No memory for the file";
        return false;
      }
    }
    // Catches a cancel that came while Source was giving its final 0, the last moment before the
    // device is changed. From here on only the driver's own question to the context can stop the
    // upload.
    if (transfer.cancelled()) {
      Error = kPortableCancelledText;
      return false;
    }
    const int code =
        gp.folder_put_file(fCamera, ParentId.c_str(), Name.c_str(), GP_FILE_TYPE_NORMAL, file.file, fContext.context);
    if (code < GP_OK) {
      Error = failureText(code);
      return false;
    }
    NewId = gpdJoin(ParentId, Name);
    return true;
  }

  // Registers no PortableTransfer, so cancel() does not stop a picture being taken.
  bool capture(std::string& NewId, std::string& Error) override {
    NewId.clear();
    if ((fAbilities.operations & GP_OPERATION_CAPTURE_IMAGE) == 0) {
      Error = "The camera cannot take pictures";
      return false;
    }
    CameraFilePath path;
    std::memset(&path, 0, sizeof path);
    const int code = gphoto().camera_capture(fCamera, GP_CAPTURE_IMAGE, &path, fContext.context);
    if (code < GP_OK) {
      Error = failureText(code);
      return false;
    }
    // The path arrives in fixed arrays, and strnlen keeps the copy within them even if one is
    // filled to the end without a terminator.
    const std::string folder(path.folder, strnlen(path.folder, sizeof path.folder));
    const std::string name(path.name, strnlen(path.name, sizeof path.name));
    if (name.empty()) {
      Error = "The camera named no picture";
      return false;
    }
    // The new file changes its folder's listing.
    fKnown.clear();
    // The identifier follows the same form as those of children(), so it can go straight to
    // object() or read(). Storages are still found after the clearing above, since fStorages keeps
    // its own records.
    NewId = gpdJoin(folder, name);
    return true;
  }

  // Marks the device's identifier and not this connection, so transfers of other connections with
  // the same fId stop too. The answer is true even when nothing was running.
  bool cancel() override {
    cancelPortableTransfers(fId);
    return true;
  }

private:
  std::string fId;
  std::string fModel;
  CameraAbilities fAbilities{};
  GpdContext fContext;
  Camera* fCamera = nullptr;
  // Set only after a successful load, so a failed one is tried again at the next call while a good
  // one is reused for the life of the connection.
  bool fStoragesLoaded = false;
  std::vector<PortableObjectInfo> fStorages;
  // Records of storages and folders by identifier, not of files. An entry stays until remove()
  // erases it or capture() clears the map.
  std::map<std::string, PortableObjectInfo> fKnown;

  std::string failureText(int Code) const {
    std::string text = gpdResultText(Code);
    if (!fContext.lastMessage.empty()) text += ": " + fContext.lastMessage;
    return text;
  }

  std::string parentOf(const std::string& Folder) {
    std::string error;
    if (loadStorages(error))
      for (const PortableObjectInfo& storage : fStorages)
        if (storage.Id == Folder) return storage.Id;
    return Folder;
  }

  // Fills fStorages and adds the same records to fKnown, so that object() finds a storage without
  // a query.
  bool loadStorages(std::string& Error) {
    if (fStoragesLoaded) return true;
    CameraStorageInformation* storages = nullptr;
    int count = 0;
    const int code = gphoto().camera_get_storageinfo(fCamera, &storages, &count, fContext.context);
    fStorages.clear();
    if (code >= GP_OK && storages != nullptr) {
      for (int i = 0; i < count; ++i) {
        const CameraStorageInformation& s = storages[i];
        PortableObjectInfo info;
        // A storage without a base folder is placed at the root. Its identifier is a folder path
        // in either case, so children() can pass it to the listing calls unchanged.
        info.Id = (s.fields & GP_STORAGEINFO_BASE) != 0 && s.basedir[0] != '\0' ? std::string(s.basedir) : "/";
        info.ParentId = kPortableDeviceObjectId;
        // The name comes from the first source that has one: description, label, last part of the
        // path, then a fixed word. A storage at "/store_1" with neither text is called "store_1";
        // one at "/" ends up as "Storage".
        if ((s.fields & GP_STORAGEINFO_DESCRIPTION) != 0) info.Name = s.description;
        if (info.Name.empty() && (s.fields & GP_STORAGEINFO_LABEL) != 0) info.Name = s.label;
        if (info.Name.empty()) info.Name = gpdBaseName(info.Id);
        if (info.Name.empty()) info.Name = "Storage";
        info.IsFolder = info.IsStorage = true;
        // The capacity is counted in units of 1024 bytes, so 2000 becomes 2048000. For a storage
        // Size is the capacity and not the space in use.
        if ((s.fields & GP_STORAGEINFO_MAXCAPACITY) != 0) info.Size = s.capacitykbytes * 1024;
        fKnown[info.Id] = info;
        fStorages.push_back(info);
      }
      // The library allocates the array and leaves it to the caller to free; the records above
      // hold copies of its texts.
      std::free(storages);
    } else if (code == GP_ERROR_NOT_SUPPORTED) {
      // A driver that knows no storages shows one: its whole tree.
      PortableObjectInfo info;
      info.Id = "/";
      info.ParentId = kPortableDeviceObjectId;
      info.Name = "Storage";
      info.IsFolder = info.IsStorage = true;
      fKnown[info.Id] = info;
      fStorages.push_back(info);
    } else {
      Error = failureText(code);
      return false;
    }
    fStoragesLoaded = true;
    return true;
  }

  // The context's transfer while one runs.
  struct TransferScope {
    GpdContext& context;
    TransferScope(GpdContext& Context, const PortableTransfer& Transfer) : context(Context) {
      context.transfer = &Transfer;
    }
    ~TransferScope() { context.transfer = nullptr; }
    TransferScope(const TransferScope&) = delete;
    TransferScope& operator=(const TransferScope&) = delete;
  };

  // Fetches the object into memory and then hands it out in blocks. BlockSize must not be 0, or
  // the loop would not advance; read() has replaced 0 by 1024 before it calls this.
  bool readWhole(const std::string& Folder, const std::string& Name, CameraFileType Type, uint64_t Expected,
                 size_t BlockSize, const PortableTransfer& Transfer, const PortableDataSink& Sink,
                 std::string& Error) {
    GpdFile file;
    if (file.file == nullptr) {
      Error = "No memory for the file";
      return false;
    }
    // The long step for a large file. A cancel takes effect inside it only if the driver asks the
    // context; otherwise it is noticed at the first block below.
    const int code = gphoto().file_get(fCamera, Folder.c_str(), Name.c_str(), Type, file.file, fContext.context);
    if (code < GP_OK) {
      Error = code == GP_ERROR_CANCEL ? std::string(kPortableCancelledText) : failureText(code);
      return false;
    }
    const char* data = nullptr;
    unsigned long size = 0;
    // The data still belongs to the CameraFile, so file has to outlive the loop. An empty object
    // may come with a null pointer, which is accepted because the loop then does not run.
    if (gphoto().file_get_data_and_size(file.file, &data, &size) < GP_OK || (size > 0 && data == nullptr)) {
      Error = "The device gave no data";
      return false;
    }
    for (unsigned long at = 0; at < size; at += BlockSize) {
      if (Transfer.cancelled()) {
        Error = kPortableCancelledText;
        return false;
      }
      // The last block is what remains: 2500 bytes in blocks of 1024 go out as 1024, 1024 and 452.
      const size_t length = static_cast<size_t>(std::min<unsigned long>(BlockSize, size - at));
      if (!Sink(reinterpret_cast<const uint8_t*>(data) + at, length)) {
        Error = "The transfer was stopped";
        return false;
      }
    }
    // Tested after the loop on purpose, so Sink receives what did arrive before the call fails.
    // With 2500 expected and 2000 fetched it gets all 2000 bytes and the result is false.
    if (Expected != UINT64_MAX && size < Expected) {
      Error = "The device stopped after " + std::to_string(size) + " of " + std::to_string(Expected) + " bytes";
      return false;
    }
    return true;
  }
};

}  // namespace

// Appends to Ids and does not clear it; listPortableDevices() does that beforehand. With a test
// folder the one identifier is built without asking any driver.
bool gphotoDeviceIds(const std::string& TestFolder, std::vector<std::string>& Ids, std::string& Error) {
  const GphotoEntries& gp = gphoto();
  if (!gp.ok) {
    Error = "libgphoto2 is not available: " + gp.failure;
    return false;
  }
  if (!TestFolder.empty()) {
    Ids.push_back(std::string(kGphotoDevicePrefix) + kGpdTestModel + "#disk:" + TestFolder);
    return true;
  }
  GpdContext context;
  {
    std::lock_guard<std::mutex> lock(gpdTablesMutex);
    // Loads the drivers and ports ahead of detection, so a failure in either is reported by its
    // own text.
    if (!gpdLoadTables(context.context, Error)) return false;
  }
  GpdList cameras;
  const int code = gp.camera_autodetect(cameras.list, context.context);
  if (code < GP_OK) {
    Error = gpdResultText(code);
    return false;
  }
  const int count = gp.list_count(cameras.list);
  for (int i = 0; i < count; ++i) {
    const char* model = nullptr;
    const char* port = nullptr;
    // An entry without a readable model or port is passed over, since no identifier could be built
    // from it, and the rest are still listed.
    if (gp.list_get_name(cameras.list, i, &model) < GP_OK || gp.list_get_value(cameras.list, i, &port) < GP_OK ||
        model == nullptr || port == nullptr)
      continue;
    // Mounted cameras are listed as volumes, by the file system.
    if (std::strncmp(port, "disk:", 5) == 0) continue;
    Ids.push_back(std::string(kGphotoDevicePrefix) + model + "#" + port);
  }
  return true;
}

// The ok test has to come before the connection is made, because its GpdContext member calls the
// library as soon as it is constructed.
std::unique_ptr<PortableDeviceConnection> openGphotoDevice(const std::string& Id, std::string& Error) {
  if (!gphoto().ok) {
    Error = "libgphoto2 is not available: " + gphoto().failure;
    return nullptr;
  }
  std::string model, port;
  if (!gpdParseId(Id, model, port)) {
    Error = "No such device: " + Id;
    return nullptr;
  }
  // A directory browsed as a camera is the tests' stand-in, and only the
  // folder the test switch names: the device list offers no other.
  if (port.compare(0, 5, "disk:") == 0 && (model != kGpdTestModel || port.substr(5) != gpdTestFolder())) {
    Error = "No such device: " + Id;
    return nullptr;
  }
  auto connection = std::make_unique<GphotoConnection>(Id, model);
  if (!connection->open(port, Error)) return nullptr;
  return connection;
}

}  // namespace varnexa::detail
