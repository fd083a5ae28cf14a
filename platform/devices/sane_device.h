#pragma once
// The scanner layer under the acquisition engines: a small C++ face of
// libsane. SANE's own types stay in the source; callers see the plain
// records below.
//
// Lifetime: SaneSession counts its users. The first one initialises libsane
// (which reads SANE_CONFIG_DIR at that moment), the last one leaves it.
// SaneDevice holds a session for as long as it exists, so a device can be
// used without a session of the caller's own.
//
// Failures are reported by result (false, an empty record) and the text of
// the last failure is kept on the object; nothing here raises.
//
// Threads: libsane is not thread-safe. Everything here is meant for one
// thread at a time; the session count alone is guarded.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/rtl/export.h"

namespace varnexa {

// SANE's status codes, in SANE's order and with its values.
enum class SaneStatus : uint8_t {
  Good = 0,
  Unsupported,
  Cancelled,
  DeviceBusy,
  Invalid,
  Eof,
  Jammed,
  NoDocs,
  CoverOpen,
  IoError,
  NoMem,
  AccessDenied,
};

// libsane's own text for Status ("Success", "Document feeder out of
// documents" ...).
VARNEXA_API std::string saneStatusText(SaneStatus Status);

struct VARNEXA_API SaneDeviceInfo {
  std::string name;    // what open() takes, e.g. "test:0"
  std::string vendor;
  std::string model;
  std::string type;    // "flatbed scanner", "virtual device" ...
};

enum class SaneValueType : uint8_t { Bool, Int, Fixed, String, Button, Group };
enum class SaneUnit : uint8_t { None, Pixel, Bit, Mm, Dpi, Percent, Microsecond };
enum class SaneConstraint : uint8_t { None, Range, WordList, StringList };

// One option descriptor. Numbers of Int and Fixed options are given as
// doubles (a Fixed value is SANE's 16.16 fraction converted).
struct VARNEXA_API SaneOption {
  int index = 0;
  std::string name;   // "resolution", "mode", "source", "tl-x" ...
  std::string title;
  std::string description;
  SaneValueType type = SaneValueType::Int;
  SaneUnit unit = SaneUnit::None;
  int count = 1;      // number of values (words) the option holds
  bool active = false;
  bool settable = false;
  bool automatic = false;  // the device can pick the value itself
  SaneConstraint constraint = SaneConstraint::None;
  double rangeMin = 0, rangeMax = 0, rangeQuant = 0;
  std::vector<double> wordList;
  std::vector<std::string> stringList;
};

enum class SaneFrame : uint8_t { Gray, Rgb, Red, Green, Blue };

// The shape of the frame being (or about to be) scanned. lines is -1 when
// the device does not know the height beforehand (hand scanners).
struct VARNEXA_API SaneParameters {
  SaneFrame frame = SaneFrame::Gray;
  bool lastFrame = true;
  int32_t bytesPerLine = 0;
  int32_t pixelsPerLine = 0;
  int32_t lines = 0;
  int32_t depth = 0;
};

// A whole scanned image, frames joined: samples interleaved per pixel (one
// sample for Gray, three for RGB), rows bytesPerLine apart, top row first.
// 1-bit rows are packed most significant bit first with 1 = black (SANE's
// line-art convention); 16-bit samples are in the machine's byte order.
struct VARNEXA_API SaneImage {
  int32_t width = 0;
  int32_t height = 0;
  int32_t depth = 0;
  int32_t channels = 0;  // 1 or 3
  int32_t bytesPerLine = 0;
  std::vector<uint8_t> data;
};

class VARNEXA_API SaneSession {
public:
  SaneSession();
  ~SaneSession();
  SaneSession(const SaneSession&) = delete;
  SaneSession& operator=(const SaneSession&) = delete;

  // libsane could be initialised.
  [[nodiscard]] bool ok() const { return fOk; }

  // The devices libsane knows; empty when none or on failure.
  static std::vector<SaneDeviceInfo> devices(bool LocalOnly = false);

private:
  bool fOk = false;
};

// The result of one read() call.
enum class SaneRead : uint8_t {
  Data,        // some bytes arrived (possibly 0 in non-blocking mode)
  EndOfFrame,  // the frame is complete
  Failed,      // the scan ended with an error (see lastStatus())
};

class VARNEXA_API SaneDevice {
public:
  SaneDevice();
  ~SaneDevice();  // cancels a scan and closes the device
  SaneDevice(const SaneDevice&) = delete;
  SaneDevice& operator=(const SaneDevice&) = delete;

  [[nodiscard]] bool open(const std::string& Name);
  void close();
  bool isOpen() const;
  const std::string& deviceName() const { return fName; }

  // Option descriptors as they stand now (they change with other options'
  // values, so they are read afresh on each call).
  std::vector<SaneOption> options();
  std::optional<SaneOption> option(const std::string& Name);

  // Values of single-valued options. The numeric getters accept Bool, Int
  // and Fixed options. Setters report what the device made of the value
  // (a device may round it: Actual receives the value in force afterwards).
  [[nodiscard]] bool getNumber(const std::string& Name, double& Value);
  [[nodiscard]] bool getString(const std::string& Name, std::string& Value);
  [[nodiscard]] bool setNumber(const std::string& Name, double Value, double* Actual = nullptr);
  [[nodiscard]] bool setString(const std::string& Name, const std::string& Value,
                               std::string* Actual = nullptr);
  [[nodiscard]] bool setAutomatic(const std::string& Name);
  // The device rounded the last value set (SANE_INFO_INEXACT).
  bool lastSetInexact() const { return fLastInexact; }

  // One frame at a time: start(), parameters(), read() until EndOfFrame or
  // Failed. For a multi-frame (three-pass) image or the next page of a
  // feeder, start() again. cancel() ends the whole acquisition and must
  // follow the last frame (or page) so that the device is ready again.
  [[nodiscard]] bool start();
  [[nodiscard]] bool parameters(SaneParameters& Params);
  SaneRead read(uint8_t* Buffer, size_t MaxLength, size_t& Length);
  void cancel();
  [[nodiscard]] bool setNonBlocking(bool NonBlocking);
  // A descriptor that becomes readable when read() has data, or -1.
  int selectFd();

  // Scans one whole image (all frames of it) in blocking mode, joining
  // three-pass frames into RGB. Does not cancel afterwards, so that a feeder
  // can go on with the next page; call cancel() when done. Fails on
  // absurd dimensions (more than MaxBytes of data).
  [[nodiscard]] bool scanImage(SaneImage& Image, uint64_t MaxBytes = uint64_t(1) << 31);

  SaneStatus lastStatus() const { return fLastStatus; }
  const std::string& lastError() const { return fLastError; }

private:
  struct Impl;
  std::unique_ptr<Impl> fImpl;
  std::string fName;
  SaneStatus fLastStatus = SaneStatus::Good;
  std::string fLastError;
  bool fLastInexact = false;

  bool fail(SaneStatus Status, const std::string& What);
  bool failText(const std::string& What);
};

}  // namespace varnexa
