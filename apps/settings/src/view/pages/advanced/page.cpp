/*
 * Builds the advanced page from three card helpers, each preceded by its section heading. A helper
 * collects its rows in a vector and wraps them in a card at the end; build() strings headings and
 * cards together in page order. Nothing is changed here: controls show values from PageState and
 * carry handlers from Messages, and a later build shows the result. Rows that start an action pass
 * state.notice along with an id of their own, which is how an outcome finds its row.
 */
#include "view/pages/advanced/page.hpp"

#include "tessaline/widgets/controls.hpp"
#include "view/parts/fields.hpp"
#include "view/parts/rows.hpp"
#include "view/parts/sections.hpp"
#include "view/texts.hpp"

namespace veltrana::settings::view::pages::advanced {

namespace controls = parts::controls;
using platform::config::LogLevel;

namespace {

// The two rows use different notice ids, "config" and "config-transfer", so that the result of an
// import or export does not appear under the row for opening the file.
Result<NodeId> config_card(ui::FrameScene& f, const Look& look, const PageState& state, const Messages& messages) {
    std::vector<NodeId> rows;
    VIEW_TRY_NODE(open, parts::action_buttons(f, look,
                                       {{own("advanced.open_in_editor"), Action::OpenConfig},
                                        {own("advanced.open_data_dir"), Action::OpenDataDir}},
                                       messages));
    parts::RowSpec file;
    file.title = own("advanced.config_file");
    file.control = *open;
    VIEW_TRY_NODE(file_row, parts::row_with_notice(f, look, std::move(file), "config", state.notice));
    rows.push_back(*file_row);

    VIEW_TRY_NODE(import, controls::button(f, look, {own("advanced.import"), false, false},
                                           ui::key::derive(f.seed, "import-config"), messages.import_config()));
    // The trailing underscore is needed because export is a C++ keyword.
    VIEW_TRY_NODE(export_, controls::button(f, look, {own("advanced.export"), false, false},
                                            ui::key::derive(f.seed, "export-config"), messages.export_config()));
    VIEW_TRY_NODE(transfer_buttons, parts::gap_row(f, look, 8, {*import, *export_}));
    parts::RowSpec transfer;
    transfer.title = own("advanced.transfer");
    transfer.info = own("advanced.transfer_info");
    transfer.control = *transfer_buttons;
    VIEW_TRY_NODE(transfer_row, parts::row_with_notice(f, look, std::move(transfer), "config-transfer", state.notice));
    rows.push_back(*transfer_row);
    return parts::card(f, look, rows);
}

Result<NodeId> logs_card(ui::FrameScene& f, const Look& look, const PageState& state, const Messages& messages) {
    std::vector<NodeId> rows;
    // The switch knows two states: Debug is on, and whatever else is configured shows as off.
    const bool verbose = state.config.general.log_level == LogLevel::Debug;
    VIEW_TRY_NODE(verbose_switch, tessaline::widgets::switch_control(
                                      f, verbose, false, look.m, "verbose-log",
                                      messages.set_text("general", "log_level", verbose ? "info" : "debug")));
    parts::RowSpec level;
    level.title = own("advanced.verbose_log");
    level.info = own("advanced.verbose_log_info");
    level.control = *verbose_switch;
    VIEW_TRY_NODE(level_row, parts::row(f, look, std::move(level)));
    rows.push_back(*level_row);

    VIEW_TRY_NODE(files, parts::action_buttons(f, look,
                                        {{own("advanced.open_log_dir"), Action::OpenLogDir},
                                         {own("advanced.export_logs"), Action::ExportLogs}},
                                        messages));
    parts::RowSpec log_files;
    log_files.title = own("advanced.log_files");
    log_files.control = *files;
    VIEW_TRY_NODE(files_row, parts::row_with_notice(f, look, std::move(log_files), "logs", state.notice));
    rows.push_back(*files_row);
    return parts::card(f, look, rows);
}

// Pairs the recording switch with the button that clears what was recorded. Clearing stays
// available while recording is off, since the button does not depend on the switch.
Result<NodeId> input_log_card(ui::FrameScene& f, const Look& look, const PageState& state, const Messages& messages) {
    std::vector<NodeId> rows;
    const bool on = state.config.general.input_log;
    VIEW_TRY_NODE(record, controls::switch_row(f, look, own("advanced.input_log"), own("advanced.input_log_info"),
                                               "general.input_log", on, false,
                                               messages.set_bool("general", "input_log", !on)));
    rows.push_back(*record);

    // Both presses send the same action. Once ClearInputLog is pending, the next build shows the
    // confirming label and sets the button's second flag; a different pending action leaves this
    // button in its plain form.
    const bool armed = state.pending_action == Action::ClearInputLog;
    VIEW_TRY_NODE(clear, controls::button(f, look,
                                          {own(armed ? "advanced.clear_confirm" : "advanced.clear"), armed, false},
                                          ui::key::derive(f.seed, "clear-input-log"),
                                          messages.run_action(Action::ClearInputLog)));
    parts::RowSpec clearing;
    clearing.title = own("advanced.clear_input_log");
    clearing.control = *clear;
    VIEW_TRY_NODE(clear_row, parts::row_with_notice(f, look, std::move(clearing), "input-log", state.notice));
    rows.push_back(*clear_row);
    return parts::card(f, look, rows);
}

}  // namespace

// The order of the push_back calls is the order on the page, so a heading has to be added right
// before its card.
Result<std::vector<NodeId>> build(ui::FrameScene& f, const Look& look, const PageState& state,
                                  const Messages& messages) {
    std::vector<NodeId> out;
    VIEW_TRY_NODE(config_head, parts::section(f, look, own("advanced.section_config")));
    out.push_back(*config_head);
    VIEW_TRY_NODE(config, config_card(f, look, state, messages));
    out.push_back(*config);
    VIEW_TRY_NODE(logs_head, parts::section(f, look, own("advanced.section_logs")));
    out.push_back(*logs_head);
    VIEW_TRY_NODE(logs, logs_card(f, look, state, messages));
    out.push_back(*logs);
    VIEW_TRY_NODE(input_head, parts::section(f, look, own("advanced.section_input_log")));
    out.push_back(*input_head);
    VIEW_TRY_NODE(input, input_log_card(f, look, state, messages));
    out.push_back(*input);
    return out;
}

}  // namespace veltrana::settings::view::pages::advanced
