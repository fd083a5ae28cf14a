// TVXWia: the device list, the connection, the item tree and the
// properties.

#include <algorithm>

#include "acquisition/vxxAcquire.h"
#include "acquisition/vxwia.h"
#include "bitmap/bitmap.h"
#include "io/varnexa_io.h"
#include "platform/rtl/row_length.h"

namespace varnexa {

namespace {

// Connects a TVXWia to one device of the list, mirrors that device's items as a tree below fRoot,
// and reads and writes properties through the nodes. The property calls first go through
// EnsureConnected, which connects the first device when none is connected, and then through
// ResolveItem, which puts an image item in place of a null one. Pointers to nodes below the root
// die when UpdateItems or a new connection rebuilds the tree. While fDeviceSpans is above zero,
// fDeviceHold keeps the connected device open, so ConnectToIndex renews the hold along with the
// connection.
bool sameTextAscii(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; };
    if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// The set of the item-type flags of the device layer.
TVXWiaItemType wiaItemTypeFromFlags(uint32_t Flags) {
  static constexpr std::pair<TVXWiaItemTypeElement, uint32_t> kFlags[] = {
      {witImage, 0x1},          {witFile, 0x2},           {witFolder, 0x4},
      {witRoot, 0x8},           {witAnalyze, 0x10},       {witAudio, 0x20},
      {witDevice, 0x40},        {witDeleted, 0x80},       {witDisconnected, 0x100},
      {witHPanorama, 0x200},    {witVPanorama, 0x400},    {witBurst, 0x800},
      {witStorage, 0x1000},     {witTransfer, 0x2000},    {witGenerated, 0x4000},
      {witHasAttachments, 0x8000}, {witVideo, 0x10000}, {witTwainCapabilityPassThrough, 0x20000},
      {witRemoved, 0x80000000u}};
  TVXWiaItemType result;
  for (const auto& [element, flag] : kFlags)
    if (Flags & flag) result.Include(element);
  // The constant is the union of the flags in the table, so flags of 0x3 give witImage, witFile
  // and witMask, while flags of 0 give an empty set.
  if (Flags & 0x8003FFFFu) result.Include(witMask);
  return result;
}

}  // namespace

WiaVariant TVXWiaValues::GetValues(int32_t idx) const {
  if (idx < 0 || idx >= count || idx >= static_cast<int32_t>(fValues.size())) return {};
  return fValues[static_cast<size_t>(idx)];
}

TVXWia::TVXWia(TComponent* Owner) : fOwner(Owner) {
  fIWiaDevMgr = WiaDevMgr::create();
  // Device events (items created or deleted on a camera) have no source
  // here: SANE scanners have no stored items.
}

TVXWia::~TVXWia() {
  fDeviceHold.Release();
  fRoot.reset();
  fDevicesInfo.clear();
  fIWiaDevMgr.reset();
}

void TVXWia::fillDevicesInfo() {
  if (fIWiaDevMgr == nullptr) return;
  std::vector<WiaDeviceProps> devices;
  // The old list is given up only after a successful enumeration. Replacing it destroys the
  // records that GetDevicesInfo has handed out.
  if (!fIWiaDevMgr->EnumDeviceInfo(devices)) return;
  fDevicesInfo.clear();
  for (const WiaDeviceProps& p : devices) {
    auto info = std::make_unique<TVXWiaDeviceInfo>();
    info->Name = p.name;
    info->ID = p.id;
    // The device kind sits in the upper 16 bits: a type of 0x00020001 shifts to 2, a camera.
    switch (static_cast<uint32_t>(p.type) >> 16) {
      case 2: info->DeviceType = vxwDigitalCamera; break;
      case 3: info->DeviceType = vxwStreamingVideo; break;
      default: info->DeviceType = vxwScanner; break;
    }
    info->DriverVersion = p.driverVersion;
    info->PortName = p.portName;
    info->ServerName = p.serverName;
    info->Vendor = p.vendor;
    fDevicesInfo.push_back(std::move(info));
  }
}

void TVXWia::Refresh() {
  fDevicesInfo.clear();
  (void)DevicesInfoCount();
}

// Must not call EnsureConnected: ConnectToIndex comes here while fRoot is still null, and the two
// would call each other without end. The list keeps ownership of the record.
TVXWiaDeviceInfo* TVXWia::GetDevicesInfo(int32_t idx) {
  if (fDevicesInfo.empty()) fillDevicesInfo();
  if (idx < 0 || idx >= static_cast<int32_t>(fDevicesInfo.size())) return nullptr;
  return fDevicesInfo[static_cast<size_t>(idx)].get();
}

int32_t TVXWia::DevicesInfoCount() {
  EnsureConnected();
  if (fDevicesInfo.empty()) fillDevicesInfo();
  return static_cast<int32_t>(fDevicesInfo.size());
}

void TVXWia::EnsureConnected() {
  if (fRoot == nullptr) (void)ConnectToIndex(0, false);
}

bool TVXWia::ConnectToIndex(int32_t idx, bool report) {
  if (fIWiaDevMgr == nullptr) return false;
  // The device connected before is let go, even inside a span.
  fDeviceHold.Release();
  // The old tree goes before the new device is looked up, so a failed connection leaves no device
  // connected.
  fRoot.reset();
  fCurrentIndex = idx;
  TVXWiaDeviceInfo* info = GetDevicesInfo(idx);
  if (info == nullptr) return false;
  auto root = std::make_unique<TVXWiaItem>();
  root->This = fIWiaDevMgr->CreateDevice(info->ID);
  if (root->This == nullptr) return false;
  // Set anew by each connection: Transfer sends its take-picture command to a scanner by default,
  // but to a camera only if the flag is turned on after connecting.
  fTakePicture = info->DeviceType != vxwDigitalCamera;
  fRoot = std::move(root);
  // Taken before FillItems, so that the device is already held while the tree is read.
  if (fDeviceSpans > 0) fDeviceHold = fRoot->This->HoldDevice();
  FillItems(fRoot.get());
  if (report) {
    if (auto* io = dynamic_cast<TVarnexaIO*>(fOwner))
      if (auto* params = dynamic_cast<TVXAcquireParams*>(io->AcquireParams())) params->noteSelectedApi(vxaWIA);
  }
  return true;
}

bool TVXWia::ConnectTo(int32_t idx) { return ConnectToIndex(idx, true); }

bool TVXWia::ConnectTo(const std::string& DeviceName) {
  if (DeviceName.empty()) return false;
  // Counting connects the first device if none is connected, so even an unknown name can leave
  // that device connected.
  const int32_t count = DevicesInfoCount();
  for (int32_t i = 0; i < count; ++i)
    if (sameTextAscii(GetDevicesInfo(i)->Name, DeviceName)) return ConnectToIndex(i, true);
  return false;
}

bool TVXWia::ConnectToUsingDialog() {
  if (fIWiaDevMgr == nullptr) return false;
  fRoot.reset();
  return ConnectToIndex(0, true);
}

int32_t TVXWia::SourceNameToIndex(const std::string& DeviceName) {
  if (fDevicesInfo.empty()) fillDevicesInfo();
  for (size_t i = 0; i < fDevicesInfo.size(); ++i)
    if (sameTextAscii(fDevicesInfo[i]->Name, DeviceName)) return static_cast<int32_t>(i);
  return -1;
}

// Appends to Children without clearing them, so the node passed in must have none yet; otherwise
// its items would appear twice.
void TVXWia::FillItems(TVXWiaItem* item) {
  if (item == nullptr || item->This == nullptr) return;
  uint32_t flags = 0;
  if (item->This->GetItemType(flags)) item->ItemType = wiaItemTypeFromFlags(flags);
  std::vector<std::shared_ptr<WiaItem>> children;
  if (!item->This->EnumChildItems(children)) return;
  for (auto& child : children) {
    auto node = std::make_unique<TVXWiaItem>();
    node->This = child;
    uint32_t childFlags = 0;
    if (child->GetItemType(childFlags)) node->ItemType = wiaItemTypeFromFlags(childFlags);
    TVXWiaItem* raw = node.get();
    item->Children.push_back(std::move(node));
    // childFlags is still 0 when the type could not be read, so such a child stays a leaf.
    if (childFlags & WiaItemTypeFolder) FillItems(raw);
  }
}

// The root node and its device object survive, so the connection stays; the nodes below are
// destroyed and built again.
void TVXWia::UpdateItems() {
  if (fRoot == nullptr) return;
  fRoot->Children.clear();
  FillItems(fRoot.get());
}

bool TVXWia::ShowAcquireDialog(bool) {
  if (fIWiaDevMgr == nullptr) return false;
  EnsureConnected();
  if (fRoot == nullptr) return false;
  UpdateItems();
  TVXWiaItem* item = nullptr;
  return ResolveItem(item, true);
}

namespace {

// Depth first: a folder is searched to its end before its next sibling. With an image A followed
// by a folder of B and C, forward finds A and backward finds C.
TVXWiaItem* searchImage(TVXWiaItem* item, bool forward) {
  const auto n = item->Children.size();
  for (size_t k = 0; k < n; ++k) {
    TVXWiaItem* child = item->Children[forward ? k : n - 1 - k].get();
    if (child->ItemType.Contains(witImage)) return child;
    if (child->ItemType.Contains(witFolder))
      if (TVXWiaItem* found = searchImage(child, forward)) return found;
  }
  return nullptr;
}

}  // namespace

// An item that is given is taken as it is, with no check that it still belongs to the tree. A null
// one is replaced in the caller's variable, and stays null on failure.
bool TVXWia::ResolveItem(TVXWiaItem*& item, bool forward) {
  if (item != nullptr) return true;
  if (fRoot == nullptr) return false;
  if (fRoot->ItemType.Contains(witImage)) {
    item = fRoot.get();
    return true;
  }
  item = searchImage(fRoot.get(), forward);
  return item != nullptr;
}

WiaVariant TVXWia::GetItemProperty(uint32_t PropId, TVXWiaItem* item) {
  EnsureConnected();
  if (!ResolveItem(item, true) || item->This == nullptr) return {};
  WiaVariant value;
  if (!item->This->ReadProperty(PropId, value)) return {};
  return value;
}

WiaVariant TVXWia::GetDeviceProperty(uint32_t PropId) {
  EnsureConnected();
  if (fRoot == nullptr) return {};
  // The root is passed explicitly, since a null item would be resolved to an image item instead.
  return GetItemProperty(PropId, fRoot.get());
}

bool TVXWia::SetItemPropertyVariant(uint32_t PropId, const WiaVariant& val, TVXWiaItem* item) {
  EnsureConnected();
  if (!ResolveItem(item, true) || item->This == nullptr) return false;
  return item->This->WriteProperty(PropId, val);
}

bool TVXWia::SetItemProperty(uint32_t PropId, int32_t val, TVXWiaItem* item) {
  return SetItemPropertyVariant(PropId, WiaVariant{val}, item);
}

bool TVXWia::SetDevicePropertyVariant(uint32_t PropId, const WiaVariant& val) {
  EnsureConnected();
  if (fRoot == nullptr) return false;
  // Device properties are always written as 32-bit integers.
  int32_t number = 0;
  // A double loses its fraction, so 299.9 is written as 299, and "300 dpi" is read as 300. Text
  // without a leading number or out of range fails, as do the remaining variant types.
  if (auto* i = std::get_if<int32_t>(&val)) number = *i;
  else if (auto* d = std::get_if<double>(&val)) number = static_cast<int32_t>(*d);
  else if (auto* s = std::get_if<std::string>(&val)) {
    try {
      number = std::stoi(*s);
    } catch (...) {
      return false;
    }
  } else {
    return false;
  }
  return SetItemProperty(PropId, number, fRoot.get());
}

bool TVXWia::SetDeviceProperty(uint32_t PropId, int32_t val) {
  return SetDevicePropertyVariant(PropId, WiaVariant{val});
}

void TVXWia::GetItemPropertyAttrib(uint32_t PropId, TVXWiaItem* item, TVXWiaAttrib& attrib,
                                   std::unique_ptr<TVXWiaValues>& values) {
  values = std::make_unique<TVXWiaValues>();
  attrib.Clear();
  EnsureConnected();
  if (!ResolveItem(item, true) || item->This == nullptr) return;
  WiaPropAttributes a;
  if (!item->This->GetPropertyAttributes(PropId, a)) return;
  static constexpr std::pair<TVXWiaAttribElement, uint32_t> kFlags[] = {
      {vxwaRead, 1},   {vxwaWrite, 2},   {vxwaSyncRequired, 4}, {vxwaNone, 8},
      {vxwaRange, 0x10}, {vxwaList, 0x20}, {vxwaFlag, 0x40},      {vxwaCacheable, 0x10000}};
  for (const auto& [element, flag] : kFlags)
    if (a.flags & flag) attrib.Include(element);
  const auto& v = a.values;
  const auto n = v.size();
  // A range comes as minimum, normal, maximum, step: {50, 200, 600, 1} gives min 50, normal 200,
  // max 600 and step 1.
  if (attrib.Contains(vxwaRange)) {
    if (n > 2) values->max = v[2];
    if (n > 0) values->min = v[0];
    if (n > 1) values->normal = v[1];
    if (n > 3) values->step = v[3];
  } else if (attrib.Contains(vxwaList)) {
    // A negative length is raised to 0 here, as the cast to size_t below would make it huge.
    if (n > 0) values->count = std::max(0, v[0]);
    if (n > 1) values->normal = v[1];
    // Never more values than the description holds.
    const size_t available = n > 2 ? n - 2 : 0;
    // For {5, 100, 75, 100, 150} the length claims 5 but three values follow, so count becomes 3.
    values->count = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(values->count), available));
    for (int32_t i = 0; i < values->count; ++i) values->fValues.emplace_back(v[2 + static_cast<size_t>(i)]);
  } else if (attrib.Contains(vxwaFlag)) {
    if (n > 0) values->normal = v[0];
  }
}

