// The picture inside a video frame's bars, and whether a frame has detail enough to compare: what the
// re-encoded-video search cuts each gray frame to before it is hashed.
#pragma once

#include <vector>

#include "decoding/gray_image.h"

namespace pairwick {

// Lines of uniform, near-black border on each side of a picture (letterbox or pillarbox bars); an even
// edge of a lighter shade (a foggy sky, a white wall) is picture and stays.
// Each side loses at most 45 %, so a vertical clip in a 16:9 frame keeps its picture and a flat frame
// stays whole.
struct Borders {
    int top = 0;
    int bottom = 0;
    int left = 0;
    int right = 0;
};
Borders uniform_borders(const GrayImage& image);
// The picture inside `borders`; the picture whole when they leave too little of it.
GrayImage crop_borders(const GrayImage& image, Borders borders);
// Both at once, for one frame.
GrayImage crop_uniform_borders(const GrayImage& image);
// The borders every one of `frames` has: a bar is in every frame of a clip, while a dark or even edge of
// one scene is not, so the clip's picture keeps one shape from frame to frame and encode to encode.
Borders shared_borders(const std::vector<GrayImage>& frames);

// True when the picture has too little detail to tell one clip from another: near-black, or flat.
bool too_little_detail(const GrayImage& image);

}  // namespace pairwick
