// Writes an image file as a one-page PDF document:
//
//   pdf_from_image input.(bmp|png|jpg|...) output.pdf
//
// The input's format is told by its content. On failure the program says why
// on standard error and exits with 1 (2 for wrong arguments).

#include <cerrno>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "bitmap/bitmap.h"
#include "foundation/failure.h"
#include "foundation/pack_startup.h"
#include "io/varnexa_io.h"

namespace {

// Starts the pack's modules for the life of the object.
class PackSession {
public:
  PackSession() { varnexa::VXPackInitialize(); }
  ~PackSession() { varnexa::VXPackFinalize(); }
  PackSession(const PackSession&) = delete;
  PackSession& operator=(const PackSession&) = delete;
};

int fail(const std::string& What, const std::string& Why) {
  std::cerr << "pdf_from_image: " << What << ": " << Why << "\n";
  return 1;
}

int convert(const std::string& Input, const std::string& Output) {
  using namespace varnexa;
  // The front end reports a file it cannot open as one whose format it does
  // not know; the user is better told the real reason.
  if (std::ifstream probe(Input, std::ios::binary); !probe)
    return fail("cannot open \"" + Input + "\"", std::strerror(errno));
  TVXBitmap image;
  std::unique_ptr<TVarnexaIO> io = TVarnexaIO::CreateFromBitmap(&image);
  {
    // Collects the reader's reason when the file does not load.
    FailureScope failure;
    if (!io->LoadFromFile(Input) || io->Aborting())
      return fail("cannot read \"" + Input + "\"",
                  failure.failed() ? failure.reason() : "not an image in a format the pack reads");
  }
  FailureScope failure;
  io->SaveToFilePDF(Output);
  if (io->Aborting())
    return fail("cannot write \"" + Output + "\"", failure.failed() ? failure.reason() : "the PDF writer stopped");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: pdf_from_image input.(bmp|png|jpg|...) output.pdf\n";
    return 2;
  }
  try {
    PackSession pack;
    return convert(argv[1], argv[2]);
  } catch (const std::exception& e) {
    return fail("failed", e.what());
  }
}
