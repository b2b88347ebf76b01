/*
 * Takes the orientation and the presence of a camera name out of an Exif block with libexif, and
 * rearranges a gray picture's pixels to match an orientation. The two halves share no state; the
 * orientation number is what links them. A block that cannot be used leaves the default
 * orientation 1, for which the picture comes back as stored.
 */
#include "decoding/orientation.h"

#include <libexif/exif-data.h>

#include <memory>

namespace pairwick {

namespace {

struct ExifDataUnref {
    void operator()(ExifData* data) const { exif_data_unref(data); }
};

// An Exif string counts its closing NUL in its size, so a size of 1 is an empty string.
bool has_text(ExifData* data, ExifTag tag) {
    ExifEntry* entry = exif_content_get_entry(data->ifd[EXIF_IFD_0], tag);
    return entry != nullptr && entry->size > 1 && entry->data != nullptr && entry->data[0] != '\0';
}

}  // namespace

ExifFacts read_exif(const unsigned char* data, std::size_t size) {
    ExifFacts facts;
    // The upper bound also keeps the narrowing of the size to unsigned int below lossless.
    if (data == nullptr || size == 0 || size > 0xFFFF) {
        return facts;
    }
    const std::unique_ptr<ExifData, ExifDataUnref> exif(exif_data_new());
    if (!exif) {
        return facts;
    }
    // Maker notes are vendors' own formats: nothing here needs them, and their parsers are the
    // least-tried part of the library.
    exif_data_unset_option(exif.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_set_option(exif.get(), EXIF_DATA_OPTION_DONT_CHANGE_MAKER_NOTE);
    exif_data_load_data(exif.get(), data, static_cast<unsigned int>(size));
    // The format and size checks come first because exif_get_short reads two bytes without knowing
    // the entry's length.
    if (ExifEntry* entry = exif_content_get_entry(exif->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
        entry != nullptr && entry->format == EXIF_FORMAT_SHORT && entry->components >= 1 && entry->size >= 2) {
        const int value = exif_get_short(entry->data, exif_data_get_byte_order(exif.get()));
        facts.orientation = value >= 1 && value <= 8 ? value : 1;
    }
    facts.camera = has_text(exif.get(), EXIF_TAG_MAKE) || has_text(exif.get(), EXIF_TAG_MODEL);
    return facts;
}

// Walks the output and looks up the source pixel for each place, so every output pixel is written
// once. The pixels must hold width times height values.
GrayImage oriented(const GrayImage& image, int orientation) {
    if (orientation <= 1 || orientation > 8) {
        return image;
    }
    const int w = image.width;
    const int h = image.height;
    // Orientations 5 to 8 swap the axes, so width and height change places.
    const bool quarter = orientation >= 5;
    GrayImage turned{quarter ? h : w, quarter ? w : h, std::vector<float>(image.pixels.size())};
    for (int oy = 0; oy < turned.height; ++oy) {
        for (int ox = 0; ox < turned.width; ++ox) {
            int sx = ox;
            int sy = oy;
            switch (orientation) {
                case 2:
                    sx = w - 1 - ox;
                    break;
                case 3:
                    sx = w - 1 - ox;
                    sy = h - 1 - oy;
                    break;
                case 4:
                    sy = h - 1 - oy;
                    break;
                case 5:
                    sx = oy;
                    sy = ox;
                    break;
                // For a 4x3 picture the output is 3x4: its (0, 0) comes from source (0, 2), index
                // 8, and its (2, 0) from source (0, 0), so the left column, read upwards, becomes
                // the top row.
                case 6:
                    sx = oy;
                    sy = h - 1 - ox;
                    break;
                case 7:
                    sx = w - 1 - oy;
                    sy = h - 1 - ox;
                    break;
                case 8:
                    sx = w - 1 - oy;
                    sy = ox;
                    break;
                default:
                    break;
            }
            turned.pixels[static_cast<std::size_t>(oy) * turned.width + ox] =
                image.pixels[static_cast<std::size_t>(sy) * w + sx];
        }
    }
    return turned;
}

}  // namespace pairwick
