#include "decoding/jpeg_decode.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>

#include "decoding/decode_support.h"
#include "decoding/gray_image.h"
#include "decoding/jpeg_file_source.h"
#include "decoding/memory_budget.h"
#include "decoding/orientation.h"

namespace pairwick {

namespace {

constexpr std::uint64_t MIB = std::uint64_t{1} << 20;

// How many times the hash box the decoded picture must cover before the area shrink; see choose_eighths.
constexpr int REDUCING_GAP = 2;

// What libjpeg's callbacks share with the decode that runs them, through the decompressor's
// client_data. Plain data only: the callbacks leave by longjmp.
struct DecodeState {
    jpeg_error_mgr errors{};
    jpeg_progress_mgr progress{};
    std::jmp_buf jump{};
    std::array<char, JMSG_LENGTH_MAX> message{};
    int last_scan = 0;
    std::uint64_t blocks_decoded = 0;
    std::uint64_t block_allowance = 0;
};

DecodeState& state_of(j_common_ptr info) {
    return *static_cast<DecodeState*>(info->client_data);
}

[[noreturn]] void leave(j_common_ptr info) {
    std::longjmp(state_of(info).jump, 1);
}

// Keeps a failure's message for after the jump. Called as a statement of its own before `leave`, so that
// the text's temporaries are destroyed before the longjmp, which would skip their destructors.
void set_message(j_common_ptr info, const std::string& message) {
    std::array<char, JMSG_LENGTH_MAX>& text = state_of(info).message;
    std::snprintf(text.data(), text.size(), "%s", message.c_str());
}

// libjpeg's error_exit: keep the message and leave the decode.
[[noreturn]] void on_error(j_common_ptr info) {
    if (info->err->msg_code == JERR_NO_BACKING_STORE) {
        // libjpeg found max_memory_to_use too small for its coefficient arrays.
        set_message(
            info, "JPEG needs more than the " + std::to_string(MAX_DECODE_BYTES / MIB) + " MiB allowed to decode");
        leave(info);
    }
    (*info->err->format_message)(info, state_of(info).message.data());
    leave(info);
}

// Warnings that mean the picture came out with grey or garbled blocks: the data ran out (a truncated
// file, or entropy-coded data that stops before its marker) or could not be decoded.
bool is_damage(int code) {
    return code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER || code == JWRN_HUFF_BAD_CODE ||
           code == JWRN_MUST_RESYNC;
}

// libjpeg's emit_message: levels above -1 are traces. A damaging warning ends the decode at once as an
// error; any other warning (extraneous bytes before a marker, an odd progression) is let pass, quietly.
void on_message(j_common_ptr info, int level) {
    if (level >= 0) {
        return;
    }
    if (is_damage(info->err->msg_code)) {
        on_error(info);
    }
    ++info->err->num_warnings;
}

// Blocks that the scan now being read covers.
std::uint64_t blocks_in_scan(const jpeg_decompress_struct& info) {
    if (info.comps_in_scan == 1) {
        const jpeg_component_info& component = *info.cur_comp_info[0];
        return std::uint64_t{component.width_in_blocks} * component.height_in_blocks;
    }
    return std::uint64_t{info.MCUs_per_row} * info.MCU_rows_in_scan *
           static_cast<std::uint64_t>(info.blocks_in_MCU);
}

std::uint64_t blocks_in_picture(const jpeg_decompress_struct& info) {
    std::uint64_t blocks = 0;
    for (int c = 0; c < info.num_components; ++c) {
        blocks += std::uint64_t{info.comp_info[c].width_in_blocks} * info.comp_info[c].height_in_blocks;
    }
    return blocks;
}

// libjpeg's progress monitor, called before each row of input it absorbs: the scan limit and the work
// limit, checked as each new scan begins, before its work is done.
void on_progress(j_common_ptr common) {
    auto& info = *reinterpret_cast<j_decompress_ptr>(common);
    DecodeState& state = state_of(common);
    if (info.input_scan_number == state.last_scan || info.input_scan_number == 0) {
        return;
    }
    state.last_scan = info.input_scan_number;
    if (state.last_scan > MAX_JPEG_SCANS) {
        set_message(common, "JPEG has more than " + std::to_string(MAX_JPEG_SCANS) + " scans");
        leave(common);
    }
    state.blocks_decoded += blocks_in_scan(info);
    if (state.blocks_decoded > state.block_allowance) {
        set_message(common, "JPEG scans cover the picture more than " + std::to_string(MAX_JPEG_SCAN_PASSES) +
                                " times over");
        leave(common);
    }
}

// Runs libjpeg calls with its errors caught: false when one failed, with the message in `state`.
// `step` must create nothing that needs destroying: a failure leaves it by longjmp.
template <class Step>
bool guarded(DecodeState& state, const Step& step) {
    if (setjmp(state.jump) != 0) {
        return false;
    }
    step();
    return true;
}

// One decompressor per pool thread, reused from file to file. After every file, whether it decoded or
// failed part-way, it is reset to its starting state, so that no file inherits another's trouble.
class Decompressor {
public:
    Decompressor() {
        info_.err = jpeg_std_error(&state_.errors);
        state_.errors.error_exit = on_error;
        state_.errors.emit_message = on_message;
        state_.progress.progress_monitor = on_progress;
        info_.client_data = &state_;
        created_ = guarded(state_, [this] { jpeg_create_decompress(&info_); });
    }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;
    ~Decompressor() {
        if (created_) {
            jpeg_destroy_decompress(&info_);
        }
    }

