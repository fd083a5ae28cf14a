#pragma once
// A vector viewer on a form for the tests, with the record lookup opened up.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "bitmap/bitmap.h"
#include "platform/widgets/application.h"
#include "platform/widgets/forms.h"
#include "vect/varnexa_vect.h"

namespace varnexa::testing {

class ProbeVect : public TVarnexaVect {
public:
  using TVarnexaVect::TVarnexaVect;
  using TVarnexaVect::DoBeforeVectorialChanged;
  using TVarnexaVect::DoNewObject;
  using TVarnexaVect::GetObjRecord;
};

class VectOnForm {
public:
  VectOnForm() : form(std::make_unique<TForm>(nullptr)) {
    Application()->Initialize();
    form->SetBounds(0, 0, 200, 200);
    vect = new ProbeVect(form.get());
    vect->SetParent(form.get());
    vect->SetBounds(0, 0, 160, 160);
  }
  ~VectOnForm() { form.reset(); }

  std::unique_ptr<TForm> form;
  ProbeVect* vect = nullptr;  // owned by the form
};

// A Width x Height 24-bit picture filled with one colour.
inline std::unique_ptr<TVXBitmap> plainPicture(int32_t Width, int32_t Height, TRGB Colour) {
  auto bmp = std::make_unique<TVXBitmap>();
  EXPECT_TRUE(bmp->Allocate(Width, Height, vx24RGB));
  for (int32_t y = 0; y < Height; ++y) {
    auto* row = static_cast<TRGB*>(bmp->GetScanLine(y));
    for (int32_t x = 0; x < Width; ++x) row[x] = Colour;
  }
  return bmp;
}

}  // namespace varnexa::testing
