// libjpeg's input from a stdio stream through a large buffer of its own.
#pragma once

// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

namespace pairwick {

// How much of the file libjpeg sees at once. libjpeg-turbo's fast Huffman decoder runs only while a
// few kilobytes of input are in hand (512 bytes per block of the unit it decodes); the 4 KiB that
// jpeg_stdio_src reads at a time leave it on the slow path for most of a colour picture.
inline constexpr std::size_t JPEG_INPUT_BYTES = std::size_t{256} << 10;

// Makes `file` the input of `info`, read from its current position. The buffer comes from the
// decompressor's permanent pool, made once and reused for every later file, as jpeg_stdio_src does.
// A file that ends early gets libjpeg's own end-of-file warning and a made-up end marker.
void use_file_source(jpeg_decompress_struct& info, std::FILE* file);

}  // namespace pairwick