    bool created() const { return created_; }
    jpeg_decompress_struct& info() { return info_; }
    DecodeState& state() { return state_; }

    // Back to the state before any file: frees what the last file allocated, forgets its progress.
    void reset() {
        jpeg_abort_decompress(&info_);
        info_.progress = nullptr;
        state_.last_scan = 0;
        state_.blocks_decoded = 0;
        state_.block_allowance = 0;
        state_.message[0] = '\0';
    }

private:
    jpeg_decompress_struct info_{};
    DecodeState state_;
    bool created_ = false;
};

Decompressor& thread_decompressor() {
    thread_local Decompressor decompressor;
    if (!decompressor.created()) {
        throw DecodeError("cannot start the JPEG decoder");
    }
    return decompressor;
}

struct ResetAfter {
    Decompressor& decompressor;
    ~ResetAfter() { decompressor.reset(); }
};

// Memory for the whole-picture coefficient arrays that a multi-scan file needs; nothing for a
// single-scan file, which is decoded a row of blocks at a time.
std::uint64_t coefficient_bytes(const jpeg_decompress_struct& info) {
    if (!info.progressive_mode && info.comps_in_scan >= info.num_components) {
        return 0;
    }
    std::uint64_t bytes = 0;
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info& component = info.comp_info[c];
        const auto round_up = [](std::uint64_t value, int step) {
            const auto unit = static_cast<std::uint64_t>(step);
            return (value + unit - 1) / unit * unit;
        };
        bytes += round_up(component.width_in_blocks, component.h_samp_factor) *
                 round_up(component.height_in_blocks, component.v_samp_factor) * sizeof(JBLOCK);
    }
    return bytes;
}

// Rounded up, as libjpeg sizes its scaled output.
int scaled(int size, int eighths) {
    return static_cast<int>((static_cast<long long>(size) * eighths + 7) / 8);
}

// The smallest DCT scale, in eighths, whose output still holds at least twice the target in each
// direction (the "reducing gap" of well-known imaging libraries). The area shrink then averages at least
// 2 x 2 decoded pixels into each hashed one, so a JPEG and its resized or converted copies, which reach
// the hash box by different paths, alias alike and land fewer bits apart. Decoding right down to the
// box is a little cheaper, but on real photographs it split more such copies at the Balanced level.
int choose_eighths(int width, int height, int target_width, int target_height) {
    for (int eighths = 1; eighths < 8; ++eighths) {
        if (scaled(width, eighths) >= REDUCING_GAP * target_width &&
            scaled(height, eighths) >= REDUCING_GAP * target_height) {
            return eighths;
        }
    }
    return 8;
}

// True when the file carries an ICC profile (an APP2 marker starting "ICC_PROFILE").
bool has_icc_profile(const jpeg_decompress_struct& info) {
    static constexpr char TAG[] = "ICC_PROFILE";
    for (jpeg_saved_marker_ptr marker = info.marker_list; marker != nullptr; marker = marker->next) {
        if (marker->marker == JPEG_APP0 + 2 && marker->data_length >= sizeof TAG &&
            std::memcmp(marker->data, TAG, sizeof TAG) == 0) {
            return true;
        }
    }
    return false;
}

// Gray values of CMYK pixels taken the plain way, as browsers show an untagged CMYK JPEG: ink removes
// light, K from all three. Adobe's writers (and most tools after them) store every value inverted.
void cmyk_to_gray(const unsigned char* cmyk, std::size_t count, bool inverted, unsigned char* gray) {
    for (std::size_t i = 0; i < count; ++i, cmyk += 4) {
        const auto light = [&](int ink) {
            const int value = inverted ? ink : 255 - ink;
            const int black = inverted ? cmyk[3] : 255 - cmyk[3];
            return value * black;  // 0 .. 255 * 255
        };
        const int luma = 299 * light(cmyk[0]) + 587 * light(cmyk[1]) + 114 * light(cmyk[2]);
        gray[i] = static_cast<unsigned char>((luma + 255 * 500) / (255 * 1000));
    }
}

// The Exif block of the first APP1 marker that holds one.
ExifFacts exif_of(const jpeg_decompress_struct& info) {
    static constexpr unsigned char TAG[] = {'E', 'x', 'i', 'f', 0, 0};
    for (jpeg_saved_marker_ptr marker = info.marker_list; marker != nullptr; marker = marker->next) {
        if (marker->marker == JPEG_APP0 + 1 && marker->data_length >= sizeof TAG &&
            std::memcmp(marker->data, TAG, sizeof TAG) == 0) {
            return read_exif(marker->data, marker->data_length);
        }
    }
    return {};
}

// Reads every output row into `pixels`, a few at a time as libjpeg prefers.
void read_rows(jpeg_decompress_struct& info, unsigned char* pixels) {
    constexpr int MAX_ROWS = 16;
    std::array<JSAMPROW, MAX_ROWS> rows{};
    while (info.output_scanline < info.output_height) {
        const int count = std::min<int>(MAX_ROWS, static_cast<int>(info.output_height - info.output_scanline));
        for (int r = 0; r < count; ++r) {
            rows[static_cast<std::size_t>(r)] =
                pixels + static_cast<std::size_t>(info.output_scanline + static_cast<unsigned>(r)) *
                             info.output_width * static_cast<unsigned>(info.output_components);
        }
        jpeg_read_scanlines(&info, rows.data(), static_cast<JDIMENSION>(count));
    }
}

}  // namespace

