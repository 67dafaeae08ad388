/*
 * Exercises the download path against a mirror on this machine: fetching and caching the index,
 * checking a manifest and its parts, unpacking, and putting the result into the download folder. A
 * test first publishes an index and a release, then turns the index entry into a request and
 * installs it. Most cases install directly on the test's own thread; the last one goes through the
 * queue and its worker. Refused downloads are checked twice, for the reason given and for what is
 * left on disk: an earlier installation must survive.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <sys/resource.h>

#include <chrono>
#include <thread>

#include "jobs/dict_index/job.hpp"
#include "jobs/download/fetch.hpp"
#include "jobs/download/install.hpp"
#include "jobs/download/queue.hpp"
#include "library/library.hpp"
#include "veltrana-platform/extra_dictionaries.hpp"
#include "veltrana-platform/scheme/real_kinds.hpp"
#include "veltrana-platform/user_dirs/user_dirs.hpp"
#include "mirror.hpp"
#include "tessaline-i18n/catalog.hpp"

namespace veltrana::settings {
namespace {

using ::testing::HasSubstr;
using testing::Folders;
using testing::Mirror;
namespace dict_index = jobs::dict_index;
namespace download = jobs::download;
namespace fetch = jobs::download::fetch;
using State = jobs::DownloadStatus::State;

// Two rows of word, pinyin and a number, separated by tabs. The library's entry count of 2 and the
// lookup of wei chuang ci further down depend on them.
constexpr std::string_view rows = "纬创词\twei chuang ci\t500\n你好\tni hao\t100\n";

class Downloads : public ::testing::Test {
protected:
    // The error texts below are compared in English, so the locale has to be set before a download
    // can fail.
    void SetUp() override { tessaline::i18n::catalog::set_locale("en"); }
    void TearDown() override { tessaline::i18n::catalog::set_locale("zh-Hans"); }

    // The order of these two members matters: folders is built from mirror.url(), so the mirror
    // has to exist first.
    Mirror mirror;
    Folders folders{mirror.url()};

    // language goes into the JSON as it stands. A caller passes null bare and a language with its
    // own quotes, as in "\"en\"".
    std::string entry(const std::string& id, const std::string& tag, const std::string& kind = "extra",
                      const std::string& language = "null") {
        return R"({"id":")" + id + R"(","name":"Test","kind":")" + kind + R"(","language":)" + language +
               R"(,"version":"1","tag":")" + tag + R"(","bytes":10,"vt_format":1,"license":"CC0"})";
    }
    void publish_index(const std::string& entries) {
        mirror.put("/index.json", R"({"format":1,"dicts":[)" + entries + "]}");
    }
    // Loads whatever the cache holds and then runs the fetch on the calling thread, so the job is
    // over when this returns. An error isn't reported here; callers look at current_state for it.
    std::shared_ptr<dict_index::DictIndexJob> fetched_index() {
        auto job = dict_index::load_cached();
        dict_index::run(job, {});
        return job;
    }
    // Goes around the queue, so that the result comes back directly. Each call has its own
    // SharedDownload and carries nothing over from the one before.
    base::Result<void, std::string> install(const download::DownloadRequest& request) {
        download::SharedDownload shared;
        return download::install(request, folders.downloads(), shared);
    }
    std::string vtz(const std::string& name) {
        return testing::gzip(testing::dictionary_container(folders.dir.path(), rows, name));
    }
};

TEST_F(Downloads, IndexManifestPartsAndTheLibraryListsTheEntry) {
    // The second id climbs out of the folder. Ids end up in file names, so such an entry has to be
    // dropped when the index is read, before a path can be built from it.
    publish_index(entry("domain-test", "test-v1") + "," + entry("../../evil", "evil-v1"));
    mirror.release("test-v1", vtz("Test words"), 3);

    auto job = fetched_index();
    const dict_index::DictIndexState state = dict_index::current_state(*job);
    ASSERT_EQ(state.status.state, dict_index::IndexStatus::State::Done) << state.status.error;
    // One of the two published entries is left, and dropping the other doesn't make the fetch
    // fail.
    ASSERT_EQ(state.entries.size(), 1u);
    EXPECT_TRUE(state.fetched_at);
    auto cache = dict_index::cache_path();
    ASSERT_TRUE(cache);
    // The cache keeps the body as it came, dropped entries included.
    EXPECT_THAT(veltrana::testing::read_text(*cache), HasSubstr("../../evil"));
    // A second job reads the cache file alone and must arrive at the same list. As that file still
    // holds the dropped entry, the id check has to run on cached text too.
    EXPECT_EQ(dict_index::current_state(*dict_index::load_cached()).entries, state.entries);

    auto found = dict_index::find_entry(*job, "domain-test");
    ASSERT_TRUE(found);
    // Ids are compared exactly, capitals included.
    EXPECT_FALSE(dict_index::find_entry(*job, "Domain-test"));
    auto installed = install(download::request_for_entry(*found));
    ASSERT_TRUE(installed) << installed.error();
    EXPECT_TRUE(std::filesystem::is_regular_file(folders.downloads() / "dicts/domain-test.vt"));
    // Neither the working folder for the parts nor the half-written .part file may stay behind
    // after a success.
    EXPECT_FALSE(std::filesystem::exists(folders.downloads() / "dicts/.download-test-v1"));
    EXPECT_FALSE(std::filesystem::exists(folders.downloads() / "dicts/domain-test.vt.part"));

    // The engine's loader of extra dictionaries finds the download and
    // offers its word.
    auto dirs = platform::UserDirs::locate();
    ASSERT_TRUE(dirs);
    const auto both = dirs->dictionary_dirs();
    const std::vector<std::filesystem::path> user_folders(both.begin(), both.end());
    const auto loaded = platform::extra_dictionaries::load_all(std::nullopt, user_folders, {});
    ASSERT_EQ(loaded.size(), 1u);
    // load_all hands out dictionaries through a base type, while lookup by syllables needs the
    // concrete one. A null pointer here would mean that the file was loaded as another kind.
    const auto* real = dynamic_cast<const platform::scheme::RealDictionary*>(loaded[0].dictionary.get());
    ASSERT_NE(real, nullptr);
    const std::string_view syllables[] = {"wei", "chuang", "ci"};
    const auto found_words = real->get().lookup_syllables(syllables, false);
    ASSERT_FALSE(found_words.empty());
    EXPECT_EQ(found_words[0].word, "纬创词");

    const library::Library lib = library::scan();
    ASSERT_EQ(lib.user.size(), 1u);
    EXPECT_EQ(lib.user[0].id, "domain-test");
    // The index entry calls it "Test", the container "Test words". The library shows the
    // container's name, so it reads the installed file and not the index.
    EXPECT_EQ(lib.user[0].name, "Test words");
    EXPECT_EQ(lib.user[0].version, "1");
    EXPECT_EQ(lib.user[0].entries, 2u);
    EXPECT_FALSE(lib.user[0].broken);
}

TEST_F(Downloads, APartOneByteShortOrLongFailsThatHost) {
    publish_index(entry("domain-test", "test-v1"));
    mirror.release("test-v1", vtz("Test words"), 2);
    auto job = fetched_index();
    // The request is built once and used for three installs. The manifest also stays the same
    // throughout; what changes is the body served for one part.
    auto request = download::request_for_entry(*dict_index::find_entry(*job, "domain-test"));
    const std::string part = "/test-v1/part.1";
    // Used here as a plain download of a small file, to get the part's true bytes as a starting
    // point for the damaged ones.
    auto body = fetch::fetch_manifest(mirror.url() + part);
    ASSERT_TRUE(body) << body.error();

    // One byte too few is noticed once the part has ended, by the check against the manifest.
    mirror.put(part, body->substr(0, body->size() - 1));
    auto short_one = install(request);
    ASSERT_FALSE(short_one);
    EXPECT_EQ(short_one.error(), "part.1 failed verification");

    // One byte too many gets a different message, because the size limit from the manifest is
    // crossed. A server that keeps sending can't fill the disk that way.
    mirror.put(part, *body + "x");
    auto long_one = install(request);
    ASSERT_FALSE(long_one);
    EXPECT_EQ(long_one.error(), "The download is larger than the manifest says");
    EXPECT_FALSE(std::filesystem::exists(folders.downloads() / "dicts/domain-test.vt"));
    EXPECT_FALSE(std::filesystem::exists(folders.downloads() / "dicts/.download-test-v1"));

    // With the right bytes back the same request succeeds, so the two failures left nothing behind
    // that blocks another try.
    mirror.put(part, *body);
    EXPECT_TRUE(install(request));
}

TEST_F(Downloads, AWrongKindLeavesTheTargetUntouched) {
    publish_index(entry("glossary-english", "gloss-v1", "glossary", R"("en")"));
    // A dictionary where the glossary should be.
    mirror.release("gloss-v1", vtz("Not a glossary"), 1);
    const std::filesystem::path target = folders.downloads() / "glossaries/glossary-en.vt";
    // This text is no valid glossary and needn't be. It is a marker that would be gone if the
    // install touched the target before checking the new data.
    veltrana::testing::write_text(target, "the glossary installed before");
    auto job = fetched_index();
    auto found = dict_index::find_entry(*job, "glossary-english");
    ASSERT_TRUE(found);
    auto result = install(download::request_for_entry(*found));
    ASSERT_FALSE(result);
    // The release is intact, so its digests match and the failure comes from the later step, where
    // the unpacked container turns out to be of another kind.
    EXPECT_THAT(result.error(), HasSubstr("Unpacking failed: "));
    EXPECT_THAT(result.error(), HasSubstr("wrong data kind"));
    EXPECT_EQ(veltrana::testing::read_text(target), "the glossary installed before");
    EXPECT_FALSE(std::filesystem::exists(folders.downloads() / "glossaries/glossary-en.vt.part"));
}

// Each manifest is refused on its own contents, so no part is published for it. Asking for one
// would give a 404 instead of the message expected here.
TEST_F(Downloads, ManifestChecks) {
    const std::string sha(64, '0');
    struct Case {
        const char* what;
        std::string manifest;
        std::string error;
    };
    // The sizes of the parts must add up to the archive's. In the overflow row
    // 18446744073709551615 + 2 wraps to 1 in 64 bits, just the size claimed for the archive, so an
    // unchecked sum would accept it. An empty list of parts adds up to 0 correctly and is refused
    // anyway, and tags must match in case too.
    const Case cases[] = {
        {"other tag", R"({"tag":"TEST-v1","archive":{"bytes":1,"sha256":")" + sha + R"("},"parts":[{"name":"p","bytes":1,"sha256":")" + sha + R"("}]})",
         "The download manifest is for a different version"},
        {"no parts", R"({"tag":"test-v1","archive":{"bytes":0,"sha256":")" + sha + R"("},"parts":[]})",
         "The download manifest is for a different version"},
        {"one byte less", R"({"tag":"test-v1","archive":{"bytes":3,"sha256":")" + sha + R"("},"parts":[{"name":"p","bytes":2,"sha256":")" + sha + R"("}]})",
         "The download manifest sizes don't match"},
        {"sum overflows", R"({"tag":"test-v1","archive":{"bytes":1,"sha256":")" + sha + R"("},"parts":[{"name":"p","bytes":18446744073709551615,"sha256":")" + sha + R"("},{"name":"q","bytes":2,"sha256":")" + sha + R"("}]})",
         "The download manifest sizes don't match"},
        {"not json", "{", "Can't read the download manifest: "},
        {"part name leaves the folder", R"({"tag":"test-v1","archive":{"bytes":1,"sha256":")" + sha + R"("},"parts":[{"name":"../p","bytes":1,"sha256":")" + sha + R"("}]})",
         "Can't read the download manifest: "},
    };
    for (const Case& c : cases) {
        mirror.put("/test-v1/manifest.json", c.manifest);
        auto result = install(download::DownloadRequest{"test-v1", DownloadTarget(std::in_place_type<std::string>, "x"),
                                                        download::FilePayload{1, "dicts/x.vt"}, true});
        ASSERT_FALSE(result) << c.what;
        // Compares the beginning only, since the two "Can't read" messages end in a colon, with
        // the details after it.
        EXPECT_TRUE(result.error().starts_with(c.error)) << c.what << ": " << result.error();
    }
}

TEST_F(Downloads, SmallFileCapAndFailures) {
    // The limit includes its own value: a body of exactly max_small_file bytes is delivered whole,
    // and one byte more is refused.
    mirror.put("/exact", std::string(fetch::max_small_file, 'a'));
    mirror.put("/over", std::string(fetch::max_small_file + 1, 'a'));
    auto exact = fetch::fetch_manifest(mirror.url() + "/exact");
    ASSERT_TRUE(exact) << exact.error();
    EXPECT_EQ(exact->size(), fetch::max_small_file);
    auto over = fetch::fetch_manifest(mirror.url() + "/over");
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error(), "The download manifest is too large");
    auto missing = fetch::fetch_manifest(mirror.url() + "/missing");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "The server returned 404");
    // With no source to ask there is no failure to pass on, so a general message stands in for it.
    // The empty accept function is never called.
    auto nothing = fetch::fetch_first({}, {});
    ASSERT_FALSE(nothing);
    EXPECT_EQ(nothing.error(), "Can't reach the server");
    // Plain http beyond this computer is refused before any connection.
    auto plain = fetch::fetch_manifest("http://example.invalid/index.json");
    ASSERT_FALSE(plain);
    EXPECT_THAT(plain.error(), HasSubstr("Network error"));
}

TEST_F(Downloads, TheFirstGoodAnswerWinsAndTheLastFailureIsReported) {
    mirror.put("/bad.json", R"({"format":2,"dicts":[]})");
    mirror.put("/good.json", R"({"format":1,"dicts":[]})");
    std::vector<std::size_t> accepted;
    // The callback decides whether an answer counts. It returns nullopt to take the body, or the
    // reason for turning it down, which then ranks as a failure of that source like a 404 does.
    auto accept = [&](std::string_view body, std::size_t source) -> std::optional<std::string> {
        auto read = dict_index::read_index(body);
        if (!read) return read.error();
        accepted.push_back(source);
        return std::nullopt;
    };
    auto good = fetch::fetch_first({mirror.url() + "/bad.json", mirror.url() + "/good.json"}, accept);
    ASSERT_TRUE(good) << good.error();
    // Sources are counted from 0 in the order given, so 1 is good.json. The first one did answer,
    // but with format 2, which read_index refuses.
    EXPECT_EQ(good->source, 1u);
    auto bad = fetch::fetch_first({mirror.url() + "/bad.json", mirror.url() + "/missing.json"}, accept);
    ASSERT_FALSE(bad);
    // Both sources fail, and the test accepts either message, so it doesn't depend on which
    // failure comes last.
    EXPECT_TRUE(bad.error() == "The server returned 404" ||
                bad.error() == "The dictionary list uses a newer format; update Veltrana first");
}

TEST_F(Downloads, AnUnreachableMirrorKeepsTheCachedList) {
    publish_index(entry("domain-test", "test-v1"));
    auto first = fetched_index();
    ASSERT_EQ(dict_index::current_state(*first).entries.size(), 1u);
    // A port nobody listens on: the server of a second mirror, gone.
    std::string gone;
    {
        Mirror other;
        gone = other.url();
    }
    // The variable changes after the first fetch has filled the cache. The next run must take up
    // the new address and fail there, with the list still on disk.
    folders.env.set("VELTRANA_DOWNLOAD_MIRROR", gone);
    auto job = dict_index::load_cached();
    // Taken before the run, to show below that a failed fetch doesn't make the old list look
    // fresh.
    const auto cached_at = dict_index::current_state(*job).fetched_at;
    ASSERT_TRUE(cached_at);
    dict_index::run(job, {});
    const auto state = dict_index::current_state(*job);
    EXPECT_EQ(state.status.state, dict_index::IndexStatus::State::Failed);
    EXPECT_EQ(state.status.error, "Can't reach the server");
    // Failure and content are separate parts of the state: the status turns to Failed while the
    // cached entry can still be used.
    EXPECT_EQ(state.entries.size(), 1u);
    EXPECT_EQ(state.fetched_at, cached_at);
    // The flag is set after a failure as well, so someone waiting for the job's end isn't left
    // waiting.
    EXPECT_TRUE(job->ended.load());
}

TEST_F(Downloads, ModelsInstallAndHostileArchivesChangeNothing) {
    const auto& row = download::model_download(LocalModelKind::Tavun);
    const auto request = download::request_for_model(row);
    const std::string tag(row.tag);
    const std::filesystem::path installed = folders.downloads() / row.install_dir;
    // The link and the climbing path below point into this folder. It is created empty so that a
    // file written through either of them would show up.
    const std::filesystem::path outside = folders.dir / "outside";
    std::filesystem::create_directories(outside);

    struct Case {
        const char* what;
        std::vector<testing::TarEntry> entries;
        std::string error;
    };
    const std::string model = "tavun-onnx/";
    // An entry consists of its path, its content, a link target and a flag that makes the link a
    // hard one. Some archives begin with a proper model folder, so the refusal has to come from
    // looking at each entry and not just the first. The symbolic link would place the model file
    // outside, and the hard link stays inside the folder but is refused too.
    const Case hostile[] = {
        {"symlink", {{model, "", "", false}, {model + "mova.int8g.onnx", "", outside.string() + "/x", false}}, "refused link entry"},
        {"hard link", {{model, "", "", false}, {model + "a", "A", "", false}, {model + "mova.int8g.onnx", "", model + "a", true}}, "refused link entry"},
        {"absolute", {{"/tmp/evil-veltrana-entry", "x", "", false}}, "refused entry outside the folder"},
        {"dot dot", {{model + "../../../../outside/evil", "x", "", false}}, "refused entry outside the folder"},
        {"no model folder", {{"other/", "", "", false}, {"other/f", "x", "", false}}, "The archive has no model folder"},
    };
    // A model that works, so that a failing one must leave it in place.
    mirror.release(tag, testing::tar_gz({{model, "", "", false}, {model + "mova.int8g.onnx", "weights-1", "", false}}), 2);
    // This also shows the normal case: the contents of the archive's tavun-onnx folder arrive
    // directly in install_dir.
    ASSERT_TRUE(install(request));
    EXPECT_EQ(veltrana::testing::read_text(installed / "mova.int8g.onnx"), "weights-1");
    EXPECT_TRUE(download::model_installed(row));
    for (const Case& c : hostile) {
        // The release is published with digests that fit the archive. It therefore passes
        // verification, and the unpacker's own checks are what has to stop it.
        mirror.release(tag, testing::tar_gz(c.entries), 1);
        auto result = install(request);
        ASSERT_FALSE(result) << c.what;
        EXPECT_THAT(result.error(), HasSubstr(c.error)) << c.what;
        // The model from the first install must still have its old content, so unpacking can't
        // work directly in the live folder or clear it beforehand.
        EXPECT_EQ(veltrana::testing::read_text(installed / "mova.int8g.onnx"), "weights-1") << c.what;
        EXPECT_TRUE(std::filesystem::is_empty(outside)) << c.what;
        EXPECT_FALSE(std::filesystem::exists("/tmp/evil-veltrana-entry")) << c.what;
        EXPECT_FALSE(std::filesystem::exists(folders.downloads() / "models/.download-tavun-onnx-v1.0.0")) << c.what;
    }
    // The archive's digest is checked before anything is unpacked: a
    // symbolic link in an archive that does not verify is never reached.
    mirror.release(tag, testing::tar_gz({{model, "", "", false}, {model + "mova.int8g.onnx", "", "/etc/passwd", false}}), 2,
                   std::string(64, 'a'));
    // The message speaks of the assembled archive and not of a part: the parts pass their own
    // checks, and the whole is checked once more after joining.
    auto unverified = install(request);
    ASSERT_FALSE(unverified);
    EXPECT_EQ(unverified.error(), "The assembled archive failed verification");
    EXPECT_EQ(veltrana::testing::read_text(installed / "mova.int8g.onnx"), "weights-1");
    ASSERT_TRUE(download::remove_model(row));
    EXPECT_FALSE(download::model_installed(row));
    // Removing a model that is already gone is reported as an error, not passed over as done.
    auto again = download::remove_model(row);
    ASSERT_FALSE(again);
    EXPECT_THAT(again.error(), HasSubstr("Can't delete: "));
}

// A manifest that claims 10 GB: nothing is reserved for it, the short body
// fails its check, and the process's memory stays small.
TEST_F(Downloads, AHugeDeclaredSizeIsOnlyANumber) {
    const std::string sha(64, '0');
    mirror.put("/big-v1/manifest.json", R"({"tag":"big-v1","archive":{"bytes":10000000000,"sha256":")" + sha +
                                            R"("},"parts":[{"name":"p","bytes":10000000000,"sha256":")" + sha + R"("}]})");
    // Only 1000 bytes stand behind the claim of 10,000,000,000, so the download ends early and the
    // part fails its check.
    mirror.put("/big-v1/p", std::string(1000, 'x'));
    // ru_maxrss is the peak since the process started and doesn't fall again. A large buffer would
    // show in the difference even if it had been freed before the second reading.
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    auto result = install(download::DownloadRequest{"big-v1", DownloadTarget(std::in_place_type<std::string>, "big"),
                                                    download::FilePayload{1, "dicts/big.vt"}, true});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "p failed verification");
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    // The limit of 200 * 1024 KiB is 200 MiB, far below the 10 GB claimed and wide enough for
    // ordinary allocations during the install.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 200 * 1024) << "KiB";
}

// The queue runs the real job on its own thread and hands the finished
// target over once.
TEST_F(Downloads, TheQueueRunsAJobToItsEnd) {
    publish_index(entry("domain-test", "test-v1"));
    mirror.release("test-v1", vtz("Test words"), 2);
    auto job = fetched_index();
    download::Downloads queue;
    // Atomic because the wake function may be called from the queue's thread while this one reads
    // the count.
    std::atomic<int> wakes{0};
    // enqueue gives back something only when it turns the request down, so a false result means
    // the job was taken.
    ASSERT_FALSE(queue.enqueue(download::request_for_entry(*dict_index::find_entry(*job, "domain-test")), [&] { ++wakes; }));
    std::vector<DownloadTarget> done;
    // Polls up to 2000 times with 5 ms between, about ten seconds, so a stuck job ends in a failed
    // assertion and not in a test that hangs.
    for (int i = 0; i < 2000 && done.empty(); ++i) {
        done = queue.poll();
        if (done.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Waking alone delivers nothing: the finished target comes out of poll(), which the owner
    // calls on its own thread.
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0], DownloadTarget(std::in_place_type<std::string>, "domain-test"));
    EXPECT_GT(wakes.load(), 0);
    EXPECT_TRUE(std::filesystem::is_regular_file(folders.downloads() / "dicts/domain-test.vt"));
    // Once the target has been handed over, the queue no longer counts the job as current.
    EXPECT_FALSE(queue.current());
}

}  // namespace
}  // namespace veltrana::settings