// item must not be null. An image file item named Scan becomes "Scan (  Image File )", since each
// word brings its own leading space.
std::string TVXWia::ItemCaption(TVXWiaItem* item, bool IncludeDescription) {
  std::string caption;
  WiaVariant name;
  if (item->This != nullptr && item->This->ReadProperty(4098, name))
    if (auto* s = std::get_if<std::string>(&name)) caption = *s;
  if (!IncludeDescription) return caption;
  static constexpr std::pair<TVXWiaItemTypeElement, const char*> kWords[] = {
      {witFree, " Free"},       {witImage, " Image"},       {witFile, " File"},
      {witFolder, " Folder"},   {witRoot, " Root"},         {witAnalyze, " Analyze"},
      {witAudio, " Audio"},     {witDevice, " Device"},     {witDeleted, " Deleted"},
      {witDisconnected, " Disconnected"}, {witHPanorama, " HPanorama"}, {witVPanorama, " VPanorama"},
      {witBurst, " Burst"},     {witStorage, " Storage"},   {witTransfer, " Transfer"},
      {witGenerated, " Generated"}, {witHasAttachments, " HasAttachments"}, {witVideo, " Video"},
      {witRemoved, " Removed"}};
  caption += " ( ";
  for (const auto& [element, word] : kWords)
    if (item->ItemType.Contains(element)) caption += word;
  caption += " )";
  return caption;
}

