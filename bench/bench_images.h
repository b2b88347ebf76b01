// Inputs the benchmarks share: a photo-like JPEG made with libvips and a private scratch folder.
#pragma once

#include <filesystem>
#include <string>

namespace pairwick::bench {

// Writes a width x height colour JPEG at `quality` whose content is built like a photograph's: broad
// soft shapes, mid-sized texture and fine grain, so that its entropy-coded size (and so its decoding
// cost) is close to a camera's rather than to a flat test card's. Chroma is stored at half resolution
// both ways (4:2:0), as cameras do. The same arguments give the same file.
void write_photo_like_jpeg(const std::string& path, int width, int height, int quality, int seed = 1);

// A folder of its own under the system temp folder, removed with everything in it when destroyed.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string file(const std::string& name) const { return (root_ / name).string(); }

private:
    std::filesystem::path root_;
};

}  // namespace pairwick::bench
