/*
 * Turns real and deliberately broken files into fingerprints and checks what is recorded for each.
 * Most tests write files to a temporary directory, hand their paths to build_cache and inspect the
 * cache it returns: the valid files, the error lines, and the statistics and hashes kept by path.
 * Worker threads finish in any order, so results are sorted, searched or looked up by path rather
 * than expected in sequence. Two tests go beneath build_cache: one calls the single-file function
 * to stay on one thread, the other compares files with same_bytes.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <vips/vips8>

#include <algorithm>

#include "fingerprints/fingerprint.h"
#include "fingerprints/fingerprint_pass.h"
#include "fingerprints/fingerprint_store.h"
#include "fingerprints/perceptual_hash.h"
#include "photo_tool_v16.h"
#include "test_support.h"

namespace pairwick {
namespace {

namespace fs = std::filesystem;
using test::ImageSpec;
using test::RecordingWorker;
using test::write_image;

class Fingerprints : public test::TempDirTest {
protected:
    // A JPEG cut off halfway: libjpeg only warns about it, libvips only with fail_on.
    std::string truncated_copy(const std::string& source, const std::string& name) {
        // Half the bytes leave the header whole, so the file is recognised and the failure comes
        // while its picture is being decoded.
        std::string bytes = test::read_file(source);
        return write_file(name, bytes.substr(0, bytes.size() / 2));
    }
};

TEST_F(Fingerprints, DamagedOrMislabelledImagesAreErrorLines) {
    write_image(path("good.jpg"), {640, 480, 3});
    write_image(path("good.png"), {640, 480, 4});
    // Covers cut-off data, plain text, no data, a JPEG signature followed by junk, an SVG and a
    // PDF under image names, and a path that was never written. The SVG and the PDF are
    // well-formed beginnings of formats an image library may be able to load, so they have to be
    // turned down by kind.
    const PathList bad{
        truncated_copy(path("good.jpg"), "truncated.jpg"),
        truncated_copy(path("good.png"), "truncated.png"),
        write_file("text.jpg", "just some text, not a picture\n"),
        write_file("empty.png", ""),
        write_file("corrupt.jpg", std::string("\xFF\xD8\xFF\xE0", 4) + std::string(200, '\x13')),
        write_file("drawing.png", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"/>"),
        write_file("page.png", "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n"),
        path("vanished.jpg"),
    };
    PathList files = bad;
    files.push_back(path("good.jpg"));
    files.push_back(path("good.png"));
    FingerprintCache cache = build_cache(files);

    std::vector<std::string> errors = cache.errors;
    // One line per bad file, no more and no fewer; together with the search below, this also rules
    // out a line for a good file.
    ASSERT_EQ(errors.size(), bad.size());
    std::sort(errors.begin(), errors.end());
    for (const Path& file : bad) {
        // Calling rfind with position 0 tests for a prefix, so the path must directly follow the
        // tag.
        auto line = std::find_if(errors.begin(), errors.end(),
                                 [&](const std::string& e) { return e.rfind("[ERROR] " + file + ": ", 0) == 0; });
        ASSERT_NE(line, errors.end()) << file;
        EXPECT_GT(line->size(), ("[ERROR] " + file + ": ").size()) << "empty message for " << file;
        // A failed image keeps a statistics entry with an empty value and gets no hash. Code that
        // reads stats_cache must check the optional, not just that the key is there.
        EXPECT_TRUE(cache.stats_cache.contains(file));
        EXPECT_FALSE(cache.stats_cache.at(file).has_value());
        EXPECT_FALSE(cache.phash_cache.contains(file));
    }
    PathList valid = cache.valid_files;
    std::sort(valid.begin(), valid.end());
    EXPECT_EQ(valid, (PathList{path("good.jpg"), path("good.png")}));
}

// libvips gathers its error text in one buffer for the whole process, so threads that fail
// together could pick up each other's messages. Twelve bad files alternate with twelve good ones
// to have many in work at a time.
TEST_F(Fingerprints, EachErrorLineCarriesItsOwnFilesMessage) {
    // Many damaged files of different kinds decoded at once: no line may mention another file.
    write_image(path("source.png"), {400, 300, 5});
    write_image(path("source.webp"), {400, 300, 6});
    write_image(path("source.tiff"), {400, 300, 7});
    PathList files;
    for (int i = 0; i < 12; ++i) {
        const char* kinds[] = {"png", "webp", "tiff"};
        // i % 3 gives four files of each format, so failures from different decoders overlap.
        const std::string kind = kinds[i % 3];
        files.push_back(truncated_copy(path("source." + kind), "bad" + std::to_string(i) + "." + kind));
        write_image(path("fine" + std::to_string(i) + ".png"), {300, 200, 20 + i});
        files.push_back(path("fine" + std::to_string(i) + ".png"));
    }
    FingerprintCache cache = build_cache(files);
    EXPECT_EQ(cache.valid_files.size(), 12U);
    ASSERT_EQ(cache.errors.size(), 12U);
    for (const std::string& line : cache.errors) {
        // Cuts off the tag and the path, which rightly hold the file's own name; what is left must
        // name none of the files, not even its own.
        const std::string message = line.substr(line.find(": ") + 2);
        for (const Path& file : files) {
            EXPECT_EQ(message.find(fs::path(file).filename().string()), std::string::npos) << line;
        }
    }
}

// One pool thread reuses its JPEG decoder from file to file: a file that fails must leave it ready for
// the next. Run on this thread alone, so every file meets the decoder the broken one used.
TEST_F(Fingerprints, ABrokenJpegDoesNotFailTheJpegsAfterItOnTheSameThread) {
    std::vector<std::string> good;
    for (int i = 0; i < 3; ++i) {
        good.push_back(path("good" + std::to_string(i) + ".jpg"));
        write_image(good.back(), {640, 480, 40 + i});
    }
    const std::string photo = test::read_file(good[0]);
    struct BrokenCase {
        const char* name;
        std::string bytes;
    };
    const BrokenCase broken[] = {
        {"bad_huffman.jpg", std::string("\xFF\xD8\xFF\xC4\x00\x04\x00\x00", 8)},  // a header cut in a table
        {"cut_download.jpg", photo.substr(0, 300)},                               // the first 300 bytes
        {"no_frame.jpg", std::string("\xFF\xD8\xFF\xD9", 4)},                     // start and end, nothing between
    };
    std::vector<FingerprintRecord> expected;
    // The hashes to compare with are taken before any broken file has been read, while the decoder
    // has only seen good ones.
    for (const std::string& file : good) {
        std::optional<FingerprintRecord> record = process_single_file_threaded(file);
        ASSERT_TRUE(record && record->res_type == RecordType::image) << file << ": " << record->message;
        expected.push_back(*record);
    }
    for (const BrokenCase& bad : broken) {
        SCOPED_TRACE(bad.name);
        std::optional<FingerprintRecord> failed = process_single_file_threaded(write_file(bad.name, bad.bytes));
        ASSERT_TRUE(failed.has_value());
        EXPECT_EQ(failed->res_type, RecordType::error);
        // All three good files are read after each broken one, so damage that shows only from the
        // second file on is caught as well.
        for (std::size_t i = 0; i < good.size(); ++i) {
            std::optional<FingerprintRecord> record = process_single_file_threaded(good[i]);
            ASSERT_TRUE(record.has_value());
            ASSERT_EQ(record->res_type, RecordType::image) << good[i] << ": " << record->message;
            // Success alone is not enough: tables left over from the broken file could still
            // decode to a wrong picture, which would change a hash.
            EXPECT_EQ(record->h1, expected[i].h1);
            EXPECT_EQ(record->h2, expected[i].h2);
            EXPECT_EQ(record->stats->pixels, 640 * 480);
        }
    }
}

// The start of a JPEG's entropy-coded data: just past its (first) start-of-scan header.
std::size_t scan_data_start(const std::string& jpeg) {
    // A plain byte search, not a walk over the segments: it takes the first FF DA anywhere in the
    // file, which suits the simple images written here.
    const std::size_t sos = jpeg.find("\xFF\xDA");
    if (sos == std::string::npos) {
        return std::string::npos;
    }
    // The two bytes after the marker hold the header's length, high byte first. The casts keep
    // bytes of 0x80 and above from turning negative before the shift.
    const auto length = static_cast<std::size_t>((static_cast<unsigned char>(jpeg[sos + 2]) << 8) |
                                                 static_cast<unsigned char>(jpeg[sos + 3]));
    // The length counts its own two bytes but not the marker: with the marker at 600 and the bytes
    // 00 0C, the data starts at 600 + 2 + 12 = 614.
    return sos + 2 + length;
}

TEST_F(Fingerprints, AJpegWhoseDataEndsEarlyIsAnErrorEvenWithItsEndMarker) {
    // Two different photos, each damaged the same way: their grey remains must not pass for pictures.
    const std::string end_marker("\xFF\xD9", 2);
    PathList damaged;
    for (int seed : {1, 2}) {
        const std::string source = path("photo" + std::to_string(seed) + ".jpg");
        write_image(source, {800, 600, seed});
        const std::string bytes = test::read_file(source);
        const std::size_t data = scan_data_start(bytes);
        ASSERT_NE(data, std::string::npos);
        // Keeps all headers and the first quarter of the picture data: with data at 600 in a file
        // of 100600 bytes, the cut falls at 25600. The end marker is then put back, so the file
        // looks complete to a check of its last bytes.
        const std::size_t cut = data + (bytes.size() - data) / 4;
        damaged.push_back(
            write_file("damaged" + std::to_string(seed) + ".jpg", bytes.substr(0, cut) + end_marker));
    }
    FingerprintCache cache = build_cache(damaged);
    EXPECT_TRUE(cache.valid_files.empty());
    ASSERT_EQ(cache.errors.size(), 2U);
    for (const std::string& line : cache.errors) {
        // The text is libjpeg's own warning. For this one the image has to be refused, although
        // libjpeg by itself carries on and fills in the rest.
        EXPECT_NE(line.find("premature end of data segment"), std::string::npos) << line;
    }
}

TEST_F(Fingerprints, HarmlessJpegWarningsStillGiveThePicture) {
    // Stray bytes between the entropy-coded data and the end marker: a warning, not damage.
    write_image(path("photo.jpg"), {640, 480, 3});
    const std::string bytes = test::read_file(path("photo.jpg"));
    // The splice below assumes that the marker is the very last thing in the file.
    ASSERT_EQ(bytes.substr(bytes.size() - 2), std::string("\xFF\xD9", 2));
    const std::string padded = write_file(
        "padded.jpg", bytes.substr(0, bytes.size() - 2) + std::string(64, '\x00') + std::string("\xFF\xD9", 2));
    FingerprintCache cache = build_cache({path("photo.jpg"), padded});
    ASSERT_TRUE(cache.errors.empty()) << cache.errors.front();
    // Equal hashes show that the stray bytes did not alter the decoded picture, not merely that
    // the file was accepted.
    EXPECT_EQ(cache.phash_cache.at(padded), cache.phash_cache.at(path("photo.jpg")));
}

TEST_F(Fingerprints, TinyFilesGetAPlainMessage) {
    struct TinyCase {
        const char* name;
        std::string bytes;
    };
    // Each file ends before or within the bytes by which its format is recognised. Strings with
    // zero bytes are given a length, or they would stop at the first zero. The last literal is
    // split because the f of "fty" is a hex digit and would otherwise be read as part of \x18.
    const TinyCase tiny[] = {
        {"empty.jpg", ""},
        {"one.jpg", "\xFF"},
        {"two.heic", std::string("\x00\x00", 2)},
        {"three.jpg", "\xFF\xD8\xFF"},
        {"riff.webp", "RIFF"},
        {"seven.heic", std::string("\x00\x00\x00\x18"
                                   "fty",
                                   7)},
    };
    PathList files;
    for (const TinyCase& file : tiny) {
        files.push_back(write_file(file.name, file.bytes));
    }
    FingerprintCache cache = build_cache(files);
    EXPECT_TRUE(cache.valid_files.empty());
    ASSERT_EQ(cache.errors.size(), files.size());
    for (const std::string& line : cache.errors) {
        // These are fragments of the standard library's own out-of-range messages; finding one
        // would mean that a signature check read past the end and its exception text reached the
        // user.
        EXPECT_EQ(line.find("basic_string"), std::string::npos) << line;
        EXPECT_EQ(line.find("__pos"), std::string::npos) << line;
    }
    EXPECT_NE(std::find(cache.errors.begin(), cache.errors.end(), "[ERROR] " + path("empty.jpg") + ": empty file"),
              cache.errors.end());
}

TEST_F(Fingerprints, MediaDigestsCoverTheFirstTenMebibytes) {
    // Both files share exactly the digested length and differ only after it, in content and in
    // size, so their digests must be equal.
    const std::string head(MEDIA_DIGEST_BYTES, 'v');
    write_file("a.mp4", head + "tail one");
    write_file("b.mov", head + "another, longer tail");
    write_file("empty1.mp3", "");
    write_file("empty2.wav", "");
    fs::create_directory(root / "folder.mp4");  // opens, but cannot be read
    FingerprintCache cache = build_cache({path("a.mp4"), path("b.mov"), path("empty1.mp3"), path("empty2.wav"),
                                          path("folder.mp4"), path("missing.mkv")});
    // The two clips and the two empty files. The folder and the missing file leave neither an
    // error line nor a statistics entry, unlike an image that fails.
    EXPECT_EQ(cache.valid_files.size(), 4U);
    EXPECT_TRUE(cache.errors.empty());
    EXPECT_FALSE(cache.stats_cache.contains(path("folder.mp4")));
    EXPECT_EQ(cache.phash_cache.at(path("a.mp4")), cache.phash_cache.at(path("b.mov")));
    // For media both hash caches hold the same digest; for images they hold perceptual hashes,
    // which is why the values are read with std::get.
    EXPECT_EQ(cache.phash_cache.at(path("a.mp4")), cache.dhash_cache.at(path("a.mp4")));
    EXPECT_EQ(std::get<MediaDigest>(cache.phash_cache.at(path("empty1.mp3"))).hex,
              "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(cache.phash_cache.at(path("empty1.mp3")), cache.phash_cache.at(path("empty2.wav")));
    const FileStats empty_stats = *cache.stats_cache.at(path("empty1.mp3"));
    EXPECT_EQ(empty_stats.pixels, 0);
    EXPECT_EQ(empty_stats.size, 0);
    // The size is that of the whole file, not of the digested part: "tail one" adds 8 bytes.
    EXPECT_EQ(cache.stats_cache.at(path("a.mp4"))->size, MEDIA_DIGEST_BYTES + 8);
}

// Two files are the same bytes only read whole, side by side, while both are still the files scanned.
TEST_F(Fingerprints, SameBytesReadsBothFilesWholeAsTheyWere) {
    const std::string body(600 * 1024, 'p');  // past one chunk of reading
    write_file("a.jpg", body + "end");
    write_file("b.jpg", body + "end");
    // Same length as a.jpg, with one letter changed near the end, so the difference shows only
    // after the first chunk. The next file is one byte shorter and otherwise equal.
    write_file("c.jpg", body + "End");
    write_file("d.jpg", body + "en");
    // Takes the identity from the file as it is now, the way a scan would have recorded it.
    const auto identity = [this](const std::string& name) {
        struct stat info {};
        EXPECT_EQ(::stat(path(name).c_str(), &info), 0);
        return identity_of(info);
    };
    EXPECT_TRUE(same_bytes(path("a.jpg"), identity("a.jpg"), path("b.jpg"), identity("b.jpg")));
    EXPECT_FALSE(same_bytes(path("a.jpg"), identity("a.jpg"), path("c.jpg"), identity("c.jpg")));
    EXPECT_FALSE(same_bytes(path("a.jpg"), identity("a.jpg"), path("d.jpg"), identity("d.jpg")));
    // The missing file cannot be examined for an identity, so another file's stands in; the answer
    // must be false, not an exception.
    EXPECT_FALSE(same_bytes(path("a.jpg"), identity("a.jpg"), path("missing.jpg"), identity("b.jpg")));
    FileIdentity earlier = identity("b.jpg");
    // The bytes are still equal here; one nanosecond of difference in the identity alone must make
    // the answer false.
    earlier.mtime_ns -= 1;  // b.jpg changed since it was scanned
    EXPECT_FALSE(same_bytes(path("a.jpg"), identity("a.jpg"), path("b.jpg"), earlier));
}

TEST_F(Fingerprints, ImagesReportStoredPixelsAndSmallOnesAreHashedAsTheyAre) {
    vips::VImage::black(4000, 3000).write_to_file(path("large.jpg").c_str());
    write_image(path("small.png"), {100, 50, 2});
    FingerprintCache cache = build_cache({path("large.jpg"), path("small.png")});
    ASSERT_TRUE(cache.errors.empty()) << cache.errors.front();
    // 4000 x 3000: the size stored in the file, even if the decoder delivers a reduced picture for
    // hashing.
    EXPECT_EQ(cache.stats_cache.at(path("large.jpg"))->pixels, 12000000);
    EXPECT_EQ(cache.stats_cache.at(path("small.png"))->pixels, 5000);
    // A current Unix time in seconds is above 1e9, so a time that was left at zero fails here.
    EXPECT_GT(cache.stats_cache.at(path("small.png"))->mod_date, 1e9);
}

// One JPEG under three names. Equal hashes show that a wrong or unrelated extension neither stops
// the decoding nor changes its result.
TEST_F(Fingerprints, ContentDecidesTheDecoderNotTheName) {
    write_image(path("real.jpg"), {320, 240, 9});
    fs::copy_file(path("real.jpg"), path("named.png"));
    fs::copy_file(path("real.jpg"), path("camera.raw"));
    FingerprintCache cache = build_cache({path("real.jpg"), path("named.png"), path("camera.raw")});
    ASSERT_TRUE(cache.errors.empty());
    EXPECT_EQ(cache.phash_cache.at(path("named.png")), cache.phash_cache.at(path("real.jpg")));
    EXPECT_EQ(cache.phash_cache.at(path("camera.raw")), cache.phash_cache.at(path("real.jpg")));
}

TEST_F(Fingerprints, EveryAllowedKindDecodesToTheSamePicture) {
    write_image(path("source.png"), {320, 240, 9});
    const vips::VImage source = vips::VImage::new_from_file(path("source.png").c_str());
    struct KindCase {
        const char* file;
        int max_distance;  // lossy and palette formats drift a little
    };
    // The brackets are libvips save options and not part of the file name. The distances are the
    // most bits by which a hash may differ from the PNG's: the formats written without loss get
    // none.
    const KindCase kinds[] = {
        {"copy.bmp", 0}, {"copy.tiff", 0}, {"copy.webp[lossless]", 0}, {"copy.gif", 6}, {"copy.heic[Q=90]", 4}};
    // The source sits at index 0, so files[i] belongs to kinds[i - 1] in the checks below; add new
    // kinds in the same order.
    PathList files{path("source.png")};
    for (const KindCase& kind : kinds) {
        source.write_to_file(path(kind.file).c_str());
        // Without a bracket, find gives npos and substr keeps the whole name.
        const std::string written = path(std::string(kind.file).substr(0, std::string(kind.file).find('[')));
        // GIF has no extension of its own in the lists: it is read only where its content is found.
        const std::string named = written.ends_with(".gif") ? written + ".png" : written;
        if (named != written) {
            // Renamed only after writing, because libvips picks the format to write from the
            // extension.
            fs::rename(written, named);
        }
        files.push_back(named);
    }
    FingerprintCache cache = build_cache(files);
    ASSERT_TRUE(cache.errors.empty()) << cache.errors.front();
    const auto reference = std::get<PerceptualHash>(cache.phash_cache.at(path("source.png")));
    for (std::size_t i = 1; i < files.size(); ++i) {
        EXPECT_EQ(cache.stats_cache.at(files[i])->pixels, 320 * 240) << files[i];
        const auto hash = std::get<PerceptualHash>(cache.phash_cache.at(files[i]));
        EXPECT_LE(hamming_distance(reference, hash), kinds[i - 1].max_distance) << files[i];
    }
}

TEST_F(Fingerprints, HeadersClaimingTooManyPixelsAreRefusedBeforeDecoding) {
    // Small files whose headers are rewritten to claim a huge picture: a decoder that believed them
    // would allocate gigabytes. The GIF is named .png, as a download often is, and only its content
    // says what it is; its frame is placed at (16000, 16000), which grows the canvas it is drawn on to
    // 16064 x 16048: under the general pixel limit, but a gigabyte drawn.
    struct BombCase {
        std::string source;
        std::string name;
        std::string marker;  // the header field is found at this marker plus the offset
        std::size_t offset;
        std::string claimed;  // the four bytes written there
        std::string message;
    };
    // In a JPEG the height follows the two-byte marker, a two-byte length and one byte of
    // precision, hence offset 5; 4E 20 is 20000, so the header claims 20000 x 20000, or 400
    // million pixels. In the GIF the position follows the one-byte marker, and 80 3E read low byte
    // first is 16000. The four zeros in its marker match the frame's first position, (0, 0).
    const BombCase cases[] = {
        // The frame header's height and width, big-endian.
        {"small.jpg", "huge.jpg", "\xFF\xC0", 5, std::string("\x4E\x20\x4E\x20", 4), "too large"},
        // The image descriptor's left and top, little-endian.
        {"small.gif", "huge_gif.png", std::string("\x2C\0\0\0\0", 5), 1, "\x80\x3E\x80\x3E",
         "GIF canvas too large"},
    };
    for (const BombCase& bomb : cases) {
        write_image(path(bomb.source), {64, 48, 1});
        std::string bytes = test::read_file(path(bomb.source));
        const std::size_t at = bytes.find(bomb.marker);
        ASSERT_NE(at, std::string::npos) << bomb.source;
        // Replaces four bytes with four, so everything after the header field stays where it was.
        bytes.replace(at + bomb.offset, 4, bomb.claimed);
        write_file(bomb.name, bytes);
        FingerprintCache cache = build_cache({path(bomb.name)});
        ASSERT_EQ(cache.errors.size(), 1U) << bomb.name;
        EXPECT_NE(cache.errors[0].find(bomb.message), std::string::npos) << cache.errors[0];
        EXPECT_TRUE(cache.valid_files.empty()) << bomb.name;
    }
}

// The link points to a picture that reads well, so it is passed over for being a link. Neither it
// nor the text file may appear among the valid files.
TEST_F(Fingerprints, SymbolicLinksAndOtherKindsGiveNoRecord) {
    write_image(path("photo.jpg"), {320, 240, 9});
    fs::create_symlink(root / "photo.jpg", root / "link.jpg");
    write_file("notes.txt", "x");
    RecordingWorker worker;
    FingerprintCache cache = build_cache({path("photo.jpg"), path("link.jpg"), path("notes.txt")}, &worker);
    EXPECT_EQ(cache.valid_files, PathList{path("photo.jpg")});
    EXPECT_FALSE(cache.stats_cache.contains(path("link.jpg")));
    EXPECT_EQ(worker.calls.size(), 3U);  // every task counts in the progress
}

// Twenty clips and one missing file make 21 tasks. The missing one advances the progress like the
// others but gives no record, hence 21 calls and 20 valid files.
TEST_F(Fingerprints, ProgressCountsEveryTaskAndStopEndsTheCollection) {
    PathList files;
    for (int i = 0; i < 20; ++i) {
        files.push_back(write_file("clip" + std::to_string(i) + ".mp4", std::string(1000 + i, 'c')));
    }
    files.push_back(path("missing.mp4"));

    RecordingWorker full;
    FingerprintCache all = build_cache(files, &full);
    ASSERT_EQ(full.calls.size(), files.size());
    for (std::size_t i = 0; i < full.calls.size(); ++i) {
        // The count rises by one with each call, whichever file was finished, so the sequence is
        // fixed even though the order of the files is not.
        EXPECT_EQ(full.calls[i], (RecordingWorker::Call{static_cast<std::int64_t>(i + 1), 21, -1, -1}));
    }
    EXPECT_EQ(all.valid_files.size(), 20U);

    for (int k : {1, 5}) {
        // This worker asks to stop at its k-th progress call. No further call may follow, and the
        // k files collected by then are kept, not thrown away.
        RecordingWorker stopping(k);
        FingerprintCache partial = build_cache(files, &stopping);
        EXPECT_EQ(stopping.calls.size(), static_cast<std::size_t>(k));
        EXPECT_EQ(partial.valid_files.size(), static_cast<std::size_t>(k));
    }

    // With no files the opening and closing messages still appear, in this order, but there is no
    // progress call, so a caller cannot count on getting at least one.
    RecordingWorker none;
    FingerprintCache empty = build_cache({}, &none);
    EXPECT_EQ(none.diagnostics,
              (std::vector<std::string>{"", "Building cache (threaded)...", "", "Cache complete."}));
    EXPECT_TRUE(none.calls.empty());
    EXPECT_TRUE(empty.valid_files.empty());
}

}  // namespace
}  // namespace pairwick