void TVXWia::addTreeNodes(std::vector<WiaTreeNode>& Nodes, TVXWiaItem* item, bool IncludeDescription) {
  for (auto& child : item->Children) {
    // The device is asked again here, so an item deleted since the tree was read is left out
    // together with everything below it.
    if (IsItemDeleted(child.get())) continue;
    WiaTreeNode node{ItemCaption(child.get(), IncludeDescription), child.get(), {}};
    addTreeNodes(node.Children, child.get(), IncludeDescription);
    Nodes.push_back(std::move(node));
  }
}

void TVXWia::FillTreeView(std::vector<WiaTreeNode>& Nodes, bool IncludeDescription) {
  if (fRoot == nullptr) (void)ConnectToIndex(0, false);
  if (fRoot == nullptr) return;
  WiaTreeNode top{ItemCaption(fRoot.get(), IncludeDescription), fRoot.get(), {}};
  addTreeNodes(top.Children, fRoot.get(), IncludeDescription);
  Nodes.push_back(std::move(top));
}

bool TVXWia::GetItemThumbnail(TVXWiaItem* item, TVXBitmap* Bitmap) {
  // Keeps the device open over the three reads. If the first of them has to connect,
  // ConnectToIndex takes the hold, as the span is already counted.
  const WiaDeviceSpan span = HoldDevice();
  const WiaVariant thumb = GetItemProperty(5122, item);
  const WiaVariant w = GetItemProperty(5123, item);
  const WiaVariant h = GetItemProperty(5124, item);
  const auto* bytes = std::get_if<std::vector<uint8_t>>(&thumb);
  const auto* width = std::get_if<int32_t>(&w);
  const auto* height = std::get_if<int32_t>(&h);
  if (bytes == nullptr || width == nullptr || height == nullptr || *width <= 0 || *height <= 0 || Bitmap == nullptr)
    return false;
  // Rows are padded to four bytes: 5 pixels are 15 bytes in a row of 16. Shorter data is refused,
  // because the loop reads without further checks.
  const int64_t rowBytes = detail::dibRowLength(*width, 24);
  if (static_cast<int64_t>(bytes->size()) < rowBytes * *height) return false;
  if (!Bitmap->Allocate(*width, *height, vx24RGB)) return false;
  for (int32_t k = 0; k < *height; ++k) {
    const uint8_t* src = bytes->data() + k * rowBytes;
    auto* dst = static_cast<uint8_t*>(Bitmap->GetScanLine(*height - 1 - k));
    std::copy(src, src + int64_t{*width} * 3, dst);
  }
  return true;
}

