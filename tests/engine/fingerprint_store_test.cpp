// The fingerprint store on its own, and whole scans over stores that are damaged, locked, full, of a
// newer version or impossible to create: such a scan still gives the result of a scan without a store.
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <fstream>
#include <functional>
#include <random>

#include "fingerprints/fingerprint_store.h"
#include "result_text.h"
#include "test_support.h"

namespace pairwick {
namespace {

namespace fs = std::filesystem;
using test::write_image;

// A connection of the test's own, to look at and to damage a store the way other programs could.
struct RawStore {
    // Opening creates the file when it does not exist, which the first-layout test relies on to
    // build its store. A failed open is recorded as a test failure but does not stop the
    // constructor.
    explicit RawStore(const std::string& file) {
        EXPECT_EQ(sqlite3_open(file.c_str(), &connection), SQLITE_OK) << file;
        // Waits up to five seconds for another connection's lock; without this, a statement that
        // meets a lock fails at once with SQLITE_BUSY.
        sqlite3_busy_timeout(connection, 5000);
    }
    // Many tests use a temporary, as in RawStore(file).run(...), which closes its connection at
    // the end of that statement, so nothing of it is open when the store under test comes next.
    ~RawStore() { sqlite3_close(connection); }
    // The connection has one owner; a copy would close it a second time.
    RawStore(const RawStore&) = delete;
    RawStore& operator=(const RawStore&) = delete;

