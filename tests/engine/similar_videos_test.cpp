// The re-encoded-video search: frames sampled through FFmpeg, bars cropped, flat frames skipped, and
// clips matched by duration, shape and frames. Clips are made with the ffmpeg program in a temp folder.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <random>
#include <set>

#include "decoding/video_borders.h"
#include "decoding/video_sample.h"
#include "fingerprints/video_print.h"
#include "matching/similar_videos.h"
#include "test_support.h"

namespace pairwick::test {
namespace {

// Noise the bars must not swallow, inside a frame of `width` x `height` with bars of one shade.
GrayImage barred(int width, int height, int top, int left, float bar_shade) {
    // Every pixel starts in the bar shade and the loop paints noise over the inside only, so a
    // zero `top` or `left` leaves no bar on that pair of sides.
    GrayImage image{width, height, std::vector<float>(static_cast<std::size_t>(width) * height, bar_shade)};
    // A fixed seed gives the same noise on each call, so the expected crops below do not vary from
    // run to run.
    std::mt19937 random(7);
    // Shades of 40 to 220 leave out the 16 of the dark bars but include the 128 of the grey ones,
    // so grey bars differ from the picture by being even, not by their shade.
    std::uniform_real_distribution<float> shade(40.0F, 220.0F);
    for (int y = top; y < height - top; ++y) {
        for (int x = left; x < width - left; ++x) {
            image.pixels[static_cast<std::size_t>(y) * width + x] = shade(random);
        }
    }
    return image;
}

TEST(VideoFrames, NearBlackBarsAreCroppedLighterEdgesStayAndFlatFramesHaveNoDetail) {
    struct Case {
        const char* what;
        GrayImage image;
        int width;  // after the crop
        int height;
    };
    const Case cases[] = {
        {"letterbox", barred(256, 144, 30, 0, 16.0F), 256, 144 - 2 * 31},
        {"pillarbox, a vertical clip in 16:9", barred(256, 144, 0, 88, 16.0F), 256 - 2 * 89, 144},
        {"bars an encoder lifted from black", barred(256, 144, 20, 20, 30.0F), 256 - 2 * 21, 144 - 2 * 21},
        {"an even grey edge is picture", barred(256, 144, 20, 20, 128.0F), 256, 144},
        {"a foggy sky at the top", barred(256, 144, 30, 0, 235.0F), 256, 144},
        {"no bars", barred(256, 144, 0, 0, 0.0F), 256, 144},
    };
    for (const Case& c : cases) {
        const GrayImage cropped = crop_uniform_borders(c.image);
        EXPECT_EQ(cropped.width, c.width) << c.what;
        EXPECT_EQ(cropped.height, c.height) << c.what;
        EXPECT_FALSE(too_little_detail(cropped)) << c.what;
    }
    const GrayImage black{64, 36, std::vector<float>(64 * 36, 16.0F)};
    EXPECT_EQ(crop_uniform_borders(black).width, 64);  // all border: left whole
    EXPECT_TRUE(too_little_detail(black));

    // A clip's bars are in all its frames; a scene whose top edge is dark in one frame is not a bar, so
    // every frame of the clip keeps the bars' shape.
    GrayImage dark_top = barred(256, 144, 30, 0, 16.0F);
    std::fill_n(dark_top.pixels.begin() + 30 * 256, 20 * 256, 16.0F);
    EXPECT_EQ(uniform_borders(dark_top).top, 51);
    const Borders shared = shared_borders({barred(256, 144, 30, 0, 16.0F), dark_top});
    EXPECT_EQ(shared.top, 31);
    EXPECT_EQ(shared.bottom, 31);
    EXPECT_EQ(crop_borders(dark_top, shared).height, 144 - 2 * 31);
}

TEST(VideoFrames, SampleTimesStayInStepWithACopyCutAtOneEnd) {
    // From the start and back from the end, rising, whatever the length.
    for (const double duration : {0.5, 4.0, 7.4, 7.5, 8.0, 9.0, 10.0, 17.0, 60.0, 3600.0}) {
        double before = -1.0;
        for (std::size_t i = 0; i < VIDEO_SAMPLE_COUNT; ++i) {
            const double at = video_sample_time(duration, i);
            EXPECT_GT(at, before) << duration << " s, sample " << i;
            EXPECT_LT(at, duration);
            before = at;
        }
    }
    // A copy cut by a second shares every moment at the uncut end, the span's included.
    for (const double duration : {10.0, 17.0, 60.0, 3600.0}) {
        const double cut = duration - 1.0;
        EXPECT_DOUBLE_EQ(video_sample_span(duration), video_sample_span(cut)) << duration;
        for (std::size_t i = 0; i < VIDEO_FROM_END; ++i) {
            EXPECT_DOUBLE_EQ(video_sample_time(duration, i), video_sample_time(cut, i));  // its end cut
            EXPECT_DOUBLE_EQ(video_sample_time(duration, VIDEO_SAMPLE_COUNT - 1 - i) - 1.0,
                             video_sample_time(cut, VIDEO_SAMPLE_COUNT - 1 - i));  // its start cut
        }
    }
    // Cut by several seconds, it keeps the moments nearest the uncut end.
    for (const double duration : {15.0, 30.0, 67.0}) {
        for (const double seconds : {2.0, 3.0, 5.0}) {
            const double cut = duration - seconds;
            for (std::size_t i = 0; i < VIDEO_EDGE_SECONDS.size(); ++i) {
                ASSERT_TRUE(is_edge_sample(cut, i));
                EXPECT_DOUBLE_EQ(video_sample_time(duration, i), video_sample_time(cut, i));
                const std::size_t back = VIDEO_SAMPLE_COUNT - 1 - i;
                EXPECT_DOUBLE_EQ(video_sample_time(duration, back) - seconds, video_sample_time(cut, back));
            }
        }
    }
}

VideoPrint print_of(double duration, double aspect, std::array<std::uint64_t, VIDEO_SAMPLE_COUNT> frames,
                    std::uint8_t valid = 0x3F) {
    VideoPrint print;
    print.duration = duration;
    print.aspect = aspect;
    print.frames = frames;
    print.valid = valid;
    return print;
}

// A clip of moving content, its frames 16 bits or more apart, each changed by `changes`: what the
// tests of a group's members start from.
VideoPrint moving_clip(std::array<std::uint64_t, VIDEO_SAMPLE_COUNT> changes) {
    constexpr std::array<std::uint64_t, VIDEO_SAMPLE_COUNT> MOMENTS{
        0x0, 0xFFFF0000, 0xFFFF00000000, 0xFFFF000000000000, 0xF0F0F0F0F0F0F0F0, 0x0F0F0F0F00000000};
    for (std::size_t i = 0; i < changes.size(); ++i) {
        changes[i] ^= MOMENTS[i];
    }
    return print_of(30.0, 1.778, changes);
}

TEST(SimilarVideos, ClipsMatchByDurationShapeAndEveryFrame) {
    const VideoPrint clip = print_of(60.0, 1.778, {0x0, 0xFF, 0xF0F0, 0xAAAA, 0x1234, 0x5555});
    constexpr std::uint64_t far = ~0ULL;
    struct Case {
        const char* what;
        VideoPrint other;
        ClipMatch balanced;
    };
    const Case cases[] = {
        {"the same frames", clip, ClipMatch::same},
        {"every frame within 2 bits", print_of(60.5, 1.75, {0x3, 0xFC, 0xF0F0, 0xAAAB, 0x1234, 0x5557}),
         ClipMatch::same},
        {"four frames of six agree", print_of(60.0, 1.778, {0x0, 0xFF, far, 0xAAAA, 0x1234, far}),
         ClipMatch::review},
        {"its start cut: the frames back from the end agree",
         print_of(59.0, 1.778, {far, far, far, 0xAAAA, 0x1234, 0x5555}), ClipMatch::review},
        {"its end cut: the frames from the start agree", print_of(59.0, 1.778, {0x0, 0xFF, 0xF0F0, far, far, far}),
         ClipMatch::review},
        {"three frames of six, two from the start and one from the end",
         print_of(60.0, 1.778, {0x0, 0xFF, far, far, 0x1234, far}), ClipMatch::none},
        {"trimmed by a second", print_of(59.0, 1.778, clip.frames), ClipMatch::same},
        {"ten seconds longer, the same at both ends: perhaps cut", print_of(70.0, 1.778, clip.frames),
         ClipMatch::review},
        {"its start cut by 3 s: the frames nearest its end agree",
         print_of(57.0, 1.778, {far, far, far, far, 0x1234, 0x5555}), ClipMatch::review},
        {"its end cut by 5 s: the frames nearest its start agree",
         print_of(55.0, 1.778, {0x0, 0xFF, far, far, far, far}), ClipMatch::review},
        {"cut by 5 s, one frame nearest its end agreeing",
         print_of(55.0, 1.778, {far, far, far, far, far, 0x5555}), ClipMatch::none},
        {"a quarter shorter", print_of(45.0, 1.778, clip.frames), ClipMatch::none},
        {"another shape inside the bars", print_of(60.0, 0.5625, clip.frames), ClipMatch::none},
        {"only two frames with detail", print_of(60.0, 1.778, clip.frames, 0x3), ClipMatch::none},
        {"no frame with detail", print_of(60.0, 0.0, {}, 0), ClipMatch::none},
        {"a still scene, frames 3 bits apart, agreeing with the clip's",
         print_of(60.0, 1.778, {0x0, 0x1, 0x3, 0x7, 0x0, 0x1}), ClipMatch::none},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(compare_clips(clip, c.other, 2), c.balanced) << c.what;
        EXPECT_EQ(compare_clips(c.other, clip, 2), c.balanced) << c.what << ", the other way round";
    }
    // A tripod's scene at two times agrees frame for frame, as a copy would: its frames cannot tell
    // its moments apart, so the two are only look-alikes. A clip of moving content stays a copy.
    const VideoPrint tripod = print_of(60.0, 1.778, {0x0, 0x1, 0x3, 0x7, 0x0, 0x1});
    const VideoPrint later = print_of(61.0, 1.778, {0x1, 0x1, 0x2, 0x7, 0x4, 0x1});
    EXPECT_EQ(compare_clips(tripod, later, 2), ClipMatch::review);
    EXPECT_EQ(compare_clips(later, tripod, 0), ClipMatch::none);
    EXPECT_EQ(compare_clips(tripod, tripod, 0), ClipMatch::review);
    // What tells the two takes apart is how each changed from moment to moment: a copy changes as its
    // original did, another take its own way.
    const auto swaying = [](VideoPrint print, std::uint64_t cells, std::uint8_t energy) {
        for (MotionPrint& motion : print.motion) {
            motion.bits = {cells, ~cells, cells, 0};
            motion.energy = energy;
        }
        return print;
    };
    const VideoPrint take = swaying(tripod, 0x00FF00FF00FF00FF, 20);
    EXPECT_EQ(compare_clips(take, swaying(later, 0x00FF00FF00FF00FF, 12), 2), ClipMatch::review);
    EXPECT_EQ(compare_clips(take, swaying(later, 0x00FF00FF00FF00F0, 12), 2), ClipMatch::review);  // 95 %
    EXPECT_EQ(compare_clips(take, swaying(later, 0x0FF00FF00FF00FF0, 12), 2), ClipMatch::none);
    // Changes below a re-encode's in both tell nothing; a clip that changed where the other held
    // still is another recording.
    EXPECT_EQ(compare_clips(swaying(tripod, 0x00FF00FF00FF00FF, 2), swaying(later, 0x0FF00FF00FF00FF0, 2), 2),
              ClipMatch::review);
    EXPECT_EQ(compare_clips(take, swaying(later, 0x00FF00FF00FF00FF, 2), 2), ClipMatch::none);
    EXPECT_EQ(compare_clips(swaying(later, 0x0FF00FF00FF00FF0, 12), take, 0), ClipMatch::none);
    // A take four seconds shorter agrees at both ends, as a cut copy would, and the one change
    // between an end's moments cannot tell them apart: a still clip is never taken for a cut copy.
    const VideoPrint shorter = print_of(56.0, 1.778, tripod.frames);
    EXPECT_EQ(compare_clips(take, swaying(shorter, 0x00FF00FF00FF00FF, 12), 2), ClipMatch::none);
    EXPECT_EQ(compare_clips(shorter, tripod, 2), ClipMatch::none);
    // A clip of moving content is told by its frames, whatever its changes.
    EXPECT_EQ(compare_clips(swaying(clip, 0x1, 20), swaying(clip, 0x2, 20), 2), ClipMatch::same);
    // Frames 8 bits apart are moments apart at Balanced, but not at Broad's 10.
    const VideoPrint slow_pan = print_of(60.0, 1.778, {0x0, 0xFF, 0xF, 0xF0, 0x3C, 0xC3});
    EXPECT_EQ(compare_clips(slow_pan, slow_pan, 2), ClipMatch::same);
    EXPECT_EQ(compare_clips(slow_pan, slow_pan, 10), ClipMatch::review);
    // Strict asks every frame to be equal: of those, only two are.
    EXPECT_EQ(compare_clips(clip, clip, 0), ClipMatch::same);
    EXPECT_EQ(compare_clips(clip, cases[1].other, 0), ClipMatch::none);
}

TEST(SimilarVideos, AFileTheSameClipAsACopyJoinsItsGroup) {
    // The keeper is the copy most changed: the file is 4 bits from it at its start, but 2 from the
    // copy beside it, which is 2 from the keeper.
    const VideoPrint keeper = moving_clip({0x0, 0x0, 0x0, 0x0, 0x0, 0x0});
    const VideoPrint copy = moving_clip({0x3, 0x3, 0x3, 0x3, 0x3, 0x3});
    const VideoPrint file = moving_clip({0xF, 0xF, 0xF, 0x3, 0x3, 0x3});
    const VideoPrint other = print_of(30.0, 1.778, {~0ULL, ~0ULL, ~0ULL, ~0ULL, ~0ULL, ~0ULL});
    ASSERT_EQ(compare_clips(file, keeper, 2), ClipMatch::review);
    const std::vector<std::optional<VideoPrint>> prints{keeper, copy, file, other};
    const IdOutcome outcome = match_similar_videos({0, 1, 2, 3}, prints, {}, 2);
    ASSERT_EQ(outcome.duplicate_groups.size(), 1U);
    EXPECT_EQ(outcome.duplicate_groups[0].keeper, 0U);
    EXPECT_EQ(outcome.duplicate_groups[0].members, (std::vector<FileId>{1, 2}));
    EXPECT_EQ(outcome.strong_moves, (std::vector<FileId>{1, 2}));
    EXPECT_TRUE(outcome.review_moves.empty());
}

TEST(SimilarVideos, AFileCloseToACopyIsForReviewBesideItsGroup) {
    // The keeper is a conversion; the file agrees with the copy beside it at its start and not with the
    // keeper, from which it lies a step further.
    const VideoPrint keeper = moving_clip({0x3, 0x3, 0x3, 0x3, 0x3, 0x3});
    const VideoPrint copy = moving_clip({0x0, 0x0, 0x0, 0x0, 0x0, 0x0});
    const VideoPrint file = moving_clip({0xC, 0xC, 0xC, ~0ULL, ~0ULL, ~0ULL});
    ASSERT_EQ(compare_clips(copy, keeper, 2), ClipMatch::same);
    ASSERT_EQ(compare_clips(file, keeper, 2), ClipMatch::none);
    ASSERT_EQ(compare_clips(file, copy, 2), ClipMatch::review);
    const std::vector<std::optional<VideoPrint>> prints{keeper, copy, file};
    const IdOutcome outcome = match_similar_videos({0, 1, 2}, prints, {}, 2);
    ASSERT_EQ(outcome.duplicate_groups.size(), 1U);
    EXPECT_EQ(outcome.duplicate_groups[0].members, std::vector<FileId>{1});
    EXPECT_EQ(outcome.review_moves, (std::vector<std::pair<FileId, FileId>>{{2, 0}}));
}

class ReencodedVideos : public TempDirTest {
protected:
    // Runs ffmpeg quietly; its arguments are the test's own.
    void ffmpeg(const std::string& arguments) const {
        // The text goes through the shell. With -nostdin ffmpeg does not read the terminal, and
        // with -y it overwrites a file without asking, so it cannot stop to wait for an answer.
        const std::string command = "ffmpeg -nostdin -loglevel error -y " + arguments;
        // ASSERT_EQ needs a function returning void; a failure ends this helper, while the calling
        // test carries on.
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    // Quoted for the shell, so a path with spaces stays one argument. A path holding a single
    // quote would break the command.
    std::string clip(const std::string& name) const { return "'" + path(name) + "'"; }

    // The fingerprint store is off, so nothing is carried over from one scan to the next and both
    // calls in a test work from the files alone.
    ScanResult scan(bool similar_videos, int threshold = 2) const {
        ScanOptions options;
        options.use_fingerprint_store = false;
        options.find_similar_videos = similar_videos;
        return run_cleaner(root.string(), threshold, nullptr, options);
    }
};

// A copy shrunk and padded into a larger frame holds less of the picture than its original, though its
// frame has more pixels: the original is kept.
TEST_F(ReencodedVideos, TheCopyWithMorePictureInsideItsBarsIsKept) {
    ffmpeg("-f lavfi -i testsrc=size=320x180:rate=25:duration=10 -pix_fmt yuv420p -c:v libx264 " +
           clip("original.mp4"));
    ffmpeg("-i " + clip("original.mp4") + " -vf scale=288:162,pad=400:226:56:32 -c:v libx264 -b:v 2M " +
           clip("padded.mp4"));
    const ScanResult result = scan(true);
    ASSERT_EQ(result.dup_groups.size(), 1U);
    EXPECT_EQ(result.dup_groups.begin()->second.master, path("original.mp4"));
    EXPECT_LT(result.scanned.at(path("padded.mp4")).stats.pixels, 320 * 180);
}

// A re-encode at a higher bitrate is a larger file, and no better copy: the original, older, is kept.
TEST_F(ReencodedVideos, TheOriginalIsKeptOverALargerNewerReEncode) {
    ffmpeg("-f lavfi -i testsrc=size=320x180:rate=25:duration=10 -pix_fmt yuv420p -c:v libx264 -crf 23 " +
           clip("original.mp4"));
    ffmpeg("-i " + clip("original.mp4") + " -c:v libx264 -crf 8 " + clip("re-encoded.mp4"));
    const auto now = std::filesystem::last_write_time(path("re-encoded.mp4"));
    std::filesystem::last_write_time(path("original.mp4"), now - std::chrono::hours(24));
    ASSERT_GT(std::filesystem::file_size(path("re-encoded.mp4")),
              std::filesystem::file_size(path("original.mp4")));
    const ScanResult result = scan(true);
    ASSERT_EQ(result.dup_groups.size(), 1U);
    EXPECT_EQ(result.dup_groups.begin()->second.master, path("original.mp4"));
    EXPECT_EQ(why_not_kept(result, path("re-encoded.mp4"), path("original.mp4")), "newer");
}

// The phone's own clip names its make and model; a messenger's copy, made before it was copied off the
// phone, carries no tags and an older date. The clip that names its camera is kept, and the copy says
// why it is not.
TEST_F(ReencodedVideos, TheClipThatNamesItsCameraIsKeptOverAnOlderCopyWithout) {
    ffmpeg(
        "-f lavfi -i testsrc=size=320x180:rate=25:duration=10 -pix_fmt yuv420p -c:v libx264 "
        "-movflags use_metadata_tags "
        "-metadata com.apple.quicktime.make=Apple -metadata com.apple.quicktime.model='iPhone 12' " +
        clip("IMG_0001.mov"));
    ffmpeg("-i " + clip("IMG_0001.mov") + " -map_metadata -1 -c:v libx264 -b:v 300k " + clip("sent.mp4"));
    const auto now = std::filesystem::last_write_time(path("IMG_0001.mov"));
    std::filesystem::last_write_time(path("sent.mp4"), now - std::chrono::hours(24));
    const ScanResult result = scan(true);
    ASSERT_EQ(result.dup_groups.size(), 1U);
    EXPECT_EQ(result.dup_groups.begin()->second.master, path("IMG_0001.mov"));
    EXPECT_TRUE(result.scanned.at(path("IMG_0001.mov")).stats.camera);
    EXPECT_FALSE(result.scanned.at(path("sent.mp4")).stats.camera);
    EXPECT_EQ(why_not_kept(result, path("sent.mp4"), path("IMG_0001.mov")), "no camera data");
}

// A portrait clip as phones store it: landscape frames and a rotation in the display matrix. Its copy
// with the turn applied (what any re-encoding tool writes) is the same clip, shown alike.
TEST_F(ReencodedVideos, APortraitClipStoredSidewaysIsItsTurnedCopy) {
    ffmpeg("-f lavfi -i testsrc=size=320x180:rate=25:duration=10 -pix_fmt yuv420p -c:v libx264 " +
           clip("landscape.mp4"));
    ffmpeg("-i " + clip("landscape.mp4") + " -c copy -metadata:s:v:0 rotate=90 " + clip("phone.mp4"));
    ffmpeg("-i " + clip("phone.mp4") + " -c:v libx264 " + clip("phone turned.mp4"));
    std::filesystem::remove(path("landscape.mp4"));
    const ScanResult result = scan(true);
    EXPECT_TRUE(result.errors.empty()) << result.errors.front();
    ASSERT_EQ(result.dup_groups.size(), 1U) << "the two are not found alike";
    EXPECT_EQ(result.dup_groups.begin()->second.moved.size(), 1U);
    EXPECT_TRUE(result.review.empty());
    // Its pixels are counted as shown; both hold 180 x 320.
    EXPECT_EQ(result.scanned.at(path("phone.mp4")).stats.pixels, 180 * 320);
    // The window shows it upright too: its thumbnail is its turned copy's, pixel for pixel but for
    // the second encoding's losses.
    const Thumbnail stored = make_thumbnail(path("phone.mp4"), 64);
    const Thumbnail shown = make_thumbnail(path("phone turned.mp4"), 64);
    ASSERT_FALSE(stored.image.rgb.empty()) << stored.error;
    ASSERT_EQ(stored.image.width, shown.image.width);
    ASSERT_EQ(stored.image.height, shown.image.height);
    EXPECT_GT(stored.image.height, stored.image.width);
    double difference = 0.0;
    for (std::size_t i = 0; i < stored.image.rgb.size(); ++i) {
        difference += std::abs(int{stored.image.rgb[i]} - int{shown.image.rgb[i]});
    }
    EXPECT_LT(difference / static_cast<double>(stored.image.rgb.size()), 12.0);
}

TEST_F(ReencodedVideos, CopiesAreFoundAndBarsBlackAndOtherClipsMatchNothing) {
    // The classic test pattern: its moving gradient and counter hash alike at every size, where
    // testsrc2's fine text, shrunk to 200 pixels, moves a frame's hash by up to 4 bits.
    const std::string source = "-f lavfi -i testsrc=size=320x180:rate=25:duration=10 -pix_fmt yuv420p ";
    ffmpeg(source + "-c:v libx264 " + clip("original.mp4"));
    ffmpeg("-ss 1 -i " + clip("original.mp4") + " -c:v libx264 " + clip("cut.mp4"));
    ffmpeg("-i " + clip("original.mp4") + " -vf scale=200:112 -c:v mpeg4 -q:v 5 " + clip("small.mkv"));
    ffmpeg("-i " + clip("original.mp4") + " -c copy " + clip("remuxed.mkv"));
    ffmpeg("-i " + clip("original.mp4") + " -vf scale=240:136,pad=320:180:40:22 -c:v libx264 " +
           clip("barred.mp4"));
    // Other clips: two of them pillarboxed alike, and two near-black ones.
    const std::string mandelbrot =
        "-f lavfi -i mandelbrot=size=320x180:rate=25 -t 4 -pix_fmt yuv420p -c:v libx264 ";
    const std::string life =
        "-f lavfi -i life=s=320x180:mold=10:r=25:ratio=0.1:seed=7 -t 4 -pix_fmt yuv420p -c:v libx264 ";
    ffmpeg(mandelbrot + clip("other.mp4"));
    ffmpeg(mandelbrot + "-vf scale=100:180,pad=320:180:110:0 " + clip("other_vertical.mp4"));
    ffmpeg(life + "-vf scale=100:180,pad=320:180:110:0 " + clip("life_vertical.mp4"));
    ffmpeg("-f lavfi -i color=c=black:s=320x180:d=4 -pix_fmt yuv420p -c:v libx264 " + clip("black.mp4"));
    ffmpeg("-f lavfi -i color=c=0x0a0a0a:s=320x180:d=4 -pix_fmt yuv420p -c:v mpeg4 " + clip("dark.mp4"));

    const ScanResult result = scan(true);
    EXPECT_TRUE(result.errors.empty()) << result.errors.front();
    ASSERT_EQ(result.dup_groups.size(), 1U);
    const DuplicateGroup& group = result.dup_groups.begin()->second;
    EXPECT_EQ(group.master, path("original.mp4"));  // more pixels than the small copy, larger than the remux
    // Its bars cropped, the smaller picture inside them is the same clip too.
    EXPECT_EQ(PathList(group.moved), (PathList{path("remuxed.mkv"), path("barred.mp4"), path("small.mkv")}));
    // The copy without its first second has all the frames taken back from the end: for review.
    EXPECT_EQ(result.review, (std::vector<ReviewPair>{{path("cut.mp4"), path("original.mp4")}}));
    EXPECT_EQ(result.scanned.at(path("small.mkv")).stats.pixels, 200 * 112);

    // Off, a video is matched by its digest alone: nothing here is a byte copy.
    const ScanResult without = scan(false);
    EXPECT_TRUE(without.dup_groups.empty());
    EXPECT_TRUE(without.review.empty());
}

// A copy cut by seconds at one end keeps the frames nearest its other end: for review. Two takes of a
// tripod's scene agree frame for frame without being copies: look-alikes, never duplicates.
TEST_F(ReencodedVideos, CutCopiesAreForReviewAndATripodsTakesAreToldApart) {
    ffmpeg("-f lavfi -i testsrc=size=320x180:rate=25:duration=20 -pix_fmt yuv420p -c:v libx264 " +
           clip("holiday.mp4"));
    ffmpeg("-ss 3 -i " + clip("holiday.mp4") + " -c:v libx264 " + clip("holiday start cut.mp4"));
    ffmpeg("-i " + clip("holiday.mp4") + " -t 16 -c:v libx264 " + clip("holiday end cut.mp4"));
    // A still scene, its sensor's noise and a one-pixel sway different in each take.
    for (const int take : {1, 2}) {
        ffmpeg("-f lavfi -i mandelbrot=size=336x196 -frames:v 1 -f image2 " + clip("scene.png"));
        ffmpeg("-loop 1 -framerate 25 -i " + clip("scene.png") + " -vf \"crop=320:180:'8+sin(t+" +
               std::to_string(take) + ")':8,noise=alls=2:allf=t+u:all_seed=" + std::to_string(take) +
               "\" -frames:v 375 -pix_fmt yuv420p -c:v libx264 " + clip("take " + std::to_string(take) + ".mp4"));
    }
    std::filesystem::remove(path("scene.png"));
    ffmpeg("-i " + clip("take 1.mp4") + " -vf scale=240:136 -c:v mpeg4 -q:v 4 " + clip("take 1 small.mkv"));
    const ScanResult result = scan(true);
    EXPECT_TRUE(result.errors.empty()) << result.errors.front();
    EXPECT_TRUE(result.dup_groups.empty()) << result.dup_groups.begin()->second.master;
    // The takes agree frame for frame (0 bits apart), but each sways its own way: two recordings, no
    // pair. A copy of one sways with it, and is for review beside it.
    std::set<std::pair<Path, Path>> review;
    for (const ReviewPair& pair : result.review) {
        review.emplace(std::min(pair.first, pair.second), std::max(pair.first, pair.second));
    }
    EXPECT_EQ(review, (std::set<std::pair<Path, Path>>{{path("holiday end cut.mp4"), path("holiday.mp4")},
                                                       {path("holiday start cut.mp4"), path("holiday.mp4")},
                                                       {path("take 1 small.mkv"), path("take 1.mp4")}}));
}

TEST_F(ReencodedVideos, ARescanTakesThePrintsFromTheStore) {
    ffmpeg("-f lavfi -i testsrc2=size=320x180:rate=25:duration=3 -pix_fmt yuv420p -c:v libx264 " + clip("a.mp4"));
    ffmpeg("-i " + clip("a.mp4") + " -vf scale=160:90 -c:v mpeg4 -q:v 5 " + clip("b.mkv"));
    // Files changed too recently are not stored. Without this step the first scan would leave no
    // prints behind and the count below would not be 2.
    test::let_files_settle();
    ScanOptions options;
    options.find_similar_videos = true;
    options.fingerprint_store_file = path("cache/fingerprints.sqlite");
    // The store has to judge the age of files by the clock that was just moved on, not by the
    // system's.
    options.store_clock = test::store_clock;
    const ScanResult first = run_cleaner(root.string(), 2, nullptr, options);
    ASSERT_EQ(first.duplicates, PathList{path("b.mkv")});
    // The prints are in the store now; a rescan gives the same without them being made again.
    sqlite3* connection = nullptr;
    ASSERT_EQ(sqlite3_open(options.fingerprint_store_file->c_str(), &connection), SQLITE_OK);
    sqlite3_stmt* count = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(connection, "SELECT COUNT(*) FROM video_prints", -1, &count, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
    // One print for each of the two videos.
    EXPECT_EQ(sqlite3_column_int64(count, 0), 2);
    // The statement goes first: sqlite3_close refuses to close a connection that still has an
    // unfinalized statement.
    sqlite3_finalize(count);
    sqlite3_close(connection);
    const ScanResult again = run_cleaner(root.string(), 2, nullptr, options);
    EXPECT_EQ(again.duplicates, first.duplicates);
    // The size has to come back with the stored print, or the rescan would lose the 14400 pixels
    // of the small copy.
    EXPECT_EQ(again.scanned.at(path("b.mkv")).stats.pixels, 160 * 90);
}

TEST_F(ReencodedVideos, ABrokenOrLyingFileIsAnErrorLineAndStopsNothing) {
    ffmpeg("-f lavfi -i testsrc2=size=320x180:rate=25:duration=3 -pix_fmt yuv420p -c:v libx264 " +
           clip("good.mp4"));
    ffmpeg("-i " + clip("good.mp4") + " -c copy " + clip("copy.mkv"));
    write_file("noise.mp4", std::string(100000, '\x5a'));
    write_file("header only.mov", read_file(path("good.mp4")).substr(0, 4000));
    // A Matroska header claiming 10,000 times the clip's length: its Duration, a big-endian double.
    std::string lying = read_file(path("copy.mkv"));
    const std::size_t duration = lying.find("\x44\x89\x88");
    ASSERT_NE(duration, std::string::npos);
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) {
        bits = bits << 8U | static_cast<unsigned char>(lying[duration + 3 + i]);
    }
    bits = std::bit_cast<std::uint64_t>(std::bit_cast<double>(bits) * 10000.0);
    for (int i = 7; i >= 0; --i, bits >>= 8U) {
        lying[duration + 3 + i] = static_cast<char>(bits & 0xFFU);
    }
    write_file("lying.mkv", lying);
    const ScanResult result = scan(true);
    ASSERT_EQ(result.errors.size(), 3U) << ::testing::PrintToString(result.errors);
    for (const std::string& error : result.errors) {
        EXPECT_TRUE(error.starts_with("[ERROR] " + root.string())) << error;
    }
    EXPECT_TRUE(std::any_of(result.errors.begin(), result.errors.end(), [&](const std::string& error) {
        return error ==
               "[ERROR] " + path("lying.mkv") + ": the video has no frames at the times its header's 30000 s give";
    })) << ::testing::PrintToString(result.errors);
    EXPECT_EQ(result.duplicates, PathList{path("copy.mkv")});

    // The findings window shows a frame of each video; a broken one gives its reason instead.
    const Thumbnail frame = make_thumbnail(path("good.mp4"), 64);
    EXPECT_EQ(frame.width, 320);
    EXPECT_EQ(frame.height, 180);
    EXPECT_EQ(frame.image.width, 64);
    EXPECT_EQ(frame.image.height, 36);
    EXPECT_EQ(frame.image.rgb.size(), 64U * 36U * 3U);
    const Thumbnail broken = make_thumbnail(path("noise.mp4"), 64);
    EXPECT_TRUE(broken.image.rgb.empty());
    EXPECT_FALSE(broken.error.empty());
    // The compare shows all the frames the search compared, from the start above, back from the end
    // below; a picture is shown as itself.
    const Thumbnail grid = make_frame_grid(path("good.mp4"), 192);
    EXPECT_EQ(grid.columns, 3);
    EXPECT_EQ(grid.rows, 2);
    EXPECT_EQ(grid.image.width, 3 * 64);
    EXPECT_EQ(grid.image.height, 2 * 36);
    EXPECT_EQ(grid.image.rgb.size(), 192U * 72U * 3U);
    EXPECT_FALSE(make_frame_grid(path("noise.mp4"), 192).error.empty());

    // A FIFO put in a video's place after the folder was listed is refused, never waited on.
    ASSERT_EQ(::mkfifo(path("swapped.mp4").c_str(), 0600), 0);
    std::string error;
    EXPECT_FALSE(video_print(path("swapped.mp4"), error));
    EXPECT_EQ(error, "not a regular file: a FIFO");
    EXPECT_EQ(make_thumbnail(path("swapped.mp4"), 64).error, "not a regular file: a FIFO");
}

TEST_F(ReencodedVideos, AStreamThatWouldHoldManyLargeFramesIsRefused) {
    // 4K frames of 4:4:4, sixteen kept for reference: far more than the decoder may hold for a sample.
    ffmpeg(
        "-f lavfi -i testsrc2=s=4096x2304:r=30 -t 0.5 -c:v libx264 -preset ultrafast -bf 0 -refs 16 "
        "-pix_fmt yuv444p " +
        clip("references.mp4"));
    std::string error;
    EXPECT_FALSE(video_print(path("references.mp4"), error));
    EXPECT_EQ(error, "the video needs more memory to decode than the search allows");
}

}  // namespace
}  // namespace pairwick::test
