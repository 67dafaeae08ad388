/*
 * Turns a page and the window's state into that page's scene nodes. build() hands the current page
 * to build_page(), where one case per page bundles the parts of App it needs into a PageState on
 * the stack and calls that page's builder. The state ends with its case, while messages_ is a
 * member handed to each builder, so handlers that refer to it need the Pages object to stay alive
 * and in place. Job flags and drafts are read anew on each build, so a page shows them as they
 * were when it was built.
 */
#include "view/pages.hpp"

#include "view/pages/about/page.hpp"
#include "view/pages/advanced/page.hpp"
#include "view/pages/appearance/page.hpp"
#include "view/pages/candidates/page.hpp"
#include "view/pages/cloud/page.hpp"
#include "view/pages/dictionaries/page.hpp"
#include "view/pages/experimental/page.hpp"
#include "view/pages/input/page.hpp"
#include "view/pages/language/page.hpp"
#include "view/pages/phrases/page.hpp"
#include "view/pages/shortcuts/page.hpp"
#include "view/pages/stats/page.hpp"
#include "view/pages/vocabulary/page.hpp"
#include "veltrana-platform/user_dirs/user_dirs.hpp"
#include "vocabulary/timeline.hpp"

namespace veltrana::settings::view {

// The flag is set even when the argument is nullopt: that tells "no previews wanted" from "not
// loaded yet" and keeps previewer() from loading fonts.
Pages::Pages(std::optional<previews::Previewer> previewer)
    : previewer_(std::move(previewer)), previewer_given_(true) {}

// Loads on first use. The flag is set whatever font_library() gave back, so an empty result is not
// tried again on the next frame.
previews::Previewer* Pages::previewer() {
    if (!previewer_ && !previewer_given_) {
        previewer_ = previews::Previewer::font_library();
        previewer_given_ = true;
    }
    // Points into the optional member: it stays good while this Pages is neither moved nor
    // destroyed, and is null without a previewer.
    return previewer_ ? &*previewer_ : nullptr;
}

namespace {

// Null when the field has no entry yet; otherwise a pointer into the map in app, to be used during
// the build and not kept.
const tessaline::text_field::TextFieldState* draft(const App& app, TextFieldId id) {
    const auto it = app.text_fields.find(id);
    return it == app.text_fields.end() ? nullptr : &it->second;
}

}  // namespace

parts::Result<std::vector<parts::NodeId>> Pages::build(ui::FrameScene& f, const Look& look, const App& app,
                                                       float content_width) {
    return build_page(f, look, app, app.page, content_width);
}

parts::Result<std::vector<parts::NodeId>> Pages::build_page(ui::FrameScene& f, const Look& look, const App& app,
                                                            Page page, float content_width) {
    // There is no default label: a result without a case of its own would drop to the empty list
    // at the end.
    switch (page_from_byte(static_cast<std::uint8_t>(page))) {
        case Page::Appearance: {
            // previewer() is called in this case alone, so building the other pages does not load
            // the preview fonts.
            const pages::appearance::PageState state{app.config, app.system_dark, app.user_themes,
                                                     previewer(), content_width};
            return pages::appearance::build(f, look, state, messages_);
        }
        case Page::Shortcuts: {
            const pages::shortcuts::PageState state{app.config, app.capture_slot, app.notice};
            return pages::shortcuts::build(f, look, state, messages_);
        }
        case Page::About: {
            // The job pointer is tested before its flag is loaded: with no job started, the page
            // counts as not checking.
            const bool checking = app.jobs.update_check && app.jobs.update_check->running.load();
            const pages::about::PageState state{app.config, app.notice, checking, app.licence_expanded, app.logo,
                                                &app.update_offer};
            return pages::about::build(f, look, state, messages_);
        }
        case Page::Stats: {
            const pages::stats::PageState state{app.stats.get(), app.stats_tab, content_width};
            return pages::stats::build(f, look, state, messages_);
        }
        case Page::Vocabulary: {
            // A search field without an entry reaches the page as null, as draft() does for other
            // fields.
            const auto field = app.text_fields.find(TextFieldId::VocabularySearch);
            const pages::vocabulary::PageState state{
                app.config,    app.vocabulary.get(), field == app.text_fields.end() ? nullptr : &field->second,
                app.notice,    content_width,        vocabulary::timeline::current_hour()};
            return pages::vocabulary::build(f, look, state, messages_);
        }
        case Page::Phrases: {
            const pages::phrases::PageState state{app.config, app.notice, app.phrase_editor, app.text_fields};
            return pages::phrases::build(f, look, state, messages_);
        }
        case Page::Experimental: {
            std::optional<std::filesystem::path> downloads;
            // When the user folders can't be located, downloads stays empty and the page is still
            // built.
            if (auto dirs = platform::UserDirs::locate()) downloads = dirs->downloads_dir();
            const pages::experimental::PageState state{app.config,           app.notice,
                                                       downloads,            app.jobs.downloads.get(),
                                                       app.pending_model_removal, app.pending_action,
                                                       app.capture_slot};
            return pages::experimental::build(f, look, state, messages_);
        }
        case Page::Dictionaries: {
            const bool importing = app.jobs.import && app.jobs.import->running.load();
            // The index state is a local whose address goes into the page state, so it must not be
            // kept after build returns. jobs.dict_index is dereferenced without a test and has to
            // be set before this page is built.
            const jobs::dict_index::DictIndexState index = jobs::dict_index::current_state(*app.jobs.dict_index);
            const pages::dictionaries::PageState state{
                app.config, app.library.get(), importing, app.notice,
                {&index, app.jobs.downloads.get(), app.shelf_tab, app.pending_download_removal}};
            return pages::dictionaries::build(f, look, state, messages_);
        }
        case Page::Input: {
            const bool importing = app.jobs.import && app.jobs.import->running.load();
            const pages::input::PageState state{app.config,           app.library.get(), app.notice,
                                                draft(app, TextFieldId::CustomFuzzyRules), app.capture_slot,
                                                importing};
            return pages::input::build(f, look, state, messages_);
        }
        case Page::Candidates: {
            // Left non-const so that the languages can be filled in afterwards; without a library
            // the list stays empty.
            pages::candidates::PageState state{app.config, {}};
            if (app.library) state.glossaries = app.library->glossary_languages;
            return pages::candidates::build(f, look, state, messages_);
        }
        case Page::Language: {
            const pages::language::PageState state{app.config, app.notice, app.switch_keys_on,
                                                   draft(app, TextFieldId::HalfWidthSymbols)};
            return pages::language::build(f, look, state, messages_);
        }
        case Page::Cloud: {
            const bool testing = app.jobs.cloud_test && app.jobs.cloud_test->running.load();
            const pages::cloud::PageState state{app.config, app.notice, app.text_fields, testing};
            return pages::cloud::build(f, look, state, messages_);
        }
        case Page::Advanced: {
            const pages::advanced::PageState state{app.config, app.notice, app.pending_action};
            return pages::advanced::build(f, look, state, messages_);
        }
    }
    return std::vector<parts::NodeId>{};
}

}  // namespace veltrana::settings::view