namespace {

// Reads the header, with the markers both decodes need, and refuses a picture past the memory bound.
// The coefficients' bytes, which the decode must reserve. Throws DecodeError.
std::uint64_t read_jpeg_header(jpeg_decompress_struct& info, DecodeState& state, std::FILE* file) {
    if (!guarded(state, [&] {
            use_file_source(info, file);
            // Enough of each APP2 marker to tell an ICC profile, which decides how CMYK is read.
            jpeg_save_markers(&info, JPEG_APP0 + 2, 16);
            // The Exif block, for the orientation and the camera.
            jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
            jpeg_read_header(&info, TRUE);
        })) {
        throw DecodeError(state.message.data());
    }
    const std::uint64_t coefficients = coefficient_bytes(info);
    if (coefficients > MAX_DECODE_BYTES) {
        throw DecodeError(too_much_memory("JPEG", coefficients));
    }
    return coefficients;
}

void set_bounds(jpeg_decompress_struct& info, DecodeState& state) {
    info.dct_method = JDCT_ISLOW;
    info.mem->max_memory_to_use = static_cast<long>(MAX_DECODE_BYTES);
    info.progress = &state.progress;
    state.block_allowance = blocks_in_picture(info) * MAX_JPEG_SCAN_PASSES;
}

}  // namespace

