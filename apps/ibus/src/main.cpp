// veltrana-ibus: the text service as an IBus engine, so that every program
// that takes input through IBus types with Veltrana. IBus starts it from the
// component file with --ibus; it owns no conversion of its own: each key
// goes to the text service, which asks the engine process over its pipe.

#include <ibus.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "ibus_host.hpp"
#include "processor/processor.hpp"
#include "service/state.hpp"

namespace {

using namespace veltrana;
using ibus_host::IbusContext;
using ibus_host::IbusHost;
namespace vk = platform::vk;

// Printed through data() as a C string, so it has to stay a view of a whole literal, which ends in
// a null.
constexpr std::string_view usage =
    "usage: veltrana-ibus [--ibus] [--help]\n"
    "\n"
    "The Veltrana input method as an IBus engine. IBus starts it (with --ibus)\n"
    "from its component file, veltrana.xml; the engine (veltrana-server, beside\n"
    "this program) is started when none runs.\n";

constexpr const char* bus_name = "org.freedesktop.IBus.Veltrana";

// The order of the first two members matters: service is built from host, so host must be
// constructed before it and destroyed after it.
struct Program {
    IbusHost host;
    tsf::TextService service{host};
    GMainLoop* loop = nullptr;
    IBusBus* bus = nullptr;
    guint engines = 0;
    bool activated = false;
};

// Points at the Program that lives on run()'s stack, and is null outside that time. The signal
// handlers use it without a check, so none may be connected before it is set.
Program* program = nullptr;

// Activation finds or launches the engine process; it runs once IBus has
// our name, never while IBus waits for it, and before the first key at the
// latest.
void ensure_active() {
    if (program->activated) return;
    // Set before the work starts, so a call that arrives during activation returns at once. A
    // failed activation is logged and not tried again, and the program keeps running.
    program->activated = true;
    program->host.service = &program->service;
    if (auto started = tsf::processor::activate(program->service, 1); !started) {
        tsf::log_line("IBus 引擎启动文本服务失败: " + started.error().text);
    }
}

// An idle callback that removes itself after one run. When a key or a focus change has already
// activated the service, ensure_active returns without doing anything.
gboolean activate_later(gpointer) {
    ensure_active();
    return G_SOURCE_REMOVE;
}

// ---- the signals of one engine object

gboolean on_process_key_event(IBusEngine* engine, guint keyval, guint keycode, guint state, gpointer) {
    ensure_active();
    // TRUE tells IBus the key was eaten; FALSE lets it go on to the application.
    return program->host.process_key(program->service, engine, keyval, keycode, state) ? TRUE : FALSE;
}

void on_focus_in(IBusEngine* engine, gpointer) {
    ensure_active();
    program->host.focus_in(program->service, engine);
}

void on_focus_out(IBusEngine* engine, gpointer) { program->host.focus_out(program->service, engine); }

void on_enable(IBusEngine* engine, gpointer) {
    ensure_active();
    // Surrounding text is sent by the client once asked for.
    IBusText* text = nullptr;
    guint cursor = 0;
    guint anchor = 0;
    ibus_engine_get_surrounding_text(engine, &text, &cursor, &anchor);
}

// Disable, focus-out and destroy all lead to focus_out, so one engine can pass through it more
// than once.
void on_disable(IBusEngine* engine, gpointer) { program->host.focus_out(program->service, engine); }

void on_reset(IBusEngine* engine, gpointer) {
    if (auto context = program->host.context_of(engine)) context->end_by_client();
}

void on_set_cursor_location(IBusEngine* engine, gint x, gint y, gint w, gint h, gpointer) {
    if (auto context = program->host.context_of(engine)) context->set_cursor_location(x, y, w, h);
    // The host keeps one point for all engines, the bottom left corner of the caret rectangle, and
    // the latest report wins. A caret at x 100, y 200 with height 20 gives {100, 220}.
    program->host.cursor = {x, y + h};
}

void on_set_capabilities(IBusEngine* engine, guint caps, gpointer) {
    if (auto context = program->host.context_of(engine)) context->set_capabilities(caps);
}

void on_set_content_type(IBusEngine* engine, guint purpose, guint hints, gpointer) {
    if (auto context = program->host.context_of(engine)) context->set_content_type(purpose, hints);
}

// The panel's paging and cursor signals become key presses, so they take the same way through the
// text service as the keyboard and need no code of their own there.
void on_page_up(IBusEngine* engine, gpointer) { program->host.press_for_panel(program->service, engine, vk::prior); }
void on_page_down(IBusEngine* engine, gpointer) { program->host.press_for_panel(program->service, engine, vk::next); }
void on_cursor_up(IBusEngine* engine, gpointer) { program->host.press_for_panel(program->service, engine, vk::up); }
void on_cursor_down(IBusEngine* engine, gpointer) { program->host.press_for_panel(program->service, engine, vk::down); }

// A click on a row picks it as its number key would.
void on_candidate_clicked(IBusEngine* engine, guint index, guint, guint, gpointer) {
    // There are only ten digit keys, so later rows are ignored. Rows count from 0: index 0 presses
    // 1, index 2 presses 3, and index 9 presses 0, which does not follow 9 in the virtual key
    // order.
    if (index >= 10) return;
    program->host.press_for_panel(program->service, engine, index == 9 ? vk::digit0 : vk::digit1 + index);
}

void on_property_activate(IBusEngine* engine, gchar* name, guint, gpointer) {
    // A null name has to stop here, because the string_view that activate_property takes cannot be
    // built from one.
    if (name != nullptr) program->host.activate_property(program->service, engine, name);
}

void on_destroy(IBusEngine* engine, gpointer) {
    // Focus is given up while the host can still find the context by its engine; after
    // remove_context that lookup would fail. An engine the host does not know skips the first
    // step.
    if (auto context = program->host.context_of(engine)) {
        program->host.focus_out(program->service, engine);
    }
    program->host.remove_context(engine);
}

// The cast hides the handler's type from the compiler, so its parameters must be matched to the
// signal by hand. The user data is null, which is why the handlers reach their state through
// program.
template <class F>
void connect(IBusEngine* engine, const char* signal, F handler) {
    g_signal_connect(engine, signal, reinterpret_cast<GCallback>(handler), nullptr);
}

IBusEngine* on_create_engine(IBusFactory* factory, gchar* engine_name, gpointer) {
    if (engine_name == nullptr || std::strcmp(engine_name, "veltrana") != 0) return nullptr;
    // The counter goes up before use and never down, so the first engine's path ends in 1, the
    // second's in 2, and no path comes back after an engine is destroyed.
    const std::string path = "/org/freedesktop/IBus/Engine/Veltrana/" + std::to_string(++program->engines);
    IBusEngine* engine = ibus_engine_new(engine_name, path.c_str(), ibus_service_get_connection(IBUS_SERVICE(factory)));
    // Registered before the signals are connected, so that a handler already finds the context for
    // its engine.
    program->host.add_context(std::make_shared<IbusContext>(engine));
    connect(engine, "process-key-event", on_process_key_event);
    connect(engine, "focus-in", on_focus_in);
    connect(engine, "focus-out", on_focus_out);
    connect(engine, "enable", on_enable);
    connect(engine, "disable", on_disable);
    connect(engine, "reset", on_reset);
    connect(engine, "set-cursor-location", on_set_cursor_location);
    connect(engine, "set-capabilities", on_set_capabilities);
    connect(engine, "set-content-type", on_set_content_type);
    connect(engine, "page-up", on_page_up);
    connect(engine, "page-down", on_page_down);
    connect(engine, "cursor-up", on_cursor_up);
    connect(engine, "cursor-down", on_cursor_down);
    connect(engine, "candidate-clicked", on_candidate_clicked);
    connect(engine, "property-activate", on_property_activate);
    connect(engine, "destroy", on_destroy);
    return engine;
}

void on_disconnected(IBusBus*, gpointer) {
    // This handler is connected before the loop exists, hence the check. Quitting the loop lets
    // run() go on to its cleanup.
    if (program->loop != nullptr) g_main_loop_quit(program->loop);
}

int run() {
    ibus_init();
    Program state;
    // Has to come before the first signal is connected, since the handlers read it.
    program = &state;
    state.bus = ibus_bus_new();
    if (!ibus_bus_is_connected(state.bus)) {
        std::fputs("veltrana-ibus: cannot reach the IBus daemon\n", stderr);
        g_object_unref(state.bus);
        program = nullptr;
        return 1;
    }
    g_signal_connect(state.bus, "disconnected", G_CALLBACK(on_disconnected), nullptr);

    IBusFactory* factory = ibus_factory_new(ibus_bus_get_connection(state.bus));
    g_signal_connect(factory, "create-engine", G_CALLBACK(on_create_engine), nullptr);
    // IBus waits for this name after starting the program: the engine
    // process is looked for only once the name is ours.
    if (ibus_bus_request_name(state.bus, bus_name, 0) == 0) {
        std::fputs("veltrana-ibus: the bus name is taken\n", stderr);
    }
    g_idle_add(activate_later, nullptr);

    state.loop = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(state.loop);
    g_main_loop_unref(state.loop);
    state.loop = nullptr;

    // Skipped when the loop ended before anything had called ensure_active.
    if (state.activated) tsf::processor::deactivate(state.service);
    g_object_unref(factory);
    g_object_unref(state.bus);
    // Cleared only after the factory and the bus are released, so a handler that runs during their
    // release still finds the state.
    program = nullptr;
    return 0;
}

}  // namespace

// Arguments are read left to right and the first decisive one ends the program: help returns 0, an
// unknown word returns 2. Thus --ibus --help prints the usage and succeeds.
int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(usage.data(), stdout);
            return 0;
        }
        // Accepted because IBus passes it, but it changes nothing: without arguments the program
        // runs the same way.
        if (arg == "--ibus") continue;
        std::fprintf(stderr, "veltrana-ibus: unknown argument %s\n%s", argv[i], usage.data());
        return 2;
    }
    return run();
}