void TVXWia::DeleteItem(TVXWiaItem* item) {
  if (item != nullptr && item->This != nullptr) (void)item->This->DeleteItem();
}

// Asks the device, because the node's ItemType dates from when the tree was read. An item that
// cannot be asked counts as present.
bool TVXWia::IsItemDeleted(TVXWiaItem* item) {
  if (item == nullptr || item->This == nullptr) return false;
  uint32_t flags = 0;
  if (!item->This->GetItemType(flags)) return false;
  return wiaItemTypeFromFlags(flags).Contains(witDeleted);
}

// ---- spans --------------------------------------------------------------------------------------

WiaDeviceSpan::WiaDeviceSpan(TVXWia* Wia) : fWia(Wia) {
  if (fWia != nullptr) fWia->beginDeviceSpan();
}

WiaDeviceSpan::~WiaDeviceSpan() {
  if (fWia != nullptr) fWia->endDeviceSpan();
}

WiaDeviceSpan& WiaDeviceSpan::operator=(WiaDeviceSpan&& Other) noexcept {
  if (this != &Other) {
    // The span held so far ends first. The one taken over was counted when it began, so it is not
    // counted again.
    if (fWia != nullptr) fWia->endDeviceSpan();
    fWia = std::exchange(Other.fWia, nullptr);
  }
  return *this;
}

void TVXWia::beginDeviceSpan() {
  // Only the first span takes the hold; inner ones just count. With no device connected yet,
  // ConnectToIndex takes it later. The count rises last, so a hold that throws leaves it
  // unchanged.
  if (fDeviceSpans == 0 && fRoot != nullptr && fRoot->This != nullptr) fDeviceHold = fRoot->This->HoldDevice();
  ++fDeviceSpans;
}

void TVXWia::endDeviceSpan() noexcept {
  // With two spans open, the first end takes the count from 2 to 1 and the device stays held.
  if (--fDeviceSpans == 0) fDeviceHold.Release();
}

}  // namespace varnexa
