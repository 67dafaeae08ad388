// listed-note ROOT MODEL DICTIONARY OUT: the note that every candidate word
// of the trigram model (inside ROOT) is a word of the main dictionary, which
// spares each first start of the engine the check over both. When some word
// is missing the note names no file, and the engine checks as before.
#include "command.hpp"
#include "common.hpp"

#include "assembly/supplement.hpp"

#include "veltrana-dictionary/dictionary.hpp"
#include "veltrana-lm/trigram/model.hpp"
#include "veltrana-platform/data_manifest.hpp"
#include "veltrana-platform/fs_util.hpp"

#include <cstdio>
#include <filesystem>
#include <string>

namespace veltrana::tools::data {
namespace {

namespace fs = std::filesystem;
namespace manifest = platform::data_manifest;
namespace supplement = server::supplement;

int run_listed_note(std::span<const std::string_view> args) {
    if (args.size() != 4) return usage_error("listed-note ROOT MODEL DICTIONARY OUT");
    const fs::path root(args[0]);
    const fs::path model_path(args[1]);
    const fs::path dictionary_path(args[2]);
    const fs::path out(args[3]);
    auto model = lm::trigram::TrigramModel::map(model_path);
    if (!model) return fail("listed-note: %s: %s", model_path.c_str(), model.error().to_string().c_str());
    auto dictionary = dictionary::Dictionary::load(dictionary_path);
    if (!dictionary) return fail("listed-note: %s: %s", dictionary_path.c_str(), dictionary.error().fmt().c_str());
    const fs::path files[] = {model_path, dictionary_path};
    auto entries = manifest::compute(root, files);
    if (!entries) return fail("listed-note: %s", entries.error().c_str());

    const dictionary::Dictionary* dictionaries[] = {&*dictionary};
    const bool listed = supplement::every_candidate_listed(supplement::TrigramWords(*model), dictionaries);
    std::string text = listed ? supplement::listed_note_text((*entries)[0], (*entries)[1])
                              : std::string("# Some word of the model is not in the dictionary: the engine checks.\n");
    if (auto written = platform::fs_util::write_atomically(out, text); !written) {
        return fail("listed-note: %s: %s", out.c_str(), written.error().to_string().c_str());
    }
    // Installation data is read by every user's engine.
    std::error_code ec;
    fs::permissions(out, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read,
                    fs::perm_options::replace, ec);
    if (ec) return fail("listed-note: %s: %s", out.c_str(), ec.message().c_str());
    std::printf("listed-note: %s\n", listed ? "every model word is listed" : "some model word is not listed");
    return 0;
}

const CommandRegistration reg{{"listed-note", "ROOT MODEL DICTIONARY OUT", &run_listed_note}};

}  // namespace
}  // namespace veltrana::tools::data