    // Accepts several statements separated by semicolons. The SQL given here names paths as
    // CAST('...' AS BLOB), because SQLite never finds a TEXT value equal to a BLOB: without the
    // cast an UPDATE would match no row and still return SQLITE_OK, so the damage would silently
    // not happen.
    void run(const std::string& sql) const {
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(connection, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
            << sql << ": " << (error != nullptr ? error : "");
        sqlite3_free(error);
    }
    // Gives the first column of the first row, or -1 when the statement cannot be prepared or
    // yields no row. A count of 0 therefore proves that the table exists and is empty, while a
    // table that does not exist gives -1.
    std::int64_t integer(const std::string& sql) const {
        sqlite3_stmt* statement = nullptr;
        std::int64_t value = -1;
        if (sqlite3_prepare_v2(connection, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            value = sqlite3_column_int64(statement, 0);
        }
        // Needed on the failure path too: sqlite3_close refuses to close a connection with an
        // unfinalized statement. Finalizing null does nothing.
        sqlite3_finalize(statement);
        return value;
    }

    sqlite3* connection = nullptr;
};

// Derives every value from the seed, so a test can rebuild the record it expects. Seed 1 as an
// image gives identity {1, 3, 100, 2^40, 2^40 + 7}, 1000 pixels, format 2 and camera true; seed 2
// gives format 3 and camera false. The two times do not fit in 32 bits, so a narrowed column or
// variable would show.
StoreRecord record_for(const std::string& key, std::uint64_t seed, bool media = false) {
    StoredPrint stored;
    stored.identity = {seed, seed * 3, static_cast<std::int64_t>(seed * 100),
                       static_cast<std::int64_t>(seed) << 40, (static_cast<std::int64_t>(seed) << 40) + 7};
    // For small seeds ~seed has its top bit set: ~1 is -2 when read as signed. SQLite integers are
    // signed 64-bit, so this checks that the upper half of the unsigned range survives the round
    // trip.
    stored.print = {seed * 0x9E3779B97F4A7C15ULL, ~seed, media};
    stored.pixels = media ? 0 : static_cast<std::int64_t>(seed * 1000);
    // Media records keep the defaults for format, camera and detail, so both a present and an
    // absent detail print get stored and compared.
    if (!media) {
        stored.format = static_cast<std::uint8_t>(seed % 7 + 1);
        stored.camera = seed % 2 == 1;
        stored.detail.emplace();
        stored.detail->luma.fill(static_cast<std::uint8_t>(seed));
        // One entry set apart makes position count: for seed 1, index 3 holds 200 and the others
        // hold 1, so a print that came back shifted would not compare equal.
        stored.detail->luma[3] = 200;
    }
    return {key, stored};
}

// The answer at index i belongs to keys[i], and a key without a usable record gives an empty
// optional; the tests index the result by the position of the key they asked for.
std::vector<std::optional<StoredPrint>> look_up(FingerprintStore& store, const std::vector<std::string>& keys) {
    std::vector<std::optional<StoredPrint>> found;
    store_lookup(store, keys, found);
    return found;
}

// Compares field by field so that a failure names the field. It leaves out seen_day, which the
// store sets when saving and record_for does not fill in. The ASSERT guards the dereferences below
// it, but returns only from this helper: the calling test goes on.
void expect_same(const std::optional<StoredPrint>& found, const StoreRecord& record) {
    ASSERT_TRUE(found.has_value()) << record.key;
    EXPECT_EQ(found->identity, record.stored.identity);
    EXPECT_EQ(found->print.first, record.stored.print.first);
    EXPECT_EQ(found->print.second, record.stored.print.second);
    EXPECT_EQ(found->print.media, record.stored.print.media);
    EXPECT_EQ(found->pixels, record.stored.pixels);
    EXPECT_EQ(found->format, record.stored.format);
    EXPECT_EQ(found->camera, record.stored.camera);
    EXPECT_EQ(found->detail, record.stored.detail);
    EXPECT_EQ(found->full_digest, record.stored.full_digest);
}

class FingerprintStoreTest : public test::TempDirTest {
protected:
    // Two directories deep, so that opening the store has to create both; only the upgrade test
    // makes them beforehand.
    std::string store_file() const { return path("cache/pairwick/fingerprints.sqlite"); }
};

// Saves three records, then opens the store again after one row was altered. Only the altered
// record may disappear. The key with the byte \xe9 is not valid UTF-8: paths are plain bytes and
// must come back unchanged.
TEST_F(FingerprintStoreTest, KeepsRecordsAndRefusesOnesWhoseBytesChanged) {
    const std::vector<StoreRecord> records{record_for("/photos/a.jpg", 1), record_for("/photos/caf\xe9.jpg", 2),
                                           record_for("/videos/clip.mp4", 3, true)};
    {
        // The inner scope closes this handle before the raw connection edits the file, so the
        // second open reads what is on disk.
        FingerprintStoreHandle store = open_fingerprint_store(store_file()).store;
        ASSERT_TRUE(store);
        // The directory made for the store must grant no permission at all to the group or to
        // others.
        EXPECT_EQ(
            fs::status(path("cache/pairwick")).permissions() & (fs::perms::group_all | fs::perms::others_all),
            fs::perms::none);
        store_save(*store, records, {});
        // Hits and misses are mixed to show that each answer stays at its key's position.
        // "/photos" is a prefix of stored keys and must still be a miss.
        const auto found = look_up(*store, {"/photos/a.jpg", "/photos/missing.jpg", "/photos/caf\xe9.jpg",
                                            "/videos/clip.mp4", "/photos"});
        expect_same(found[0], records[0]);
        EXPECT_FALSE(found[1].has_value());
        expect_same(found[2], records[1]);
        expect_same(found[3], records[2]);
        EXPECT_FALSE(found[4].has_value());
        EXPECT_EQ(found[0]->seen_day, store_today(*store));
    }
    // A byte changed behind SQLite's back, where it cannot notice: that record is no longer trusted.
    RawStore(store_file())
        .run("UPDATE fingerprints SET first = first + 1 WHERE path = CAST('/photos/a.jpg' AS BLOB)");
    FingerprintStoreHandle store = open_fingerprint_store(store_file()).store;
    ASSERT_TRUE(store);
    const auto found = look_up(*store, {"/photos/a.jpg", "/videos/clip.mp4"});
    EXPECT_FALSE(found[0].has_value());
    expect_same(found[1], records[2]);
    // One refused record is an ordinary miss, not trouble with the store, so there is nothing to
    // tell the user.
    EXPECT_FALSE(take_store_notice(*store).has_value());
}

// Each row carries the number of the method that made it. Lowering that number in one row must
// turn that row into a miss and leave its neighbour usable.
TEST_F(FingerprintStoreTest, ReusesOnlyFingerprintsMadeTheCurrentWay) {
    const std::vector<StoreRecord> records{record_for("/photos/a.jpg", 1), record_for("/photos/b.jpg", 2)};
    {
        FingerprintStoreHandle store = open_fingerprint_store(store_file()).store;
        ASSERT_TRUE(store);
        store_save(*store, records, {});
    }
    // The minimum over both rows rules out that either was saved with a lower number.
    EXPECT_EQ(RawStore(store_file()).integer("SELECT min(method) FROM fingerprints"), FINGERPRINT_METHOD);
    // A record made another way (an older decoder or hash) is read again from its file.
    RawStore(store_file())
        .run("UPDATE fingerprints SET method = " + std::to_string(FINGERPRINT_METHOD - 1) +
             " WHERE path = CAST('/photos/a.jpg' AS BLOB)");
    FingerprintStoreHandle store = open_fingerprint_store(store_file()).store;
    ASSERT_TRUE(store);
    const auto found = look_up(*store, {"/photos/a.jpg", "/photos/b.jpg"});
    EXPECT_FALSE(found[0].has_value());
    expect_same(found[1], records[1]);
}

TEST_F(FingerprintStoreTest, AStoreOfTheFirstLayoutIsUpgradedAndItsRecordsReadAgain) {
    // SQLite creates a database file but not the directories above it.
    fs::create_directories(path("cache/pairwick"));
    {
        RawStore old(store_file());
        // Builds the old layout by hand, with one row and user_version 1, the number that tells
        // the store which layout it is opening. This table has no columns for the method, the
        // detail print or the whole-file digest.
        old.run(
            "CREATE TABLE fingerprints (path BLOB PRIMARY KEY NOT NULL, device INTEGER NOT NULL, inode INTEGER "
            "NOT NULL, size INTEGER NOT NULL, mtime_ns INTEGER NOT NULL, ctime_ns INTEGER NOT NULL, media "
            "INTEGER NOT NULL, pixels INTEGER NOT NULL, first INTEGER NOT NULL, second INTEGER NOT NULL, "
            "seen_day INTEGER NOT NULL, checksum INTEGER NOT NULL) WITHOUT ROWID; CREATE TABLE store_state "
            "(name TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID; INSERT INTO fingerprints "
            "VALUES (CAST('/photos/a.jpg' AS BLOB), 1, 3, 100, 0, 0, 0, 1000, 5, 6, 0, 0); "
            "PRAGMA user_version = 1;");
    }
    // Same path as the old row but different values: its second identity number is 12 where the
    // old row has 3, so the final comparison cannot be met by the old record.
    const StoreRecord fresh = record_for("/photos/a.jpg", 4);
    {
        OpenedStore opened = open_fingerprint_store(store_file());
        ASSERT_TRUE(opened.store) << opened.notice;
        EXPECT_FALSE(look_up(*opened.store, {"/photos/a.jpg"})[0].has_value());
        store_save(*opened.store, std::span(&fresh, 1), {});
        expect_same(look_up(*opened.store, {"/photos/a.jpg"})[0], fresh);
    }
    // 6 is the current layout; the "newer version" case further down uses 7 for that reason and
    // has to change along with this number.
    EXPECT_EQ(RawStore(store_file()).integer("PRAGMA user_version"), 6);
    EXPECT_EQ(RawStore(store_file()).integer("SELECT COUNT(*) FROM video_prints"), 0);
    EXPECT_EQ(RawStore(store_file()).integer("SELECT COUNT(*) FROM close_looks"), 0);
    // Made anew with rowids, so that a record and its detail print stay in their page.
    EXPECT_EQ(RawStore(store_file())
                  .integer("SELECT COUNT(*) FROM sqlite_master WHERE name = 'fingerprints' AND sql LIKE "
                           "'%WITHOUT ROWID%'"),
              0);
}

// A whole-file digest is kept only with the record of the file as it was when the digest was made.
TEST_F(FingerprintStoreTest, KeepsAWholeFileDigestOnlyForTheFileAsItWas) {
    StoreRecord clip = record_for("/videos/clip.mp4", 3, true);
    OpenedStore opened = open_fingerprint_store(store_file());
    ASSERT_TRUE(opened.store) << opened.notice;
    store_save(*opened.store, std::span(&clip, 1), {});
    // Only the modification time differs, by one nanosecond. Saving a digest under this identity
    // must have no effect, so the record still compares equal to clip, whose full_digest is empty.
    FileIdentity other = clip.stored.identity;
    other.mtime_ns += 1;
    store_save_full_digest(*opened.store, clip.key, other, FullDigest{1});
    expect_same(look_up(*opened.store, {clip.key})[0], clip);
    store_save_full_digest(*opened.store, clip.key, clip.stored.identity, FullDigest{9, 8});
    clip.stored.full_digest = FullDigest{9, 8};
    expect_same(look_up(*opened.store, {clip.key})[0], clip);
}

// What the close look found of a pair: kept for both files as they were, refused when either changed,
// when the look was made another way, or for bytes changed behind the store's back.
TEST_F(FingerprintStoreTest, KeepsCloseLooksForBothFilesAsTheyWere) {
    const ClosePair copies{"/photos/a.jpg", record_for("/photos/a.jpg", 1).stored.identity, "/photos/b.jpg",
                           record_for("/photos/b.jpg", 2).stored.identity};
    // Keeps both identities and the first path of the other pair and changes the second path
    // alone, so the two looks can be told apart only by that path.
    ClosePair pages = copies;
    pages.second = "/scans/page-2.png";
    {
        FingerprintStoreHandle store = open_fingerprint_store(store_file()).store;
        ASSERT_TRUE(store);
        // One look of each answer: a stored false must come back as false and not be mistaken for
        // a pair that was never looked at, which gives an empty optional.
        const std::vector<std::pair<ClosePair, bool>> looks{{copies, true}, {pages, false}};
        store_save_close_looks(*store, looks);
        EXPECT_EQ(store_lookup_close_look(*store, copies), std::optional<bool>(true));
        EXPECT_EQ(store_lookup_close_look(*store, pages), std::optional<bool>(false));
        // A look is good for both identities together; one nanosecond in the second file's ctime
        // is enough to refuse it.
        ClosePair changed = copies;
        changed.second_identity.ctime_ns += 1;
        EXPECT_FALSE(store_lookup_close_look(*store, changed).has_value());
        ClosePair other = copies;
        other.first = "/photos/c.jpg";
        EXPECT_FALSE(store_lookup_close_look(*store, other).has_value());
    }
    // This pair was saved as false, so the edit reverses its answer; the lookup must give nothing
    // rather than the reversed answer.
    RawStore(store_file())
        .run("UPDATE close_looks SET copies = 1 WHERE second = CAST('/scans/page-2.png' AS BLOB)");
    RawStore(store_file())
        .run("UPDATE close_looks SET method = " + std::to_string(CLOSE_LOOK_METHOD + 1) +
             " WHERE second = CAST('/photos/b.jpg' AS BLOB)");
    FingerprintStoreHandle store = open_fingerprint_store(store_file()).store;
    ASSERT_TRUE(store);
    EXPECT_FALSE(store_lookup_close_look(*store, pages).has_value());
    EXPECT_FALSE(store_lookup_close_look(*store, copies).has_value());
    EXPECT_FALSE(take_store_notice(*store).has_value());
}

// The re-encoded-video search's prints: kept for the file as it was, refused for another identity or
// for bytes changed behind the store's back.
TEST_F(FingerprintStoreTest, KeepsVideoPrintsForTheFileAsItWas) {
    StoredVideo video{"/videos/clip.mp4", record_for("/videos/clip.mp4", 9).stored.identity, {}};
    video.print.duration = 61.5;
    // 1.777 has no exact binary form, so the equality check below passes only if the number comes
    // back without rounding through text or a narrower type.
    video.print.aspect = 1.777;
    video.print.pixels = 1920 * 1080;
    // The last frame has all 64 bits set, which is -1 as a signed integer, to check that the top
    // bit is kept.
    video.print.frames = {1, 2, 3, 4, 0xFFFFFFFFFFFFFFFFULL};
    video.print.valid = 0x1D;
    {
        OpenedStore opened = open_fingerprint_store(store_file());
        ASSERT_TRUE(opened.store) << opened.notice;
        store_save_videos(*opened.store, std::span(&video, 1));
        EXPECT_EQ(store_lookup_video(*opened.store, video.key, video.identity), video.print);
        FileIdentity touched = video.identity;
        touched.ctime_ns += 1;
        EXPECT_FALSE(store_lookup_video(*opened.store, video.key, touched).has_value());
        EXPECT_FALSE(store_lookup_video(*opened.store, "/videos/other.mp4", video.identity).has_value());
    }
    // The table holds a single row, so no WHERE is needed. The duration goes from 61.5 to 62.5
    // while the identity still matches, which leaves the changed bytes as the only ground for
    // refusal.
    RawStore(store_file()).run("UPDATE video_prints SET duration = 62.5");
    OpenedStore opened = open_fingerprint_store(store_file());
    ASSERT_TRUE(opened.store) << opened.notice;
    EXPECT_FALSE(store_lookup_video(*opened.store, video.key, video.identity).has_value());
}

// Ages three records by hand to one day past the limit, exactly at the limit, and five days.
// Pruning runs at most once a day, so the same rows are checked twice: after a save on a day
// already pruned, when all three stay, and after the note of the last pruning is erased, when only
// the oldest goes.
TEST_F(FingerprintStoreTest, PrunesRecordsNotSeenForNinetyDaysOnceADay) {
    std::int64_t today = 0;
    {
        FingerprintStoreHandle store = open_fingerprint_store(store_file()).store;
        ASSERT_TRUE(store);
        // The day comes from the store itself, so the dates written below are counted from the
        // same day number the store uses.
        today = store_today(*store);
        const std::vector<StoreRecord> records{record_for("/old.jpg", 1), record_for("/edge.jpg", 2),
                                               record_for("/seen.jpg", 3)};
        store_save(*store, records, {});
    }
    {
        const RawStore raw(store_file());
        raw.run("UPDATE fingerprints SET seen_day = " + std::to_string(today - STORE_KEEP_DAYS - 1) +
                " WHERE path = CAST('/old.jpg' AS BLOB)");
        // Exactly STORE_KEEP_DAYS old is still kept; the limit is passed only on the day after.
        raw.run("UPDATE fingerprints SET seen_day = " + std::to_string(today - STORE_KEEP_DAYS) +
                " WHERE path = CAST('/edge.jpg' AS BLOB)");
        raw.run("UPDATE fingerprints SET seen_day = " + std::to_string(today - 5) +
                " WHERE path = CAST('/seen.jpg' AS BLOB)");
    }
    {
        // Already pruned today when the records were written: nothing goes yet.
        FingerprintStoreHandle store = open_fingerprint_store(store_file()).store;
        // No records, only a key that was seen: this renews its seen_day without rewriting the
        // fingerprint.
        store_save(*store, {}, std::vector<std::string>{"/seen.jpg"});
    }
    const RawStore raw(store_file());
    EXPECT_EQ(raw.integer("SELECT count(*) FROM fingerprints"), 3);
    EXPECT_EQ(raw.integer("SELECT seen_day FROM fingerprints WHERE path = CAST('/seen.jpg' AS BLOB)"), today);
    raw.run("DELETE FROM store_state");  // as if the last pruning was long ago
    // Opening alone is enough to prune; nothing is saved here.
    open_fingerprint_store(store_file()).store.reset();
    EXPECT_EQ(raw.integer("SELECT count(*) FROM fingerprints WHERE path = CAST('/old.jpg' AS BLOB)"), 0);
    EXPECT_EQ(raw.integer("SELECT count(*) FROM fingerprints"), 2);
}

// Whole scans over a store in some kind of trouble.
class TroubledStoreTest : public FingerprintStoreTest {
protected:
    // Makes six files: an image with an identical copy and a smaller version, an unrelated image,
    // and two equal clips. The counts 4006 and 6 in the tests below depend on this number.
    void SetUp() override {
        FingerprintStoreTest::SetUp();
        fs::create_directories(root / "tree" / "sub");
        write_image(path("tree/a.jpg"), {.seed = 1});
        fs::copy_file(path("tree/a.jpg"), path("tree/sub/a copy.jpg"));
        write_image(path("tree/a small.jpg"), {.width = 300, .height = 225, .seed = 1}, "[Q=60]");
        write_image(path("tree/b.png"), {.seed = 2});
        write_file("tree/clip.mp4", std::string(3000, 'v'));
        write_file("tree/sub/clip.mp4", std::string(3000, 'v'));
        // Copies older than their originals, so that no keeper depends on a tie between equal times.
        for (const char* copy : {"tree/sub/a copy.jpg", "tree/sub/clip.mp4"}) {
            fs::last_write_time(path(copy), fs::last_write_time(path(copy)) - std::chrono::hours(1));
        }
    }

    // The JSON report of a scan on one thread, whose order of completion is the order of the files.
    // `duration` is the one field that measures time, and waiting for a lock takes seconds.
    std::string report(const ScanOptions& options, ScanWorker* worker = nullptr) const {
        ScanOptions one_thread = options;
        one_thread.fingerprint_threads = 1;
        one_thread.store_clock = test::store_clock;
        ScanResult result = run_cleaner(path("tree"), 2, worker, one_thread);
        result.duration = 0;
        return test::result_text(result);
    }
    // Uses the store at the given file and creates it if need be. The optional worker collects the
    // notices the scan gives.
    std::string report_with_store(const std::string& file, ScanWorker* worker = nullptr) const {
        ScanOptions options;
        options.fingerprint_store_file = file;
        return report(options, worker);
    }
    // The reference result: with the store switched off, its state cannot influence the report.
    std::string report_without_store() const {
        ScanOptions options;
        options.use_fingerprint_store = false;
        return report(options);
    }

    // A store holding the tree's records among thousands of others, so that damage lands in pages
    // that lookups read.
    std::string filled_store() const {
        // Saves 4000 invented records first, then lets a scan add the tree's own. Both handles are
        // closed on return, so the file can be copied as it lies.
        std::string file = path("filled/fingerprints.sqlite");
        {
            FingerprintStoreHandle store = open_fingerprint_store(file).store;
            std::vector<StoreRecord> others;
            for (std::uint64_t i = 1; i <= 4000; ++i) {
                others.push_back(record_for("/elsewhere/" + std::to_string(i) + ".jpg", i));
            }
            store_save(*store, others, {});
        }
        EXPECT_EQ(report_with_store(file), report_without_store());
        // 4000 invented records plus one for each of the six files in the tree.
        EXPECT_EQ(RawStore(file).integer("SELECT count(*) FROM fingerprints"), 4006);
        return file;
    }
};

// The two flags are independent: a newer store is reported but left in place, and rows with
// changed bytes are neither reported nor moved, since each is just a miss.
struct Trouble {
    const char* name;
    std::function<void(const std::string& file)> make;  // applied to a copy of the filled store
    bool told;                                          // the scan says once that it goes without it
    bool set_aside;                                     // the file is moved away and a new store made
};

TEST_F(TroubledStoreTest, GivesTheResultOfAScanWithoutAStore) {
    test::let_files_settle();
    const std::string expected = report_without_store();
    const std::string filled = filled_store();
    // Lives outside the case that fills it, because the lock has to last through the scan and end
    // before the next one.
    std::unique_ptr<RawStore> holder;
    const Trouble troubles[] = {
        {"garbage",
         [](const std::string& file) { std::ofstream(file, std::ios::trunc) << std::string(70'000, '\x5a'); },
         true, true},
        {"truncated", [](const std::string& file) { fs::resize_file(file, fs::file_size(file) / 2); }, true, true},
        {"records with changed bytes",
         [](const std::string& file) { RawStore(file).run("UPDATE fingerprints SET second = second + 1"); }, false,
         false},
        {"newer version", [](const std::string& file) { RawStore(file).run("PRAGMA user_version = 7"); }, true,
         false},
        {"a link to another database",
         [](const std::string& file) {
             // The link leads to a perfectly readable store, so it must be refused for being a
             // link, not for its content.
             fs::rename(file, file + ".target");
             fs::create_symlink(file + ".target", file);
         },
         true, false},
        {"a dangling link",
         [](const std::string& file) {
             // Opening through this link would create a database at its target, which the last
             // check of the test looks for.
             fs::remove(file);
             fs::create_symlink(file + ".target", file);
         },
         true, false},
        {"held by another program",
         [&holder](const std::string& file) {
             // The DELETE makes the transaction a real write. It is never committed, so closing
             // the connection rolls it back and the following scan finds the store whole.
             holder = std::make_unique<RawStore>(file);
             holder->run("PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; DELETE FROM store_state;");
         },
         true, false},
    };
    for (const Trouble& trouble : troubles) {
        SCOPED_TRACE(trouble.name);
        // The case's name becomes its directory, and the checks after the loop spell out three of
        // these paths: renaming a case means changing them too.
        const std::string file = path(std::string("cases/") + trouble.name + "/fingerprints.sqlite");
        fs::create_directories(fs::path(file).parent_path());
        fs::copy_file(filled, file);
        trouble.make(file);
        test::RecordingWorker worker;
        EXPECT_EQ(report_with_store(file, &worker), expected);
        // Closes the locking connection, if this case has one, so that the second scan meets a
        // free store.
        holder.reset();
        const auto told = std::count_if(worker.notices.begin(), worker.notices.end(), [](const std::string& line) {
            return line.rfind("Fingerprint store ", 0) == 0;
        });
        EXPECT_EQ(told, trouble.told ? 1 : 0) << ::testing::PrintToString(worker.notices);
        EXPECT_EQ(fs::exists(file + ".damaged"), trouble.set_aside);
        // Whatever happened, the next scan is right too, and a store set aside was made anew.
        EXPECT_EQ(report_with_store(file), expected);
        if (trouble.set_aside) {
            // Only the tree's six records: the 4000 others stayed behind in the file that was set
            // aside.
            EXPECT_EQ(RawStore(file).integer("SELECT count(*) FROM fingerprints"), 6);
        }
    }
    EXPECT_EQ(RawStore(path("cases/newer version/fingerprints.sqlite")).integer("PRAGMA user_version"), 7)
        << "a newer program's store is left as it is";
    // A link is never followed: the database it names is untouched, and none is made where it points.
    EXPECT_EQ(RawStore(path("cases/a link to another database/fingerprints.sqlite.target"))
                  .integer("SELECT count(*) FROM fingerprints"),
              4006);
    EXPECT_FALSE(fs::exists(path("cases/a dangling link/fingerprints.sqlite.target")));
}

TEST_F(TroubledStoreTest, NowhereToKeepTheStoreGivesTheSameResult) {
    const std::string expected = report_without_store();
    test::RecordingWorker worker;
    // A regular file stands where the store's directory should be, so creating it fails whatever
    // the permissions, even for root. The scan has to give one notice and leave the photo alone.
    EXPECT_EQ(report_with_store(path("tree/a.jpg/fingerprints.sqlite"), &worker), expected);
    ASSERT_EQ(worker.notices.size(), 1U);
    EXPECT_EQ(worker.notices[0].rfind("Fingerprint store ", 0), 0U) << worker.notices[0];
    EXPECT_TRUE(fs::is_regular_file(path("tree/a.jpg")));
}

// Turns the disk "full" once reading has begun: no file may grow after that.
struct FillTheDisk : ScanWorker {
    // Waits for the first progress call, so that the store is already open and the failure strikes
    // while the scan is under way. The limit holds for the whole process, not just for this
    // thread.
    void progress_update(std::int64_t, std::int64_t, std::int64_t, std::int64_t) override {
        if (!filled) {
            // Lowers only the soft limit; keeping the hard one lets the test raise it again
            // without privileges. `saved` must be filled before the scan, since with a hard limit
            // of 0 setrlimit would reject this value.
            const rlimit one_byte{1, saved.rlim_max};
            setrlimit(RLIMIT_FSIZE, &one_byte);
            filled = true;
        }
    }
    rlimit saved{};
    bool filled = false;
};

TEST_F(TroubledStoreTest, FullDiskGivesTheSameResult) {
    test::let_files_settle();
    const std::string expected = report_without_store();
    const std::string file = path("full/fingerprints.sqlite");
    // Creates the store while files may still grow, so the case is about failing writes and not
    // about a store that cannot be made.
    open_fingerprint_store(file).store.reset();
    // The kernel signals a write past the limit; the write's own failure is what the store must handle.
    struct sigaction ignore {};
    struct sigaction previous {};
    ignore.sa_handler = SIG_IGN;
    // By default SIGXFSZ ends the process. Ignored, it leaves the write to fail with EFBIG.
    sigaction(SIGXFSZ, &ignore, &previous);
    FillTheDisk worker;
    getrlimit(RLIMIT_FSIZE, &worker.saved);
    ScanOptions options;
    options.fingerprint_store_file = file;
    options.fingerprint_threads = 1;
    options.store_clock = test::store_clock;
    ScanResult result = run_cleaner(path("tree"), 2, &worker, options);
    // Restored before any check, since the limit would also hit whatever else this process writes
    // to files, including later tests.
    setrlimit(RLIMIT_FSIZE, &worker.saved);
    sigaction(SIGXFSZ, &previous, nullptr);
    result.duration = 0;
    // Without this, a scan that never reported progress would pass with the limit never set.
    EXPECT_TRUE(worker.filled);
    EXPECT_EQ(test::result_text(result), expected);
    EXPECT_EQ(report_with_store(file), expected);
}

}  // namespace
}  // namespace pairwick
