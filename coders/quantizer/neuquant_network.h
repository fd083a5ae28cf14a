#pragma once
// The NeuQuant self-organising colour network in its integer form, with the
// network size set to the number of colours asked for. Private to the
// quantizer.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "foundation/pixel_records.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TVXBitmap;

class VARNEXA_API TNeuQuantNetwork {
public:
  // SamplingFactor 1..30: one pixel out of that many is learnt.
  TNeuQuantNetwork(TVXBitmap* Source, int32_t NetSize, int32_t SamplingFactor);

  // Learns the palette and writes entries 0..NetSize-1 of ColorMap.
  void Run(std::span<TRGB> ColorMap);
  // The palette index nearest to (b, g, r) by the sum of absolute
  // differences, searched outwards from the green index.
  int32_t Search(int32_t b, int32_t g, int32_t r) const;

private:
  struct Neuron {
    int32_t b = 0, g = 0, r = 0, index = 0;
  };

  void learn();
  int32_t contest(int32_t b, int32_t g, int32_t r);
  void alterSingle(int32_t alpha, int32_t i, int32_t b, int32_t g, int32_t r);
  void alterNeighbours(int32_t rad, int32_t i, int32_t b, int32_t g, int32_t r);
  void computeRadiusPowers(int32_t rad, int32_t alpha);
  void unbias(std::span<TRGB> ColorMap);
  void buildGreenIndex();

  int32_t fNetSize;
  int32_t fMaxNetPos;
  int32_t fInitRad;
  int32_t fInitRadius;
  int32_t fAlphaDec = 0;
  TVXBitmap* fSource;
  int64_t fLengthCount;
  int32_t fSamplingFactor;
  std::vector<Neuron> fNetwork;
  std::array<int32_t, 256> fGreenIndex{};
  std::vector<int32_t> fBias;
  std::vector<int32_t> fFreq;
  std::vector<int32_t> fRadPower;
  int32_t fWidth;
  int32_t fHeight;
};

}  // namespace varnexa
