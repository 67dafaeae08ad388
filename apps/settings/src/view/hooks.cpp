#include "view/hooks.hpp"

#include "library/library.hpp"
#include "stats/figures.hpp"
#include "view/pages/phrases/transfer_actions.hpp"
#include "view/pages/shortcuts/slots.hpp"
#include "view/pages/stats/sample.hpp"
#include "view/pages/shortcuts/validate.hpp"
#include "view/search_index.hpp"
#include "view/pages/vocabulary/actions.hpp"

namespace veltrana::settings::view {

void install_page_hooks(PageHooks& hooks) {
    hooks.validate_trigger = [](const App& app, const RecordedTrigger& trigger, ShortcutSlot slot) {
        return pages::shortcuts::validate_trigger(slot, trigger, app.config);
    };
    hooks.slot_title = [](ShortcutSlot slot) { return pages::shortcuts::slot_label(slot); };
    hooks.import_phrases = phrase_file::import_from_file;
    hooks.export_phrases = phrase_file::export_to_file;
    hooks.build_search_index = [](const App& app) {
        // Off-screen pages draw no previews: the index needs their rows only.
        Pages pages{std::optional<previews::Previewer>{}};
        return build_search_index(app, pages);
    };
    hooks.load_vocabulary = pages::vocabulary::load;
    hooks.vocabulary_message = pages::vocabulary::apply;
    hooks.scan_library = [](App& app) { app.library = std::make_shared<library::Library>(library::scan()); };
    hooks.load_stats = [](App& app) {
        app.stats = std::make_shared<stats::StatsFigures>(stats::StatsFigures{stats::load_figures(app.config)});
    };
    // The tour's figures are dated like the loaded ones, so the charts end today.
    hooks.sample_stats = [](App& app) {
        if (!app.stats) return;
        const auto& loaded = app.stats->figures;
        app.stats = std::make_shared<stats::StatsFigures>(
            stats::StatsFigures{offscreen::sample::usage_figures(loaded.today, loaded.hour)});
    };
}

}  // namespace veltrana::settings::view