std::optional<DecodedImage> decode_jpeg(std::FILE* file) {
    Decompressor& decompressor = thread_decompressor();
    ResetAfter reset{decompressor};
    jpeg_decompress_struct& info = decompressor.info();
    DecodeState& state = decompressor.state();
    const auto fail = [&] { throw DecodeError(state.message.data()); };
    const std::uint64_t coefficients = read_jpeg_header(info, state, file);
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    if (cmyk && has_icc_profile(info)) {
        return std::nullopt;  // libvips converts it through its own profile
    }
    DecodedImage decoded;
    decoded.pixels = std::int64_t{info.image_width} * info.image_height;
    check_pixel_limit(decoded.pixels);

    const int width = static_cast<int>(info.image_width);
    const int height = static_cast<int>(info.image_height);
    int target_width = 0;
    int target_height = 0;
    fit_inside(width, height, HASH_BOX, target_width, target_height);
    info.scale_num = static_cast<unsigned>(choose_eighths(width, height, target_width, target_height));
    info.scale_denom = 8;
    // libjpeg turns YCCK into CMYK; CMYK has no grayscale output, so its gray is worked out below. The
    // colour of the others is left undecoded: only pairs whose prints agree are looked at in colour.
    info.out_color_space = cmyk ? JCS_CMYK : JCS_GRAYSCALE;
    set_bounds(info, state);
    const ExifFacts exif = exif_of(info);
    decoded.orientation = exif.orientation;
    decoded.camera = exif.camera;

    // Taken before libjpeg allocates the coefficient arrays, held until the decode is done.
    MemoryBudget::Reservation reservation(decode_memory_budget(), coefficients);
    if (!guarded(state, [&] { jpeg_start_decompress(&info); })) {
        fail();
    }
    thread_local ScratchBuffer gray_buffer;
    const int scaled_width = static_cast<int>(info.output_width);
    const int scaled_height = static_cast<int>(info.output_height);
    const std::size_t scaled_pixels = static_cast<std::size_t>(scaled_width) * scaled_height;
    unsigned char* gray = gray_buffer.get(scaled_pixels);
    if (cmyk) {
        thread_local ScratchBuffer cmyk_buffer;
        unsigned char* inks = cmyk_buffer.get(scaled_pixels * 4);
        if (!guarded(state, [&] { read_rows(info, inks); })) {
            fail();
        }
        cmyk_to_gray(inks, scaled_pixels, info.saw_Adobe_marker != 0, gray);
        cmyk_buffer.trim();
    } else if (!guarded(state, [&] { read_rows(info, gray); })) {
        fail();
    }
    decoded.gray = area_resize(gray, scaled_width, scaled_height, target_width, target_height);
    gray_buffer.trim();
    return decoded;
}

std::optional<ColourPlanes> decode_jpeg_in_colour(std::FILE* file, int box) {
    Decompressor& decompressor = thread_decompressor();
    ResetAfter reset{decompressor};
    jpeg_decompress_struct& info = decompressor.info();
    DecodeState& state = decompressor.state();
    const std::uint64_t coefficients = read_jpeg_header(info, state, file);
    if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) {
        return std::nullopt;
    }
    check_pixel_limit(std::int64_t{info.image_width} * info.image_height);
    const int width = static_cast<int>(info.image_width);
    const int height = static_cast<int>(info.image_height);
    int fit_width = 0;
    int fit_height = 0;
    fit_inside(width, height, box, fit_width, fit_height);
    int eighths = 1;
    while (eighths < 8 && (scaled(width, eighths) < fit_width || scaled(height, eighths) < fit_height)) {
        ++eighths;
    }
    info.scale_num = static_cast<unsigned>(eighths);
    info.scale_denom = 8;
    const bool colour = info.num_components == 3;
    info.out_color_space = colour ? JCS_YCbCr : JCS_GRAYSCALE;
    // The planes are averaged into cells of several pixels: the plain upsampling does.
    info.do_fancy_upsampling = FALSE;
    set_bounds(info, state);
    const int orientation = exif_of(info).orientation;

    MemoryBudget::Reservation reservation(decode_memory_budget(), coefficients);
    if (!guarded(state, [&] { jpeg_start_decompress(&info); })) {
        throw DecodeError(state.message.data());
    }
    const int out_width = static_cast<int>(info.output_width);
    const int out_height = static_cast<int>(info.output_height);
    const std::size_t pixels = static_cast<std::size_t>(out_width) * static_cast<std::size_t>(out_height);
    thread_local ScratchBuffer sample_buffer;
    unsigned char* samples = sample_buffer.get(pixels * static_cast<std::size_t>(info.output_components));
    if (!guarded(state, [&] { read_rows(info, samples); })) {
        throw DecodeError(state.message.data());
    }
    ColourPlanes planes;
    for (GrayImage* plane : {&planes.luma, &planes.blue, &planes.red}) {
        *plane = GrayImage{out_width, out_height, std::vector<float>(pixels, 128.0F)};
    }
    const std::size_t step = colour ? 3 : 1;
    for (std::size_t i = 0; i < pixels; ++i) {
        planes.luma.pixels[i] = samples[i * step];
        if (colour) {
            planes.blue.pixels[i] = samples[i * step + 1];
            planes.red.pixels[i] = samples[i * step + 2];
        }
    }
    sample_buffer.trim();
    for (GrayImage* plane : {&planes.luma, &planes.blue, &planes.red}) {
        *plane = oriented(*plane, orientation);
    }
    return planes;
}

}  // namespace pairwick
