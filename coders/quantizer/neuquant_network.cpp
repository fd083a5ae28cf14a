// NeuQuant in integer arithmetic: colours are held times 16 while learning,
// the learning rate in units of 1/1024 and the neighbourhood weights in units
// of 1/262144.

#include "coders/quantizer/neuquant_network.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "bitmap/bitmap.h"

namespace varnexa {

namespace {

constexpr int32_t kNetBiasShift = 4;     // colour values times 16
// Frequencies and biases share this scale, so 65536 stands for 1; the starting frequencies,
// kIntBias / NetSize each, sum to about 1.
constexpr int32_t kIntBiasShift = 16;    // bias and frequency fixed point
constexpr int32_t kIntBias = 1 << kIntBiasShift;
constexpr int32_t kBetaShift = 10;       // beta = 1/1024
constexpr int32_t kBeta = kIntBias >> kBetaShift;
constexpr int32_t kBetaGamma = kIntBias << (10 - kBetaShift);
constexpr int32_t kGammaShift = 10;
constexpr int32_t kRadiusBiasShift = 6;  // radius times 64
constexpr int32_t kRadiusDec = 30;
constexpr int32_t kInitAlpha = 1 << 10;
constexpr int32_t kRadBias = 1 << 8;
// The product kInitAlpha * kRadBias (1024 * 256), by which alterNeighbours divides to turn a
// weight back into a fraction.
constexpr int64_t kAlphaRadBias = 1 << 18;
constexpr int32_t kCycles = 100;

// Primes that do not divide the sample length, so the prime step visits the
// image evenly.
int32_t chooseStep(int64_t LengthCount) {
  if (LengthCount % 499 != 0) return 499;
  if (LengthCount % 491 != 0) return 491;
  if (LengthCount % 487 != 0) return 487;
  // Reached with pixels to learn only when the length is a multiple of 499 * 491 * 487 =
  // 119,319,383.
  return 503;
}

}  // namespace

// NetSize must be at least 1, as the frequencies divide by it. The radius starts at an eighth of
// the network: 256 neurons give 32, held as 2048. Below 16 neurons it is at most 1, which learn()
// turns into 0, so no neighbours move.
TNeuQuantNetwork::TNeuQuantNetwork(TVXBitmap* Source, int32_t NetSize, int32_t SamplingFactor)
    : fNetSize(NetSize),
      fMaxNetPos(NetSize - 1),
      fInitRad(NetSize >> 3),
      fInitRadius((NetSize >> 3) << kRadiusBiasShift),
      fSource(Source),
      fLengthCount(static_cast<int64_t>(Source->Width()) * Source->Height() * 3),
      fSamplingFactor(SamplingFactor),
      fNetwork(NetSize),
      fBias(NetSize, 0),
      fFreq(NetSize, kIntBias / NetSize),
      fRadPower(std::max(fInitRad, 1), 0),
      fWidth(Source->Width()),
      fHeight(Source->Height()) {
  for (int32_t i = 0; i < NetSize; ++i) {
    // The neurons start evenly spaced on the grey diagonal, in times-16 units: with 256 neurons,
    // number 255 starts at 4080 = 255 * 16.
    const int32_t v = (i << (kNetBiasShift + 8)) / NetSize;
    fNetwork[i] = Neuron{v, v, v, 0};
  }
}

// The order matters: unbias brings green into 0..255, which buildGreenIndex uses as an array
// index, and records each palette position before the sort moves the neurons.
void TNeuQuantNetwork::Run(std::span<TRGB> ColorMap) {
  learn();
  unbias(ColorMap);
  buildGreenIndex();
}

// Weights fall off with the square of the distance k: for rad 32, k = 16 gives (1024 - 256) * 256
// / 1024 = 192, three quarters of the weight at k = 0. A rad of 0 skips the loop and so the
// division. The radius never grows, so rad stays within the size of fRadPower.
void TNeuQuantNetwork::computeRadiusPowers(int32_t rad, int32_t alpha) {
  for (int32_t k = 0; k < rad; ++k)
    fRadPower[k] = alpha * (((rad * rad - k * k) * kRadBias) / (rad * rad));
}

void TNeuQuantNetwork::learn() {
  const int64_t pixelCount = static_cast<int64_t>(fWidth) * fHeight;
  // Without pixels the network keeps its grey start; the return also guards the divisions by
  // fWidth and pixelCount below.
  if (pixelCount == 0) return;
  fAlphaDec = 30 + (fSamplingFactor - 1) / 3;
  const int64_t samples = fLengthCount / (3 * static_cast<int64_t>(fSamplingFactor));
  // Alpha and radius shrink about a hundred times over the run: 10000 samples give a step down
  // after each 100. The minimum of 1 keeps the remainder test below from dividing by zero.
  const int64_t delta = std::max<int64_t>(samples / kCycles, 1);
  int32_t alpha = kInitAlpha;
  int32_t radius = fInitRadius;
  int32_t rad = radius >> kRadiusBiasShift;
  // A radius of 1 reaches no neighbour, because alterNeighbours treats its bounds as exclusive, so
  // it is handled as 0.
  if (rad <= 1) rad = 0;
  computeRadiusPowers(rad, alpha);

  const int64_t step = chooseStep(fLengthCount);
  int64_t pixel = 0;
  for (int64_t i = 0; i < samples;) {
    const auto* row = static_cast<const TRGB*>(fSource->ScanLine(static_cast<int32_t>(pixel / fWidth)));
    const TRGB c = row != nullptr ? row[pixel % fWidth] : TRGB{};
    const int32_t b = c.b << kNetBiasShift;
    const int32_t g = c.g << kNetBiasShift;
    const int32_t r = c.r << kNetBiasShift;
    const int32_t j = contest(b, g, r);
    alterSingle(alpha, j, b, g, r);
    if (rad != 0) alterNeighbours(rad, j, b, g, r);
    // The step exceeds the pixel count of a small image: wrap by the
    // remainder, not by one subtraction, so the pixel stays inside.
    pixel = (pixel + step) % pixelCount;
    ++i;
    if (i % delta == 0) {
      alpha -= alpha / fAlphaDec;
      radius -= radius / kRadiusDec;
      rad = radius >> kRadiusBiasShift;
      if (rad <= 1) rad = 0;
      computeRadiusPowers(rad, alpha);
    }
  }
}

// Finds two winners in one pass. The nearest neuron has its frequency raised and its bias lowered;
// the one returned, and then moved, is nearest after the bias is subtracted. Neurons that seldom
// win build up bias and so get their turn, which keeps them from lying idle.
int32_t TNeuQuantNetwork::contest(int32_t b, int32_t g, int32_t r) {
  int32_t bestd = INT_MAX;
  int32_t bestbiasd = INT_MAX;
  int32_t bestpos = -1;
  int32_t bestbiaspos = -1;
  for (int32_t i = 0; i < fNetSize; ++i) {
    const Neuron& n = fNetwork[i];
    const int32_t dist = std::abs(n.b - b) + std::abs(n.g - g) + std::abs(n.r - r);
    if (dist < bestd) {
      bestd = dist;
      bestpos = i;
    }
    // The shift by 12 brings the bias to colour units: the 65536 taken from a winner makes it 16
    // units, or one colour level, farther away next time.
    const int32_t biasdist = dist - (fBias[i] >> (kIntBiasShift - kNetBiasShift));
    if (biasdist < bestbiasd) {
      bestbiasd = biasdist;
      bestbiaspos = i;
    }
    // The frequency decays by 1/1024 and the bias gains 1024 times that loss: 2048 loses 2 and
    // adds 2048 to the bias.
    const int32_t betafreq = fFreq[i] >> kBetaShift;
    fFreq[i] -= betafreq;
    fBias[i] += betafreq << kGammaShift;
  }
  fFreq[bestpos] += kBeta;
  fBias[bestpos] -= kBetaGamma;
  return bestbiaspos;
}

// Moves the neuron alpha/1024 of the way to the sample: at alpha 512 a value of 800 goes to 600
// for a sample of 400, and at 1024 it lands on the sample.
void TNeuQuantNetwork::alterSingle(int32_t alpha, int32_t i, int32_t b, int32_t g, int32_t r) {
  Neuron& n = fNetwork[i];
  n.b -= (alpha * (n.b - b)) / kInitAlpha;
  n.g -= (alpha * (n.g - g)) / kInitAlpha;
  n.r -= (alpha * (n.r - r)) / kInitAlpha;
}

void TNeuQuantNetwork::alterNeighbours(int32_t rad, int32_t i, int32_t b, int32_t g, int32_t r) {
  // Both bounds are exclusive. For i = 1 and rad 4 in a large network they are -1 and 5: neurons 2
  // and 0 move with weight 1, then 3 and 4 alone with weights 2 and 3.
  const int32_t lo = std::max(i - rad, -1);
  const int32_t hi = std::min(i + rad, fNetSize);
  int32_t up = i + 1;
  int32_t down = i - 1;
  int32_t m = 1;
  auto move = [&](Neuron& n, int64_t a) {
    n.b -= static_cast<int32_t>((a * (n.b - b)) / kAlphaRadBias);
    n.g -= static_cast<int32_t>((a * (n.g - g)) / kAlphaRadBias);
    n.r -= static_cast<int32_t>((a * (n.r - r)) / kAlphaRadBias);
  };
  while (up < hi || down > lo) {
    // One counter serves both sides, since up and down are at the same distance from i; it goes on
    // counting when one side has ended.
    const int64_t a = fRadPower[m++];
    if (up < hi) move(fNetwork[up++], a);
    if (down > lo) move(fNetwork[down--], a);
  }
}

void TNeuQuantNetwork::unbias(std::span<TRGB> ColorMap) {
  // Adding 8 before the shift rounds to the nearest level: 807 gives 50 and 808 gives 51.
  auto finish = [](int32_t v) { return static_cast<int32_t>(std::clamp((v + 8) >> kNetBiasShift, 0, 255)); };
  for (int32_t i = 0; i < fNetSize; ++i) {
    Neuron& n = fNetwork[i];
    n.b = finish(n.b);
    n.g = finish(n.g);
    n.r = finish(n.r);
    // The sort in buildGreenIndex reorders the neurons, so each carries its palette position with
    // it for Search to return.
    n.index = i;
    ColorMap[i] = TRGB{static_cast<uint8_t>(n.b), static_cast<uint8_t>(n.g), static_cast<uint8_t>(n.r)};
  }
}

// Sorts the neurons by green and notes where Search should start for each green value. A green
// that occurs gets the middle of its run, one in a gap the start of the next run. Greens 10, 10,
// 10, 20 give entry 10 the position 1, entries 11..19 the position 3 and those above 20 the last
// position.
void TNeuQuantNetwork::buildGreenIndex() {
  int32_t previous = 0;
  int32_t start = 0;
  for (int32_t i = 0; i < fNetSize; ++i) {
    int32_t smallest = i;
    for (int32_t j = i + 1; j < fNetSize; ++j)
      if (fNetwork[j].g < fNetwork[smallest].g) smallest = j;
    if (smallest != i) std::swap(fNetwork[i], fNetwork[smallest]);
    const int32_t v = fNetwork[i].g;
    if (v != previous) {
      fGreenIndex[previous] = (start + i) >> 1;
      for (int32_t j = previous + 1; j < v; ++j) fGreenIndex[j] = i;
      previous = v;
      start = i;
    }
  }
  fGreenIndex[previous] = (start + fMaxNetPos) >> 1;
  for (int32_t j = previous + 1; j < 256; ++j) fGreenIndex[j] = fMaxNetPos;
}

// Needs Run first, for the sorted order and the 0..255 scale. The limit of 1000 lies above 765,
// the largest distance between two byte colours, so for such input the first neuron looked at is
// accepted.
int32_t TNeuQuantNetwork::Search(int32_t b, int32_t g, int32_t r) const {
  int32_t bestd = 1000;
  int32_t best = -1;
  int32_t i = fGreenIndex[std::clamp(g, 0, 255)];
  int32_t j = i - 1;
  auto consider = [&](const Neuron& n, int32_t dist) {
    dist += std::abs(n.b - b);
    if (dist < bestd) {
      // Red is added only while green and blue alone still beat the best; equal distances keep the
      // neuron found first.
      dist += std::abs(n.r - r);
      if (dist < bestd) {
        bestd = dist;
        best = n.index;
      }
    }
  };
  while (i < fNetSize || j >= 0) {
    if (i < fNetSize) {
      const Neuron& n = fNetwork[i];
      const int32_t dist = n.g - g;
      // Green rises from here on, so once its difference alone reaches the best distance nothing
      // further up can win; the downward side stops by the same rule.
      if (dist >= bestd) {
        i = fNetSize;
      } else {
        ++i;
        consider(n, std::abs(dist));
      }
    }
    if (j >= 0) {
      const Neuron& n = fNetwork[j];
      const int32_t dist = g - n.g;
      if (dist >= bestd) {
        j = -1;
      } else {
        --j;
        consider(n, std::abs(dist));
      }
    }
  }
  return best;
}

}  // namespace varnexa
