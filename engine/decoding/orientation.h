// How a picture is meant to be shown: the turn its orientation tag asks for, and whether a camera made it.
#pragma once

#include <cstddef>

#include "decoding/gray_image.h"

namespace pairwick {

// What a picture's Exif block says that matters for comparing it.
struct ExifFacts {
    int orientation = 1;  // the Exif orientation, 1 (as stored) to 8; 1 when missing or out of range
    bool camera = false;  // it names the camera that took it (Make or Model)
};

// Reads an Exif block as a JPEG's APP1 marker or a TIFF's tag holds it ("Exif\0\0" and a TIFF header).
// Damaged or hostile data gives the defaults.
ExifFacts read_exif(const unsigned char* data, std::size_t size);

// The picture turned as orientation `orientation` asks (2: mirrored, 3: upside down, 6: turned a quarter
// clockwise, 8: a quarter counter-clockwise, 5 and 7 the mirrored quarter turns).
GrayImage oriented(const GrayImage& image, int orientation);

}  // namespace pairwick
