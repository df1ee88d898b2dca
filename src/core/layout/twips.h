#pragma once

namespace zelvarin {

// Window positions are planned in twips: 1/1440 inch, 15 to the pixel at 96 dots per inch.
constexpr int kTwipsPerPixel = 15;

// Nearest pixel, halves away from zero.
constexpr int TwipsToPixels(int twips) {
    return twips >= 0 ? (twips + kTwipsPerPixel / 2) / kTwipsPerPixel
                      : -((-twips + kTwipsPerPixel / 2) / kTwipsPerPixel);
}

constexpr int PixelsToTwips(int pixels) {
    return pixels * kTwipsPerPixel;
}

}  // namespace zelvarin
